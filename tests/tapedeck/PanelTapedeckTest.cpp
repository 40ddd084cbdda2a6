// The tape-deck panel against the simulator: the deck list and its rebuild, the commands, the
// shuttle, the loop, the marks, the messages it serves to the ECL engine, the edit keyboard's
// keys and knob, the batch lock-out, the profile's port and speed, and the link's lifetime.
#include "PanelFixture.h"

#include "src/controls/Slider.h"
#include "src/ecl/EclEngineMessages.h"
#include "src/encoder/EncoderRegistrations.h"
#include "src/encoder/EncodingFlags.h"
#include "src/tapedeck/TapedeckMessages.h"
#include "src/tapedeck/TapedeckRules.h"
#include "src/tapedeck/VlanSetupDlg.h"
#include "src/vlan/VLanKeyboard.h"
#include "src/vlan/VLanMessages.h"
#include "tools/vlansim/SimKeyboard.h"

#include "platform/win/Window.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

// Drops only neighbouring repeats, so a command that comes back later is kept: SH0, SH0, SH-1, SH0
// becomes SH0, SH-1, SH0.
std::vector<std::string> WithoutRepeats(const std::vector<std::string>& in)
{
    std::vector<std::string> out;
    for (const std::string& s : in)
        if (out.empty() || out.back() != s)
            out.push_back(s);
    return out;
}

} // namespace

class PanelTapedeckTest : public PanelFixture {};

TEST_F(PanelTapedeckTest, DecksAreListedAsTextAndTheFirstMadeIsCurrent)
{
    // The decks read their settings from the profile when they are made, so these values are
    // written before the panel opens.
    win::WriteProfileInt("VTR2", "SMPTE MODE", 3);
    win::WriteProfileInt("VTR10", "SMPTE MODE", 1);
    win::WriteProfileInt("VTR10", "PREROLL", 45);
    win::WriteProfileString("VTR10", "VTR NAME", "Betacam-long");
    StartSim();
    OpenPanel();
    ASSERT_TRUE(Pump([&] { return panel->VtrList()->count() == 2; }));

    // The list is sorted as text, not by number: "VTR10" comes before "VTR2" because '1' is less
    // than '2'.
    EXPECT_EQ(ListItems(), (std::vector<std::string>{"VTR10", "VTR2"}));
    EXPECT_EQ(panel->CurrentVtr(), panel->Deck(2));
    EXPECT_EQ(panel->VtrList()->currentText(), QStringLiteral("VTR2"));
    EXPECT_EQ(GetDefaultTimeCodeMode(), 3);
    EXPECT_EQ(panel->Deck(10)->GetPreroll().GetFrames(), 45);
    // The name is cut to eight characters.
    EXPECT_EQ(panel->Deck(10)->GetName(), "Betacam-");
    ASSERT_NE(panel->RecorderVtr(), nullptr);
    EXPECT_EQ(panel->RecorderVtr()->GetNode(), VLanManager::kRecorderNode);
    EXPECT_EQ(panel->RecorderVtr()->GetRole(), 5);
    EXPECT_NE(panel->Keyboard(), nullptr);

    // From here on the selection must not be disturbed by the rebuild of the deck list, so the
    // test waits until that is over.
    ASSERT_TRUE(WaitSettled({2, 10}));
    // The second device report left node 10 current, with its mode.
    ASSERT_EQ(panel->CurrentVtr(), panel->Deck(10));
    EXPECT_EQ(GetDefaultTimeCodeMode(), 1);
    // The engine's selection changes the deck but not the application's SMPTE mode.
    const win::HWND hwnd = panel->GetSafeHwnd();
    EXPECT_EQ(win::SendMessage(hwnd, WM_TAPEDECK_SELECT_VTR, 2), 1);
    EXPECT_EQ(panel->CurrentVtr(), panel->Deck(2));
    EXPECT_EQ(panel->VtrList()->currentText(), QStringLiteral("VTR2"));
    EXPECT_EQ(GetDefaultTimeCodeMode(), 1);
    win::SendMessage(hwnd, WM_TAPEDECK_SELECT_VTR, 40); // out of range: nothing changes
    EXPECT_EQ(panel->CurrentVtr(), panel->Deck(2));
    // Unlike 40, node 5 is within the range but its slot is empty, so the selection is accepted
    // and leaves no current deck.
    win::SendMessage(hwnd, WM_TAPEDECK_SELECT_VTR, 5); // no deck there
    EXPECT_EQ(panel->CurrentVtr(), nullptr);

    // The operator's choice in the list sets the mode and names the record node.
    sim->ClearCommands();
    // The index is looked up by text because the list order does not follow the node numbers.
    panel->VtrList()->setCurrentIndex(panel->VtrList()->findText(QStringLiteral("VTR2")));
    panel->OnVtrSelChange();
    EXPECT_EQ(panel->CurrentVtr(), panel->Deck(2));
    EXPECT_EQ(GetDefaultTimeCodeMode(), 3);
    EXPECT_TRUE(WaitForCommand("NDR2"));
}

