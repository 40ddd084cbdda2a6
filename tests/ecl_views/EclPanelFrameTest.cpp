// The ECL panel under the real main frame, a plain panel standing in for the tape deck: the
// frame's menu commands reach the panel, and Apply VTR Settings is offered only while the tape-deck
// panel is shown, taking the deck that panel hands back.

#include "tests/ecl/TableFixture.h"

#include "src/app/KivApp.h"
#include "src/app/MainFrame.h"
#include "src/app/PanelRegistry.h"
#include "src/controls/Panel.h"
#include "src/ecl/ECLTable.h"
#include "src/ecl_views/PanelECL.h"
#include "src/params/RecordText.h"
#include "src/vlan/VTR.h"

#include <QTest>

#include <memory>

namespace {

// Runs CPanelECL inside a real CKivApp and CMainFrame, with an empty panel in the tape deck's
// place. Commands enter either through the frame, directly through the panel's OnCmdMsg, or as
// messages posted to the panel's window, and the tests read the outcome from the table. The panel
// factories are registered before InitInstance, and the fixture's frame, ecl and table pointers
// are borrowed from the application, so they are valid only until it is reset.
class StandInDeckPanel : public CPanel {
public:
    StandInDeckPanel() { SetPanelSize(730, 130); }
};

class PanelFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterPanel(PanelKind::Tapedeck, [](QWidget*) { return new StandInDeckPanel; });
        RegisterPanel(PanelKind::Ecl, [](QWidget* parent) { return new CPanelECL(parent); });
        app = std::make_unique<CKivApp>(QStringList{QStringLiteral("kivostream")});
        ASSERT_TRUE(app->InitInstance());
        frame = app->MainFrame();
        ecl = qobject_cast<CPanelECL*>(frame->Panel(PanelKind::Ecl));
        ASSERT_NE(ecl, nullptr);
        table = ecl->GetTable();
        ASSERT_NE(table, nullptr);
    }
    void TearDown() override
    {
        // Rows added by a test leave the list modified, and closing then asks whether to save. The
        // answer has to be queued before the application goes.
        boxes.QueueAnswer(win::IDNO);
        app.reset();
        // Empty factories replace the registered ones, so these panels do not carry over into
        // later tests.
        RegisterPanel(PanelKind::Tapedeck, {});
        RegisterPanel(PanelKind::Ecl, {});
    }
    bool Enabled(res::Id id) { return frame->Router().Query(id).IsEnabled(); }

    win::ScriptedBoxes boxes;
    std::unique_ptr<CKivApp> app;
    CMainFrame* frame = nullptr;
    CPanelECL* ecl = nullptr;
    CECLTable* table = nullptr;
};

} // namespace

TEST_F(PanelFrameTest, MenuCommandsReachThePanel)
{
    EXPECT_TRUE(frame->SendCommand(res::ID_ECL_NEW));
    ASSERT_TRUE(ecl->OnCmdMsg(res::ID_NEW_OUTPUT_FILE));
    ASSERT_TRUE(ecl->OnCmdMsg(res::ID_NEW_OUTPUT_FILE));
    // The command states are refreshed before each menu command, so that Undo, and later Redo, are
    // enabled by the time they are sent.
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->SendCommand(res::ID_EDIT_UNDO));
    // Two output files were added and one undone, leaving 1. The Redo below brings the count back
    // to 2.
    EXPECT_EQ(table->GetRowCountSafe(), 1);
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->SendCommand(res::ID_EDIT_REDO));
    EXPECT_EQ(table->GetRowCountSafe(), 2);
    // The toolbar-only commands' states come through the frame too.
    EXPECT_TRUE(Enabled(res::ID_APPEND_CLIP));
    EXPECT_TRUE(Enabled(res::ID_GOTO_LAST_ROW));
}

TEST_F(PanelFrameTest, ApplyVtrSettingsNeedsTheTapeDeckPanelShownAndTakesItsDeck)
{
    CPanel* deckPanel = frame->Panel(PanelKind::Tapedeck);
    ASSERT_NE(deckPanel, nullptr);
    EXPECT_FALSE(Enabled(res::ID_APPLY_VTR_SETTINGS)); // no rows yet
    ASSERT_TRUE(ecl->OnCmdMsg(res::ID_NEW_OUTPUT_FILE));
    ASSERT_TRUE(deckPanel->isVisible());
    EXPECT_TRUE(Enabled(res::ID_APPLY_VTR_SETTINGS));

    VTR deck(0);
    deck.SetName("Deck Seven");
    deck.SetPreroll(CTimeCode(150, 0));
    int asked = 0;
    // The panel asks for the deck through this callback. The counter shows whether a command
    // really went as far as asking.
    ecl->SetMarksToVtr([&]() -> const VTR* {
        ++asked;
        return &deck;
    });
    table->SetCurCell(0, 0);
    ASSERT_TRUE(ecl->OnCmdMsg(res::ID_APPLY_VTR_SETTINGS));
    EXPECT_EQ(asked, 1);
    ECLRECORD r{};
    ASSERT_GE(table->GetRecord(0, &r), 0);
    // The record keeps only the first 8 characters of the deck's name, so "Deck Seven" is stored
    // as "Deck Sev".
    EXPECT_EQ(RecordText(r.szVtrName), "Deck Sev");
    EXPECT_EQ(r.nVtrPreroll, 150);

    // Hidden, the tape-deck panel offers nothing to apply.
    deckPanel->hide();
    EXPECT_FALSE(Enabled(res::ID_APPLY_VTR_SETTINGS));
    // The command still counts as handled, but the callback is not called again, so the counter
    // stays at 1.
    ASSERT_TRUE(ecl->OnCmdMsg(res::ID_APPLY_VTR_SETTINGS));
    EXPECT_EQ(asked, 1);
}

TEST_F(PanelFrameTest, TheGridsControlShortcutsRunAsTheMenusCommands)
{
    ASSERT_TRUE(ecl->OnCmdMsg(res::ID_NEW_OUTPUT_FILE));
    ASSERT_TRUE(ecl->OnCmdMsg(res::ID_NEW_OUTPUT_FILE));
    table->SelectAll();
    table->SelectRow(0);
    // As the table posts them for Ctrl+C and Ctrl+V.
    ASSERT_TRUE(win::PostMessage(ecl->GetMessageWindow(), grid::WM_COMMAND, res::ID_EDIT_COPY));
    QCoreApplication::processEvents();
    EXPECT_EQ(table->ClipBoard().GetCount(), 1);
    ASSERT_TRUE(win::PostMessage(ecl->GetMessageWindow(), grid::WM_COMMAND, res::ID_EDIT_PASTE));
    QCoreApplication::processEvents();
    EXPECT_EQ(table->GetRowCountSafe(), 3);
    // Dropping the first character leaves out the current row's number, so only the total of 3 is
    // checked.
    EXPECT_EQ(ecl->RowCounterText().toStdString().substr(1), " of 3");
}
