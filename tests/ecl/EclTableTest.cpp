// The clip table on a real grid: the grid messages as the table uses them, whole records per
// row, "APPEND" propagation, row deletes, undo groups, the clipboard and the commands.
#include "TableFixture.h"

#include "src/controls/CmdUI.h"
#include "src/ecl/EclTableConfigurationFile.h"
#include "src/encoder/EncodingFlags.h"

#include <QLineEdit>

#include <cstring>
#include <fstream>

using namespace ecltest;

namespace {

// Drives CECLTable on a live grid window and judges it by the row names, the raw record bytes and
// the undo and redo counts. The fixture's Fill adds rows without recording them, so undo counts
// seen later come from the operation under test. Several calls act on state set just before them:
// a highlight, a current cell or a position cell. Layout changes travel through the configuration
// file and need ResetTable to take hold. SameBytes compares whole records, so fields that no
// column shows count as well.
bool SameBytes(const ECLRECORD& a, const ECLRECORD& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

// A CDataTbl that was never given a window must answer with -2 from each of these calls instead of
// touching its arguments. Callers that test for a result below zero therefore see the missing grid
// as a failure.
TEST(DataTblWithoutWindow, EveryMessageAnswersMinusTwo)
{
    CDataTbl t;
    char buffer[300] = {};
    int rows[4] = {};
    // The calls run while this list is built. The loop only compares the stored results, so a
    // failure is reported under the call's name and the remaining cases are still checked.
    const std::vector<std::pair<const char*, long long>> cases = {
        {"GetRowCount", t.GetRowCount()},
        {"GetColumnCount", t.GetColumnCount()},
        {"GetCurRow", t.GetCurRow()},
        {"GetPosRow", t.GetPosRow()},
        {"GetColumnFlags", t.GetColumnFlags(0)},
        {"GetColumnId", t.GetColumnId(0)},
        {"GetColumnTitle", t.GetColumnTitle(0, buffer)},
        {"FindColumn", t.FindColumn("Clip Name")},
        {"GetRowData", t.GetRowData(buffer)},
        {"InsertRow", t.InsertRow(buffer)},
        {"DeleteRow", t.DeleteRow()},
        {"GetSelCount", t.GetSelCount()},
        {"GetCellText", t.GetCellText(buffer)},
        {"SetEditMode", t.SetEditMode(0)},
        {"raw", t.SendTblMessage(grid::TBLM_GETSELITEMS, 0, reinterpret_cast<win::LPARAM>(rows))},
    };
    for (const auto& [name, result] : cases)
        EXPECT_EQ(result, -2) << name;
}

// Pins down the grid behaviour the table relies on: column ids and flags, the index returned for a
// new row, cell width in bytes, and the results for rows that do not exist.
TEST_F(TableTest, GridContractAsTheTableUsesIt)
{
    EXPECT_EQ(CDataTbl::GridClassName(), "DataTbl32"); // no "DataTbl" section
    EXPECT_NE(CDataTbl::s_nLibHandle, 0);
    EXPECT_EQ(table->GetRowCount(), 0);
    EXPECT_LT(table->GetCurRow(), 0);
    // With no rows there is no current row, but the position row already points at the append row.
    EXPECT_EQ(table->GetPosRow(), grid::kAppendRow);
    ASSERT_EQ(table->GetColumnCount(), 93);
    for (int i = 0; i < 93; ++i) {
        EXPECT_EQ(table->GetColumnId(i), ecl::kBuiltInColumns[static_cast<std::size_t>(i)].id);
        EXPECT_EQ(table->GetColumnFlags(i), 0x149);
    }
    char title[64] = {};
    EXPECT_EQ(table->GetColumnTitle(10, title), 0);
    EXPECT_STREQ(title, "Pedestal R");
    EXPECT_EQ(table->FindColumn("Pedestal R"), 10);
    EXPECT_EQ(table->GetColumnWidth(0), 8 * ecl::kDialogBaseUnitX);

    // Append at -2 and insert before a row give the new rows' indexes.
    EXPECT_EQ(table->AddRecord(Record("a"), false, 1, true), 0);
    EXPECT_EQ(table->AddRecord(Record("c"), false, 1, true), 1);
    // Row 1 is "c" at this point, so inserting at 1 pushes it down to 2 and the order becomes a,
    // b, c.
    EXPECT_EQ(table->InsertRecord(1, Record("b"), false, 1), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
    // The grid holds number cells in 4 bytes: a Pedestal R beyond 16 bits survives.
    ECLRECORD wide = Record("w");
    // Cut to 16 bits, 100000 would come back as 34464 (100000 - 65536), so the text read below
    // tells the two widths apart.
    wide.nPedestalR = 100000;
    ASSERT_GE(table->SetRecord(2, wide, false, 1), 0);
    // The column comes first and the row second. GetCellText takes no cell of its own and reads
    // the one set here.
    table->SetPosCell(10, 2);
    char text[300] = {};
    ASSERT_GE(table->GetCellText(text), 0);
    EXPECT_STREQ(text, "100000");
    // A read of a row that does not exist fails and leaves the buffer.
    ECLRECORD untouched = Record("keep");
    EXPECT_LT(table->GetRecord(7, &untouched), 0);
    EXPECT_EQ(NameOf(untouched), "keep");
    // A negative row is the no-selection record.
    ECLRECORD none{};
    // The result is 1, not a negative failure code, so a caller cannot use the sign of the result
    // to learn that no row was read.
    EXPECT_EQ(table->GetRecord(-1, &none), 1);
    EXPECT_EQ(NameOf(none), "File");
}

// Record() puts marker values into fields without columns, so a row rebuilt from its visible cells
// alone would fail both the byte comparison and the checks after the cell edit.
TEST_F(TableTest, RowsKeepTheirWholeRecord)
{
    const ECLRECORD a = Record("a");
    ASSERT_EQ(table->AddRecord(a, false, 1, true), 0);
    ECLRECORD back{};
    ASSERT_GE(table->GetRecord(0, &back), 0);
    EXPECT_TRUE(SameBytes(back, a));
    // An in-place change of one cell keeps everything else, the fields without columns included.
    table->SetPosCell(9, 0);
    // Writes to the position cell set just above, column 9 of row 0, which is the comment field.
    ASSERT_GE(table->SetCellText("edited"), 0);
    ASSERT_GE(table->GetRecord(0, &back), 0);
    EXPECT_EQ(RecordText(back.szComments), "edited");
    EXPECT_EQ(back.nSpareBitrate, 4242);
    EXPECT_EQ(back.nPatPmtInterval, 77);
    EXPECT_EQ(back.nAltDctCoefficientTable, 5);
}

TEST_F(TableTest, AllColumnsHiddenStillKeepsAndSavesEveryRecord)
{
    auto layout = ecl::BuiltInLayout();
    for (auto& c : layout)
        c.flags |= ecl::kFlagHidden;
    // The order matters: the layout is saved first, then ResetTable takes it up. The flag check on
    // column 0 proves the hidden layout is in force, as otherwise the test would pass on visible
    // columns.
    ASSERT_TRUE(CEclTableConfigurationFile::SaveColumns(layout));
    table->ResetTable();
    ASSERT_EQ(table->GetColumnFlags(0) & ecl::kFlagHidden, ecl::kFlagHidden);
    const std::vector<ECLRECORD> records{Record("x"), Record("y"), Record("z")};
    table->ReadRecords(records);
    EXPECT_EQ(table->GetRowCount(), 3);
    const auto saved = table->WriteRecords();
    ASSERT_EQ(saved.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(SameBytes(saved[i], records[i])) << i;
}

TEST_F(TableTest, EncoderParametersFollowIntoTheAppendRowsAfterAClip)
{
    // Rows 1 to 3 belong to the clip in row 0, and row 5 belongs to "other". The lower-case
    // "append" in row 2 shows that the name is matched without regard to case.
    Fill({"clip", "APPEND", "append", "APPEND", "other", "APPEND"});
    const int stepsBefore = table->ChangeList().GetUndoCount();
    ECLRECORD clip{};
    ASSERT_GE(table->GetRecord(0, &clip), 0);
    clip.nGopSize = 9;
    ASSERT_GE(table->SetRecord(0, clip, true, 1), 0);
    std::vector<int> gops;
    for (const ECLRECORD& r : table->GetAllRecords())
        gops.push_back(r.nGopSize);
    // The change from 15 to 9 runs down through rows 1, 2 and 3 and stops at "other". Row 5 keeps
    // 15 although it is an "APPEND" row, because another clip lies between.
    EXPECT_EQ(gops, (std::vector<int>{9, 9, 9, 9, 15, 15}));
    EXPECT_EQ(table->ChangeList().GetUndoCount(), stepsBefore + 1); // none for the followers

    // A change that also touches a clip field propagates nothing.
    clip.nGopSize = 4;
    SetRecordText(clip.szMarkIn, "00:00:01:00");
    ASSERT_GE(table->SetRecord(0, clip, true, 1), 0);
    ECLRECORD follower{};
    ASSERT_GE(table->GetRecord(1, &follower), 0);
    EXPECT_EQ(follower.nGopSize, 9);

    // Nor does a change to an "APPEND" row itself.
    ECLRECORD append{};
    ASSERT_GE(table->GetRecord(1, &append), 0);
    append.nGopSize = 2;
    ASSERT_GE(table->SetRecord(1, append, true, 1), 0);
    ASSERT_GE(table->GetRecord(2, &follower), 0);
    EXPECT_EQ(follower.nGopSize, 9);
}

// Removing a clip can leave its "APPEND" row with nothing to append to. The table then renames
// that row, and the rename has to be undone and redone together with the deletes.
TEST_F(TableTest, DeletingHighlightedRowsWithARenamedSuccessorIsOneGroup)
{
    Fill({"first", "second", "APPEND", "fourth"});
    const auto before = table->GetAllRecords();
    // SelectAll without an argument clears the highlight. SelectRow then adds rows one at a time,
    // so exactly rows 0 and 1 are highlighted here.
    table->SelectAll();
    table->SelectRow(0);
    table->SelectRow(1);
    table->DeleteSelectedRows();
    // "APPEND" has become the first row, so it is given a file name of its own, File1.
    EXPECT_EQ(Names(), (std::vector<std::string>{"File1", "fourth"}));
    EXPECT_TRUE(table->IsModified());

    table->Undo();
    const auto undone = table->GetAllRecords();
    ASSERT_EQ(undone.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(SameBytes(undone[i], before[i])) << i;
    // One Undo has used up the whole list of steps, which shows that both deletes and the rename
    // formed a single group.
    EXPECT_EQ(table->ChangeList().GetUndoCount(), 0);

    table->Redo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"File1", "fourth"}));
    EXPECT_EQ(table->ChangeList().GetRedoCount(), 0);
    table->Undo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"first", "second", "APPEND", "fourth"}));
    // The renumbering counter moved on, so the next new row is File2.
    ECLRECORD next{};
    table->GetDefaultRecord(&next, 1);
    EXPECT_EQ(NameOf(next), "File2");
}