TEST_F(PanelTapedeckTest, ASecondDeviceReportReplacesTheDecksAndLeavesTheHighestCurrent)
{
    StartSim();
    OpenPanel();
    ASSERT_TRUE(Pump([&] { return panel->VtrList()->count() == 2; }));
    ASSERT_EQ(panel->CurrentVtr(), panel->Deck(2));
    // These are written after the first decks were made, so only decks made anew by the second
    // report can show them.
    win::WriteProfileInt("VTR2", "PREROLL", 60);
    win::WriteProfileInt("VTR10", "FORWARD STEP", 4);

    // The panel's own second "QV" brings the second device report.
    ASSERT_TRUE(Pump([&] { return panel->Deck(2)->GetPreroll().GetFrames() == 60; }));
    EXPECT_EQ(panel->Deck(10)->GetForwardStep(), 4);
    EXPECT_EQ(panel->CurrentVtr(), panel->Deck(10));
    EXPECT_EQ(ListItems(), (std::vector<std::string>{"VTR10", "VTR2"}));
    EXPECT_EQ(panel->VtrList()->currentText(), QStringLiteral("VTR10"));
}

TEST_F(PanelTapedeckTest, TransportCommandsReachTheCurrentDeck)
{
    StartSim();
    OpenPanel();
    ASSERT_TRUE(WaitSettled({2, 10}));
    // The seek commands take their target from the mark displays. The time goes out without colons
    // and without the leading zero, so 01:00:02:00 becomes GT1000200.
    panel->MarkInDisplay().SetRowText(0, 0, "01:00:02:00");
    panel->MarkOutDisplay().SetRowText(0, 0, "01:00:03:00");
    const struct {
        res::Id id;
        const char* sent;
    } cases[] = {
        {res::ID_PLAY_VTR, "PY"},         {res::ID_PAUSE_VTR, "PS"},
        {res::ID_STOP_VTR, "ST"},         {res::ID_FAST_FORWARD, "FF"},
        {res::ID_REWIND, "RW"},           {res::ID_SHUTTLE_FORWARD, "SH9"},
        {res::ID_SHUTTLE_REVERSE, "SH-9"}, {res::ID_VTR_STEP_FORWARD, "JF"},
        {res::ID_VTR_STEP_REVERSE, "JR"}, {res::ID_SEEK_MARK_IN, "GT1000200"},
        {res::ID_SEEK_MARK_OUT, "GT1000300"}, {res::ID_EJECT_TAPE, "EJ"},
    };
    for (const auto& c : cases) {
        // WaitForCommand looks at everything received since the last clear, so without this an
        // earlier command could satisfy a later case.
        sim->ClearCommands();
        EXPECT_TRUE(panel->OnCmdMsg(c.id));
        EXPECT_TRUE(WaitForCommand(c.sent)) << c.sent;
    }
    // The deck's status reaches the status display.
    sim->ClearCommands();
    panel->OnCmdMsg(res::ID_PLAY_VTR);
    EXPECT_TRUE(Pump([&] { return Shown(panel->StatusDisplay()) == "PLAY"; }));
    // The tape is moving, so the display and the deck's time code agree only right after a
    // refresh; the comparison is repeated until they do.
    EXPECT_TRUE(Pump([&] {
        return panel->CurrentDisplay().GetText() ==
               tapedeck::DisplayText(panel->CurrentVtr()->GetTimeCode());
    }));
}

