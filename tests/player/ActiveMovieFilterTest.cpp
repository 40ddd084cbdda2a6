// The media filter graph player on each form the encoder board writes: opening audible and
// silent, the states its calls lead to, exact seeks, steps, the end of the file, grabs and the
// failures it reports.

#include "src/player/ActiveMovieFilter.h"

#include "platform/activemovie/AmTypes.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ScriptedBoxes.h"
#include "src/params/TimeCode.h"
#include "tests/platform/decoder/MpegFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QElapsedTimer>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using fixtures::Mpeg;
using fixtures::WaitUntil;

// One entry for each recorded request. Comparing the whole list with an expected one therefore
// also shows that no further box appeared.
std::vector<std::string> Texts(const win::ScriptedBoxes& boxes)
{
    std::vector<std::string> out;
    for (const auto& b : boxes.Boxes()) out.push_back(b.text);
    return out;
}

// Boxes are kept by the player; here they are shown as the switch would.
void ShowReports(CActiveMovieFilter& p)
{
    for (const auto& r : p.TakeReports()) win::MessageBox(r.text, r.caption, r.type);
}

// Reads four bytes, lowest first: 28 00 00 00 in hex gives 40. The top byte is widened to unsigned
// before the shift, so a value of 80 hex or more does not run into the sign bit of an int.
std::uint32_t U32(const std::uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// What the player should report for one kind of file. The tests below branch on these fields, so a
// new form needs a row and not a test of its own.
struct Form {
    Mpeg kind;
    const char* name;
    // Without pictures there are no frames: stepping, frame seeks and grabs are refused, and
    // positions are in seconds.
    bool video;
    // The program-stream demultiplexer cannot seek into the last half second of the board's
    // files (their clock references start half a second before the first picture).
    bool endSeekable;
    double fps; // 0 without pictures
    int width, height;
};

// The program stream is the one form at 25 frames a second, and so the one expected to be PAL. The
// other picture forms run at 30000 / 1001, about 29.97.
const Form kForms[] = {
    {Mpeg::System, "system", true, false, 30000.0 / 1001, 352, 240},
    {Mpeg::Program, "program", true, false, 25.0, 352, 288},
    {Mpeg::VideoCd, "vcd", true, false, 30000.0 / 1001, 352, 240},
    {Mpeg::Transport, "transport", true, true, 30000.0 / 1001, 352, 240},
    {Mpeg::Video, "video", true, true, 30000.0 / 1001, 352, 240},
    {Mpeg::Audio, "audio", false, true, 0, 0, 0},
    {Mpeg::VideoOnlySystem, "videoonly", true, false, 30000.0 / 1001, 352, 240},
};

class PlayerForms : public ::testing::TestWithParam<Form> {
protected:
    bool Open(bool audible = true)
    {
        // Reports are shown straight after the attempt, so a test finds them in the recorded boxes
        // as soon as this returns.
        const bool ok = player.Open(fixtures::Path(GetParam().kind), 0, 0, 0, 352, 288, audible);
        ShowReports(player);
        return ok;
    }
    // GetPosition counts frames when there are pictures and seconds when there are none. Frame 15
    // at 25 a second becomes 0.6, while an audio position passes through unchanged, which also
    // avoids dividing by a rate of zero.
    double Seconds()
    {
        CTimeCode at;
        const double frames = player.GetPosition(at);
        return GetParam().video ? frames / GetParam().fps : frames;
    }

    // Declared before the player, so the script is in place for as long as the player exists.
    win::ScriptedBoxes boxes;
    CActiveMovieFilter player;
};

TEST_P(PlayerForms, OpensPlaysPausesAndStops)
{
    const Form& f = GetParam();
    // The second round opens the same player again after Close, so it also checks that closing
    // leaves it fit for another file.
    for (const bool audible : {true, false}) {
        SCOPED_TRACE(audible ? "audible" : "silent");
        ASSERT_TRUE(Open(audible)) << ::testing::PrintToString(Texts(boxes));
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_EQ(player.GetState(), CActiveMovieFilter::STATE_STOPPED);
        EXPECT_EQ(player.IsAudible(), audible);
        EXPECT_NEAR(player.GetFramesPerSecond(), f.fps, 0.01);
        EXPECT_NEAR(player.GetDuration(), 2.0, 0.1);
        EXPECT_EQ(player.IsPal(), f.fps == 25.0);

        CTimeCode length;
        const int frames = player.GetLength(length);
        // Two seconds make 50 frames at 25 and about 60 at 29.97. An audio file has a rate of
        // zero, so its length in frames must be near zero.
        EXPECT_NEAR(frames, f.fps * 2, 2);
        EXPECT_EQ(length.GetMode(), f.fps == 25.0 ? TIMECODE_MODE_25 : TIMECODE_MODE_30);

        player.Play();
        EXPECT_EQ(player.GetState(), CActiveMovieFilter::STATE_RUNNING);
        EXPECT_TRUE(player.IsPlaying());
        EXPECT_TRUE(player.IsActive());
        // Play returns before pictures have moved on, so the test waits for the position to pass
        // 0.3 seconds. The audio form goes on at once.
        ASSERT_TRUE(WaitUntil([&] { return f.video ? Seconds() > 0.3 : true; }));

        player.Pause();
        EXPECT_EQ(player.GetState(), CActiveMovieFilter::STATE_PAUSED);
        // A paused player counts as idle and as active at the same time; a stopped one is no
        // longer active.
        EXPECT_TRUE(player.IsIdle());
        EXPECT_TRUE(player.IsActive());
        CTimeCode a, b;
        const double held = player.GetPosition(a);
        // The condition never holds, so this is just a wait of 200 ms in which a clock still
        // running would show.
        WaitUntil([] { return false; }, 200);
        EXPECT_EQ(player.GetPosition(b), held);

        player.Stop();
        EXPECT_EQ(player.GetState(), CActiveMovieFilter::STATE_STOPPED);
        EXPECT_FALSE(player.IsActive());
        // Stop also goes back to the start, unlike Pause, which holds its place.
        EXPECT_EQ(player.GetPosition(a), 0.0);

        player.Close();
        EXPECT_EQ(player.GetState(), CActiveMovieFilter::STATE_CLOSED);
        EXPECT_FALSE(player.IsOpen());
        EXPECT_TRUE(boxes.Boxes().empty()) << ::testing::PrintToString(Texts(boxes));
    }
}

TEST_P(PlayerForms, SeeksExactlyStepsWithinTheFileAndGrabsThePicture)
{
    const Form& f = GetParam();
    ASSERT_TRUE(Open());
    if (!f.video) {
        // No frames to step through; seconds still seek.
        EXPECT_EQ(player.StepFrames(1), am::E_UNEXPECTED);
        EXPECT_EQ(player.SeekToFrame(5), am::E_UNEXPECTED);
        EXPECT_EQ(player.SeekExact(1.0), am::S_OK);
        std::int32_t size = 0;
        std::unique_ptr<std::uint8_t[]> image;
        EXPECT_EQ(player.GetCurrentImage(1.0, &size, &image), am::E_UNEXPECTED);
        // A refused grab must leave the caller's pointer empty.
        EXPECT_FALSE(image);
        return;
    }
    // The last target lies before the one ahead of it, so seeking backwards is covered too. One
    // frame's time is the allowed error.
    for (const double target : {0.5, 1.0, 1.5, 0.2}) {
        SCOPED_TRACE(target);
        EXPECT_TRUE(am::Succeeded(player.SeekExact(target)));
        EXPECT_NEAR(Seconds(), target, player.GetFrameTime());
    }

    ASSERT_EQ(player.SeekToFrame(10), am::S_OK);
    // Puts the player on frame 10 as the known start for the steps: at 25 frames a second that is
    // 0.4 seconds.
    ASSERT_TRUE(am::Succeeded(player.SeekExact(10 / f.fps)));
    CTimeCode t;
    player.StepFrames(1);
    // A step may finish after the call has returned, so the position is polled. From 10 one step
    // gives 11, three back give 8, and thirty back stop at 0 instead of going negative.
    EXPECT_TRUE(WaitUntil([&] { return player.GetPosition(t) == 11; })) << player.GetPosition(t);
    player.StepFrames(-3);
    EXPECT_TRUE(WaitUntil([&] { return player.GetPosition(t) == 8; })) << player.GetPosition(t);
    player.StepFrames(-30);
    EXPECT_TRUE(WaitUntil([&] { return player.GetPosition(t) == 0; })) << player.GetPosition(t);
    player.SeekToEnd();
    // Thirty frames past the end must be held at the length of the file.
    player.StepFrames(30);
    CTimeCode length, at;
    const int last = player.GetLength(length);
    EXPECT_LE(player.GetPosition(at), last);
    // How near the end the player gets is checked only for forms that can seek there; the others
    // may come to rest earlier.
    if (f.endSeekable) {
        EXPECT_GE(player.GetPosition(at), last - 2);
    }

    std::int32_t size = 0;
    std::unique_ptr<std::uint8_t[]> image;
    ASSERT_EQ(player.GetCurrentImage(1.0, &size, &image), am::S_OK);
    ASSERT_TRUE(image);
    // Rows of three bytes a pixel are padded to a multiple of four. A width of 352 gives 1056,
    // which needs no padding.
    const std::int32_t stride = (f.width * 3 + 3) & ~3;
    // A 40-byte bitmap header comes before the rows: at 352 by 240 that makes 40 + 1056 * 240 =
    // 253480 bytes. The header holds its own size at offset 0, the width at 4, the height at 8 and
    // the bits per pixel at 14.
    EXPECT_EQ(size, 40 + stride * f.height);
    EXPECT_EQ(U32(image.get()), 40u);
    EXPECT_EQ(U32(image.get() + 4), static_cast<std::uint32_t>(f.width));
    EXPECT_EQ(U32(image.get() + 8), static_cast<std::uint32_t>(f.height));
    EXPECT_EQ(image[14], 24);
    // The grab leaves the player at the time it was asked for, not where it stood before.
    EXPECT_NEAR(Seconds(), 1.0, player.GetFrameTime());
    // The test pattern is not black.
    int lit = 0;
    // Counts colour bytes after the header, not whole pixels. More than a quarter of the size must
    // be clearly above black.
    for (std::int32_t i = 40; i < size; ++i) lit += image[i] > 32;
    EXPECT_GT(lit, size / 4);
}

TEST_P(PlayerForms, PlayedToTheEndReportsTheEndAndPlaysAgain)
{
    const Form& f = GetParam();
    ASSERT_TRUE(Open());
    player.Play();
    // The player has to reach the stopped state by itself, with no call to Stop. The clip lasts
    // about two seconds, so 15 seconds leaves ample room on a slow machine.
    ASSERT_TRUE(WaitUntil([&] { return player.GetState() == CActiveMovieFilter::STATE_STOPPED; }, 15000));
    EXPECT_TRUE(player.CanPlay());
    if (f.video) {
        CTimeCode length, at;
        // Running out leaves the position at the end, whereas Stop would put it at zero.
        EXPECT_NEAR(player.GetPosition(at), player.GetLength(length), 2);
    }
    player.Play();
    EXPECT_EQ(player.GetState(), CActiveMovieFilter::STATE_RUNNING);
    if (f.video) {
        CTimeCode at;
        // Playing again from the end has to begin from the front, so the position must lie in the
        // first second and a half: below 37.5 frames at 25 a second.
        EXPECT_LT(player.GetPosition(at), f.fps * 1.5);
    }
    ASSERT_TRUE(WaitUntil([&] { return player.GetState() == CActiveMovieFilter::STATE_STOPPED; }, 15000));
}

// The row's name becomes part of the test name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(BoardForms, PlayerForms, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.name); });

class PlayerFailures : public ::testing::Test {
protected:
    win::ScriptedBoxes boxes;
    CActiveMovieFilter player;
};

TEST_F(PlayerFailures, FilesThatCannotBeLoadedAreReportedWhenAudible)
{
    QTemporaryDir dir;
    const std::string text = (dir.path() + "/notes.mpg").toStdString();
    QFile f(QString::fromStdString(text));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    // Closing writes out what is still buffered, so the player meets the full 4096 bytes.
    f.close();
    const std::string missing = (dir.path() + "/missing.mpg").toStdString();
    // Three ways to fail: no file, a file that holds no media, and a folder. Each must give the
    // same single report when audible and none when silent.
    for (const std::string& path : {missing, text, dir.path().toStdString()}) {
        SCOPED_TRACE(path);
        // Emptied before each attempt, so the comparison sees the boxes of that attempt alone.
        boxes.Clear();
        EXPECT_FALSE(player.Open(path, 0, 0, 0, 100, 100, true));
        ShowReports(player);
        EXPECT_EQ(Texts(boxes), std::vector<std::string>{"Cannot Load File: " + path});
        EXPECT_EQ(boxes.Boxes().front().caption, "Kivostream Pro");
        EXPECT_FALSE(player.IsOpen());
        boxes.Clear();
        EXPECT_FALSE(player.Open(path, 0, 0, 0, 100, 100, false));
        ShowReports(player);
        EXPECT_TRUE(boxes.Boxes().empty());
    }
}

TEST(PlayerWithoutTheFramework, OpenSaysTheGraphCannotBeMade)
{
    // In a process of its own, with the media framework finding none of its plugins.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An empty folder stands in for the plugin folders. The plugin registry is placed there too,
    // so a list cached by an earlier run cannot bring the plugins back.
    QTemporaryDir dir;
    const std::string empty = dir.path().toStdString();
    // The child process passes its verdict through the exit code: 0 when the open failed, the one
    // expected text was shown and the player stayed closed, otherwise 1. The settings are made in
    // the child, so the other tests keep their plugins.
    EXPECT_EXIT(
        {
            ::setenv("GST_PLUGIN_SYSTEM_PATH_1_0", empty.c_str(), 1);
            ::setenv("GST_PLUGIN_PATH_1_0", empty.c_str(), 1);
            ::setenv("GST_REGISTRY_1_0", (empty + "/registry.bin").c_str(), 1);
            win::ScriptedBoxes boxes;
            CActiveMovieFilter player;
            const bool opened = player.Open(fixtures::Path(Mpeg::System), 0, 0, 0, 100, 100, true);
            ShowReports(player);
            const bool said = Texts(boxes) == std::vector<std::string>{"Cannot Initialize ActiveMovie"};
            std::_Exit(!opened && said && !player.IsOpen() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(PlayerFailures, WithoutAFileNothingHappens)
{
    // Starts at 77 so that the check below can tell an untouched time code from one that was reset
    // to zero.
    CTimeCode at(77, TIMECODE_MODE_30);
    EXPECT_EQ(player.GetPosition(at), -2147418113.0);
    EXPECT_EQ(at.GetFrames(), 77);
    EXPECT_EQ(player.SeekToFrame(3), am::E_UNEXPECTED);
    EXPECT_EQ(player.StepFrames(3), am::E_UNEXPECTED);
    EXPECT_EQ(player.SeekExact(1.0), am::E_UNEXPECTED);
    EXPECT_EQ(player.SetVideoWindow(0, QRect(0, 0, 10, 10)), am::E_UNEXPECTED);
    EXPECT_EQ(player.RefreshVideo(), 0);
    // These calls return nothing to check, so the state and the absence of boxes afterwards show
    // that they did nothing.
    player.Play();
    player.Pause();
    player.Stop();
    player.StopPlayback();
    EXPECT_EQ(player.GetState(), CActiveMovieFilter::STATE_CLOSED);
    CTimeCode length;
    EXPECT_EQ(player.GetLength(length), 0);
    ShowReports(player);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(PlayerFailures, LongAndUnusualPathsArePassedWhole)
{
    QTemporaryDir dir;
    QString folder = dir.path();
    // Each folder name has 74 characters, within the usual limit for one name, and four of them
    // with their slashes add 300. The characters #, % and ? have a meaning in URIs, so the path
    // survives only if it is passed on escaped or as a plain path.
    for (int i = 0; i < 4; ++i) folder += "/" + QString(70, QChar('a' + i)) + " #%?";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/clip 100%.mpg";
    // Guards the test's own premise that the path is long.
    ASSERT_GT(path.size(), 300);
    ASSERT_TRUE(QFile::copy(QString::fromStdString(fixtures::Path(Mpeg::System)), path));
    EXPECT_TRUE(player.Open(path.toStdString(), 0, 0, 0, 100, 100, true));
    ShowReports(player);
    EXPECT_TRUE(boxes.Boxes().empty()) << ::testing::PrintToString(Texts(boxes));
    EXPECT_NEAR(player.GetDuration(), 2.0, 0.1);
}

TEST_F(PlayerFailures, AFileThatStallsFailsWithinTheWaitAndIsReleasedWithoutWaiting)
{
    QTemporaryDir dir;
    const std::string fifo = (dir.path() + "/stalled.mpg").toStdString();
    // A named pipe can be opened and read like a file, but the test decides when its data stops.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::signal(SIGPIPE, SIG_IGN); // a reader that gives up early must fail the test, not kill it
    QFile source(QString::fromStdString(fixtures::Path(Mpeg::System)));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // 16 KiB fits in a pipe's usual buffer, so the writer does not get stuck even if the player
    // reads little of it.
    const QByteArray head = source.read(16 * 1024);
    // The writer sends the start of a file, then nothing more until the test is done.
    std::promise<void> done;
    std::thread writer([&, finished = done.get_future()] {
        // Blocks until the player opens the pipe for reading, which is why the writer needs a
        // thread of its own.
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        if (fd < 0) return;
        if (::write(fd, head.constData(), head.size()) < 0) {}
        // Keeps the writing end open. Closing it now would give the player an end of file, not a
        // stall.
        finished.wait();
        ::close(fd);
    });
    ::setenv("KIVOSTREAM_GRAPH_WAIT_MS", "1500", 1);
    QElapsedTimer timer;
    timer.start();
    const bool opened = player.Open(fifo, 0, 0, 0, 100, 100, true);
    const qint64 ms = timer.elapsed();
    ::unsetenv("KIVOSTREAM_GRAPH_WAIT_MS");
    // Comes after Open has returned, so the failure cannot be due to the pipe closing, and before
    // the join, which would otherwise wait for a writer that never ends.
    done.set_value();
    writer.join();
    EXPECT_FALSE(opened);
    // The wait was set to 1500 ms; the wider limit leaves room for setting up and for letting go
    // of the stalled file, which must not wait for more data.
    EXPECT_LT(ms, 8000);
    EXPECT_FALSE(player.IsOpen());
    ShowReports(player);
    EXPECT_EQ(Texts(boxes), std::vector<std::string>{"Cannot Load File: " + fifo});
}

} // namespace
