// The board decoder over the decoder stand-in: opening each form, the states its calls lead to,
// the live preview's set-up and the error reports.

#include "src/player/OptibaseDecoder.h"

#include "platform/decoder/Monitor.h"
#include "platform/decoder/Rtd.h"
#include "platform/win/ScriptedBoxes.h"
#include "src/params/DefaultTimeCodeMode.h"
#include "src/params/TimeCode.h"
#include "tests/platform/decoder/MpegFixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>

namespace {

using fixtures::Mpeg;
using fixtures::WaitUntil;

// Turns each box into one "caption: text" string, in the order of Boxes(), so that a whole run of
// boxes can be compared with one vector, as FailedOpensSayWhy does.
std::vector<std::string> Captions(const win::ScriptedBoxes& boxes)
{
    std::vector<std::string> out;
    for (const auto& b : boxes.Boxes()) out.push_back(b.caption + ": " + b.text);
    return out;
}

// Reports are kept by the decoder; here they are shown as the switch would.
void ShowReports(COptibaseDecoder& d)
{
    // A test sees no box until it calls this, so a check that boxes is empty says something only
    // after ShowReports. Each report comes out once: a later call adds only the boxes of newer
    // reports to those already there.
    for (const auto& r : d.TakeReports()) win::MessageBox(r.text, r.caption, r.type);
}

// GoogleTest builds a new fixture for each test, so each one starts with an empty box list and a
// decoder that has opened nothing.
class OptibaseDecoderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fixtures::UsePrivateBoardLock(); }
    // The default mode is application-wide and outlives a test, so it is set again before each
    // one. The Audio case reads its length in this mode and counts on 30 frames a second.
    void SetUp() override { SetDefaultTimeCodeMode(TIMECODE_MODE_30); }

    win::ScriptedBoxes boxes;
    // Starts out as NTSC and system stream. The Program, Transport, Video and Audio cases can
    // therefore pass only if Open itself changes the standard or the stream type.
    COptibaseDecoder decoder{RTD_STD_NTSC, RTD_STREAM_SYSTEM};
};

// One file form with what Open must make of it. The lengths are in frames of the file's own rate:
// 60 in the 30-frame mode and 50 in the 25-frame mode are both two seconds.
struct OpenCase {
    Mpeg kind;
    std::int16_t standard;
    std::int16_t streamType;
    int lengthFrames;
    int lengthMode;
    bool pal;
};

class OpenForms : public OptibaseDecoderTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenForms, SetsTheBoardUpForTheFileAndReadsItsLength)
{
    const OpenCase& c = GetParam();
    ASSERT_TRUE(decoder.Open(fixtures::Path(c.kind)));
    ShowReports(decoder);
    // The text after << is evaluated only when the check fails, which means that there is a box,
    // so front() has an element to return.
    EXPECT_TRUE(boxes.Boxes().empty()) << Captions(boxes).front();
    EXPECT_EQ(decoder.GetState(), COptibaseDecoder::STATE_STOPPED);
    EXPECT_EQ(decoder.GetVideoStandard(), c.standard);
    EXPECT_EQ(decoder.GetStreamType(), c.streamType);
    EXPECT_EQ(decoder.IsPal(), c.pal);
    CTimeCode length;
    // GetLength returns the frame count and also fills in the time code, so the mode in the next
    // check has a meaning only after this call.
    EXPECT_EQ(decoder.GetLength(length), c.lengthFrames);
    EXPECT_EQ(length.GetMode(), c.lengthMode);
}

// The stream type follows the container and not its content: VideoOnlySystem has no audio and
// still expects the system type. Program is the one PAL row, so it alone expects IsPal, 50 frames
// and the 25-frame mode.
INSTANTIATE_TEST_SUITE_P(
    BoardForms, OpenForms,
    ::testing::Values(
        OpenCase{Mpeg::System, RTD_STD_NTSC, RTD_STREAM_SYSTEM, 60, TIMECODE_MODE_30, false},
        OpenCase{Mpeg::Program, RTD_STD_PAL, RTD_STREAM_SYSTEM, 50, TIMECODE_MODE_25, true},
        OpenCase{Mpeg::VideoCd, RTD_STD_NTSC, RTD_STREAM_SYSTEM, 60, TIMECODE_MODE_30, false},
        OpenCase{Mpeg::Transport, RTD_STD_NTSC, RTD_STREAM_TRANSPORT, 60, TIMECODE_MODE_30, false},
        OpenCase{Mpeg::Video, RTD_STD_NTSC, RTD_STREAM_VIDEO, 60, TIMECODE_MODE_30_DROP, false},
        // No video: the length is read in the application-wide mode.
        OpenCase{Mpeg::Audio, RTD_STD_NTSC, RTD_STREAM_AUDIO, 60, TIMECODE_MODE_DEFAULT, false},
        OpenCase{Mpeg::VideoOnlySystem, RTD_STD_NTSC, RTD_STREAM_SYSTEM, 60, TIMECODE_MODE_30, false}));