// From the middle band (speed 0) to the left end, then the release.
TEST_F(PanelTapedeckTest, ShuttleDragGivesEverySpeedThenRewindAndStopsOnRelease)
{
    StartSim();
    OpenPanel();
    ASSERT_TRUE(WaitSettled({2, 10}));
    sim->ClearCommands();
    panel->OnShuttle(4, 0); // not a thumb-track scroll: nothing
    // Several neighbouring positions share one speed. Moving one position at a time and pumping in
    // between gives the panel time to send every speed on the way, which a jump to the end would
    // not.
    for (int p = 50; p >= 0; --p) {
        panel->OnShuttle(CSlider::SB_THUMBTRACK, p);
        PumpFor(25); // a slow drag
    }
    ASSERT_TRUE(WaitForCommand("RW"));
    std::vector<std::string> moves;
    // Moves the shuttle commands received so far into the list and empties the simulator's log, so
    // a second call adds only what came after the first.
    const auto keepMoves = [&] {
        for (const std::string& c : sim->Commands())
            if (c.rfind("SH", 0) == 0 || c == "RW")
                moves.push_back(c);
        sim->ClearCommands();
    };
    // The drag itself began with SH0. Emptying the log before the release makes the wait below see
    // the SH0 that the release sends.
    keepMoves();
    panel->OnShuttle(CSlider::SB_THUMBTRACK, CSlider::kReleased);
    ASSERT_TRUE(WaitForCommand("SH0"));
    keepMoves();
    EXPECT_EQ(WithoutRepeats(moves),
              (std::vector<std::string>{"SH0", "SH-1", "SH-2", "SH-3", "SH-4", "SH-5", "SH-6", "SH-7",
                                        "SH-8", "SH-9", "RW", "SH0"}));
}

TEST_F(PanelTapedeckTest, LoopPlaysTheMarksAgainAtMostOnceEveryThreeSeconds)
{
    StartSim();
    OpenPanel();
    ASSERT_TRUE(WaitSettled({2, 10}));
    panel->MarkInDisplay().SetRowText(0, 0, "01:00:00:10");
    panel->MarkOutDisplay().SetRowText(0, 0, "01:00:01:00");
    sim->ClearCommands();
    panel->OnCmdMsg(res::ID_LOOP_VTR);
    EXPECT_TRUE(panel->IsLooping());
    // The range is played to three frames past the mark out: 01:00:01:00 becomes 1000103.
    ASSERT_TRUE(WaitForCommand("PG1000010,1000103"));
    // The range lasts less than a second, so the three-second limit sets the pace. 7.5 seconds
    // leave room for the first play and at least two restarts.
    PumpFor(7500);
    const std::vector<std::string> commands = sim->Commands();
    // Commands and their times share an index; the loop below relies on that to find the time of
    // each play.
    const std::vector<std::int64_t> times = sim->CommandTimes();
    std::vector<std::int64_t> plays;
    for (std::size_t i = 0; i < commands.size(); ++i)
        if (commands[i] == "PG1000010,1000103")
            plays.push_back(times[i]);
    ASSERT_GE(plays.size(), 3u) << "the range was not played again";
    // Starts at the second restart: the interval between the first play and the first restart is
    // not held to the limit. The bound is 2900 ms, not 3000, to allow for timing jitter in the
    // timer and on the line.
    for (std::size_t i = 2; i < plays.size(); ++i)
        EXPECT_GE(plays[i] - plays[i - 1], 2900) << "restart " << i;

    panel->OnCmdMsg(res::ID_STOP_VTR);
    EXPECT_FALSE(panel->IsLooping());
    sim->ClearCommands();
    PumpFor(1500);
    EXPECT_EQ(sim->CountCommandsStartingWith("PG"), 0);
}