TEST_F(TableTest, UndoRedoOfReplaceAndANewChangeDropsRedo)
{
    Fill({"a", "b"});
    ECLRECORD b{};
    ASSERT_GE(table->GetRecord(1, &b), 0);
    ECLRECORD changed = b;
    SetRecordText(changed.szComments, "changed");
    table->SetRecord(1, changed, true, 1);
    // The update handlers accept a null CCmdUI and then just return the state. Given an object,
    // they also enable or disable it, as checked further down.
    EXPECT_EQ(table->OnUpdateRedo(nullptr), 0);
    table->Undo();
    ECLRECORD now{};
    table->GetRecord(1, &now);
    EXPECT_TRUE(SameBytes(now, b));
    CCmdUI redo(res::ID_EDIT_REDO);
    EXPECT_EQ(table->OnUpdateRedo(&redo), 1);
    EXPECT_TRUE(redo.IsEnabled());
    table->Redo();
    table->GetRecord(1, &now);
    EXPECT_EQ(RecordText(now.szComments), "changed");
    table->Undo();
    // Redo steps describe the list as it was before this row was added, so they must go. Replaying
    // them now would apply them to different contents.
    table->AppendClip(); // a new change after Undo
    EXPECT_EQ(table->ChangeList().GetRedoCount(), 0);
    EXPECT_EQ(table->OnUpdateRedo(&redo), 0);
    EXPECT_FALSE(redo.IsEnabled());
}