TEST_F(OptibaseDecoderTest, TransportSelectsThePidsOfTheFile)
{
    ASSERT_TRUE(decoder.Open(fixtures::Path(Mpeg::Transport)));
    // Both ids are read back from the board itself, not from the decoder. They start at 0, so a
    // query that wrote nothing would fail the comparisons below.
    std::int32_t video = 0, audio = 0;
    ASSERT_EQ(rtdGetParams(RTD_BOARD0, RTD_BRD_VIDEO_ID, &video), RTD_OK);
    ASSERT_EQ(rtdGetParams(RTD_BOARD0, RTD_BRD_AUDIO_ID, &audio), RTD_OK);
    EXPECT_EQ(video, 0x1E1);
    EXPECT_EQ(audio, 0x1C1);
}

TEST_F(OptibaseDecoderTest, PlayPauseStopAndPlayAgain)
{
    ASSERT_TRUE(decoder.Open(fixtures::Path(Mpeg::System)));
    CTimeCode at;
    decoder.Play();
    EXPECT_EQ(decoder.GetState(), COptibaseDecoder::STATE_PLAYING);
    // Playback goes on while the test looks at it, so the check waits for a lower bound and not
    // for an exact picture.
    EXPECT_TRUE(WaitUntil([&] { return decoder.GetPosition(at) >= 5; }));

    decoder.Pause();
    EXPECT_EQ(decoder.GetState(), COptibaseDecoder::STATE_PAUSED);
    decoder.GoToStart();
    EXPECT_EQ(decoder.GetState(), COptibaseDecoder::STATE_PAUSED);
    // The jump leaves the state at paused, but the position may follow a little later, hence the
    // wait for it.
    EXPECT_TRUE(WaitUntil([&] { return decoder.GetPosition(at) == 0; }));
    decoder.GoToEnd();
    // Pictures are numbered from 0, so the last of the file's 60 is 59.
    EXPECT_TRUE(WaitUntil([&] { return decoder.GetPosition(at) == 59; }));

    // Stop closes the stream on the board; Play opens it again and plays from the start.
    decoder.Stop();
    EXPECT_EQ(decoder.GetState(), COptibaseDecoder::STATE_STOPPED);
    decoder.Play();
    EXPECT_EQ(decoder.GetState(), COptibaseDecoder::STATE_PLAYING);
    EXPECT_TRUE(WaitUntil([&] { return decoder.GetPosition(at) >= 5; }));
    ShowReports(decoder);
    EXPECT_TRUE(boxes.Boxes().empty()) << Captions(boxes).front();
}

// The two files differ in standard, NTSC first and PAL second, so IsPal shows that the second Open
// set the board up anew and kept nothing of the first file.
TEST_F(OptibaseDecoderTest, OpensAgainAfterClose)
{
    ASSERT_TRUE(decoder.Open(fixtures::Path(Mpeg::System)));
    decoder.Close();
    EXPECT_EQ(decoder.GetState(), COptibaseDecoder::STATE_NOT_SET_UP);
    ASSERT_TRUE(decoder.Open(fixtures::Path(Mpeg::Program)));
    EXPECT_TRUE(decoder.IsPal());
    ShowReports(decoder);
    EXPECT_TRUE(boxes.Boxes().empty()) << Captions(boxes).front();
}