TEST_F(PanelTapedeckTest, MarksComeFromTheDeckAndFromTheEngine)
{
    StartSim();
    OpenPanel();
    ASSERT_TRUE(WaitSettled({2, 10}));
    // Read before the click, which works because no transport command was sent and the deck's time
    // code stands still.
    const std::string now = tapedeck::DisplayText(panel->CurrentVtr()->GetTimeCode());
    panel->InButton()->click();
    EXPECT_EQ(panel->MarkInDisplay().GetText(), now);
    // With the deck's time taken as mark in, the mark out moves to the same time.
    EXPECT_EQ(panel->MarkOutDisplay().GetText(), now);

    const win::HWND hwnd = panel->GetSafeHwnd();
    // The marks arrive as frame counts. At 30 frames a second 300 is 10 seconds and 600 is 20
    // seconds.
    EXPECT_EQ(win::SendMessage(hwnd, WM_TAPEDECK_SET_MARKS, 300, 600), 1);
    EXPECT_EQ(panel->MarkInDisplay().GetText(), "00:00:10:00");
    EXPECT_EQ(panel->MarkOutDisplay().GetText(), "00:00:20:00");

    // "Apply VTR Settings": the marks become the current deck's in and out points.
    sim->ClearCommands();
    // The answer is the current deck's address as a number, or 0 when there is no current deck, as
    // checked at the end of this test.
    EXPECT_EQ(win::SendMessage(hwnd, WM_TAPEDECK_APPLY_MARKS),
              reinterpret_cast<win::LRESULT>(panel->CurrentVtr()));
    // Leading zeros are dropped here too: 00:00:10:00 is sent as 1000.
    EXPECT_TRUE(WaitForCommand("SI1000"));
    EXPECT_TRUE(WaitForCommand("SO2000"));

    // Node 7 has no deck, so there is no current one. Both messages then answer 0, and the mark in
    // display keeps its earlier value.
    win::SendMessage(hwnd, WM_TAPEDECK_SELECT_VTR, 7);
    EXPECT_EQ(win::SendMessage(hwnd, WM_TAPEDECK_SET_MARKS, 900, 1200), 0);
    EXPECT_EQ(panel->MarkInDisplay().GetText(), "00:00:10:00");
    EXPECT_EQ(win::SendMessage(hwnd, WM_TAPEDECK_APPLY_MARKS), 0);
}

TEST_F(PanelTapedeckTest, DeckTableIsServedToAnotherThread)
{
    StartSim();
    OpenPanel();
    ASSERT_TRUE(WaitSettled({2, 10}));
    // The table is shared, so it stays alive for as long as either the sending thread or the
    // message still holds it.
    auto table = std::make_shared<EclDeckTable>();
    std::atomic<bool> done{false};
    std::atomic<win::LRESULT> result{0};
    std::thread engine([&] {
        // SendMessage from another thread waits until the panel's own thread has handled the
        // message.
        result = win::SendMessage(panel->GetSafeHwnd(), WM_TAPEDECK_GET_VTRS, 0, 0, table);
        done = true;
    });
    // This thread has to keep running its event loop to serve the message; joining the engine
    // thread first would leave each waiting for the other.
    EXPECT_TRUE(Pump([&] { return done.load(); }));
    engine.join();
    EXPECT_EQ(result.load(), 1);
    // Slots count from 0 and nodes from 1, so node 2 is in decks[1] and node 10 in decks[9]. Slots
    // without a deck must hold null, as Deck() returns for them.
    for (int n = 1; n <= EclDeckTable::kSlots; ++n)
        EXPECT_EQ(table->decks[static_cast<std::size_t>(n - 1)], panel->Deck(n)) << n;
    EXPECT_NE(table->decks[1], nullptr);
    EXPECT_NE(table->decks[9], nullptr);
}

