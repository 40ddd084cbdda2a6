/*
 * Opens a real grid inside a parent widget and sends its notifications to a separate window, whose
 * handler is OnMessage. SetUp creates the grid, defines the columns by message and gives it the
 * focus, then empties the notes so that a test sees only what it causes itself. Tests drive the
 * grid with Send or with mouse clicks and then look at the notes or ask the grid. OnMessage sends
 * messages back to the grid while the grid is still notifying, so notifications can nest. Many
 * helpers move the grid's position cell, which the row and cell messages work on.
 */
#pragma once
// A grid window in a plain parent window that records its notifications and, when asked, answers
// them the way the clip table does.

#include "platform/grid/DataTblDefs.h"
#include "platform/win/Window.h"

#include <QApplication>
#include <QTableView>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace gridtest {

using namespace grid;

// One notification. Row, column and kind are asked from the grid as the notification arrives,
// because a later one replaces them.
struct Note {
    int code;
    int id;
    win::LPARAM from;
    int row, column, kind;
};

// What Define needs for one column. The size is the declared one: text sizes include the
// terminating zero, while a number takes four bytes in a packed row even when it is declared with
// 2.
struct ColumnDef {
    std::int16_t type;
    std::int16_t size;
    const char* title;
    std::int32_t id;
    std::uint16_t flags;
    std::int16_t width;
    const char* defaultText;
};

// Clip Name text 256, Mark In text 16 read-only, Pedestal R number declared 2, Comment hidden
// text 32, VTR # number 4 (default "0"), Bit Rate number 4, Encode Mode text 16.
inline const std::vector<ColumnDef>& DefaultColumns()
{
    // 0x149 differs from 0x141 only in bit 0x8, and the columns that have it are the read-only
    // ones. The order here fixes the column numbers the tests use and the byte offsets in Row.
    static const std::vector<ColumnDef> columns = {
        {kCellText, 256, "Clip Name", 0, 0x141, 120, nullptr},
        {kCellText, 16, "Mark In", 1, 0x149, 80, nullptr},
        {kCellNumber, 2, "Pedestal R", 17, 0x141, 60, nullptr},
        {kCellText, 32, "Comment", 3, 0x141 | kColumnHidden, 90, nullptr},
        {kCellNumber, 4, "VTR #", 5, 0x141, 50, "0"},
        {kCellNumber, 4, "Video Bitrate", 40, 0x141, 70, nullptr},
        {kCellText, 16, "Encode Mode", 86, 0x149, 90, nullptr},
    };
    return columns;
}
// 332 bytes, with the fields starting at 0, 256, 272, 276, 308, 312 and 316. Row writes to these
// offsets as plain numbers, so a change to the columns has to be made in both places.
constexpr int kRowSize = 256 + 16 + 4 + 32 + 4 + 4 + 16;
constexpr int kControlId = 138;

class GridFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("KIVOSTREAM_CONFIG_DIR", QByteArray(KIV_GRID_SHOT_DIR "/config"));
        parent.resize(700, 320);
        parent.show();
        ASSERT_NE(DataTblLoadLib(), 0);
        grid = CreateGridWindow("DataTbl32", 0x503042F0, 8, 10, 680, 300, &parent,
                                notifyWindow.Handle(), kControlId);
        ASSERT_NE(grid, 0u);
        view = static_cast<QTableView*>(GridWidget(grid));
        ASSERT_NE(view, nullptr);
        // Installed before the columns are defined, so anything raised during the definition is
        // recorded too and is dropped by the clear at the end.
        notifyWindow.SetHandler([this](const win::Message& m) { return OnMessage(m); });
        Define(DefaultColumns());
        QApplication::setActiveWindow(&parent);
        view->setFocus();
        QCoreApplication::processEvents();
        notes.clear();
    }

    void TearDown() override
    {
        // The handler goes first, so that nothing the grid sends while it is being destroyed
        // reaches OnMessage, which would send messages back to it.
        notifyWindow.SetHandler({});
        DestroyGridWindow(grid);
    }

    win::LRESULT Send(win::UINT message, win::WPARAM w = 0, win::LPARAM l = 0)
    {
        return SendGridMessage(grid, message, w, l);
    }
    // Takes pointer arguments. A literal 0 cannot deduce T and so goes to the overload above,
    // which is how the tests pass a missing buffer.
    template <typename T>
    win::LRESULT Send(win::UINT message, win::WPARAM w, T* p)
    {
        return SendGridMessage(grid, message, w, reinterpret_cast<win::LPARAM>(p));
    }

    // The column definition the clip table runs.
    void Define(const std::vector<ColumnDef>& columns)
    {
        Send(TBLM_RESET);
        Send(TBLM_SETCOLUMNCOUNT, columns.size());
        TBLCOLORS defaults{{kDefaultColor, kDefaultColor, kDefaultColor, kDefaultColor}};
        Send(TBLM_SETDEFAULTCOLORS, 0, &defaults);
        TBLCELLFRAME frame{0, 2, 0x8080};
        Send(TBLM_SETCELLFRAME, 0, &frame);
        for (size_t i = 0; i < columns.size(); ++i) {
            const ColumnDef& c = columns[i];
            if (c.flags & kColumnReadOnly) {
                // The colour message below acts on the column of the position cell, not on an
                // argument. Row 0 need not exist yet, since the grid keeps a position beyond its
                // rows as given.
                Send(TBLM_SETPOSCELL, i, 0);
                TBLCOLORS grey{{kDefaultColor, 0x808080, kDefaultColor, kDefaultColor}};
                Send(TBLM_SETCOLUMNCOLORS, 0, &grey);
            }
            ECLCOLUMNINFO info;
            info.flags = c.flags;
            info.type = c.type;
            info.dataSize = c.size;
            info.width = c.width;
            info.id = c.id;
            info.strings[1] = c.title;
            info.strings[2] = c.title;
            // The text a cell gets when a row is inserted without data; of the default columns
            // only VTR # has one.
            info.strings[4] = c.defaultText;
            ASSERT_EQ(Send(TBLM_SETCOLUMNINFO, i, &info), 0) << c.title;
        }
        // Leaves the position behind the last row, so that an insert straight after the definition
        // appends.
        Send(TBLM_SETPOSCELL, 0, kAppendRow);
    }

    static std::vector<char> Row(const std::string& name, const std::string& markIn,
                                 std::int32_t pedestal, std::int32_t vtr, std::int32_t rate,
                                 const std::string& comment = "hidden",
                                 const std::string& mode = "Scheduler Only")
    {
        // The zero fill together with copying one byte less than each field holds keeps every text
        // terminated, however long the argument is. The numbers are copied as four bytes in the
        // machine's own byte order.
        std::vector<char> row(kRowSize, 0);
        char* p = row.data();
        std::strncpy(p, name.c_str(), 255);
        std::strncpy(p + 256, markIn.c_str(), 15);
        std::memcpy(p + 272, &pedestal, 4);
        std::strncpy(p + 276, comment.c_str(), 31);
        std::memcpy(p + 308, &vtr, 4);
        std::memcpy(p + 312, &rate, 4);
        std::strncpy(p + 316, mode.c_str(), 15);
        return row;
    }

    // Returns the index of the new row, or a negative result if the grid refuses it. The position
    // stays at the append row.
    int Append(const std::vector<char>& row)
    {
        Send(TBLM_SETPOSCELL, 0, kAppendRow);
        return static_cast<int>(Send(TBLM_INSERTROW, 0, row.data()));
    }

    // Adds to the rows already there, with names starting again at Clip1. The first row has
    // pedestal -3, VTR 0 and rate 4000; the fourth has 0, 3 and 4300.
    void Fill(int rows)
    {
        for (int i = 0; i < rows; ++i)
            Append(Row("Clip" + std::to_string(i + 1), "00:00:0" + std::to_string(i % 10) + ":00",
                       i - 3, i % 4, 4000 + 100 * i));
    }

    // Moves the position cell and leaves it there, so a test that relies on the position has to
    // set it again afterwards.
    std::string CellText(int column, int row)
    {
        Send(TBLM_SETPOSCELL, column, row);
        char buffer[256] = {};
        if (Send(TBLM_GETCELLTEXT, 0, buffer) < 0) return "<none>";
        return buffer;
    }

    std::vector<int> Highlighted()
    {
        // A failing count is negative and would become a huge size, hence the lower bound of 0.
        // The grid fills in one int for each highlighted row, so the vector has to have its size
        // before the second message.
        std::vector<int> rows(static_cast<size_t>(std::max<win::LRESULT>(Send(TBLM_GETSELCOUNT), 0)));
        if (!rows.empty()) Send(TBLM_GETSELITEMS, 0, rows.data());
        return rows;
    }

    // The codes in order; the focus notification, which follows the window system's focus, apart.
    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (const Note& n : notes)
            if (n.code != TBLN_FOCUS) codes.push_back(n.code);
        return codes;
    }
    bool Saw(int code) const
    {
        for (const Note& n : notes)
            if (n.code == code) return true;
        return false;
    }
    // The newest note with this code, or null. The pointer goes into the notes vector, so the next
    // notification may invalidate it.
    const Note* Last(int code) const
    {
        for (auto it = notes.rbegin(); it != notes.rend(); ++it)
            if (it->code == code) return &*it;
        return nullptr;
    }

    // In viewport coordinates, which is why Click aims at the viewport and not at the view. The
    // cell has to be scrolled into sight for a click to reach it.
    QPoint CellCenter(int column, int row) const
    {
        return view->visualRect(view->model()->index(row, column)).center();
    }
    void Click(int column, int row, Qt::KeyboardModifiers mods = Qt::NoModifier,
               Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(view->viewport(), button, mods, CellCenter(column, row));
    }

    // Takes whatever widget other than the view has the focus to be the editor; null when the view
    // has it or nothing has.
    QWidget* Editor() const { return QApplication::focusWidget() != view ? QApplication::focusWidget() : nullptr; }

    // Records every notification with the notify cell and kind as they stood; with `actLikeTable`
    // answers them as the clip table does.
    win::LRESULT OnMessage(const win::Message& m)
    {
        if (m.message != WM_COMMAND) return 0;
        Note n{CommandCode(m.wParam), CommandId(m.wParam), m.lParam,
               static_cast<int>(Send(TBLM_GETNOTIFYROW)), static_cast<int>(Send(TBLM_GETNOTIFYCOLUMN)),
               static_cast<int>(Send(TBLM_GETNOTIFYKIND))};
        // Stored before it is answered, because the answers below can raise further notifications
        // that come through here and append behind it. The switch works on the local copy, which
        // stays valid when the vector grows.
        notes.push_back(n);
        if (!actLikeTable) return 0;
        switch (n.code) {
        case TBLN_CURRENT_ROW_CLICKED:
        case TBLN_ROW_HEADER:
        case TBLN_KEY_MOVE:
        case TBLN_SCROLL_MOVE:
            // With no argument this removes all highlights, after which only the current row, if
            // there is one, is highlighted. EDITMODE 0 asks whether a cell is being edited, 1
            // starts editing and 3 ends it.
            Send(TBLM_SELECTALL);
            if (Send(TBLM_GETCURROW) >= 0) Send(TBLM_SELECTROW, 1, Send(TBLM_GETCURROW));
            if (n.code == TBLN_CURRENT_ROW_CLICKED && Send(TBLM_EDITMODE, 0)) Send(TBLM_EDITMODE, 3);
            break;
        case TBLN_CELL_MOUSE: {
            // A column out of range answers -1, which has all bits set and so counts as read-only.
            const bool readOnly = Send(TBLM_GETCOLUMNFLAGS, n.column) & kColumnReadOnly;
            if (n.kind == kNotifyKindEdit && !Send(TBLM_EDITMODE, 0)) {
                if (!readOnly) Send(TBLM_EDITMODE, 1);
            } else {
                // Reached when an edit is open or the click does not ask for one. The open edit
                // ends first; only then does the clicked cell become current and, unless it is
                // read-only, open for editing in its turn.
                Send(TBLM_EDITMODE, 3);
                if (n.kind == kNotifyKindEdit) {
                    Send(TBLM_SETCURCELL, n.column, n.row);
                    if (!readOnly) Send(TBLM_EDITMODE, 1);
                }
            }
            break;
        }
        case TBLN_EDIT_BEGIN:
            // Reading the text moves the position cell to the edited cell.
            savedText = CellText(n.column, n.row);
            editingAtBegin = Send(TBLM_EDITMODE, 0) != 0;
            break;
        case TBLN_QUERY_A:
        case TBLN_QUERY_B:
        case TBLN_QUERY_C:
            // The answer travels by message, as the handler's own return value is 0 in each case.
            if (answerQueries) Send(TBLM_SETNOTIFYRESULT, 0, 1);
            break;
        case TBLN_FOCUS:
            // Highlights the current row only if nothing is highlighted, so getting the focus back
            // does not disturb a selection.
            if (Send(TBLM_GETSELCOUNT) == 0 && Send(TBLM_GETCURROW) >= 0)
                Send(TBLM_SELECTROW, 1, Send(TBLM_GETCURROW));
            break;
        default:
            break;
        }
        return 0;
    }

    QWidget parent;
    win::Window notifyWindow;
    win::HWND grid = 0;
    QTableView* view = nullptr;
    std::vector<Note> notes;
    // When false, notifications are only recorded and the grid gets no reaction at all.
    bool actLikeTable = true;
    // When false, the three query notifications are left without a result while the other answers
    // go on.
    bool answerQueries = true;
    std::string savedText;
    bool editingAtBegin = false;
};

} // namespace gridtest
