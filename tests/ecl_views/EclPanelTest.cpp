// The ECL panel on a real grid, offscreen: the enable rules of its commands, the row counter, the
// commands' effect on the list, the engine's and the encoder thread's messages (also late ones),
// and the save offer at close.

#include "tests/ecl/TableFixture.h"

#include "src/ecl/ECLTable.h"
#include "src/ecl/EclColumnDlg.h"
#include "src/ecl/EclTableConfigurationFile.h"
#include "src/ecl/EclEngineMessages.h"
#include "src/ecl/EclMessages.h"
#include "src/ecl_views/ECLPropertySheet.h"
#include "src/ecl_views/PanelECL.h"
#include "src/encoder/Encoder.h"
#include "src/encoder/EncoderState.h"
#include "src/encoder/EncoderThreadMessages.h"
#include "src/res/Resource.h"

#include <QAction>
#include <QListWidget>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using ecltest::Record;
using ecltest::TempFolders;

namespace {

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::remove(TempFolders::Work() / "EclTableConfiguration.etc");
        fs::remove(fs::path(std::getenv("KIVOSTREAM_CONFIG_DIR")) / "kivostream.INI");
        CDataTbl::LoadLib();
        panel = std::make_unique<CPanelECL>();
        panel->OnInitialUpdate();
        panel->InitEclPanel();
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        table = panel->GetTable();
        ASSERT_NE(table, nullptr);
    }
    void TearDown() override
    {
        panel.reset();
    }
    bool Enabled(res::Id id)
    {
        CCmdUI ui(id);
        EXPECT_TRUE(panel->OnUpdateCmdUI(ui)) << id;
        return ui.IsEnabled();
    }
    void Fill(int n)
    {
        for (int i = 0; i < n; ++i)
            ASSERT_GE(table->AddRecord(Record("Clip" + std::to_string(i + 1)), false, 1, true), 0);
    }
    void Post(win::UINT message, win::WPARAM wParam = 0)
    {
        ASSERT_TRUE(win::PostMessage(panel->GetMessageWindow(), message, wParam, 0));
    }
    static void Pump() { QCoreApplication::processEvents(); }
    std::string Counter() const { return panel->RowCounterText().toStdString(); }
    std::vector<int> Highlighted()
    {
        std::vector<int> rows(static_cast<std::size_t>(std::max(table->GetSelCount(), 0)));
        table->GetSelItems(rows.data());
        return rows;
    }

    win::ScriptedBoxes boxes;
    std::unique_ptr<CPanelECL> panel;
    CECLTable* table = nullptr;
};

} // namespace

