// The decoder switch: what it forwards to the board, what does nothing on the board, its lock and
// the boxes it shows only after releasing it.

#include "src/player/DecoderManager.h"

#include "platform/decoder/BoardLock.h"
#include "platform/decoder/Monitor.h"
#include "platform/decoder/Rtd.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ScriptedBoxes.h"
#include "src/params/TimeCode.h"
#include "tests/platform/decoder/MpegFixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>

#include <atomic>
#include <thread>

namespace {

using fixtures::Mpeg;
using fixtures::WaitUntil;

// Uses the switch's default type, which drives the decoder board; the boxes are again declared
// first so that they outlive the manager.
class DecoderManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fixtures::UsePrivateBoardLock(); }

    bool OpenFile(Mpeg kind) { return manager.Open(fixtures::Path(kind), 0, QRect(), true); }

    win::ScriptedBoxes boxes;
    CDecoderManager manager;
};

TEST_F(DecoderManagerTest, StepJumpAndSeekLeaveTheBoardAlone)
{
    ASSERT_TRUE(OpenFile(Mpeg::System));
    manager.Play();
    CTimeCode at;
    // Waits until the position is well past the start, so that a seek to frame 0 wrongly acted on
    // would show as a change.
    ASSERT_TRUE(WaitUntil([&] { return manager.GetPosition(at) >= 10; }));
    manager.Pause();
    // Lets pictures still on their way through the decoder come out before the held position is
    // read.
    WaitUntil([] { return false; }, 100);
    const int held = manager.GetPosition(at);
    manager.StepForward();
    manager.StepBackward();
    manager.JumpForward();
    manager.JumpBackward();
    manager.SeekToFrame(0);
    manager.SetVideoWindow(0, QRect());
    manager.RefreshVideo();
    // Gives any of the calls above time to show an effect before the position is compared.
    WaitUntil([] { return false; }, 200);
    EXPECT_EQ(manager.GetPosition(at), held);
    EXPECT_TRUE(manager.IsIdle());
    EXPECT_FALSE(manager.IsPlaying());
    // The filter state stays 0 even with a file paused, since it describes the media player and
    // not the board.
    EXPECT_EQ(manager.GetFilterState(), 0);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(DecoderManagerTest, ActiveAndPlayingOrPausedAgreeInEveryState)
{
    struct Step {
        const char* what;
        std::function<void()> run;
        bool active, playing, idle;
    };
    // The rows build on one another and must stay in order. An ASSERT inside a lambda leaves just
    // that lambda, so after a failed open the later rows still run. A live preview that has had no
    // data yet is neither active nor idle.
    const Step steps[] = {
        {"constructed", [] {}, false, false, false},
        {"opened", [&] { ASSERT_TRUE(OpenFile(Mpeg::System)); }, false, false, true},
        {"playing", [&] { manager.Play(); }, true, true, false},
        {"paused", [&] { manager.Pause(); }, true, false, true},
        {"stopped", [&] { manager.Stop(); }, false, false, true},
        {"closed", [&] { manager.Close(); }, false, false, false},
        {"live preview", [&] { manager.StartLivePreview({0xC0, 0xE0, 0, 0}); }, false, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.run();
        EXPECT_EQ(manager.IsActive(), s.active);
        EXPECT_EQ(manager.IsPlayingOrPaused(), s.active);
        EXPECT_EQ(manager.IsPlaying(), s.playing);
        EXPECT_EQ(manager.IsIdle(), s.idle);
        EXPECT_EQ(manager.GetFilterState(), 0);
    }
}

TEST_F(DecoderManagerTest, CloseFreesTheBoardAndTheSystemEvenWithoutAFile)
{
    manager.Close();
    std::int32_t value = 0;
    EXPECT_EQ(rtdGetParams(RTD_SYSTEM, RTD_SYS_SOURCE, &value), RTD_ERR_NOT_INIT);
    // A flock belongs to the open file, so this second open competes for it as another process
    // would. With LOCK_NB a lock still held gives an error at once where it would otherwise block
    // the test.
    const int other = ::open(decoder::BoardLock::Path().c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(other, 0);
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
}

TEST_F(DecoderManagerTest, BoxesAreShownWithTheLockReleased)
{
    // The box handler calls into the switch, as a user-interface thread serving its timer
    // while a box is up would; a box shown under the lock would hang here.
    std::vector<std::string> shown;
    win::SetBoxHandler([&](const win::BoxRequest& r) {
        shown.push_back(r.caption);
        EXPECT_FALSE(manager.IsActive());
        return win::IDOK;
    });
    EXPECT_FALSE(manager.Open("/nonexistent/clip.mpg", 0, QRect(), true));
    // Takes the handler out before the local vector it refers to goes away.
    win::SetBoxHandler({});
    EXPECT_EQ(shown, std::vector<std::string>{"Error report"});
}

// One thread feeds the preview while this one keeps asking for its state; a deadlock between them
// would show as a hang.
TEST_F(DecoderManagerTest, PreviewBuffersFromAnotherThreadWhileTheUserInterfaceAsks)
{
    QFile f(QString::fromStdString(fixtures::Path(Mpeg::System)));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray stream = f.readAll();
    decoder::ResetMonitorStats();
    std::atomic<bool> done{false};
    std::thread encoder([&] {
        manager.StartLivePreview({0xC0, 0xE0, 0, 0});
        // Sends the stream in pieces of 8192 bytes, the last one cut to what remains.
        for (qsizetype at = 0; at < stream.size(); at += 8192)
            manager.PlayBuffer(stream.constData() + at,
                               static_cast<int>(std::min<qsizetype>(8192, stream.size() - at)));
        done = true;
    });
    CTimeCode scratch;
    // The answers are ignored on purpose, as they depend on timing; what counts is that the calls
    // return while buffers are going in.
    while (!done) {
        manager.IsActive();
        manager.IsPlaying();
        manager.IsPal();
    }
    // After the join all the data has been handed over, so the wait below is just for decoding to
    // catch up.
    encoder.join();
    EXPECT_TRUE(WaitUntil([] { return decoder::GetMonitorStats().picturesDecoded >= 50; }));
    manager.Stop();
    // Stopping a preview leaves the switch idle, which it was not right after the preview started.
    EXPECT_TRUE(manager.IsIdle());
    EXPECT_TRUE(boxes.Boxes().empty());
}

} // namespace
