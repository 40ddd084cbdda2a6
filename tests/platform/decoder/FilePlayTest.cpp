// Playing files: every form plays, the position follows, pause holds, moves and stop.

#include "platform/decoder/Monitor.h"
#include "tests/platform/decoder/BoardFixture.h"

namespace {

using fixtures::BoardTest;
using fixtures::LastError;
using fixtures::Mpeg;
using fixtures::WaitUntil;

// One file form with the board settings that fit it. pictures is false for the audio file, whose
// position must advance without a single decoded picture.
struct PlayCase {
    Mpeg kind;
    std::int16_t standard;
    std::int16_t streamType;
    int videoId, audioId;
    bool pictures;
};

class FilePlayForms : public BoardTest, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(FilePlayForms, PlaysAndThePositionAdvances)
{
    const PlayCase& c = GetParam();
    SetUpBoard(1, c.standard, c.streamType, c.videoId, c.audioId);
    ASSERT_EQ(rtdOpen(0, fixtures::Path(c.kind).c_str(), 0), RTD_OK) << LastError();
    EXPECT_EQ(Position(), 0);
    // The counters are cleared before play starts, so that pictures from an earlier test cannot
    // satisfy the checks below.
    decoder::ResetMonitorStats();
    ASSERT_EQ(rtdPlay(0, RTD_POS_CURRENT, RTD_POS_END, 3), RTD_OK);
    EXPECT_TRUE(WaitUntil([] { return Position() >= 10; })) << Position();
    // The position may move before a picture reaches the monitor, so the picture gets a wait of
    // its own.
    if (c.pictures)
        EXPECT_TRUE(WaitUntil([] { return decoder::GetMonitorStats().picturesShown > 0; }));
    else
        EXPECT_EQ(decoder::GetMonitorStats().picturesDecoded, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    BoardForms, FilePlayForms,
    ::testing::Values(PlayCase{Mpeg::System, RTD_STD_NTSC, RTD_STREAM_SYSTEM, 0xE0, 0xC0, true},
                      PlayCase{Mpeg::Program, RTD_STD_PAL, RTD_STREAM_SYSTEM, 0xE0, 0xC0, true},
                      PlayCase{Mpeg::VideoCd, RTD_STD_NTSC, RTD_STREAM_SYSTEM, 0xE0, 0xC0, true},
                      PlayCase{Mpeg::Transport, RTD_STD_NTSC, RTD_STREAM_TRANSPORT, 0x1E1, 0x1C1, true},
                      PlayCase{Mpeg::Video, RTD_STD_NTSC, RTD_STREAM_VIDEO, 0xE0, 0xC0, true},
                      PlayCase{Mpeg::Audio, RTD_STD_NTSC, RTD_STREAM_AUDIO, 0xE0, 0xC0, false},
                      PlayCase{Mpeg::VideoOnlySystem, RTD_STD_NTSC, RTD_STREAM_SYSTEM, 0xE0, 0xC0, true}));

using FilePlay = BoardTest;

TEST_F(FilePlay, PauseHoldsMovesKeepItStillAndPlayGoesOn)
{
    SetUpBoard(1, RTD_STD_NTSC, RTD_STREAM_SYSTEM);
    ASSERT_EQ(rtdOpen(0, fixtures::Path(Mpeg::System).c_str(), 0), RTD_OK) << LastError();
    ASSERT_EQ(rtdPlay(0, RTD_POS_CURRENT, RTD_POS_END, 3), RTD_OK);
    // Play must really be under way before the pause; otherwise a board that never started would
    // pass as holding still.
    ASSERT_TRUE(WaitUntil([] { return Position() >= 5; }));

    ASSERT_EQ(rtdPause(0), RTD_OK);
    // A condition that never comes true turns WaitUntil into a plain delay.
    WaitUntil([] { return false; }, 100); // a picture on its way may still land
    const std::int32_t held = Position();
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(Position(), held);

    // Moving to the end shows the last picture and stays paused there.
    ASSERT_EQ(rtdPlay(0, RTD_POS_END, RTD_POS_END, 3), RTD_OK);
    // The file's 60 pictures are numbered from 0, so the last is 59.
    EXPECT_TRUE(WaitUntil([] { return Position() == 59; })) << Position();
    std::int32_t packed = 0;
    ASSERT_EQ(rtdGetParams(RTD_BOARD0, RTD_BRD_POSITION_TIME, &packed), RTD_OK);
    // Seconds sit in the second byte and frames in the lowest. Position 59 at 30 frames a second
    // is 1 second and 29 frames, so 0x100 | 0x1D = 0x11D.
    EXPECT_EQ(packed, 0x00000100 | 29); // 00:00:01:29

    // A start position given while paused is a move, not a resume: the board goes to picture 0 and
    // must still be there after the delay.
    ASSERT_EQ(rtdPlay(0, 0, RTD_POS_END, 3), RTD_OK);
    EXPECT_TRUE(WaitUntil([] { return Position() == 0; })) << Position();
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(Position(), 0);

    // RTD_POS_CURRENT names no new place, and this is what lets the paused board run on.
    ASSERT_EQ(rtdPlay(0, RTD_POS_CURRENT, RTD_POS_END, 3), RTD_OK);
    EXPECT_TRUE(WaitUntil([] { return Position() >= 5; }));
}

TEST_F(FilePlay, StopClosesTheStreamAndAPlayBeforeTheNextOpenStartsIt)
{
    SetUpBoard(1, RTD_STD_NTSC, RTD_STREAM_SYSTEM);
    const std::string path = fixtures::Path(Mpeg::System);
    ASSERT_EQ(rtdOpen(0, path.c_str(), 0), RTD_OK);
    ASSERT_EQ(rtdPlay(0, RTD_POS_CURRENT, RTD_POS_END, 3), RTD_OK);
    ASSERT_TRUE(WaitUntil([] { return Position() >= 5; }));

    ASSERT_EQ(rtdSetParams(RTD_BOARD0, RTD_BRD_STOP, 0), RTD_OK);
    // A stopped board stands at the start: the position query is no error.
    std::int32_t value = -1;
    EXPECT_EQ(rtdGetParams(RTD_BOARD0, RTD_BRD_POSITION_TIME, &value), RTD_OK);
    EXPECT_EQ(value, 0);

    // With the stream closed by the stop, this play has nothing to start yet. It must be accepted
    // and remembered, because no second rtdPlay follows the open.
    ASSERT_EQ(rtdPlay(0, RTD_POS_CURRENT, RTD_POS_END, 3), RTD_OK);
    ASSERT_EQ(rtdOpen(0, path.c_str(), 0), RTD_OK);
    // The position stood at 0 after the stop, so reaching 5 shows that the reopened file is
    // playing.
    EXPECT_TRUE(WaitUntil([] { return Position() >= 5; }));
}

} // namespace