// A failed query is reported once for a whole run of failures. After the file has been opened and
// a position read again, the next run of failures gives one more report.
TEST_F(OptibaseDecoderTest, AStopIsNoErrorAndAFailedPositionQueryIsReportedOnce)
{
    ASSERT_TRUE(decoder.Open(fixtures::Path(Mpeg::System)));
    CTimeCode at;
    decoder.Play();
    ASSERT_TRUE(WaitUntil([&] { return decoder.GetPosition(at) >= 1; }));
    // The frame timer goes on asking after an ordinary Stop: the stopped board is at its start.
    decoder.Stop();
    for (int tick = 0; tick < 5; ++tick) EXPECT_EQ(decoder.GetPosition(at), 0);
    ShowReports(decoder);
    EXPECT_TRUE(boxes.Boxes().empty()) << Captions(boxes).front();

    // A board that has gone answers no position: one box, however often the timer asks.
    decoder.Close();
    // The position is 0 here just as it is after Stop, so the return value cannot tell a stopped
    // board from one that has gone. Only the report does.
    for (int tick = 0; tick < 5; ++tick) EXPECT_EQ(decoder.GetPosition(at), 0);
    ShowReports(decoder);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Error report");
    EXPECT_EQ(boxes.Boxes()[0].type, win::MB_ICONERROR);

    // Once it works again, the next failure is reported again.
    ASSERT_TRUE(decoder.Open(fixtures::Path(Mpeg::System)));
    decoder.Play();
    ASSERT_TRUE(WaitUntil([&] { return decoder.GetPosition(at) >= 1; }));
    decoder.Close();
    // Two failed queries add one box. The list was not cleared, so the total below goes from 1 to
    // 2.
    decoder.GetPosition(at);
    decoder.GetPosition(at);
    ShowReports(decoder);
    EXPECT_EQ(boxes.Boxes().size(), 2u);
}

// The state is checked after each call, and the two calls together leave one report.
TEST_F(OptibaseDecoderTest, StatesChangeOnlyWhenTheBoardAccepts)
{
    // Nothing opened: Play has nothing to play and Pause is refused by the board.
    decoder.Play();
    EXPECT_EQ(decoder.GetState(), COptibaseDecoder::STATE_NOT_SET_UP);
    decoder.Pause();
    EXPECT_EQ(decoder.GetState(), COptibaseDecoder::STATE_NOT_SET_UP);
    ShowReports(decoder);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Error report");
}

TEST_F(OptibaseDecoderTest, FailedOpensSayWhy)
{
    // A file that is not there: the SDK's text, under "Error report".
    EXPECT_FALSE(decoder.Open("/nonexistent/clip.mpg"));
    EXPECT_EQ(decoder.GetState(), COptibaseDecoder::STATE_NOT_SET_UP);
    ShowReports(decoder);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Error report");
    EXPECT_NE(boxes.Boxes()[0].text.find("/nonexistent/clip.mpg"), std::string::npos);
    // Emptied so that the boxes of the second failure are counted from zero.
    boxes.Clear();

    // A board that another process holds.
    const std::string lock = getenv("KIVOSTREAM_DECODER_LOCK");
    // A flock lock belongs to the open file description, so a descriptor opened separately
    // conflicts with the decoder's even inside one process. That lets this test play the other
    // process.
    const int other = ::open(lock.c_str(), O_RDWR | O_CREAT, 0644);
    // LOCK_NB makes flock fail at once, where it would otherwise hang the test if the lock were
    // already taken.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    // The lock has to be held until Open has returned; closing the descriptor on the next line
    // gives it up.
    EXPECT_FALSE(decoder.Open(fixtures::Path(Mpeg::System)));
    ::close(other);
    ShowReports(decoder);
    const std::vector<std::string> expected = {
        "Kivostream Pro: VideoPlex - Board busy",
        "Kivostream Pro: VideoPlex decoder failed to open"};
    EXPECT_EQ(Captions(boxes), expected);
    // The comparison above does not end the test when it fails, so the size is asserted before the
    // two boxes are indexed.
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].type, win::MB_ICONINFORMATION);
    EXPECT_EQ(boxes.Boxes()[1].type, win::MB_ICONERROR);
    EXPECT_FALSE(decoder.IsIdle());
}

// One encoder set-up and what the board must be given for it. In the video and audio rows the ids
// are 0 and are not compared.
struct PreviewCase {
    int multiplexer;
    int videoFormat;
    std::int16_t streamType;
    std::int16_t standard;
    int videoId, audioId; // expected on the board, for program and transport streams
};

