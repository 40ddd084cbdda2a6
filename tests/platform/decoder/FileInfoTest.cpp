// rtdFileInfo over every form the encoder board writes, and its failures.

#include "platform/decoder/Rtd.h"
#include "tests/platform/decoder/MpegFixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <string>

namespace {

using fixtures::Mpeg;

std::string LastError()
{
    char text[1024];
    rtdPrintErr(text, sizeof text);
    return text;
}

// Initialises the system but no board, since rtdFileInfo works without one.
class FileInfo : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(rtdInitSystem(1, 0, 0), RTD_OK); }
    void TearDown() override { rtdFreeSystem(); }
};

// One file form and what rtdFileInfo must report for it. An id of 0 stands for a stream the file
// does not have, and the pids are 0 for every form but the transport stream.
struct InfoCase {
    Mpeg kind;
    std::int32_t fileType;
    std::uint16_t videoId, audioId;
    std::int32_t videoPid, audioPid;
    float frameRate;
    std::uint16_t drop;
    std::uint16_t seconds, frames; // duration
};

class FileInfoForms : public FileInfo, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(FileInfoForms, DescribesStreamsRateAndDuration)
{
    const InfoCase& c = GetParam();
    RTD_FILE_INFO* info = nullptr;
    ASSERT_EQ(rtdFileInfo(fixtures::Path(c.kind).c_str(), &info), RTD_OK) << LastError();
    ASSERT_NE(info, nullptr);
    // Both records exist whatever the file holds.
    ASSERT_NE(info->video, nullptr);
    ASSERT_NE(info->audio, nullptr);
    EXPECT_EQ(info->fileType, c.fileType);
    EXPECT_EQ(info->video->streamId, c.videoId);
    EXPECT_EQ(info->audio->streamId, c.audioId);
    EXPECT_EQ(info->video->pid, c.videoPid);
    EXPECT_EQ(info->audio->pid, c.audioPid);
    EXPECT_EQ(info->video->frameRate, c.frameRate); // exact: the decoder compares with ==
    EXPECT_EQ(info->video->dropFrame, c.drop);
    EXPECT_EQ(info->video->hours, 0);
    EXPECT_EQ(info->video->minutes, 0);
    EXPECT_EQ(info->video->seconds, c.seconds);
    EXPECT_EQ(info->video->frames, c.frames);
    // The call above handed out the record through the pointer, and the test gives it back here.
    EXPECT_EQ(rtdFreeInfoBuf(info), RTD_OK);
}

// The duration is the same for each form although the rates differ: 50 pictures at 25 a second and
// 60 counted at 30 a second both come to 2 seconds and 0 frames. The audio file has no pictures
// and so a rate of 0.
INSTANTIATE_TEST_SUITE_P(
    BoardForms, FileInfoForms,
    ::testing::Values(
        InfoCase{Mpeg::System, RTD_FILE_SYSTEM, 0xE0, 0xC0, 0, 0, 29.97f, 0, 2, 0},
        InfoCase{Mpeg::Program, RTD_FILE_PROGRAM, 0xE0, 0xC0, 0, 0, 25.0f, 0, 2, 0},
        InfoCase{Mpeg::VideoCd, RTD_FILE_VCD, 0xE0, 0xC0, 0, 0, 29.97f, 0, 2, 0},
        InfoCase{Mpeg::Transport, RTD_FILE_TRANSPORT, 0xE0, 0xC0, 0x1E1, 0x1C1, 29.97f, 0, 2, 0},
        InfoCase{Mpeg::Video, RTD_FILE_VIDEO, 0xE0, 0, 0, 0, 29.97f, 1, 2, 0},
        InfoCase{Mpeg::Audio, RTD_FILE_AUDIO, 0, 0xC0, 0, 0, 0.0f, 0, 2, 0},
        InfoCase{Mpeg::VideoOnlySystem, RTD_FILE_SYSTEM, 0xE0, 0, 0, 0, 29.97f, 0, 2, 0}));