TEST_F(PanelTapedeckTest, EditKeyboardKeysAndKnobDriveTheDeck)
{
    StartSim();
    OpenPanel();
    ASSERT_TRUE(WaitSettled({2, 10}));
    const win::HWND hwnd = panel->GetSafeHwnd();
    const struct {
        win::WPARAM key;
        const char* sent;
    } keys[] = {{12, "PY"}, {13, "PS"}, {11, "ST"}};
    for (const auto& k : keys) {
        sim->ClearCommands();
        win::SendMessage(hwnd, WM_VLAN_KEY, k.key);
        EXPECT_TRUE(WaitForCommand(k.sent)) << k.key;
    }
    // Key 14 sets the mark in from the current deck's time code, like the panel's In button.
    win::SendMessage(hwnd, WM_VLAN_KEY, 14);
    EXPECT_EQ(panel->MarkInDisplay().GetText(),
              tapedeck::DisplayText(panel->CurrentVtr()->GetTimeCode()));

    // Knob values: -1, -127 held to the deck's -31, and 5; the thumb follows.
    const struct {
        win::WPARAM value;
        const char* sent;
    } knobs[] = {{0xFF, "VS-1"}, {0x81, "VS-31"}, {0x05, "VS5"}};
    for (const auto& k : knobs) {
        sim->ClearCommands();
        win::SendMessage(hwnd, WM_VLAN_KNOB, k.value);
        EXPECT_TRUE(WaitForCommand(k.sent)) << k.sent;
    }
    // The two ends of the range, -31 and 0x1F = 31, are compared by thumb position alone, so the
    // check does not depend on the slider's size in pixels.
    win::SendMessage(hwnd, WM_VLAN_KNOB, 0x81);
    const QPoint left = panel->ShuttleSlider()->ThumbPos();
    win::SendMessage(hwnd, WM_VLAN_KNOB, 0x1F);
    EXPECT_GT(panel->ShuttleSlider()->ThumbPos().x(), left.x());
}

TEST_F(PanelTapedeckTest, ABatchWithAnEncoderLocksTheConsole)
{
    StartSim();
    OpenPanel();
    ASSERT_TRUE(WaitSettled({2, 10}));
    int stand_in = 0; // only its presence is looked at while a batch runs
    // The lock-out needs both a registered encoder and a running batch. The pointer is never a
    // real encoder, so it must not be used as one and must be taken back before stand_in goes out
    // of scope.
    g_pRegisteredEncoder.store(reinterpret_cast<CEncoder*>(&stand_in));
    SetEclBatchActive();
    // The panel's own controls are enabled or disabled in the refresh, while the commands get
    // their state from OnUpdateCmdUI; both ways are checked below.
    panel->UpdateFromTimer();
    CCmdUI play(res::ID_PLAY_VTR), setup(res::ID_VTR_SETUP), vlan(res::ID_VLAN_SETUP);
    panel->OnUpdateCmdUI(play);
    panel->OnUpdateCmdUI(setup);
    panel->OnUpdateCmdUI(vlan);
    EXPECT_FALSE(play.IsEnabled());
    EXPECT_FALSE(setup.IsEnabled());
    EXPECT_FALSE(vlan.IsEnabled());
    EXPECT_FALSE(panel->InButton()->isEnabled());
    EXPECT_FALSE(panel->OutButton()->isEnabled());
    EXPECT_FALSE(panel->VtrList()->isEnabled());
    EXPECT_FALSE(panel->ShuttleSlider()->isEnabled());
    sim->ClearCommands();
    win::SendMessage(panel->GetSafeHwnd(), WM_VLAN_KEY, 12);
    // A missing command can only be shown by waiting: the link gets 300 ms in which a wrongly sent
    // PY would arrive.
    PumpFor(300);
    EXPECT_EQ(sim->CountCommands("PY"), 0);

    // The batch flag and the encoder pointer are shared by the whole process, so they are put back
    // here, which also lets the test check that the console unlocks.
    ClearEclBatchActive();
    g_pRegisteredEncoder.store(nullptr);
    panel->UpdateFromTimer();
    CCmdUI again(res::ID_PLAY_VTR);
    panel->OnUpdateCmdUI(again);
    EXPECT_TRUE(again.IsEnabled());
    EXPECT_TRUE(panel->InButton()->isEnabled());
    EXPECT_TRUE(panel->VtrList()->isEnabled());
}