TEST_F(TableTest, UndoGroupNeverReachesPastWhatItHolds)
{
    Fill({"a"});
    // A step claiming a group larger than the list.
    table->RecordChange(0, Record("a"), CECLObj::kReplace, 50);
    table->AddRecord(Record("b"), true, 1, true);
    // Three steps are held and the newest claims 1000. Undo takes back those three and stops when
    // the list is empty, leaving 0 to undo and 3 to redo.
    table->RecordChange(1, Record("b"), CECLObj::kReplace, 1000);
    EXPECT_NO_FATAL_FAILURE(table->Undo());
    EXPECT_EQ(table->ChangeList().GetUndoCount(), 0);
    EXPECT_EQ(table->ChangeList().GetRedoCount(), 3);
}

// Covers both places a paste can go: into an empty list, where the rows simply become the list,
// and before the current row of a filled one.
TEST_F(TableTest, PasteOfTwoRowsIsOneGroupAndTheClipboardOutlivesNew)
{
    Fill({"a", "b", "c"});
    table->SelectAll();
    table->SelectRow(0);
    table->SelectRow(2);
    EXPECT_EQ(table->OnUpdateCopy(nullptr), 1);
    table->Copy();
    EXPECT_EQ(table->ClipBoard().GetCount(), 2);
    // Empties the rows but not the clipboard, so rows can be carried from one list to the next.
    table->NewEcl();
    EXPECT_EQ(table->GetRowCount(), 0);
    EXPECT_EQ(table->OnUpdatePaste(nullptr), 1);
    table->Paste();
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "c"}));
    table->Undo();
    EXPECT_EQ(table->GetRowCount(), 0);
    table->Redo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "c"}));

    // Into a list: at the current row, before it.
    table->SetCurCell(0, 1);
    // The current row is 1, which is "c". The copied pair a, c goes in before it, turning a, c
    // into a, a, c, c.
    table->Paste();
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "a", "c", "c"}));
    table->Undo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "c"}));
}

