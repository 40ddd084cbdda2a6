// The viewer panel on its own: its enable rules without an encoder thread, what its encoder
// commands post to the encoder window, the encoder's reports on its displays, and a set-up that
// runs once.

#include "src/encoder/EncoderMessages.h"
#include "src/encoder/EncoderRegistrations.h"
#include "src/player/PanelViewer.h"

#include "platform/win/ScriptedBoxes.h"
#include "platform/win/Window.h"
#include "src/res/Strings.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QSlider>
#include <gtest/gtest.h>

#include <vector>

namespace {

// The panel is driven without an encoder. A plain window takes the encoder window's place and
// records what is posted to it, so a test can compare commands with the messages they cause.
class PanelViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts with the set-up already done, so a test that calls OnInitialUpdate
        // itself makes the second call.
        panel.OnInitialUpdate();
        encoderWindow = std::make_unique<win::Window>([this](const win::Message& m) {
            posted.push_back(m);
            return win::LRESULT(0);
        });
    }
    // The handle is global and would outlive the window it names. Clearing it lets the next test
    // start without an encoder window.
    void TearDown() override { g_hEncoderWnd.store(0); }
    // Asks the panel the way a menu or button would: a new CCmdUI goes through the update handler,
    // and the state it comes back with is the answer.
    bool Enabled(res::Id id)
    {
        CCmdUI ui(id);
        panel.OnUpdateCmdUI(ui);
        return ui.IsEnabled();
    }
    bool Checked(res::Id id)
    {
        CCmdUI ui(id);
        panel.OnUpdateCmdUI(ui);
        return ui.IsChecked();
    }
    std::vector<win::Message> Posted()
    {
        // Posted messages reach the window only when the event loop runs. The list is then handed
        // over and cleared, so each call returns just the messages since the last one.
        QCoreApplication::processEvents();
        auto out = posted;
        posted.clear();
        return out;
    }
    // OnEncoderWindow returns 1 for a handle it takes and 0 for a zero handle. A failed ASSERT
    // inside a helper ends only the helper, not the test that called it.
    void ConnectEncoderWindow() { ASSERT_EQ(panel.OnEncoderWindow(encoderWindow->Handle()), 1); }

    win::ScriptedBoxes boxes;
    CPanelViewer panel;
    std::unique_ptr<win::Window> encoderWindow;
    std::vector<win::Message> posted;
};

TEST_F(PanelViewerTest, WithoutEncoderThreadOrWindowOnlyHarmlessCommandsAreOffered)
{
    using namespace res;
    struct Case {
        res::Id id;
        bool enabled;
    };
    const Case cases[] = {
        {ID_PLAYER_OPEN, false}, {ID_PLAYER_CLOSE, false},     {ID_PLAYER_SETUP, false},
        {ID_RECORD, false},      {ID_PLAY_DECODER, false},     {ID_PAUSE, false},
        {ID_STOP, false},        {ID_GOTO_START_OF_CLIP, false}, {ID_STEP_FORWARD, false},
        {ID_CAPTURE_FRAME, false}, {ID_ENCODER_PREVIEW, false}, {ID_ENCODER_FILE_OUTPUT, false},
        {ID_ENCODER_SETUP, false}, {ID_ENCODER_NEW_OUTPUT_STREAM, true},
    };
    // A new output stream is the one command in the table that is offered without a thread or a
    // window.
    for (const Case& c : cases)
        EXPECT_EQ(Enabled(c.id), c.enabled) << c.id;
    // Commands whose condition fails do nothing, with or without an encoder window.
    for (res::Id id : {ID_RECORD, ID_STOP, ID_PAUSE, ID_ENCODER_PREVIEW, ID_ENCODER_SETUP})
        panel.OnCmdMsg(id);
    EXPECT_TRUE(Posted().empty());
    // From here on a message would have somewhere to go, so the empty list after Record shows that
    // the command itself held back for want of a thread.
    ConnectEncoderWindow();
    panel.OnCmdMsg(ID_RECORD); // no thread: nothing starts
    EXPECT_TRUE(Posted().empty());
    // With nothing being recorded the panel may close at once, and the box check below shows that
    // it asked no question.
    EXPECT_TRUE(panel.CanClose());
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(PanelViewerTest, EncoderCommandsPostToTheEncoderWindow)
{
    ConnectEncoderWindow();
    // Connecting the window also publishes its handle in the global, not only in the panel.
    EXPECT_EQ(g_hEncoderWnd.load(), encoderWindow->Handle());
    EXPECT_TRUE(Enabled(res::ID_ENCODER_PREVIEW));
    EXPECT_TRUE(Enabled(res::ID_ENCODER_FILE_OUTPUT));
    // The starting point for the steps below: preview is off and file output is on.
    EXPECT_FALSE(Checked(res::ID_ENCODER_PREVIEW));
    EXPECT_TRUE(Checked(res::ID_ENCODER_FILE_OUTPUT));

    // The steps run in order on one panel, each from the state the one before left. Switching on
    // posts 8 and switching off posts 0. Preview starts off, so its first press posts 8; file
    // output starts on, so its first press posts 0.
    struct Step {
        res::Id command;
        win::UINT message;
        win::WPARAM wParam;
        bool checkedAfter;
    };
    const Step steps[] = {
        {res::ID_ENCODER_PREVIEW, WM_ENCODER_SET_PREVIEW, 8, true},
        {res::ID_ENCODER_PREVIEW, WM_ENCODER_SET_PREVIEW, 0, false},
        {res::ID_ENCODER_FILE_OUTPUT, WM_ENCODER_SET_FILE_OUTPUT, 0, false},
        {res::ID_ENCODER_FILE_OUTPUT, WM_ENCODER_SET_FILE_OUTPUT, 8, true},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(panel.OnCmdMsg(s.command));
        const auto messages = Posted();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].message, s.message);
        EXPECT_EQ(messages[0].wParam, s.wParam);
        // The message carries the panel's own handle, so the receiver knows which window sent it.
        EXPECT_EQ(static_cast<win::HWND>(messages[0].lParam), panel.GetSafeHwnd());
        EXPECT_EQ(Checked(s.command), s.checkedAfter);
    }
    panel.OnCmdMsg(res::ID_ENCODER_SETUP);
    panel.OnCmdMsg(res::ID_ENCODER_NEW_OUTPUT_STREAM);
    // Both commands are given before the list is read, so this checks the order of the two
    // messages as well as their kinds.
    const auto messages = Posted();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].message, WM_ENCODER_SETUP);
    EXPECT_EQ(messages[1].message, WM_ENCODER_NEW_OUTPUT);
    // The handle in lParam must still name a living window when the message is delivered, not just
    // when it was posted.
    EXPECT_TRUE(win::IsWindow(static_cast<win::HWND>(messages[1].lParam)));
}

