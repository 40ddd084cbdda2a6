// The main frame: start-up order, caption, stacking, command routing and enabling,
// accelerators, the periodic refresh and the close handling.

#include "AppFixture.h"

#include "src/app/FrameCommands.h"
#include "src/app/KivView.h"

#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

namespace {

using namespace res;

class MainFrameTest : public AppFixture {};

TEST_F(MainFrameTest, StartUpBuildsInitialisesAndStacksPanelsBeforeShowing)
{
    RegisterAllThree();
    ASSERT_TRUE(Start());
    // Creation and initial update go panel by panel, while InitPanel follows in a second pass with
    // the viewer last. FakePanel adds " shown" to its init entry when the window is visible, so
    // these plain entries also prove that the frame was still hidden.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "create viewer", "initial viewer", "create tapedeck", "initial tapedeck",
                       "create ecl", "initial ecl", "init tapedeck", "init ecl", "init viewer"}));
    EXPECT_TRUE(Frame()->isVisible());
    EXPECT_FALSE(Frame()->View()->isVisible());
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Kivostream Pro"));
    EXPECT_EQ(Frame()->Arrangement(), ID_VIEW_ALL);
    // The tape deck starts as the active view; the routing tests below build on this.
    EXPECT_EQ(Frame()->ActiveView(), tapedeck());
    EXPECT_TRUE(Frame()->IsTimerRunning());
}

TEST_F(MainFrameTest, StartsWithThePanelsThatExist)
{
    Fake(PanelKind::Tapedeck, "tapedeck", 130);
    // A factory that throws must cost only its own panel: start-up goes on, and Panel returns null
    // for that kind. The viewer has no factory here at all, which is handled the same way.
    RegisterPanel(PanelKind::Ecl, [](QWidget*) -> CPanel* { throw std::runtime_error("no grid"); });
    ASSERT_TRUE(Start());
    EXPECT_EQ(log, (std::vector<std::string>{"create tapedeck", "initial tapedeck",
                                             "init tapedeck"}));
    EXPECT_EQ(Frame()->Panel(PanelKind::Ecl), nullptr);
    // Only the tape deck adds to the stack, so the area is as high as that panel alone.
    EXPECT_EQ(Frame()->PanelArea()->height(), 130);
    EXPECT_TRUE(Frame()->isVisible());
    EXPECT_TRUE(Frame()->IsTimerRunning());
}

TEST_F(MainFrameTest, CaptionWithAndWithoutName)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Kivostream Pro"));
    Frame()->UpdateTitle("x");
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Kivostream Pro - x"));
    // A null name takes the caption back to the bare program name, without the dash.
    Frame()->UpdateTitle(nullptr);
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Kivostream Pro"));
}

TEST_F(MainFrameTest, WithoutPanelsKeepsItsInitialSize)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(Frame()->size(), QSize(750, 600));
}

// Adds up the real heights of the menu bar and the chosen bars, so the expectations hold for
// whatever style and font the test runs with.
int BarsHeight(CMainFrame* frame, bool toolbar, bool status)
{
    return frame->menuBar()->height() + (toolbar ? frame->ToolBar()->height() : 0) +
           (status ? frame->statusBar()->height() : 0);
}

