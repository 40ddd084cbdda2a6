// The grid at 10,000 rows of a 93-column layout: appending them, inserting and deleting at the
// top, reading every row, highlighting every row, and scrolling with a repaint per step. Each
// figure is printed as "name: value unit".
// Usage: bench_grid [rows]   (default 10000)

#include "platform/grid/DataTblDefs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace grid;

namespace {

// Set once in main and read by both Send overloads, so no message may be sent before the grid
// window is created.
win::HWND g_grid = 0;

win::LRESULT Send(win::UINT message, win::WPARAM w = 0, win::LPARAM l = 0)
{
    return SendGridMessage(g_grid, message, w, l);
}
// Chosen when the last argument is a pointer, such as a row buffer or column info; a plain 0 or an
// index goes to the overload above.
template <typename T>
win::LRESULT Send(win::UINT message, win::WPARAM w, T* p)
{
    return SendGridMessage(g_grid, message, w, reinterpret_cast<win::LPARAM>(p));
}

void Print(const char* name, double value, const char* unit)
{
    std::printf("%s: %.3f %s\n", name, value, unit);
}

// Built on nanoseconds because elapsed() gives only whole milliseconds, too coarse for the
// per-step figures.
double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A temporary settings folder, set before the application and the grid exist; it is deleted
    // when main returns.
    QTemporaryDir config;
    qputenv("KIVOSTREAM_CONFIG_DIR", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to 10, as is any smaller count.
    const int rows = argc > 1 ? std::max(10, std::atoi(argv[1])) : 10000;

    QWidget parent;
    parent.resize(680, 480);
    parent.show();
    DataTblLoadLib();
    g_grid = CreateGridWindow("DataTbl32", 0x503042F0, 8, 10, 650, 460, &parent, 0, 138);

    // 93 columns: a 256-byte name, 16 and 32-byte texts, the rest numbers (some declared 2).
    const int columns = 93;
    Send(TBLM_RESET);
    Send(TBLM_SETCOLUMNCOUNT, columns);
    std::vector<std::string> titles;
    // All titles are stored before the next loop takes c_str() pointers to them. Adding more
    // afterwards could reallocate the vector and leave those pointers dangling.
    for (int i = 0; i < columns; ++i) titles.push_back("Column " + std::to_string(i));
    for (int i = 0; i < columns; ++i) {
        ECLCOLUMNINFO info;
        info.flags = 0x149;
        // Column 0 and columns 3, 10, 17 up to 87 are text, 14 in all; the other 79 are numbers.
        info.type = i == 0 || i % 7 == 3 ? kCellText : kCellNumber;
        // For example, column 3 gets 16 bytes, column 10 gets 32, column 5 gets 2 and column 1
        // gets 4.
        info.dataSize = i == 0 ? 256 : i % 7 == 3 ? (i % 2 ? 16 : 32) : (i % 5 == 0 ? 2 : 4);
        info.width = 60;
        info.id = i;
        info.strings[1] = info.strings[2] = titles[static_cast<size_t>(i)].c_str();
        Send(TBLM_SETCOLUMNINFO, i, &info);
    }
    // Also receives rows read back from the grid, so it is sized for the largest packed row rather
    // than for this layout.
    std::vector<char> row(kMaxPackedRow, 0);
    std::strcpy(row.data(), "/media/clips/a clip with a long name.mpg");

    QWidget* view = GridWidget(g_grid);
    // Scrolling with a repaint per step; the cost should follow the visible rows only.
    auto scrollAndRepaint = [&](int count) {
        const int steps = 200;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < steps; ++i) {
            // Jumps 37 rows a step, so neighbouring steps share few rows. With 100 rows the tops
            // run 0, 37, 74, 11; with 10,000 they reach 7,363 without wrapping.
            Send(TBLM_SETTOPROW, 0, (i * 37) % count);
            // repaint() paints at once, where update() could merge several steps into one paint.
            view->repaint();
        }
        return Ms(timer) / steps;
    };

    // A small grid measured first gives the figure to hold against the same scroll over the full
    // row count near the end.
    const int few = 100;
    Send(TBLM_SETPOSCELL, 0, kAppendRow);
    for (int i = 0; i < few; ++i) Send(TBLM_INSERTROW, 0, row.data());
    QCoreApplication::processEvents();
    Print("scroll_and_repaint_per_step_100_rows", scrollAndRepaint(few), "ms");
    Send(TBLM_RESET);

    QElapsedTimer t;
    t.start();
    Send(TBLM_SETPOSCELL, 0, kAppendRow);
    for (int i = 0; i < rows; ++i) Send(TBLM_INSERTROW, 0, row.data());
    // Printed before the event loop runs, so paints still queued are not part of the append time.
    Print("append_rows_total", Ms(t), "ms");
    QCoreApplication::processEvents();
    // The row is read only if moving to the first cell returned 0; otherwise the printed size is
    // -1.
    const int packed = static_cast<int>(Send(TBLM_SETPOSCELL, 0, 0) == 0
                                            ? Send(TBLM_GETROWDATA, 0, row.data()) : -1);
    Print("packed_row_size", packed, "bytes");

    const int edits = 200;
    t.restart();
    for (int i = 0; i < edits; ++i) {
        // The position is set again for each insertion, so each lands at the top wherever the
        // previous one left the current cell.
        Send(TBLM_SETPOSCELL, 0, 0);
        Send(TBLM_INSERTROW, 0, row.data());
    }
    QCoreApplication::processEvents();
    // Milliseconds for the batch become microseconds per row: 30 ms over 200 edits prints 150. The
    // events handled just above are included.
    Print("insert_at_top_per_row", Ms(t) * 1000.0 / edits, "us");
    t.restart();
    // Removes as many rows as were just inserted, bringing the grid back to its earlier row count.
    for (int i = 0; i < edits; ++i) {
        Send(TBLM_SETPOSCELL, 0, 0);
        Send(TBLM_DELETEROW);
    }
    QCoreApplication::processEvents();
    Print("delete_at_top_per_row", Ms(t) * 1000.0 / edits, "us");
    t.restart();
    for (int i = 0; i < edits; ++i) {
        Send(TBLM_SETPOSCELL, 0, kAppendRow);
        Send(TBLM_INSERTROW, 0, row.data());
    }
    for (int i = 0; i < edits; ++i) {
        // The last index is asked of the grid each time because every delete shifts it; that query
        // is part of the figure, which covers one append and one delete.
        Send(TBLM_SETPOSCELL, 0, static_cast<int>(Send(TBLM_GETROWCOUNT)) - 1);
        Send(TBLM_DELETEROW);
    }
    QCoreApplication::processEvents();
    Print("append_then_delete_last_per_row", Ms(t) * 1000.0 / edits, "us");

    t.restart();
    for (int i = 0; i < rows; ++i) {
        Send(TBLM_SETPOSCELL, 0, i);
        Send(TBLM_GETROWDATA, 0, row.data());
    }
    Print("read_all_rows_total", Ms(t), "ms");

    t.restart();
    for (int i = 0; i < rows; ++i) Send(TBLM_SELECTROW, 1, i);
    // The count comes first because it sizes the array that the next message fills.
    std::vector<int> selected(static_cast<size_t>(Send(TBLM_GETSELCOUNT)));
    Send(TBLM_GETSELITEMS, 0, selected.data());
    Print("highlight_all_rows_total", Ms(t), "ms");
    Print("highlighted_rows", static_cast<double>(selected.size()), "rows");
    Send(TBLM_SELECTALL);

    Print("scroll_and_repaint_per_step", scrollAndRepaint(rows), "ms");

    DestroyGridWindow(g_grid);
    return 0;
}
