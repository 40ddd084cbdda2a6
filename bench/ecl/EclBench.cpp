// A 10,000-clip list: opened into the table with its grid filled, repainted, saved, every row
// highlighted, deleted and undone; each time beside the time to read and copy the same bytes.

#include "src/ecl/ECLTable.h"
#include "src/ecl/EclFileIo.h"
#include "src/params/RecordText.h"

#include "platform/win/ScriptedBoxes.h"
#include "platform/win/Window.h"

#include <QApplication>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

// The open, scroll and undo steps all derive from this count, so changing it needs no other edit.
constexpr int kClips = 10000;

// Runs the work exactly once, so each figure is a single sample. The steady clock keeps a change
// of the system time out of it.
double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Print(const char* name, double seconds)
{
    std::printf("%s: %.4f s\n", name, seconds);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The process id in the folder name keeps two benches running at once out of each other's
    // files.
    const auto root = std::filesystem::temp_directory_path() / ("kiv_ecl_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    ::setenv("KIVOSTREAM_CONFIG_DIR", root.c_str(), 1);
    std::filesystem::current_path(root);
    QApplication app(argc, argv);
    win::ScriptedBoxes boxes;

    std::vector<ECLRECORD> records(kClips);
    for (int i = 0; i < kClips; ++i) {
        CECLTable::FillDefaultRecord(&records[static_cast<std::size_t>(i)]);
        // Every fifth record, at indexes 4, 9, 14 and so on, is named APPEND, which makes 2,000 of
        // the 10,000. The others get distinct names such as Clip0.
        SetRecordText(records[static_cast<std::size_t>(i)].szClipName, i % 5 == 4 ? "APPEND" : "Clip" + std::to_string(i));
        records[static_cast<std::size_t>(i)].nGopSize = i % 30;
    }
    const std::string path = (root / "bench.ecl").string();
    // Kept for the whole run: these bytes are the file to open, the size the baseline checks
    // against and the content of the bare write below.
    const auto bytes = ecl::WriteEclBuffer(records);
    ecl::WriteFileReplacing(path, bytes);

    const double baseline = Seconds([&] {
        std::vector<unsigned char> read;
        ecl::ReadFileBytes(path, &read, nullptr);
        std::vector<unsigned char> copy(read.size());
        std::memcpy(copy.data(), read.data(), read.size());
        if (copy.size() != bytes.size())
            std::abort();
    });
    Print("read_and_copy_bytes", baseline);

    QWidget parent;
    parent.resize(680, 170);
    // The parent and this window are declared before the table, so the table is destroyed first,
    // while both still exist.
    win::Window notify([](const win::Message&) -> win::LRESULT { return 0; });
    CECLTable table;
    if (!table.CreateGrid(&parent, notify.Handle()))
        return 1;
    parent.show();
    QApplication::processEvents();

    // OpenEcl takes no path, so the file has to be queued before the call.
    boxes.QueueFile(path);
    Print("open_10000_clips", Seconds([&] { table.OpenEcl(); }));
    // A short list would make the later figures look too good, so the bench ends here without
    // them.
    if (table.GetRowCount() != kClips)
        return 1;
    // grab() renders the widget before it returns, so the painting falls inside the timed span.
    Print("repaint_visible_rows", Seconds([&] { parent.grab(); }));
    table.SetTopRow(kClips / 2);
    Print("scroll_and_repaint", Seconds([&] { parent.grab(); }));
    // Makes the list 10,001 rows long, which is why the check after the undo expects kClips + 1.
    table.AppendClip();
    Print("save_10000_clips", Seconds([&] { table.SaveEcl(); }));
    Print("save_read_rows", Seconds([&] { table.WriteRecords(); }));
    // Writes the bytes prepared at the start, so the appended clip is not among them.
    Print("save_write_file_fsync", Seconds([&] { ecl::WriteFileReplacing(path, bytes); }));
    Print("highlight_all_rows", Seconds([&] {
        for (int i = 0; i < table.GetRowCount(); ++i)
            table.SelectRow(i);
    }));
    // With every row highlighted just before, the delete must leave an empty table.
    Print("delete_highlighted_rows", Seconds([&] { table.DeleteSelectedRows(); }));
    if (table.GetRowCount() != 0)
        return 1;
    Print("undo_delete", Seconds([&] { table.Undo(); }));
    if (table.GetRowCount() != kClips + 1)
        return 1;

    // The grid's own share of the open: the same rows inserted by bare messages.
    table.Reset();
    std::vector<unsigned char> packed(ecl::kPackedRowBuffer, 0);
    // One record is packed once, outside the timer, so the loop below pays for positioning and
    // inserting but not for conversion.
    table.ConvertRecord(&records[0], packed.data(), 1);
    Print("grid_insert_10000_rows", Seconds([&] {
        for (int i = 0; i < kClips; ++i) {
            table.SetPosCell(0, grid::kAppendRow);
            table.InsertRow(packed.data());
        }
    }));

    // Steps out of the scratch folder before deleting it, so the process is not left with a
    // working folder that is gone.
    std::filesystem::current_path("/");
    std::filesystem::remove_all(root);
    return 0;
}