class LivePreviewForms : public OptibaseDecoderTest,
                         public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(LivePreviewForms, SetsTheBoardUpFromTheEncoder)
{
    const PreviewCase& c = GetParam();
    // The order is audio id, video id, video format, multiplexer, which is not the order of
    // PreviewCase.
    decoder.StartLivePreview({0x1C1, 0x1E1, c.videoFormat, c.multiplexer});
    ShowReports(decoder);
    EXPECT_TRUE(boxes.Boxes().empty()) << Captions(boxes).front();
    EXPECT_EQ(decoder.GetState(), COptibaseDecoder::STATE_LIVE_PREVIEW);
    // Live preview is a state of its own: it counts neither as playing nor as idle nor as active.
    EXPECT_FALSE(decoder.IsPlaying() || decoder.IsIdle() || decoder.IsActive());
    EXPECT_EQ(decoder.GetStreamType(), c.streamType);
    EXPECT_EQ(decoder.GetVideoStandard(), c.standard);
    if (c.streamType == RTD_STREAM_SYSTEM || c.streamType == RTD_STREAM_TRANSPORT) {
        std::int32_t video = 0, audio = 0;
        ASSERT_EQ(rtdGetParams(RTD_BOARD0, RTD_BRD_VIDEO_ID, &video), RTD_OK);
        ASSERT_EQ(rtdGetParams(RTD_BOARD0, RTD_BRD_AUDIO_ID, &audio), RTD_OK);
        EXPECT_EQ(video, c.videoId);
        EXPECT_EQ(audio, c.audioId);
    }
    decoder.Stop();
    EXPECT_EQ(decoder.GetState(), COptibaseDecoder::STATE_STOPPED);
}

// Multiplexers 0 and 1 expect 0xE0 and 0xC0 although 0x1E1 and 0x1C1 are passed in. These are not
// the low bytes of the passed ids, which would be 0xE1 and 0xC1. Multiplexers 5 and 6 expect the
// passed ids unchanged. Formats 0 and 1 give NTSC, 2 gives PAL and 3 gives PAL-M.
INSTANTIATE_TEST_SUITE_P(
    Multiplexers, LivePreviewForms,
    ::testing::Values(PreviewCase{0, 0, RTD_STREAM_SYSTEM, RTD_STD_NTSC, 0xE0, 0xC0},
                      PreviewCase{1, 1, RTD_STREAM_SYSTEM, RTD_STD_NTSC, 0xE0, 0xC0},
                      PreviewCase{2, 2, RTD_STREAM_VIDEO, RTD_STD_PAL, 0, 0},
                      PreviewCase{3, 3, RTD_STREAM_VIDEO, RTD_STD_PAL_M, 0, 0},
                      PreviewCase{4, 0, RTD_STREAM_AUDIO, RTD_STD_NTSC, 0, 0},
                      PreviewCase{5, 2, RTD_STREAM_TRANSPORT, RTD_STD_PAL, 0x1E1, 0x1C1},
                      PreviewCase{6, 0, RTD_STREAM_SYSTEM, RTD_STD_NTSC, 0x1E1, 0x1C1}));

TEST_F(OptibaseDecoderTest, PreviewBuffersBecomePictures)
{
    decoder.StartLivePreview({0xC0, 0xE0, 0, 0});
    QFile f(QString::fromStdString(fixtures::Path(Mpeg::System)));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Reset before the first buffer, so that the count below holds only pictures made from these
    // buffers.
    decoder::ResetMonitorStats();
    while (!f.atEnd()) {
        const QByteArray chunk = f.read(16384);
        // The last chunk may be shorter than 16384 bytes, so its own size is passed.
        decoder.PlayBuffer(chunk.constData(), static_cast<int>(chunk.size()));
    }
    EXPECT_TRUE(WaitUntil([] { return decoder::GetMonitorStats().picturesDecoded >= 50; }));
}

TEST_F(OptibaseDecoderTest, ALivePreviewLeavesAFileBeingPlayedAlone)
{
    ASSERT_TRUE(decoder.Open(fixtures::Path(Mpeg::System)));
    decoder.Play();
    CTimeCode at;
    ASSERT_TRUE(WaitUntil([&] { return decoder.GetPosition(at) >= 2; }));
    // With format 2 and multiplexer 5 an accepted preview would switch the board to a PAL
    // transport stream, so the unchanged system type below shows that the call had no effect.
    decoder.StartLivePreview({0x1C1, 0x1E1, 2, 5});
    EXPECT_EQ(decoder.GetState(), COptibaseDecoder::STATE_PLAYING);
    EXPECT_EQ(decoder.GetStreamType(), RTD_STREAM_SYSTEM);
    const char junk[64] = {};
    // A buffer that comes in while a file plays must not reach its stream: the file still has to
    // arrive at picture 59 without a report.
    decoder.PlayBuffer(junk, sizeof junk);
    // The file plays on to its last picture, however slowly this machine decodes.
    EXPECT_TRUE(WaitUntil([&] { return decoder.GetPosition(at) == 59; }, 120000));
    ShowReports(decoder);
    EXPECT_TRUE(boxes.Boxes().empty()) << Captions(boxes).front();
}

} // namespace