TEST_F(MainFrameTest, StacksPanelsUnderTheToolbarAndFollowsTheBars)
{
    RegisterAllThree();
    ASSERT_TRUE(Start());
    // Lets pending layout events run, so the geometry read below is the settled one.
    QCoreApplication::processEvents();
    CMainFrame* frame = Frame();
    EXPECT_EQ(frame->width(), 730);
    // The panels take 200 + 130 + 280 = 610, and the bars come on top of that.
    EXPECT_EQ(frame->height(), BarsHeight(frame, true, true) + 610);
    EXPECT_EQ(viewer()->geometry(), QRect(0, 0, 730, 200));
    // Each panel starts where the one above ends: the tape deck at 200, the ECL panel at 200 + 130
    // = 330.
    EXPECT_EQ(tapedeck()->geometry(), QRect(0, 200, 730, 130));
    EXPECT_EQ(ecl()->geometry(), QRect(0, 330, 730, 280));
    // The panel area sits right under the toolbar and holds the panels exactly.
    EXPECT_EQ(frame->PanelArea()->geometry(),
              QRect(0, BarsHeight(frame, true, false), 730, 610));
    EXPECT_TRUE(viewer()->isVisible() && tapedeck()->isVisible() && ecl()->isVisible());

    // Both heights are taken while everything is shown, as the reference for the steps that
    // follow.
    const int toolbar = frame->ToolBar()->height();
    const int full = frame->height();
    frame->SendCommand(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(frame->ToolBar()->isVisible());
    // The frame gives up exactly the height of the hidden bar; the panels neither grow nor move
    // into the space.
    EXPECT_EQ(frame->height(), full - toolbar);
    const int status = frame->statusBar()->height();
    frame->SendCommand(ID_VIEW_STATUS_BAR);
    EXPECT_EQ(frame->height(), full - toolbar - status);
    // The same two commands toggle the bars back, and the frame must return to its full height
    // without drifting.
    frame->SendCommand(ID_VIEW_TOOLBAR);
    frame->SendCommand(ID_VIEW_STATUS_BAR);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->height(), full);
    EXPECT_EQ(frame->PanelArea()->geometry(),
              QRect(0, BarsHeight(frame, true, false), 730, 610));

    // A second show-all changes nothing.
    const QRect before = frame->geometry();
    // Another panel than the starting one is made active first, so the check below shows that the
    // command leaves the active view alone.
    frame->SetActiveView(ecl(), ecl());
    frame->SendCommand(ID_VIEW_ALL);
    EXPECT_EQ(frame->geometry(), before);
    EXPECT_EQ(frame->ActiveView(), ecl());
}

TEST_F(MainFrameTest, ToolbarAndStatusBarAsBuilt)
{
    ASSERT_TRUE(Start());
    // Each action carries its command id as data. Separators are recorded as 0, so the comparison
    // covers the grouping as well as the order.
    std::vector<uint> buttons;
    for (QAction* action : Frame()->ToolBar()->actions())
        buttons.push_back(action->isSeparator() ? 0 : action->data().toUInt());
    EXPECT_EQ(buttons, (std::vector<uint>{ID_ECL_NEW, ID_ECL_OPEN, ID_ECL_SAVE, 0, ID_EDIT_CUT,
                                          ID_EDIT_COPY, ID_EDIT_PASTE}));
    for (QAction* action : Frame()->ToolBar()->actions())
        EXPECT_TRUE(action->isSeparator() || !action->icon().isNull());
    EXPECT_EQ(Frame()->Router().Action(ID_ECL_SAVE)->toolTip(), QStringLiteral("Save"));
    for (const char* indicator : {"CAP", "NUM", "SCRL"})
        EXPECT_NE(Frame()->statusBar()->findChild<QWidget*>(QString::fromLatin1(indicator)),
                  nullptr);
    // File output starts checked.
    EXPECT_TRUE(Frame()->Router().Action(ID_ENCODER_FILE_OUTPUT)->isChecked());
}

TEST_F(MainFrameTest, MenusListEveryCommand)
{
    ASSERT_TRUE(Start());
    QStringList titles;
    for (QAction* menu : Frame()->menuBar()->actions())
        titles << menu->text();
    EXPECT_EQ(titles, (QStringList{"E&CL", "&Edit", "&View", "&Encoder", "P&layer", "&TapeDeck",
                                   "&Help"}));
    // The first menu is compared item by item, with "-" for a separator. The part after the tab is
    // the shortcut shown beside the item and belongs to its text.
    const QList<QAction*> ecl = Frame()->menuBar()->actions().first()->menu()->actions();
    QStringList texts;
    for (QAction* item : ecl)
        texts << (item->isSeparator() ? QStringLiteral("-") : item->text());
    EXPECT_EQ(texts, (QStringList{"&New\tCtrl+N", "&Open...\tCtrl+O", "&Save\tCtrl+S",
                                  "Save &As...", "-", "Tavorinex Default", "Open Default...",
                                  "Save Default", "Save As Default ...", "-", "E&xit"}));
    EXPECT_EQ(Frame()->menuBar()->actions().last()->menu()->actions().last()->text(),
              QStringLiteral("&About Kivostream Pro..."));
}