TEST_F(PanelViewerTest, ReportsOfTheEncoderReachTheDisplays)
{
    // A zero handle is refused with 0 and nothing is kept.
    EXPECT_EQ(panel.OnEncoderWindow(0), 0);
    EXPECT_EQ(panel.EncoderWindow(), 0u);
    EXPECT_EQ(panel.OnEncoderObject(0), 0);
    const win::HWND self = panel.GetSafeHwnd();
    // Sent and not posted: the handlers have run when the calls return, so the displays can be
    // read without running the event loop.
    win::SendMessage(self, WM_ENCODER_DISK_SPACE, 74672, 1);
    win::SendMessage(self, WM_ENCODER_MUX_RATE, 1342000);
    // The number is followed by its unit and a trailing blank; both belong to the expected text.
    EXPECT_EQ(panel.MemFreeDisplay().GetText(), "74672 MB ");
    EXPECT_EQ(panel.MuxRateDisplay().GetText(), "1342000 ");
    // A window handle that is no window is not kept.
    win::HWND gone;
    {
        win::Window temporary;
        // The window is destroyed at the end of this block, which leaves a handle that is not zero
        // but names no window.
        gone = temporary.Handle();
    }
    win::SendMessage(self, WM_ENCODER_WINDOW, 0, static_cast<win::LPARAM>(gone));
    EXPECT_EQ(panel.EncoderWindow(), 0u);
}

TEST_F(PanelViewerTest, InitialUpdateRunsItsSetUpOnce)
{
    QSlider* slider = panel.PositionSlider();
    QComboBox* modes = panel.RecordModeList();
    ASSERT_NE(slider, nullptr);
    ASSERT_EQ(modes->count(), 3);
    EXPECT_EQ(modes->itemText(0), QStringLiteral("Manual"));
    EXPECT_EQ(modes->itemData(2).toInt(), 2);
    // Moved off the first entry, so that a second filling of the list would show as a lost
    // selection.
    modes->setCurrentIndex(1);
    // A repeated set-up would create its controls again, and the number of child objects would
    // grow.
    const auto children = panel.children().size();
    panel.OnInitialUpdate();
    EXPECT_EQ(panel.children().size(), children);
    EXPECT_EQ(panel.PositionSlider(), slider);
    EXPECT_EQ(modes->currentIndex(), 1);
    EXPECT_EQ(panel.ElapsedDisplay().GetText(), "00:00:00:00");
    EXPECT_EQ(panel.PositionSlider()->geometry(), QRect(220, 100, 450, 25));
}

// The command ids are plain numbers here, so a constant that changed its value would not carry the
// test along with it.
TEST_F(PanelViewerTest, CommandsCarryTheirPromptsAndTooltips)
{
    struct Case {
        res::Id id;
        const char* prompt;
        const char* tooltip;
    } cases[] = {
        {32797, "Open a file for playing", "Open a file for playing"},
        {32798, "Close the current player file", "Close the current player file"},
        {32799, "Setup the player", "Setup the player"},
        {32801, "Detach the viewer from the panel", "Detach the viewer from the panel"},
        {32803, "New Recorded output file.", "New Recorded output file."},
        {32805, "Enable preview during encoding", "Enable preview during encoding"},
        {32806, "Enable file output during encoding", "Enable file output during encoding"},
        {32804, "Encoder Setup", "Encoder Setup"},
        {32839, "Start Recording", "Record"},
        {32834, "Play Decoder", "Play Decoder"},
        {32833, "Pause Decoder", "Pause"},
        {32832, "Stop Decoder", "Stop"},
        {32859, "Goto Start Of Clip", "Goto Start Of Clip"},
        {32836, "Goto End Of Clip", "Goto End Of Clip"},
        {32831, "Jump Reverse", "Jump Reverse"},
        {32857, "Step Reverse", "Step Reverse"},
        {32835, "Jump Jump", "Jump Forward"},
        {32858, "Step Forward", "Step Forward"},
        {32840, "Capture frame", "Capture frame"},
        {32841, "Load Bitmap", "Load Bitmap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto text = res::LoadString(c.id);
        ASSERT_TRUE(text);
        // The prompt is the part before the line break. Without one, find returns npos and substr
        // takes the whole text.
        EXPECT_EQ(text->substr(0, text->find('\n')), c.prompt);
        // Prompt and tooltip can differ: 32839 prompts "Start Recording" and its tooltip is
        // "Record". A missing tooltip turns into an empty text, so it fails the comparison and
        // does not throw.
        EXPECT_EQ(panel.ToolTipText(c.id).value_or(QString()).toStdString(), c.tooltip);
    }
}

} // namespace