TEST_F(FileInfo, RefusesWhatItCannotPlayWithTheReason)
{
    QTemporaryDir dir;
    const std::string text = (dir.path() + "/notes.mpg").toStdString();
    QFile f(QString::fromStdString(text));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an MPEG stream at all, just some words\n");
    // Closing writes out what QFile still buffers, so that rtdFileInfo finds the text on disk.
    f.close();
    const std::string missing = (dir.path() + "/missing.mpg").toStdString();

    struct Case {
        std::string path;
        RTDRESULT code;
    };
    // The two failures must stay apart: a file that cannot be opened gives RTD_ERR_FILE, one that
    // opens but holds no MPEG gives RTD_ERR_FORMAT. Both leave the pointer null and name the path
    // in the error text.
    for (const Case& c : {Case{missing, RTD_ERR_FILE}, Case{text, RTD_ERR_FORMAT}}) {
        RTD_FILE_INFO* info = nullptr;
        EXPECT_EQ(rtdFileInfo(c.path.c_str(), &info), c.code) << c.path;
        EXPECT_EQ(info, nullptr);
        EXPECT_NE(LastError().find(c.path), std::string::npos) << LastError();
    }
}

// The stream id, not FFmpeg's guess from the payload, says what a program stream's stream is: MPEG
// audio carried under the video id 0xE0 is neither the file's audio nor its video.
TEST_F(FileInfo, ProgramStreamTakesStreamsByTheirIds)
{
    QFile audio(QString::fromStdString(fixtures::Path(Mpeg::Audio)));
    ASSERT_TRUE(audio.open(QIODevice::ReadOnly));
    const QByteArray payload = audio.readAll();
    // An empty or tiny payload could be refused for the wrong reason, so the fixture's size is
    // checked first.
    ASSERT_GT(payload.size(), 1000);
    QByteArray stream;
    // Cuts the audio into pieces of 2000 bytes, the last one possibly shorter, and wraps each in a
    // pack header and a packet under id 0xE0.
    for (qsizetype at = 0; at < payload.size(); at += 2000) {
        const QByteArray piece = payload.mid(at, 2000);
        // The explicit length is needed because the literal holds zero bytes; without it
        // QByteArray would stop at the first one.
        stream += QByteArray("\x00\x00\x01\xba\x21\x00\x01\x00\x01\x80\x00\x01", 12); // MPEG-1 pack
        // The packet length counts what follows the length field: the one header byte and the
        // payload. A full piece gives 2001, or 0x07D1, written high byte first as 07 D1.
        const int length = static_cast<int>(piece.size()) + 1;
        stream += QByteArray("\x00\x00\x01\xe0", 4);
        stream += static_cast<char>(length >> 8);
        stream += static_cast<char>(length & 0xFF);
        stream += '\x0f'; // no time stamps
        stream += piece;
    }
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/audio_as_video.mpg").toStdString();
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(stream);
    f.close();

    RTD_FILE_INFO* info = nullptr;
    EXPECT_EQ(rtdFileInfo(path.c_str(), &info), RTD_ERR_FORMAT);
    EXPECT_EQ(info, nullptr);
    EXPECT_NE(LastError().find("no MPEG video or audio"), std::string::npos) << LastError();
}

TEST_F(FileInfo, NeedsTheSystemInitialised)
{
    // Undoes SetUp, so the call meets a file it could describe but no system; TearDown then frees
    // once more.
    rtdFreeSystem();
    RTD_FILE_INFO* info = nullptr;
    EXPECT_EQ(rtdFileInfo(fixtures::Path(Mpeg::System).c_str(), &info), RTD_ERR_NOT_INIT);
    EXPECT_EQ(info, nullptr);
}

TEST(PrintErr, CutsTheTextToTheBufferAndTerminatesIt)
{
    // This test has no fixture, so it makes sure itself that no system is up. The open below then
    // fails and leaves an error text to print.
    rtdFreeSystem();
    ASSERT_LT(rtdOpen(0, "x.mpg", 0), 0);
    char full[1024];
    const RTDRESULT length = rtdPrintErr(full, sizeof full);
    // The text must be longer than the small buffer below, or nothing would be cut.
    ASSERT_GT(length, 8);
    EXPECT_EQ(std::string(full).size(), static_cast<std::size_t>(length));
    char small[8];
    // Filled with a non-zero character, so that a missing terminator would show instead of being
    // hidden by a zero already there.
    std::memset(small, 'x', sizeof small);
    // Eight bytes hold seven characters and the terminator. The result counts the characters
    // written, not the length of the whole text.
    EXPECT_EQ(rtdPrintErr(small, sizeof small), 7);
    EXPECT_EQ(std::string(small), std::string(full, 7));
}

} // namespace