TEST_F(MainFrameTest, AcceleratorsAsListed)
{
    ASSERT_TRUE(Start());
    // Key lists are compared in order, so for cut, copy and paste the Ctrl+letter key must stay
    // ahead of the older Del or Ins form.
    struct Case {
        Id id;
        QList<QKeySequence> keys;
    } cases[] = {
        {ID_ECL_NEW, {QKeySequence(QStringLiteral("Ctrl+N"))}},
        {ID_ECL_OPEN, {QKeySequence(QStringLiteral("Ctrl+O"))}},
        {ID_ECL_SAVE, {QKeySequence(QStringLiteral("Ctrl+S"))}},
        {ID_EDIT_UNDO, {QKeySequence(QStringLiteral("Ctrl+Z"))}},
        {ID_EDIT_REDO, {QKeySequence(QStringLiteral("Ctrl+Y"))}},
        {ID_EDIT_CUT, {QKeySequence(QStringLiteral("Ctrl+X")), QKeySequence(QStringLiteral("Shift+Del"))}},
        {ID_EDIT_COPY, {QKeySequence(QStringLiteral("Ctrl+C")), QKeySequence(QStringLiteral("Ctrl+Ins"))}},
        {ID_EDIT_PASTE, {QKeySequence(QStringLiteral("Ctrl+V")), QKeySequence(QStringLiteral("Shift+Ins"))}},
        {ID_ENCODER_SETUP, {QKeySequence(QStringLiteral("Ctrl+D"))}},
        {ID_HELP, {QKeySequence(QStringLiteral("F1"))}},
        {ID_CONTEXT_HELP, {QKeySequence(QStringLiteral("Shift+F1"))}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Frame()->Router().Action(c.id)->shortcuts(), c.keys) << c.id;
}

TEST_F(MainFrameTest, AcceleratorsRunTheSameCommandAsTheMenu)
{
    RegisterAllThree();
    ASSERT_TRUE(Start());
    // Handlers are given after Start because the panel objects do not exist before it.
    ecl()->Handle(ID_ECL_SAVE);
    viewer()->Handle(ID_ENCODER_SETUP);
    Frame()->activateWindow();
    // Qt delivers shortcuts only to the active window, so the key clicks below would do nothing
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    // The handlers were added after start-up, so the actions' enabled state has to be brought up
    // to date; a disabled action ignores both its shortcut and trigger.
    Frame()->UpdateCommandUI();
    QTest::keyClick(Frame(), Qt::Key_S, Qt::ControlModifier);
    Frame()->Router().Action(ID_ECL_SAVE)->trigger();
    // One run comes from the key and one from the triggered action, so both ways lead to the same
    // handler.
    EXPECT_EQ(ecl()->ran, (std::vector<Id>{ID_ECL_SAVE, ID_ECL_SAVE}));
    // Ctrl+D reaches the encoder set-up although no menu item carries it.
    QTest::keyClick(Frame(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(viewer()->ran, (std::vector<Id>{ID_ENCODER_SETUP}));
}

TEST_F(MainFrameTest, RoutingOrderAndEnabling)
{
    RegisterAllThree();
    ASSERT_TRUE(Start());
    // The owner panel handles these; the active tape-deck panel copies on its own.
    ecl()->Handle(ID_EDIT_COPY);
    ecl()->Handle(ID_EDIT_CUT);
    // Two panels now handle copy. The tape deck is the active view and is asked first, so it gets
    // the command; cut has no handler there and goes on to the ECL panel.
    tapedeck()->Handle(ID_EDIT_COPY);
    viewer()->Answer(ID_ENCODER_PREVIEW, true, true);
    viewer()->Handle(ID_ENCODER_PREVIEW);
    viewer()->Answer(ID_RECORD, false);
    viewer()->Handle(ID_PLAYER_DETACH);
    viewer()->Handle(ID_RECORD); // a panel-toolbar command: the frame forwards only its query
    // The handler below would enable the command by itself; this answer to the query must win and
    // also keep the command from running.
    ecl()->Answer(ID_ECL_SAVE, false);
    ecl()->Handle(ID_ECL_SAVE);
    Frame()->UpdateCommandUI();

    // Here enabled is the expected query result, and runs marks commands that are sent and must
    // reach a panel. Rows with enabled true and runs false are only queried, since sending exit,
    // for one, would close the frame in the middle of the test.
    struct Case {
        Id id;
        bool enabled;
        bool runs;
    } cases[] = {
        {ID_EDIT_COPY, true, true},       {ID_EDIT_CUT, true, true},
        {ID_EDIT_PASTE, false, false},    // nobody handles it
        {ID_ENCODER_PREVIEW, true, true}, {ID_PLAYER_DETACH, true, true},
        {ID_RECORD, false, false},        {ID_ECL_SAVE, false, false}, // the query says no
        {ID_APP_ABOUT, true, false},      {ID_APP_EXIT, true, false},
        {ID_VIEW_TOOLBAR, true, false},   {ID_HELP_FINDER, false, false},
        {ID_VTR_SETUP, false, false},
    };
    for (const Case& c : cases) {
        // The query and the action must agree, because menus and toolbars show the action while
        // SendCommand goes through the routing.
        const CCmdUI ui = Frame()->Router().Query(c.id);
        EXPECT_EQ(ui.IsEnabled(), c.enabled) << c.id;
        // Not every command has an action, so this is asked before Action is used.
        if (Frame()->Router().HasAction(c.id)) {
            EXPECT_EQ(Frame()->Router().Action(c.id)->isEnabled(), c.enabled) << c.id;
        }
        if (c.runs) {
            EXPECT_TRUE(Frame()->SendCommand(c.id)) << c.id;
        } else if (!c.enabled) {
            // A disabled command must be refused even when a panel has a handler for it, as the
            // viewer does for ID_RECORD.
            EXPECT_FALSE(Frame()->SendCommand(c.id)) << c.id;
        }
    }
    // The lists are exact: the ECL panel's own copy handler did not run, and neither did its save
    // handler or the viewer's record handler.
    EXPECT_EQ(tapedeck()->ran, (std::vector<Id>{ID_EDIT_COPY}));
    EXPECT_EQ(ecl()->ran, (std::vector<Id>{ID_EDIT_CUT}));
    EXPECT_EQ(viewer()->ran, (std::vector<Id>{ID_ENCODER_PREVIEW, ID_PLAYER_DETACH}));
    EXPECT_TRUE(Frame()->Router().Action(ID_ENCODER_PREVIEW)->isChecked());
}

TEST_F(MainFrameTest, FocusInAPanelMakesItTheActiveView)
{
    RegisterAllThree();
    ASSERT_TRUE(Start());
    // Focus goes to a child of the panel and not to the panel itself, so the frame has to find the
    // panel that contains the focused widget.
    auto* field = new QLineEdit(ecl());
    field->show();
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    field->setFocus();
    EXPECT_EQ(Frame()->ActiveView(), ecl());
    ecl()->Handle(ID_VTR_SETUP);  // the active panel is asked first, whoever owns the command
    EXPECT_TRUE(Frame()->SendCommand(ID_VTR_SETUP));
    EXPECT_EQ(ecl()->ran, (std::vector<Id>{ID_VTR_SETUP}));
}

TEST_F(MainFrameTest, TimerRefreshesTheShownViewerAndTapeDeck)
{
    RegisterAllThree();
    ASSERT_TRUE(Start());
    // More than one tick is asked for, which shows that the timer repeats.
    EXPECT_TRUE(QTest::qWaitFor([this] { return viewer()->ticks > 1 && tapedeck()->ticks > 1; },
                                5000));
    EXPECT_EQ(ecl()->ticks, 0);
    tapedeck()->hide();
    // Taken after hiding, so ticks from before do not count.
    const int ticks = tapedeck()->ticks;
    const int viewerTicks = viewer()->ticks;
    // Two further viewer ticks prove that the timer went on running, so an unchanged tape-deck
    // count means it was skipped and not merely that no time had passed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return viewer()->ticks > viewerTicks + 1; }, 5000));
    EXPECT_EQ(tapedeck()->ticks, ticks);
}

TEST_F(MainFrameTest, APanelThatHasGoneIsNotReached)
{
    RegisterAllThree();
    ASSERT_TRUE(Start());
    // With this handler the command would reach the panel; the refusal below therefore comes from
    // the panel being gone.
    tapedeck()->Handle(ID_VTR_SETUP);
    // The tape deck is the active view at this point, so the frame must drop it in both roles. The
    // fixture's slot is not cleared, so tapedeck() must not be used after this line.
    delete tapedeck();
    EXPECT_EQ(Frame()->Panel(PanelKind::Tapedeck), nullptr);
    EXPECT_EQ(Frame()->ActiveView(), nullptr);
    EXPECT_FALSE(Frame()->SendCommand(ID_VTR_SETUP));
    Frame()->UpdateCommandUI();
    Frame()->RecalcLayout();
    // What remains is the viewer and the ECL panel: 200 + 280 = 480.
    EXPECT_EQ(Frame()->PanelArea()->height(), 480);
    const int ticks = viewer()->ticks;
    // The refresh must go on for the viewer although one of its targets no longer exists.
    EXPECT_TRUE(QTest::qWaitFor([&] { return viewer()->ticks > ticks; }, 5000));
}

TEST_F(MainFrameTest, CloseIsRefusedWhileTheViewerCannotClose)
{
    RegisterAllThree();
    ASSERT_TRUE(Start());
    auto* field = new QLineEdit(ecl());
    field->show();
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    viewer()->canClose = false;
    // Drops the start-up entries, so that the log holds nothing but what closing does.
    log.clear();

    EXPECT_FALSE(Frame()->close());
    // Taking the focus away is what makes an edit field finish its input. It happens before the
    // viewer is asked, so it shows even when the close is refused.
    EXPECT_FALSE(field->hasFocus());  // the pending edit was committed
    EXPECT_TRUE(Frame()->isVisible());
    EXPECT_TRUE(Frame()->IsTimerRunning());
    // A refused close must not have sent a close event to any panel.
    EXPECT_TRUE(log.empty());

    viewer()->canClose = true;
    EXPECT_TRUE(Frame()->close());
    // The timer stops before any panel is closed; the tape-deck panel goes with the frame.
    EXPECT_EQ(log, (std::vector<std::string>{"close viewer", "close ecl"}));
    EXPECT_FALSE(Frame()->IsTimerRunning());
    // The panels still exist after the close, and this one now has a handler; even so the closed
    // frame must not route a command to it.
    ecl()->Handle(ID_ECL_SAVE);
    EXPECT_FALSE(Frame()->SendCommand(ID_ECL_SAVE));
    EXPECT_TRUE(ecl()->ran.empty());
}

TEST_F(MainFrameTest, ExitClosesThroughTheSameHandling)
{
    RegisterAllThree();
    ASSERT_TRUE(Start());
    viewer()->canClose = false;
    // The exit command has to pass the viewer's CanClose just as closing the window does, so the
    // frame stays open here.
    Frame()->SendCommand(ID_APP_EXIT);
    EXPECT_TRUE(Frame()->isVisible());
    viewer()->canClose = true;
    Frame()->SendCommand(ID_APP_EXIT);
    EXPECT_FALSE(Frame()->isVisible());
}

TEST_F(MainFrameTest, ForwardTableOwners)
{
    // The two flags are independent: command forwards the command itself and update forwards only
    // its query. ID_NEW_OUTPUT_FILE, for example, has its state asked of the ECL panel, but the
    // frame does not pass the command on.
    struct Case {
        Id id;
        PanelKind panel;
        bool command, update;
    } cases[] = {
        {ID_ECL_SAVE, PanelKind::Ecl, true, true},
        {ID_APPLY_PAGE_TO_ENCODER, PanelKind::Ecl, true, false},
        {ID_NEW_OUTPUT_FILE, PanelKind::Ecl, false, true},
        {ID_ENCODER_SETUP, PanelKind::Viewer, true, true},
        {ID_PLAYER_DETACH, PanelKind::Viewer, true, false},
        {ID_STEP_FORWARD, PanelKind::Viewer, false, true},
        {ID_LOOP_VTR, PanelKind::Tapedeck, true, true},
        {ID_VTR_STEP_FORWARD, PanelKind::Tapedeck, false, true},
    };
    for (const Case& c : cases) {
        const frame::Forward* f = frame::FindForward(c.id);
        // Must be an ASSERT, as the entry is dereferenced in the next lines.
        ASSERT_NE(f, nullptr) << c.id;
        EXPECT_EQ(f->panel, c.panel) << c.id;
        EXPECT_EQ(f->command, c.command) << c.id;
        EXPECT_EQ(f->update, c.update) << c.id;
    }
    // Commands the frame handles itself have no entry in the table, and the lookup reports that
    // with null.
    for (Id own : {ID_VIEW_ALL, ID_APP_ABOUT, ID_APP_EXIT, ID_HELP})
        EXPECT_EQ(frame::FindForward(own), nullptr) << own;
}

} // namespace