TEST_F(PanelTest, EnableRulesFollowTheListAndTheEncoder)
{
    using namespace res;
    struct Case {
        Id id;
        bool empty;   // enabled with an empty list
        bool filled;  // with five rows, one highlighted
        bool busy;    // with five rows while the encoder records
    };
    const Case cases[] = {
        {ID_ECL_NEW, true, true, false},           {ID_ECL_OPEN, true, true, false},
        {ID_ECL_SAVE, true, true, false},          {ID_ECL_SAVE_AS, true, true, false},
        {ID_ECL_NEW_DEFAULT, true, true, false},   {ID_ECL_SAVE_DEFAULT_AS, true, true, false},
        {ID_COLUMN_CONFIGURATION, true, true, false},
        {ID_NEW_OUTPUT_FILE, true, true, false},   {ID_APPEND_CLIP, false, true, false},
        {ID_INSERT_APPEND, false, true, false},    {ID_DELETE_ROW, false, true, false},
        {ID_GOTO_FIRST_ROW, false, true, false},   {ID_GOTO_PREVIOUS_ROW, false, true, false},
        {ID_GOTO_NEXT_ROW, false, true, false},    {ID_GOTO_LAST_ROW, false, true, false},
        {ID_EDIT_CUT, false, true, false},         {ID_EDIT_COPY, false, true, false},
        {ID_EDIT_PASTE, false, false, false},      {ID_EDIT_UNDO, false, true, false},
        {ID_EDIT_REDO, false, false, false},       {ID_APPLY_PAGE_TO_ENCODER, true, true, false},
        // No tape-deck panel is shown.
        {ID_APPLY_VTR_SETTINGS, false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Enabled(c.id), c.empty) << "empty list, command " << c.id;

    // Five rows through New Output File (undoable), the third highlighted.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(panel->OnCmdMsg(ID_NEW_OUTPUT_FILE));
    table->SelectAll();
    table->SelectRow(2);
    for (const Case& c : cases)
        EXPECT_EQ(Enabled(c.id), c.filled) << "five rows, command " << c.id;

    CEncoder encoder;
    encoder.SetState(ENCSTATE_RECORDING);
    panel->SetEncoder(&encoder);
    for (const Case& c : cases)
        EXPECT_EQ(Enabled(c.id), c.busy) << "busy, command " << c.id;
    encoder.SetState(ENCSTATE_STOPPED);
    EXPECT_TRUE(Enabled(ID_APPEND_CLIP));
    panel->SetEncoder(nullptr);

    // A hidden panel offers no list commands from the menu; the default-settings ones stay.
    panel->hide();
    EXPECT_FALSE(Enabled(ID_ECL_NEW));
    EXPECT_FALSE(Enabled(ID_ECL_SAVE));
    EXPECT_TRUE(Enabled(ID_ECL_SAVE_DEFAULT));
}

TEST_F(PanelTest, RowCounterReadsCurrentRowOfRowCount)
{
    EXPECT_EQ(Counter(), "0 of 0");
    // Five rows read in while the focus is elsewhere: no cell is current.
    panel->setFocus();
    Fill(5);
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    ASSERT_EQ(table->GetCurRow(), -1);
    panel->UpdateRowCounter();
    EXPECT_EQ(Counter(), "0 of 5");
    // The table's row report refreshes it.
    table->SetCurCell(0, 3);
    table->PostRowChanged();
    Pump();
    EXPECT_EQ(Counter(), "4 of 5");
    ASSERT_TRUE(panel->OnCmdMsg(res::ID_GOTO_FIRST_ROW));
    EXPECT_EQ(Counter(), "1 of 5");
    ASSERT_TRUE(panel->OnCmdMsg(res::ID_GOTO_LAST_ROW));
    EXPECT_EQ(Counter(), "5 of 5");
    // A current row beyond the rows (the last ones cut away) reads as the last.
    ASSERT_GE(table->DeleteRecord(4, false, 1), 0);
    ASSERT_GE(table->DeleteRecord(3, false, 1), 0);
    panel->UpdateRowCounter();
    EXPECT_EQ(Counter(), "3 of 3");
}

TEST_F(PanelTest, ListCommandsChangeTheTableAsOneUndoStepEach)
{
    using namespace res;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(panel->OnCmdMsg(ID_NEW_OUTPUT_FILE));
    EXPECT_EQ(table->GetRowCountSafe(), 3);
    EXPECT_EQ(table->GetCurRow(), 2); // each new file is gone to
    EXPECT_EQ(Counter(), "3 of 3");
    ECLRECORD r{};
    ASSERT_GE(table->GetRecord(2, &r), 0);
    const std::string third = ecltest::NameOf(r);
    ASSERT_GE(table->GetRecord(0, &r), 0);
    EXPECT_NE(ecltest::NameOf(r), third); // numbered apart
    EXPECT_EQ(ecltest::NameOf(r).rfind("File", 0), 0u);

    ASSERT_TRUE(panel->OnCmdMsg(ID_APPEND_CLIP));
    EXPECT_EQ(table->GetRowCountSafe(), 4);
    ASSERT_GE(table->GetRecord(3, &r), 0);
    EXPECT_EQ(ecltest::NameOf(r), "APPEND");
    EXPECT_EQ(Counter(), "4 of 4");

    ASSERT_TRUE(panel->OnCmdMsg(ID_EDIT_UNDO));
    EXPECT_EQ(table->GetRowCountSafe(), 3);
    EXPECT_EQ(Counter().substr(1), " of 3");
    ASSERT_TRUE(panel->OnCmdMsg(ID_EDIT_REDO));
    EXPECT_EQ(table->GetRowCountSafe(), 4);

    // Delete the highlighted row, copy one and paste it.
    table->SelectAll();
    table->SelectRow(1);
    table->SetCurCell(0, 1);
    ASSERT_TRUE(panel->OnCmdMsg(ID_DELETE_ROW));
    EXPECT_EQ(table->GetRowCountSafe(), 3);
    table->SelectAll();
    table->SelectRow(0);
    ASSERT_TRUE(panel->OnCmdMsg(ID_EDIT_COPY));
    EXPECT_TRUE(Enabled(ID_EDIT_PASTE));
    ASSERT_TRUE(panel->OnCmdMsg(ID_EDIT_PASTE));
    EXPECT_EQ(table->GetRowCountSafe(), 4);
    EXPECT_TRUE(table->IsModified());

    // New empties the list after the save offer (declined here).
    boxes.QueueAnswer(win::IDNO);
    ASSERT_TRUE(panel->OnCmdMsg(ID_ECL_NEW));
    EXPECT_EQ(table->GetRowCountSafe(), 0);
    EXPECT_EQ(Counter(), "0 of 0");
}

TEST_F(PanelTest, ApplyDefaultSettingsTooltipNamesTheTemplate)
{
    const auto tip = panel->ToolTipText(res::ID_APPLY_DEFAULT_SETTINGS);
    ASSERT_TRUE(tip.has_value());
    ASSERT_FALSE(table->GetTemplateTitle().empty());
    EXPECT_EQ(*tip, QString::fromStdString("Apply Default Settings - " + table->GetTemplateTitle()));
    // Other buttons carry no extra text.
    EXPECT_EQ(panel->ToolTipText(res::ID_APPEND_CLIP).value_or(QString()), "Append Clip");
}

TEST_F(PanelTest, ToolBarHoldsItsButtonsInOrder)
{
    std::vector<res::Id> ids;
    int separators = 0;
    for (QAction* action : panel->EclToolBar()->actions()) {
        if (action->isSeparator())
            ++separators;
        else
            ids.push_back(action->data().toUInt());
        EXPECT_TRUE(action->isSeparator() || !action->icon().isNull()) << action->data().toUInt();
    }
    using namespace res;
    EXPECT_EQ(ids, (std::vector<res::Id>{ID_NEW_OUTPUT_FILE, ID_APPEND_CLIP, ID_INSERT_APPEND, ID_DELETE_ROW,
                                         ID_EDIT_UNDO, ID_EDIT_REDO, ID_APPLY_VTR_SETTINGS, ID_GOTO_FIRST_ROW,
                                         ID_GOTO_PREVIOUS_ROW, ID_GOTO_NEXT_ROW, ID_GOTO_LAST_ROW,
                                         ID_APPLY_DEFAULT_SETTINGS}));
    EXPECT_EQ(separators, 27);
    EXPECT_EQ(panel->EclToolBar()->geometry(), QRect(2, 225, 700, 50));
    // Tooltip and status-bar prompt from the command's string.
    QAction* newFile = panel->EclToolBar()->actions().front();
    EXPECT_EQ(newFile->toolTip(), "New Output File");
    EXPECT_EQ(newFile->statusTip(), "Create a new output file");
    // The toolbar's own button runs the panel's command.
    newFile->trigger();
    EXPECT_EQ(table->GetRowCountSafe(), 1);
}

TEST_F(PanelTest, BatchMessagesFollowTheClipAndEndInTheEditingStyle)
{
    Fill(3);
    Post(WM_ECL_BATCH_STARTED);
    Post(WM_ECL_CLIP_LOADED, 1);
    Pump();
    EXPECT_EQ(table->GetEncodingRow(), 1);
    EXPECT_EQ(table->GetCurRow(), 1);
    EXPECT_EQ(Counter(), "2 of 3");

    // The finish, twice for the same clip: the editing style with that row highlighted.
    Post(WM_ECL_BATCH_FINISHED, 1);
    Post(WM_ECL_BATCH_FINISHED, 1);
    Pump();
    EXPECT_EQ(table->GetEncodingRow(), -1);
    EXPECT_EQ(Highlighted(), std::vector<int>{1});
    EXPECT_EQ(table->GetCurRow(), 1);
    // Editing style: a row-header click leaves the operator's row current.
    table->SetCurCell(0, 0);
    table->OnGridNotify(grid::TBLN_ROW_HEADER);
    EXPECT_EQ(table->GetCurRow(), 0);

    // A finish for a clip no longer in the list still brings the editing style back.
    Post(WM_ECL_BATCH_STARTED);
    Post(WM_ECL_CLIP_LOADED, 2);
    Pump();
    ASSERT_EQ(table->GetEncodingRow(), 2);
    ASSERT_GE(table->DeleteRecord(2, false, 1), 0);
    Post(WM_ECL_BATCH_FINISHED, 2);
    Pump();
    EXPECT_EQ(table->GetEncodingRow(), -1);
    table->SetCurCell(0, 0);
    table->OnGridNotify(grid::TBLN_ROW_HEADER);
    EXPECT_EQ(table->GetCurRow(), 0);
}

TEST_F(PanelTest, ManualEncodingMessagesMarkTheCurrentRow)
{
    Fill(3);
    table->SetCurCell(0, 2);
    Post(WM_ENCODING_STARTED);
    Pump();
    EXPECT_EQ(table->GetEncodingRow(), 2);
    Post(WM_ENCODING_STOPPED);
    Pump();
    EXPECT_EQ(table->GetEncodingRow(), -1);
    EXPECT_EQ(table->GetCurRow(), 2);
}

TEST_F(PanelTest, MessagesArrivingAfterTheTableOrPanelHaveGoneDoNothing)
{
    Fill(2);
    // Queued before the close, handled after the grid has gone.
    Post(WM_ECL_BATCH_STARTED);
    Post(WM_ECL_CLIP_LOADED, 1);
    Post(WM_ENCODING_STARTED);
    Post(WM_ECL_BATCH_FINISHED, 1);
    Post(WM_ENCODING_STOPPED);
    Post(WM_ECL_ROW_CHANGED, 1);
    boxes.QueueAnswer(win::IDNO);
    panel->close();
    EXPECT_EQ(table->GetSafeHwnd(), 0u);
    Pump();
    EXPECT_EQ(table->GetEncodingRow(), -1);

    // After the panel itself has gone, its window is gone too: posting finds nobody.
    const win::HWND window = panel->GetMessageWindow();
    panel.reset();
    EXPECT_FALSE(win::PostMessage(window, WM_ECL_BATCH_FINISHED, 0, 0));
    Pump();
}

TEST_F(PanelTest, CloseKeepsTheProgramOpenWhenTheSaveFails)
{
    // A list whose folder has gone cannot be written.
    const fs::path folder = TempFolders::Work() / "gone";
    fs::create_directories(folder);
    boxes.QueueFile((folder / "list.ecl").string());
    Fill(2);
    ASSERT_TRUE(panel->OnCmdMsg(res::ID_ECL_SAVE_AS));
    ASSERT_TRUE(fs::exists(folder / "list.ecl"));
    ASSERT_TRUE(panel->OnCmdMsg(res::ID_NEW_OUTPUT_FILE));
    ASSERT_TRUE(table->IsModified());
    fs::remove_all(folder);

    boxes.Clear();
    boxes.QueueAnswer(win::IDYES); // save the changes
    EXPECT_FALSE(panel->CanClose());
    EXPECT_TRUE(table->IsModified());
    const auto shown = boxes.Boxes();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Do you want to save the changes you made to the ECL file?");
    EXPECT_NE(shown[1].text.find("could not be saved"), std::string::npos);

    // Asked again, the operator retries after mending the folder, and the list is written.
    fs::create_directories(folder);
    boxes.Clear();
    boxes.QueueAnswer(win::IDYES);
    EXPECT_TRUE(panel->CanClose());
    EXPECT_FALSE(table->IsModified());
    EXPECT_TRUE(fs::exists(folder / "list.ecl"));

    // Or discards: the close goes on without writing.
    ASSERT_TRUE(panel->OnCmdMsg(res::ID_NEW_OUTPUT_FILE));
    const auto size = fs::file_size(folder / "list.ecl");
    boxes.Clear();
    boxes.QueueAnswer(win::IDNO);
    EXPECT_TRUE(panel->CanClose());
    EXPECT_EQ(fs::file_size(folder / "list.ecl"), size);
}

TEST_F(PanelTest, SaveAndCloseGivesThePathOnlyOfAWrittenList)
{
    Fill(1);
    // Untitled, Save As cancelled: not saved.
    boxes.QueueFile(std::nullopt);
    EXPECT_FALSE(panel->SaveAndCloseEcl());
    const fs::path path = TempFolders::Work() / "batch.ecl";
    boxes.QueueFile(path.string());
    EXPECT_TRUE(panel->SaveAndCloseEcl());
    EXPECT_EQ(panel->GetEclFileName(), path.string());
    EXPECT_FALSE(table->File().IsOpen());
    EXPECT_EQ(panel->TitleText(), "batch.ecl");
    // Closed, the list is saved again by its path, with no dialog.
    boxes.Clear();
    EXPECT_TRUE(panel->SaveAndCloseEcl());
    EXPECT_TRUE(boxes.Dialogs().empty());
}

TEST_F(PanelTest, ColumnConfigurationSavesTheListAndKeepsTheDialogsChoiceOnlyOnOk)
{
    const fs::path list = TempFolders::Work() / "columns.ecl";
    const auto hiddenInFile = [] {
        ecl::EtcLayout layout;
        EXPECT_TRUE(CEclTableConfigurationFile::LoadColumns(&layout));
        return std::count_if(layout.begin(), layout.end(),
                             [](const ecl::EtcColumn& c) { return (c.flags & ecl::kFlagHidden) != 0; });
    };
    Fill(2);
    boxes.QueueFile(list.string()); // the untitled list's Save As
    struct Case {
        bool ok;
        int moreHidden;
    };
    for (const Case c : {Case{false, 0}, Case{true, 1}}) {
        table->SetModified(true);
        const auto hiddenBefore = std::count_if(table->Columns().begin(), table->Columns().end(),
                                                [](const ecl::EtcColumn& col) { return (col.flags & ecl::kFlagHidden) != 0; });
        bool dialogShown = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<CEclColumnDlg*>(QApplication::activeModalWidget());
            dialogShown = dialog != nullptr;
            if (!dialog)
                return;
            // One shown column moved to the hidden list.
            dialog->ShownList()->setCurrentRow(1);
            dialog->ShownList()->item(1)->setSelected(true);
            dialog->OnMoveToHidden();
            if (c.ok)
                dialog->OnOK();
            else
                dialog->reject();
        });
        ASSERT_TRUE(panel->OnCmdMsg(res::ID_COLUMN_CONFIGURATION));
        EXPECT_TRUE(dialogShown);
        // The list is saved before the dialog runs, whatever its end.
        EXPECT_TRUE(fs::exists(list)) << c.ok;
        EXPECT_FALSE(table->IsModified()) << c.ok;
        EXPECT_EQ(hiddenInFile(), hiddenBefore + c.moreHidden) << c.ok;
    }
    EXPECT_EQ(table->GetRowCountSafe(), 2);
}
