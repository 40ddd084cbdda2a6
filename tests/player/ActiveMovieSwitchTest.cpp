// The decoder switch's media-player type over the filter graph, the graph's named renderers, and
// a file playing in an owner window (rendered to PNG for a person to look at).

#include "src/player/DecoderManager.h"

#include "platform/activemovie/BaseFilter.h"
#include "platform/activemovie/GraphBuilder.h"
#include "platform/activemovie/MediaControl.h"
#include "platform/activemovie/MediaEvent.h"
#include "platform/activemovie/RendererStats.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ScriptedBoxes.h"
#include "src/params/TimeCode.h"
#include "tests/platform/decoder/MpegFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QWidget>

namespace {

using fixtures::Mpeg;
using fixtures::WaitUntil;

// Gives each test its own switch built with the media-player type, so no test inherits an open
// file or a play state from the one before.
class ActiveMovieSwitch : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fixtures::UsePrivateBoardLock(); }

    // Declared ahead of the manager, so it is built first and destroyed last; the box script is
    // then in place for the manager's whole life, its destructor included.
    win::ScriptedBoxes boxes;
    CDecoderManager manager{CDecoderManager::DECODER_ACTIVEMOVIE};
};

// Filter states in this test read 0 with no player, 1 stopped, 2 paused and 3 playing.
TEST_F(ActiveMovieSwitch, DrivesThePlayerThroughItsStates)
{
    EXPECT_EQ(manager.GetFilterState(), 0);
    // Transport calls made before a file is open must do nothing: the switch stays inactive and
    // the open below still succeeds.
    manager.Play();
    manager.StepForward();
    EXPECT_FALSE(manager.IsActive());
    ASSERT_TRUE(manager.Open(fixtures::Path(Mpeg::Program), 0, QRect(0, 0, 360, 296), true));
    CTimeCode length;
    // The call answers twice, with the frame figure as its return value and with a time code
    // through the argument, whose mode must follow the stream's 25 frames a second.
    EXPECT_EQ(manager.GetLength(length), 49);
    EXPECT_EQ(length.GetMode(), TIMECODE_MODE_25);
    EXPECT_TRUE(manager.IsPal());

    struct Step {
        const char* what;
        std::function<void()> run;
        int state;
        bool active, playing, idle;
    };
    // The rows run in order on one manager and each starts from the state the row before left, so
    // moving one changes what the others test. The repeated rows check that a second Play or Pause
    // does not toggle. Idle holds while stopped or paused; active holds while playing or paused.
    const Step steps[] = {
        {"opened", [] {}, 1, false, false, true},
        {"played", [&] { manager.Play(); }, 3, true, true, false},
        {"played again", [&] { manager.Play(); }, 3, true, true, false},
        {"paused", [&] { manager.Pause(); }, 2, true, false, true},
        {"paused again", [&] { manager.Pause(); }, 2, true, false, true},
        {"stopped", [&] { manager.Stop(); }, 1, false, false, true},
        {"paused from stopped", [&] { manager.Pause(); }, 2, true, false, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.run();
        EXPECT_EQ(manager.GetFilterState(), s.state);
        EXPECT_EQ(manager.IsActive(), s.active);
        EXPECT_EQ(manager.IsPlayingOrPaused(), s.active);
        EXPECT_EQ(manager.IsPlaying(), s.playing);
        EXPECT_EQ(manager.IsIdle(), s.idle);
    }

    CTimeCode at;
    // Polls because a seek may take a while to show in the reported position. It also leaves the
    // last time code in at, which the mode check after GoToStart reads.
    const auto settlesAt = [&](int frame) {
        return WaitUntil([&] { return manager.GetPosition(at) == frame; });
    };
    manager.SeekToFrame(20);
    EXPECT_TRUE(settlesAt(20));
    manager.StepForward();
    EXPECT_TRUE(settlesAt(21));
    manager.StepBackward();
    EXPECT_TRUE(settlesAt(20));
    // From frame 20 the jump back ends at 0 and not at a negative frame; the jump forward that
    // follows goes from 0 to 30.
    manager.JumpBackward();
    EXPECT_TRUE(settlesAt(0));
    manager.JumpForward();
    EXPECT_TRUE(settlesAt(30));
    manager.GoToStart();
    EXPECT_TRUE(settlesAt(0));
    EXPECT_EQ(at.GetMode(), TIMECODE_MODE_25);
    // Only bounds are checked here, since the frame reported at the end need not be exactly the
    // length, 49.
    manager.GoToEnd();
    EXPECT_GT(manager.GetPosition(at), 0);
    EXPECT_LE(manager.GetPosition(at), 49);

    manager.Close();
    EXPECT_EQ(manager.GetFilterState(), 0);
    // A closed switch is not idle either: idle means a file is open and not running.
    EXPECT_FALSE(manager.IsIdle());
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ActiveMovieSwitch, AFailedOpenLeavesNoPlayerAndReportsAfterTheLock)
{
    // A good file is opened first, so the state and position of 0 at the end show that the failed
    // open also dropped the earlier player.
    ASSERT_TRUE(manager.Open(fixtures::Path(Mpeg::System), 0, QRect(), true));
    std::vector<std::string> shown;
    win::SetBoxHandler([&](const win::BoxRequest& r) {
        shown.push_back(r.text);
        // A box shown under the switch's lock would hang here.
        EXPECT_FALSE(manager.IsActive());
        return win::IDOK;
    });
    EXPECT_FALSE(manager.Open("/nonexistent/clip.mpg", 0, QRect(), true));
    // The handler holds a reference to the local vector, so it must be taken out before the test
    // returns.
    win::SetBoxHandler({});
    EXPECT_EQ(shown, std::vector<std::string>{"Cannot Load File: /nonexistent/clip.mpg"});
    EXPECT_EQ(manager.GetFilterState(), 0);
    CTimeCode at;
    EXPECT_EQ(manager.GetPosition(at), 0);
}

TEST(ActiveMovieGraph, TheAudioRendererCanBeTakenOutAndTheFileStillPlaysToItsEnd)
{
    std::shared_ptr<am::GraphBuilder> graph;
    ASSERT_EQ(am::GraphBuilder::Create(&graph), am::S_OK);
    ASSERT_EQ(graph->RenderFile(fixtures::Path(Mpeg::System)), am::S_OK);
    std::shared_ptr<am::BaseFilter> audio, video;
    ASSERT_EQ(graph->FindFilterByName(am::kAudioRendererName, &audio), am::S_OK);
    ASSERT_EQ(graph->FindFilterByName(am::kVideoRendererName, &video), am::S_OK);
    std::shared_ptr<am::VideoWindow> window;
    // Asking a filter for an interface it does not have gives an error code, here for a video
    // window on the audio side.
    EXPECT_EQ(audio->QueryVideoWindow(&window), am::E_NOINTERFACE);
    EXPECT_EQ(graph->RemoveFilter(audio), am::S_OK);
    EXPECT_EQ(graph->FindFilterByName(am::kAudioRendererName, &audio), am::VFW_E_NOT_FOUND);
    std::shared_ptr<am::BasicAudio> basicAudio;
    // The graph's volume interface goes away together with the audio renderer.
    EXPECT_EQ(graph->QueryBasicAudio(&basicAudio), am::E_NOINTERFACE);

    std::shared_ptr<am::MediaControl> control;
    std::shared_ptr<am::MediaEvent> events;
    ASSERT_EQ(graph->QueryMediaControl(&control), am::S_OK);
    ASSERT_EQ(graph->QueryMediaEvent(&events), am::S_OK);
    std::int32_t code = 0;
    // With a wait of 0 an empty queue answers at once with E_ABORT. This also shows that the
    // completion event read later comes from this run.
    EXPECT_EQ(events->GetEvent(&code, 0), am::E_ABORT);
    // Run may return a success code other than S_OK while the graph is still changing state, so
    // any success is accepted.
    ASSERT_TRUE(am::Succeeded(control->Run()));
    ASSERT_EQ(events->GetEvent(&code, 15000), am::S_OK);
    EXPECT_EQ(code, am::EC_COMPLETE);
    std::int32_t state = -1;
    EXPECT_EQ(control->GetState(5000, &state), am::S_OK);
    // Reaching the end does not stop the graph; it stays in the running state until told
    // otherwise.
    EXPECT_EQ(state, am::State_Running);
}

TEST_F(ActiveMovieSwitch, PlaysIntoItsOwnerWindow)
{
    QWidget owner;
    owner.resize(400, 300);
    owner.setStyleSheet("background: #204060");
    owner.show();
    // Zeroed before the open so that the wait for ten pictures counts none shown by earlier
    // playback.
    am::ResetRendererStats();
    ASSERT_TRUE(manager.Open(fixtures::Path(Mpeg::Program), owner.winId(), QRect(0, 0, 400, 300), true));
    const QList<QWidget*> children = owner.findChildren<QWidget*>();
    ASSERT_EQ(children.size(), 1);
    // Open insets the video by one pixel on every side: 400 by 300 becomes 398 by 298 at (1, 1).
    EXPECT_EQ(children.front()->geometry(), QRect(1, 1, 398, 298));
    EXPECT_TRUE(children.front()->isVisible());
    manager.Play();
    ASSERT_TRUE(WaitUntil([] { return am::GetRendererStats().picturesShown >= 10; }));
    manager.Pause();
    const QImage shot = owner.grab().toImage();
    QDir().mkpath(KIV_SCREENSHOT_DIR);
    EXPECT_TRUE(shot.save(KIV_SCREENSHOT_DIR "/activemovie_playing.png"));
    // The picture fills the window: its middle is the stream's, not the owner's background.
    EXPECT_NE(shot.pixelColor(200, 150), QColor(0x20, 0x40, 0x60));

    // Unlike Open, this call applies the given size without the one-pixel inset.
    manager.SetVideoWindow(owner.winId(), QRect(0, 0, 200, 150));
    EXPECT_EQ(children.front()->size(), QSize(200, 150));
    manager.Close();
    // The condition is never true, so this only lets time pass for the child window to go. The
    // pointers in children must not be used after Close.
    WaitUntil([] { return false; }, 50);
    EXPECT_TRUE(owner.findChildren<QWidget*>().isEmpty());
}

} // namespace