TEST_F(TableTest, CutTakesTheRowsAsOneGroup)
{
    Fill({"a", "b", "c"});
    table->SelectAll();
    table->SelectRow(1);
    table->SelectRow(2);
    table->Cut();
    EXPECT_EQ(Names(), (std::vector<std::string>{"a"}));
    table->Undo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
    table->SelectAll();
    // The highlight was cleared on the line above, and Cut is offered only when there is a
    // highlighted row to take.
    EXPECT_EQ(table->OnUpdateCut(nullptr), 0);
}

TEST_F(TableTest, AppendClipInsertAppendAndScrolling)
{
    table->AppendClip(); // empty: the built-in default record, named "APPEND"
    EXPECT_EQ(Names(), (std::vector<std::string>{"APPEND"}));
    for (int i = 0; i < 6; ++i)
        table->AppendClip();
    EXPECT_EQ(table->GetRowCount(), 7);
    // Each appended clip becomes the current row, so after seven of them the current row is the
    // last index, 6.
    EXPECT_EQ(table->GetCurRow(), 6);
    table->AppendClip(); // row 7
    // The grid has scrolled so that the new row is in view: with row 2 at the top, row 7 is the
    // sixth row down.
    EXPECT_EQ(table->GetTopRow(), 2);

    table->NewEcl();
    Fill({"x"});
    table->SetCurCell(0, 0);
    // Insert Append on row 0 copies the no-selection record.
    EXPECT_EQ(table->InsertAppend(), 0);
    ECLRECORD r{};
    table->GetRecord(0, &r);
    EXPECT_EQ(NameOf(r), "APPEND");
    EXPECT_EQ(r.nGopSize, table->GetNoSelectionRecord().nGopSize);
    EXPECT_EQ(Names(), (std::vector<std::string>{"APPEND", "x"}));
}