TEST_F(PanelTapedeckTest, OutOfRangeProfileOpensOnTheFallbackAndIsRewritten)
{
    vlansim::SimOptions options = TwoDecks();
    options.baud = 9600;
    StartSim(options);
    // StartSim writes BAUDRATE itself, so the values out of range have to be written after it.
    win::WriteProfileInt("VLAN SECTION", "COMPORT", 7);
    win::WriteProfileInt("VLAN SECTION", "BAUDRATE", 19200);
    OpenPanel();
    EXPECT_EQ(panel->Port(), 2);
    // The speed is kept in hundreds of baud: 96 stands for 9600.
    EXPECT_EQ(panel->Speed(), 96);
    ASSERT_NE(panel->Link(), nullptr);
    EXPECT_TRUE(panel->Link()->IsOpen());
    EXPECT_EQ(panel->Link()->GetPort(), 2);
    EXPECT_EQ(panel->Link()->GetSpeed(), 96);
    // The values the panel fell back to are stored, so 7 and 19200 are gone from the profile and
    // the next start finds a valid port and speed.
    EXPECT_EQ(win::GetProfileInt("VLAN SECTION", "COMPORT", 0), 2);
    EXPECT_EQ(win::GetProfileInt("VLAN SECTION", "BAUDRATE", 0), 9600);
    EXPECT_TRUE(WaitForDecks({2, 10}));
}

TEST_F(PanelTapedeckTest, AMissingPortIsReportedOnceAndThePanelStaysUsable)
{
    // The path lies in the test's own folder, where no such file exists, so opening the port must
    // fail. No simulator is started.
    qputenv("KIVOSTREAM_COM2", (config.path() + "/no-such-tty").toLocal8Bit());
    OpenPanel();
    ASSERT_NE(panel->Link(), nullptr);
    EXPECT_FALSE(panel->Link()->IsOpen());
    EXPECT_EQ(Shown(panel->StatusDisplay()), "OFF LINE");
    // A second try at the same missing port must not put up a second box; the count below stays at
    // one.
    panel->OpenVLan();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find("COM2"), std::string::npos);
    // Without a deck the commands are still taken as handled; they just have nothing to act on.
    for (res::Id id : {res::ID_PLAY_VTR, res::ID_LOOP_VTR, res::ID_SEEK_MARK_IN})
        EXPECT_TRUE(panel->OnCmdMsg(id));
    panel->OnMarkIn();
    panel->OnShuttle(CSlider::SB_THUMBTRACK, 0);
    panel->UpdateFromTimer();
    EXPECT_EQ(panel->CurrentVtr(), nullptr);
    EXPECT_EQ(panel->MarkInDisplay().GetText(), "00:00:00:00");
}

TEST_F(PanelTapedeckTest, VLanSetupReopensTheLinkAndIsRefusedWhileEncoding)
{
    StartSim();
    // COM1 leads to the same simulator as COM2, so the decks can be found again after the dialog
    // changes the port.
    qputenv("KIVOSTREAM_COM1", sim->DevicePath().c_str());
    OpenPanel();
    ASSERT_TRUE(WaitSettled({2, 10}));

    SetEncodingActive();
    const VLanManager* before = panel->Link();
    panel->OnVLanSetup();
    // Cleared before the first ASSERT, which would leave the test at once and let the process-wide
    // flag reach later tests.
    ClearEncodingActive();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, CPanelTapedeck::kBusyText);
    // The same link object and a current deck show that the refusal came before anything was
    // closed.
    EXPECT_EQ(panel->Link(), before);
    EXPECT_NE(panel->CurrentVtr(), nullptr);

    bool shown = false;
    // The setup dialog is modal and holds OnVLanSetup until it is closed, so the timer is armed
    // first and its callback runs inside the dialog's event loop.
    QTimer::singleShot(50, [&] {
        auto* dialog = qobject_cast<CVlanSetupDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = true;
        EXPECT_EQ(dialog->PortList()->currentText(), QStringLiteral("COM2"));
        EXPECT_EQ(dialog->BaudList()->currentText(), QStringLiteral("38400"));
        dialog->PortList()->setCurrentIndex(dialog->PortList()->findText("COM1"));
        dialog->BaudList()->setCurrentIndex(dialog->BaudList()->findText("9600"));
        dialog->accept();
    });
    panel->OnVLanSetup();
    // If the dialog was not the active modal window, the callback returned early and nothing below
    // would mean anything.
    ASSERT_TRUE(shown);
    EXPECT_EQ(panel->Port(), 1);
    EXPECT_EQ(panel->Speed(), 96);
    EXPECT_EQ(panel->CurrentVtr(), nullptr); // until the new link reports its decks
    EXPECT_EQ(win::GetProfileInt("VLAN SECTION", "COMPORT", 0), 1);
    EXPECT_EQ(win::GetProfileInt("VLAN SECTION", "BAUDRATE", 0), 9600);
    EXPECT_TRUE(WaitForDecks({2, 10}));
    EXPECT_EQ(panel->Link()->GetPort(), 1);
}

