// Live play of buffers handed over one by one.

#include "platform/decoder/Board.h"
#include "platform/decoder/Monitor.h"
#include "tests/platform/decoder/BoardFixture.h"

#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace {

using fixtures::BoardTest;
using fixtures::LastError;
using fixtures::Mpeg;
using fixtures::WaitUntil;

// Uses EXPECT because ASSERT cannot stand in a function that returns a value. If the open fails,
// the test is marked as failed and goes on with empty data.
QByteArray Contents(Mpeg kind)
{
    QFile f(QString::fromStdString(fixtures::Path(kind)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// One file form with its board settings. pictures is the exact number in the file and bounds the
// decoded count from both sides.
struct LiveCase {
    Mpeg kind;
    std::int16_t standard;
    std::int16_t streamType;
    int videoId, audioId;
    std::uint64_t pictures; // in the file
};

class LiveForms : public BoardTest, public ::testing::WithParamInterface<LiveCase> {};

TEST_P(LiveForms, BuffersBecomePictures)
{
    const LiveCase& c = GetParam();
    SetUpBoard(0, c.standard, c.streamType, c.videoId, c.audioId);
    decoder::ResetMonitorStats();
    ASSERT_EQ(rtdPlay(0, RTD_POS_CURRENT, RTD_POS_END, 3), RTD_OK) << LastError();
    std::vector<char> buffer;
    {
        const QByteArray data = Contents(c.kind);
        // Buffers of odd sizes, and each one overwritten after the call: the board must have
        // copied it.
        for (qsizetype at = 0; at < data.size();) {
            // The last buffer is shorter, so that the read stays inside the data.
            const qsizetype n = std::min<qsizetype>(3001, data.size() - at);
            buffer.assign(data.constData() + at, data.constData() + at + n);
            ASSERT_EQ(rtdPlayBuf(0, buffer.data(), static_cast<std::int32_t>(n)), RTD_OK);
            std::fill(buffer.begin(), buffer.end(), '\0');
            at += n;
        }
    }
    // The demultiplexer and the decoder keep the last pictures until more data comes.
    EXPECT_TRUE(WaitUntil([&] { return decoder::GetMonitorStats().picturesDecoded >= c.pictures - 3; }))
        << decoder::GetMonitorStats().picturesDecoded;
    // For a file of 60 pictures the decoded count must end between 57 and 60.
    EXPECT_LE(decoder::GetMonitorStats().picturesDecoded, c.pictures);
    EXPECT_TRUE(WaitUntil([] { return decoder::GetMonitorStats().picturesShown > 0; }));
    // A dropped buffer would tear a gap into the stream, so this run must stay within the queue's
    // size.
    EXPECT_EQ(decoder::Board::Instance().DroppedBuffers(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    BoardForms, LiveForms,
    ::testing::Values(LiveCase{Mpeg::System, RTD_STD_NTSC, RTD_STREAM_SYSTEM, 0xE0, 0xC0, 60},
                      LiveCase{Mpeg::Program, RTD_STD_PAL, RTD_STREAM_SYSTEM, 0xE0, 0xC0, 50},
                      LiveCase{Mpeg::VideoCd, RTD_STD_NTSC, RTD_STREAM_SYSTEM, 0xE0, 0xC0, 60},
                      LiveCase{Mpeg::Transport, RTD_STD_NTSC, RTD_STREAM_TRANSPORT, 0x1E1, 0x1C1, 60},
                      LiveCase{Mpeg::Video, RTD_STD_NTSC, RTD_STREAM_VIDEO, 0xE0, 0xC0, 60}));

using Live = BoardTest;

TEST_F(Live, AFullQueueDropsTheOldestAndNeverBlocks)
{
    SetUpBoard(0, RTD_STD_NTSC, RTD_STREAM_SYSTEM);
    ASSERT_EQ(rtdPlay(0, RTD_POS_CURRENT, RTD_POS_END, 3), RTD_OK);
    ASSERT_EQ(rtdPause(0), RTD_OK); // nothing is read while held
    const std::vector<char> chunk(64 * 1024, '\0');
    for (int i = 0; i < 200; ++i) // 12.5 MB, beyond the queue
        ASSERT_EQ(rtdPlayBuf(0, chunk.data(), static_cast<std::int32_t>(chunk.size())), RTD_OK);
    // Each call above returned RTD_OK, so the loss shows in this counter alone.
    EXPECT_GT(decoder::Board::Instance().DroppedBuffers(), 0u);
}

TEST_F(Live, BuffersNeedALivePlay)
{
    SetUpBoard(0, RTD_STD_NTSC, RTD_STREAM_SYSTEM);
    const char byte = 0;
    // Choosing the buffer source is not enough: buffers are taken only between rtdPlay and the
    // stop.
    EXPECT_EQ(rtdPlayBuf(0, &byte, 1), RTD_ERR_STATE); // before rtdPlay
    ASSERT_EQ(rtdPlay(0, RTD_POS_CURRENT, RTD_POS_END, 3), RTD_OK);
    EXPECT_EQ(rtdPlayBuf(0, &byte, 1), RTD_OK);
    // Checked while playing, so the refusal is due to the null pointer and not to the state.
    EXPECT_EQ(rtdPlayBuf(0, nullptr, 1), RTD_ERR_PARAM);
    ASSERT_EQ(rtdSetParams(RTD_BOARD0, RTD_BRD_STOP, 0), RTD_OK);
    EXPECT_EQ(rtdPlayBuf(0, &byte, 1), RTD_ERR_STATE);
}

// Standard error taken into a file while it lives.
class CapturedStderr {
public:
    CapturedStderr()
    {
        // Text still buffered belongs to the time before the capture, so it is flushed to the old
        // target first.
        std::fflush(stderr);
        m_saved = ::dup(2);
        std::FILE* f = std::tmpfile();
        // The duplicate keeps the temporary file alive after fclose. The file has no name left, so
        // it vanishes when the last descriptor closes.
        m_file = ::dup(::fileno(f));
        std::fclose(f);
        ::dup2(m_file, 2);
    }
    // Puts standard error back even when a failing ASSERT leaves the test early.
    ~CapturedStderr() { Restore(); }
    // Ends the capture and returns its text. The first call sets m_saved to -1, so a later one,
    // such as the destructor's, only returns the stored text and closes nothing twice.
    std::string Restore()
    {
        if (m_saved < 0)
            return m_text;
        // Pushes buffered text into the file while descriptor 2 still points there.
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
        // Writing left the file offset at its end, and duplicated descriptors share that offset,
        // so the file is rewound before it is read.
        char chunk[4096];
        ::lseek(m_file, 0, SEEK_SET);
        for (ssize_t n; (n = ::read(m_file, chunk, sizeof chunk)) > 0;)
            m_text.append(chunk, static_cast<std::size_t>(n));
        ::close(m_file);
        return m_text;
    }

private:
    int m_saved = -1, m_file = -1;
    std::string m_text;
};

TEST_F(Live, AStreamJoinedBetweenPicturesShowsPicturesAndPrintsNothing)
{
    for (const Mpeg kind : {Mpeg::System, Mpeg::Program, Mpeg::Transport}) {
        const bool transport = kind == Mpeg::Transport;
        SetUpBoard(0, kind == Mpeg::Program ? RTD_STD_PAL : RTD_STD_NTSC,
                   transport ? RTD_STREAM_TRANSPORT : RTD_STREAM_SYSTEM, transport ? 0x1E1 : 0xE0,
                   transport ? 0x1C1 : 0xC0);
        decoder::ResetMonitorStats();
        // Begins after the set-up, so only what is printed from play onwards counts.
        CapturedStderr captured;
        ASSERT_EQ(rtdPlay(0, RTD_POS_CURRENT, RTD_POS_END, 3), RTD_OK) << LastError();
        // A preview switched on during an encode starts in the middle of the stream.
        const QByteArray data = Contents(kind);
        // Skips the first quarter of the file, so the board sees neither the stream's beginning
        // nor, as a rule, a packet boundary.
        for (qsizetype at = data.size() / 4; at < data.size(); at += 3001) {
            const auto n = static_cast<std::int32_t>(std::min<qsizetype>(3001, data.size() - at));
            ASSERT_EQ(rtdPlayBuf(0, data.constData() + at, n), RTD_OK);
        }
        EXPECT_TRUE(WaitUntil([] { return decoder::GetMonitorStats().picturesDecoded > 0; }))
            << "no picture";
        // Freed before the text is taken, so that messages printed during shutdown count too. It
        // also clears the way for the next form's SetUpBoard.
        rtdFreeSystem();
        EXPECT_EQ(captured.Restore(), "");
    }
}

} // namespace