TEST_F(TableTest, FileRenumberingAndTemplate)
{
    ECLRECORD r{};
    table->GetDefaultRecord(&r, 1);
    EXPECT_EQ(NameOf(r), "File1");
    table->GetDefaultRecord(&r, 1);
    EXPECT_EQ(NameOf(r), "File2");
    ECLRECORD templ = Record("ignored", 3);
    table->SetTemplateRecord(templ, "A title longer than twenty characters");
    // Titles are cut to 20 characters, and the trailing space is the twentieth.
    EXPECT_EQ(table->GetTemplateTitle(), "A title longer than ");
    table->GetDefaultRecord(&r, 1);
    // The template supplies the settings but not the name: "ignored" is replaced by the next
    // number, while its GOP size of 3 is used.
    EXPECT_EQ(NameOf(r), "File3");
    EXPECT_EQ(r.nGopSize, 3);
    table->GetDefaultRecord(&r, 0);
    EXPECT_EQ(NameOf(r), "APPEND");
    // With 0 as the second argument the template is left out: the record is named "APPEND" and has
    // the default GOP size of 15, not the template's 3.
    EXPECT_EQ(r.nGopSize, 15);
}

TEST_F(TableTest, ApplyDefaultSettingsWithAndWithoutCurrentRow)
{
    table->SetTemplateRecord(Record("T", 7), "tmpl");
    // No row: only the no-selection record changes, no undo step.
    table->ApplyDefaultSettings();
    EXPECT_EQ(table->GetNoSelectionRecord().nGopSize, 7);
    EXPECT_EQ(table->ChangeList().GetUndoCount(), 0);
    EXPECT_EQ(table->OnUpdateApplyDefaultSettings(nullptr), 1);

    Fill({"mine", "APPEND"});
    table->SetCurCell(0, 0);
    table->ApplyDefaultSettings();
    ECLRECORD r{};
    table->GetRecord(0, &r);
    // The clip keeps its own name while the GOP size goes from 15 to the template's 7, all as one
    // undo step.
    EXPECT_EQ(NameOf(r), "mine");
    EXPECT_EQ(r.nGopSize, 7);
    EXPECT_EQ(table->ChangeList().GetUndoCount(), 1);
    table->SetCurCell(0, 1);
    EXPECT_EQ(table->OnUpdateApplyDefaultSettings(nullptr), 0); // an "APPEND" row
    table->SetCurCell(0, 0);
    // This flag is set outside the table, so it has to be cleared again before the test ends or
    // later tests would find the command disabled.
    SetEclBatchActive();
    EXPECT_EQ(table->OnUpdateApplyDefaultSettings(nullptr), 0);
    ClearEclBatchActive();
}

// Adjustments stop at the end of the range instead of wrapping: 127 stays 127, 126 becomes 127 and
// -128 becomes -127.
TEST_F(TableTest, KeyboardAdjustmentsOfTheCurrentRow)
{
    ECLRECORD r = Record("a");
    r.nPedestalR = 127;
    r.nPedestalG = 126;
    r.nPedestalB = -128;
    r.nHorFilter = 0;
    table->AddRecord(r, false, 1, true);
    table->SetCurCell(0, 0);
    table->IncrementColorGroup(0);
    table->GetRecord(0, &r);
    EXPECT_EQ(r.nPedestalR, 127);
    EXPECT_EQ(r.nPedestalG, 127);
    EXPECT_EQ(r.nPedestalB, -127);
    const int steps = table->ChangeList().GetUndoCount();
    // The argument 1 picks the horizontal filter and 0 the vertical one. The value is already 0
    // and stays there, yet the call still records an undo step.
    table->DecrementFilter(1);
    table->GetRecord(0, &r);
    EXPECT_EQ(r.nHorFilter, 0);
    EXPECT_EQ(table->ChangeList().GetUndoCount(), steps + 1);
    table->IncrementFilter(0);
    table->IncrementFilter(0);
    table->IncrementFilter(0);
    table->GetRecord(0, &r);
    // Three increments end at 2, so the last of them had no room left.
    EXPECT_EQ(r.nVertFilter, 2);
}