// Another thread keeps using the decks through the link, as the ECL engine and the sequencer do,
// while the deck list is rebuilt, the link is closed and reopened and the panel finally goes.
TEST_F(PanelTapedeckTest, DecksAreNeverReachedAfterTheyGo)
{
    StartSim();
    OpenPanel();
    ASSERT_TRUE(WaitSettled({2, 10}));
    std::atomic<bool> stop{false};
    std::atomic<int> seen{0};
    std::thread user([&] {
        while (!stop) {
            {
                // The lock is held from fetching the link until the last use of a deck. A rebuild
                // or a close frees these objects, so a pointer kept after the lock is released
                // could already be dead.
                std::lock_guard lock(VLanManager::LinkLock());
                if (VLanManager* link = VLanManager::Current())
                    for (int node : {2, 10, 30})
                        if (VTR* deck = link->GetVtr(node)) {
                            deck->GetStatus();
                            deck->GetTimeCode();
                            seen++;
                        }
            }
            // Sleeps outside the lock, so the panel and the link's thread get their turn to
            // rebuild and close.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (int round = 0; round < 3; ++round) {
        // Asking for the node types brings another device report, and with it a rebuild of the
        // decks, while the other thread is reading them.
        panel->Link()->QueryNodeTypes();
        PumpFor(400);
    }
    panel->CloseVLan();
    EXPECT_EQ(VLanManager::Current(), nullptr);
    panel->OpenVLan();
    ASSERT_TRUE(WaitForDecks({2, 10}));
    panel.reset(); // the link's thread ends before the decks and the link go
    EXPECT_EQ(VLanManager::Current(), nullptr);
    // The thread runs on past the panel's end on purpose, so the case in which Current() returns
    // null is covered as well.
    stop = true;
    user.join();
    // Without this the test would also pass if the thread had never reached a deck.
    EXPECT_GT(seen.load(), 0);
}

TEST_F(PanelTapedeckTest, AnEditKeyboardOnTheLineIsGreetedAndItsKeysDriveTheDeck)
{
    StartSim();
    // The keyboard is on the line before the panel opens, so it is there when the link asks which
    // devices are present.
    vlansim::SimKeyboard keyboard(*sim, 7, {2, 10});
    keyboard.SetStatus(1);
    OpenPanel();
    ASSERT_TRUE(WaitSettled({2, 10}));
    // KSRS is waited for, while the other two are counted at once, so the check relies on them
    // having gone out before it. Each must be sent exactly once, although the deck list was built
    // twice.
    ASSERT_TRUE(WaitForCommand("KSRS"));
    EXPECT_EQ(sim->CountCommands("KIA"), 1);
    EXPECT_EQ(sim->CountCommands("KJRJ"), 1);

    sim->ClearCommands();
    // Key 12 arrives here as a packet on the line and ends in the same PY as the WM_VLAN_KEY
    // message with 12.
    keyboard.SendPacket({0x01, 12});
    EXPECT_TRUE(WaitForCommand("PY"));
    keyboard.SendPacket({0x02, 0x85, 0x80}); // knob 5
    EXPECT_TRUE(WaitForCommand("VS5"));
}
