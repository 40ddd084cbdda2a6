// The column layout file as the table reads it, and the "Displayed ECL Columns" dialog.
#include "TableFixture.h"

#include "src/ecl/EclColumnDlg.h"
#include "src/ecl/EclFileIo.h"
#include "src/ecl/EclTableConfigurationFile.h"

#include <QListWidget>
#include <QPushButton>

#include <fstream>

using namespace ecltest;

namespace {

// The parse check is an EXPECT, so a refused file marks the test failed but the layout is still
// returned and the caller's comparisons go on.
ecl::EtcLayout ReadLayoutFile()
{
    std::vector<unsigned char> bytes;
    ecl::ReadFileBytes(CEclTableConfigurationFile::DefaultPath(), &bytes, nullptr);
    ecl::EtcLayout layout{};
    EXPECT_EQ(ecl::ReadEtcBuffer(bytes, &layout), ecl::ReadResult::Ok);
    return layout;
}

std::string Path(const char* name)
{
    return (TempFolders::Work() / name).string();
}

std::vector<std::string> Items(const QListWidget* list)
{
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i)
        items.push_back(list->item(i)->text().toStdString());
    return items;
}

// Clearing first makes the selection exactly the given titles. A title that matches no item is
// passed over silently, so the caller has to check the outcome.
void Select(QListWidget* list, const std::vector<std::string>& titles)
{
    list->clearSelection();
    for (const std::string& t : titles)
        for (QListWidgetItem* item : list->findItems(QString::fromStdString(t), Qt::MatchExactly))
            item->setSelected(true);
}
} // namespace

TEST_F(TableTest, LayoutFilePermutationIsShownAndRefusalsKeepTheBuiltIn)
{
    auto layout = ecl::BuiltInLayout();
    // Reversing sends the last built-in column, id 102, to position 0 and the first, id 0, to
    // position 92, so both ends prove that the file was used.
    std::reverse(layout.begin(), layout.end());
    ASSERT_TRUE(CEclTableConfigurationFile::SaveColumns(layout));
    // The return value tells the cases apart: 1 when the file's layout was taken, 0 when the
    // built-in one stands in. ResetTable follows before the column ids are looked at.
    EXPECT_EQ(table->LoadColumnConfiguration(), 1);
    table->ResetTable();
    EXPECT_EQ(table->GetColumnId(0), 102);
    EXPECT_EQ(table->GetColumnId(92), 0);
    // Rows follow the layout: a record reads back whole.
    const ECLRECORD r = Record("rev");
    table->AddRecord(r, false, 1, true);
    ECLRECORD back{};
    table->GetRecord(0, &back);
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);

    // A file with a duplicate column is refused quietly: the built-in layout is used.
    layout[1] = layout[0];
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the table loads the file again.
    std::ofstream(CEclTableConfigurationFile::DefaultPath(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(ecl::WriteEtcBuffer(layout).data()),
               static_cast<std::streamsize>(ecl::WriteEtcBuffer(layout).size()));
    EXPECT_EQ(table->LoadColumnConfiguration(), 0);
    table->ResetTable();
    EXPECT_EQ(table->GetColumnId(0), 0);
    EXPECT_TRUE(boxes.Boxes().empty());
    // Given a path explicitly, the refusal is said.
    ecl::EtcLayout out;
    EXPECT_FALSE(CEclTableConfigurationFile::LoadColumns(&out, CEclTableConfigurationFile::DefaultPath()));
    // No box had been shown up to here, so this one comes from the explicit call.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "FILE OPEN ERROR");
}

TEST_F(TableTest, ColumnDialogShowsHidesAndOrders)
{
    Fill({"a", "b"});
    boxes.QueueFile(Path("cols"));
    CEclColumnDlg dlg(table.get());
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Displayed ECL Columns");
    EXPECT_EQ(dlg.ShownList()->count(), 93);
    EXPECT_EQ(dlg.HiddenList()->count(), 0);

    Select(dlg.ShownList(), {"VTR Name", "Comments"});
    dlg.Button(1129)->click(); // "&<"
    EXPECT_EQ(Items(dlg.HiddenList()), (std::vector<std::string>{"Comments", "VTR Name"}));
    // Row 3 counts only the columns still shown, so the two have to be hidden first. Up swaps it
    // with "Time Off" in row 2.
    dlg.ShownList()->setCurrentRow(3); // "Elapsed Schedule Time"
    dlg.Button(1133)->click();         // Up
    const auto shown = Items(dlg.ShownList());
    // Stops the test before the indexing below could run past a short list.
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown[2], "Elapsed Schedule Time");
    EXPECT_EQ(shown[3], "Time Off");
    dlg.ShownList()->setCurrentRow(0);
    dlg.Button(1133)->click(); // Up on the first entry: nothing
    EXPECT_EQ(Items(dlg.ShownList())[0], "Clip Name");

    dlg.Button(1)->click(); // OK
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    // Shown columns are saved first and hidden ones after them: 93 less 2 leaves 91 shown in slots
    // 0 to 90, so the hidden pair lands in 91 and 92.
    const auto file = ReadLayoutFile();
    EXPECT_EQ(file[0].strings[1], "Clip Name");
    EXPECT_EQ(file[2].strings[1], "Elapsed Schedule Time");
    EXPECT_EQ(file[3].strings[1], "Time Off");
    EXPECT_EQ(file[91].strings[1], "Comments");
    EXPECT_EQ(file[92].strings[1], "VTR Name");
    EXPECT_EQ(file[91].flags & ecl::kFlagHidden, ecl::kFlagHidden);
    EXPECT_EQ(file[0].flags & ecl::kFlagHidden, 0);
    // The grid shows the new layout and the rows are still there, whole.
    EXPECT_EQ(table->GetColumnId(2), 78);
    EXPECT_EQ(table->GetColumnFlags(92) & ecl::kFlagHidden, ecl::kFlagHidden);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
    ECLRECORD r{};
    table->GetRecord(0, &r);
    // Its column has moved and is hidden, yet the cell must still reach the same record field.
    EXPECT_EQ(RecordText(r.szComments), "Comments");

    // Default brings the built-in order back.
    CEclColumnDlg again(table.get());
    EXPECT_EQ(again.HiddenList()->count(), 2);
    // No OK click follows, so the table has to change on this click alone.
    again.Button(1110)->click();
    EXPECT_EQ(table->GetColumnId(1), 76);
    EXPECT_EQ(table->GetColumnFlags(5) & ecl::kFlagHidden, 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
}