TEST_F(TableTest, NotificationsTheTableReactsTo)
{
    Fill({"a", "b"});
    table->SetNotifyWnd(notify->Handle());
    table->SetCurCell(0, 1);
    table->OnGridNotify(grid::TBLN_ROW_CHANGED);
    // The report is posted, not sent, so it arrives only once the event loop has run.
    Pump();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].message, WM_ECL_ROW_CHANGED);
    // Rows are reported counting from 1, so current row 1 arrives as 2.
    EXPECT_EQ(received[0].wParam, 2u);
    EXPECT_EQ(static_cast<win::HWND>(received[0].lParam), table->GetSafeHwnd());

    // Codes outside 5..51 change nothing.
    table->SetModified(false);
    for (int code : {0, 4, 52, 200})
        table->OnGridNotify(code);
    Pump();
    EXPECT_FALSE(table->IsModified());
    EXPECT_EQ(received.size(), 1u);
    table->OnGridNotify(grid::TBLN_MODIFIED);
    EXPECT_TRUE(table->IsModified());

    // 18 highlights the current row alone.
    table->SelectRow(0);
    table->OnGridNotify(grid::TBLN_KEY_MOVE);
    EXPECT_EQ(table->GetSelCount(), 1);
    int rows[2] = {-1, -1};
    table->GetSelItems(rows);
    EXPECT_EQ(rows[0], 1);
}

// Leaving a name cell tests whether the file could be created. The test file must disappear again,
// but a file that was there before must survive with the cell keeping its name.
TEST_F(TableTest, NameCellCheckNeverRemovesAFileItDidNotMake)
{
    // In-place editing needs a column without the read-only flag.
    auto layout = ecl::BuiltInLayout();
    for (auto& c : layout)
        c.flags &= static_cast<std::uint16_t>(~ecl::kFlagReadOnly);
    ASSERT_TRUE(CEclTableConfigurationFile::SaveColumns(layout));
    table->ResetTable();
    Fill({"orig"});
    // An edit as the grid runs it: editing starts on the current cell (16), the editor gets the
    // text, leaving editing stores it (45, 20) and ends it (12, the cell check).
    auto edit = [&](int column, const char* text) {
        table->SetCurCell(column, 0);
        EXPECT_EQ(table->SetEditMode(1), 1);
        auto* editor = table->GetWidget()->findChild<QLineEdit*>();
        EXPECT_NE(editor, nullptr);
        if (editor != nullptr)
            editor->setText(QString::fromUtf8(text));
        table->SetEditMode(3);
        // The closed editor is deleted later, by a posted event. Without delivering that event
        // here, the next call could find the old QLineEdit and type into it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed editor
        // The text is read back from the cell, not from the editor, so the result shows what the
        // cell check left there.
        table->SetPosCell(column, 0);
        char now[300] = {};
        table->GetCellText(now);
        return std::string(now);
    };
    const auto existing = TempFolders::Work() / "existing.mpg";
    { std::ofstream(existing) << "keep me"; }
    EXPECT_EQ(edit(0, existing.c_str()), existing.string());
    EXPECT_TRUE(std::filesystem::exists(existing));
    const auto fresh = TempFolders::Work() / "fresh.mpg";
    EXPECT_EQ(edit(0, fresh.c_str()), fresh.string());
    EXPECT_FALSE(std::filesystem::exists(fresh)); // the probe it made is gone again
    // The folder does not exist, so no file can be created there and the cell does not keep the
    // typed name.
    EXPECT_NE(edit(0, "/no/such/folder/x.mpg"), "/no/such/folder/x.mpg");
    // "Mark In" always shows the old text again; "Comments" keeps the edit.
    EXPECT_EQ(edit(6, "01:02:03:04"), "00:00:00:00");
    EXPECT_EQ(edit(9, "new comment"), "new comment");
}
