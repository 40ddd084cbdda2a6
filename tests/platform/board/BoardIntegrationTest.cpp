// The software board through the driver layer, recorded to files and judged by ffprobe.

#include "BoardHost.h"
#include "tests/support/SoftwareBoard.h"
#include "StreamCheck.h"

#include "platform/board/BoardErrors.h"
#include "platform/driver/EncoderParamIds.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Returns the file's bytes, or an empty vector when the file can't be opened, since the stream
// iterator is then at its end from the start. No error is raised, so a size check has to come
// before an index into the result.
std::vector<std::uint8_t> ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Counts the four-byte pattern 00 00 01 `code` at any offset, so bytes inside a packet's payload
// count as well as real headers.
int CountStartCodes(const std::vector<std::uint8_t>& d, std::uint8_t code)
{
    int n = 0;
    // Written as `i + 3 < size` because the size is unsigned: with 3 bytes the test is 3 < 3 and
    // the result 0, while `size - 3` would wrap round for shorter input.
    for (std::size_t i = 0; i + 3 < d.size(); ++i)
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && d[i + 3] == code)
            ++n;
    return n;
}

// The `true` passed to Probe goes with the `nb_read_frames` field, which ffprobe fills only when
// it counts frames. The number arrives as text, and missing text converts to 0. Only the first
// stream is read, so in a multiplexed file the video has to come first.
int VideoFrames(const std::string& path)
{
    return Probe(path, true)["streams"].toArray()[0].toObject()["nb_read_frames"].toString().toInt();
}

// Gives each test its own directory and a known set of board settings in the environment. A test
// that needs another setting changes it before it opens its host. The hosts live in the test
// bodies, so they are gone before TearDown deletes the directory with their files.
class BoardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The name of a parameterised test holds a slash, as in "Test/System", which would
        // otherwise become a subdirectory. The process id in the next line keeps parallel runs
        // apart.
        std::replace(name.begin(), name.end(), '/', '_');
        dir = fs::temp_directory_path() / ("kivboard-" + std::to_string(::getpid()) + "-" + name);
        // A directory of the same name can be left over from a run that ended before TearDown, and
        // its old log or streams would spoil the comparisons.
        fs::remove_all(dir);
        fs::create_directories(dir);
        log = (dir / "delivered.log").string();
        setenv("KIVBOARD_UNPACED", "1", 1);
        setenv("KIVBOARD_LOG", log.c_str(), 1);
        // The environment belongs to the whole process, so a refusal, error or memory limit set by
        // one test would still hold for the next. For the same reason the unpaced setting is made
        // afresh above: one test removes it.
        unsetenv("KIVBOARD_REFUSE");
        unsetenv("KIVBOARD_ERROR_AFTER");
        unsetenv("KIVBOARD_MEMORY");
        UseSoftwareBoard();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Uses EXPECT because a fatal ASSERT can only stand in a function that returns void. A failed
    // open is therefore recorded, and the test goes on with the host it gets.
    std::unique_ptr<BoardHost> OpenHost()
    {
        auto host = std::make_unique<BoardHost>();
        EXPECT_TRUE(host->Open());
        return host;
    }
    // Takes a base name without extension: the expected names below show one base becoming .mpg,
    // .mpv or .mpa files. The host is passed as the source of the multiplexer type, so the tests
    // that choose a type set it before they call this.
    bool OpenOutput(BoardHost& host, const std::string& base)
    {
        return host.Output().Open((dir / base).string(), &host) == 0;
    }
    // Asks whether a stopped notice has been seen at all, not whether the latest recording has
    // ended. It suits a host's first recording; RecordUntil compares counts instead and can be
    // used again on the same host.
    static bool Stopped(BoardHost& h) { return h.Count(ENC_NOTIFY_TRANSPORT, ENC_TRANSPORT_STOPPED) > 0; }

    // Records until the board's time code passes `packed`, then stops and waits for the end.
    void RecordUntil(BoardHost& host, std::uint32_t packed)
    {
        // The host may already hold the stopped notice of an earlier recording, so the wait below
        // looks for a count above this one. Waiting for any stopped notice would end at once on a
        // second recording.
        const int stopsBefore = host.Count(ENC_NOTIFY_TRANSPORT, ENC_TRANSPORT_STOPPED);
        ASSERT_EQ(host.Driver().Control(ENC_CTL_RECORD), 0);
        ASSERT_TRUE(host.WaitUntil([&] {
            std::uint32_t tc = 0;
            host.Driver().QueryTimecode(&tc);
            // Hours, minutes, seconds and frames fill one byte each, hours highest, so plain
            // integer order is time order: 0x00000300 is 3 seconds and is greater than 0x0000021D,
            // 2 seconds and 29 frames.
            return tc >= packed;
        }));
        ASSERT_EQ(host.Driver().Control(ENC_CTL_STOP), 0);
        ASSERT_TRUE(host.WaitUntil([&] {
            return host.Count(ENC_NOTIFY_TRANSPORT, ENC_TRANSPORT_STOPPED) > stopsBefore;
        }));
        // Checked after the stopped notice, when the flush is over. The ASSERTs above leave only
        // this helper, not the calling test, so a caller goes on to its own checks even after a
        // wait has failed.
        EXPECT_EQ(host.State(), ENC_DRIVER_STOPPED);
        EXPECT_EQ(host.writeError, 0);
    }

    fs::path dir;
    std::string log;
};

// What ffprobe should say of one stream. The codec is compared in each case; a zero number or null
// text means the property isn't checked. `rate` is compared whenever `width` is set, so an entry
// with a width must give a rate too.
struct StreamExpect {
    const char* codec;
    int width = 0, height = 0;
    const char* rate = nullptr; // video: r_frame_rate
    int sampleRate = 0, channels = 0;
    int pid = 0;
    const char* aspect = nullptr; // display aspect (MPEG-2) or sample aspect "1:1"
};

// One multiplexer form: the settings to send and what the recorded files must hold. `files`,
// `containers` and `streamsPerFile` run in parallel, one entry per file, and the sum of
// `streamsPerFile` must equal the length of `streams`.
struct FormCase {
    const char* name;
    std::vector<std::pair<std::uint16_t, std::int32_t>> params;
    std::vector<std::string> files;
    std::vector<const char*> containers;
    std::vector<StreamExpect> streams; // per file: its streams in order, files concatenated
    // Cuts the flat `streams` list into files: {1, 1} for AvSplit gives the first entry to A.mpv
    // and the second to A.mpa, while {2} gives both to a single file.
    std::vector<int> streamsPerFile;
    int packVersion = 0; // 1 MPEG-1 system pack headers, 2 MPEG-2 program stream pack headers
    // The transport stream's program map PID, or 0 where there is none to check.
    int pmtPid = 0;
    // Looked at only when `packVersion` is not 0, since both checks share the bytes of the first
    // file. False means not checked, not that the code must be absent.
    bool endCode = false; // the stream ends with the program end code
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in its messages,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const FormCase& c, std::ostream* os)
{
    *os << c.name;
}

// The expected values follow from the settings of the same row, so change them together: Transport
// sends video PID 0x41 and expects it back, and the film formats expect 24000/1001. The container
// of the audio files reads "mp3" although the codec is "mp2", because ffprobe uses one demuxer
// name for raw MPEG audio of any layer.
const FormCase kForms[] = {
    {"System",
     {{ENC_PARAM_MULTIPLEXER_TYPE, ENC_MUX_SYSTEM}, {ENC_PARAM_MPEG_TYPE, 0},
      {ENC_PARAM_VIDEO_FORMAT, ENC_FORMAT_NTSC}},
     {"S.mpg"}, {"mpeg"},
     {{"mpeg1video", 352, 240, "30000/1001"}, {"mp2", 0, 0, nullptr, 44100, 2}}, {2}, 1, 0, true},
    {"Program",
     {{ENC_PARAM_MULTIPLEXER_TYPE, ENC_MUX_SYSTEM}, {ENC_PARAM_MPEG_TYPE, 1},
      {ENC_PARAM_VIDEO_FORMAT, ENC_FORMAT_PAL}, {ENC_PARAM_MPEG2_HORIZONTAL_RESOLUTION, 720},
      {ENC_PARAM_BITRATE_MODE, 1}, {ENC_PARAM_VIDEO_BITRATE, 6000000},
      {ENC_PARAM_VBV_SIZE, 1835008}, {ENC_PARAM_VBV_INITIAL, 1835008},
      {ENC_PARAM_AUDIO_SAMPLE_RATE, 48000}},
     {"P.mpg"}, {"mpeg"},
     {{"mpeg2video", 720, 576, "25/1", 0, 0, 0, "4:3"}, {"mp2", 0, 0, nullptr, 48000, 2}}, {2},
     2, 0, true},
    {"Transport",
     {{ENC_PARAM_MULTIPLEXER_TYPE, ENC_MUX_TRANSPORT}, {ENC_PARAM_MPEG_TYPE, 1},
      {ENC_PARAM_VIDEO_FORMAT, ENC_FORMAT_NTSC}, {ENC_PARAM_MPEG2_HORIZONTAL_RESOLUTION, 704},
      {ENC_PARAM_VBV_SIZE, 1835008}, {ENC_PARAM_PROGRAM_PID, 0x30},
      {ENC_PARAM_VIDEO_PID, 0x41}, {ENC_PARAM_AUDIO_PID, 0x42}},
     {"T.mpg"}, {"mpegts"},
     {{"mpeg2video", 704, 480, "30000/1001", 0, 0, 0x41, "4:3"},
      {"mp2", 0, 0, nullptr, 44100, 2, 0x42}},
     {2}, 0, 0x30},
    {"VideoCd",
     {{ENC_PARAM_MULTIPLEXER_TYPE, ENC_MUX_VIDEO_CD}, {ENC_PARAM_MPEG_TYPE, 0},
      {ENC_PARAM_VIDEO_FORMAT, ENC_FORMAT_PAL}, {ENC_PARAM_AUDIO_BITRATE, 224000}},
     {"V.mpg"}, {"mpeg"},
     {{"mpeg1video", 352, 288, "25/1"}, {"mp2", 0, 0, nullptr, 44100, 2}}, {2}, 1},
    {"AvSplit",
     {{ENC_PARAM_MULTIPLEXER_TYPE, ENC_MUX_AV_SPLIT}, {ENC_PARAM_MPEG_TYPE, 1},
      {ENC_PARAM_VIDEO_FORMAT, ENC_FORMAT_NTSC_FILM},
      {ENC_PARAM_MPEG2_HORIZONTAL_RESOLUTION, 480}, {ENC_PARAM_VBV_SIZE, 1835008},
      {ENC_PARAM_VIDEO_BITRATE_TYPE, 2}, {ENC_PARAM_PEAK_VIDEO_BITRATE, 4000000},
      {ENC_PARAM_AUDIO_SAMPLE_RATE, 48000}},
     {"A.mpv", "A.mpa"}, {"mpegvideo", "mp3"},
     {{"mpeg2video", 480, 480, "24000/1001", 0, 0, 0, "4:3"}, {"mp2", 0, 0, nullptr, 48000, 2}},
     {1, 1}},
    {"VideoOnly",
     {{ENC_PARAM_MULTIPLEXER_TYPE, ENC_MUX_VIDEO_ONLY}, {ENC_PARAM_MPEG_TYPE, 0},
      {ENC_PARAM_VIDEO_FORMAT, ENC_FORMAT_NTSC_FILM}, {ENC_PARAM_ASPECT_SQUARE, 1}},
     {"O.mpv"}, {"mpegvideo"},
     {{"mpeg1video", 352, 240, "24000/1001", 0, 0, 0, "1:1"}}, {1}},
    {"AudioOnly",
     {{ENC_PARAM_MULTIPLEXER_TYPE, ENC_MUX_AUDIO_ONLY}, {ENC_PARAM_AUDIO_MODE, 3},
      {ENC_PARAM_AUDIO_SAMPLE_RATE, 32000}, {ENC_PARAM_AUDIO_BITRATE, 96000}},
     {"U.mpa"}, {"mp3"}, {{"mp2", 0, 0, nullptr, 32000, 1}}, {1}},
};

class BoardForms : public BoardTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(BoardForms, RecordsATrueStreamOfEveryByteDelivered)
{
    const FormCase& c = GetParam();
    auto host = OpenHost();
    for (const auto& [id, value] : c.params)
        host->Driver().SetParam(id, value);
    // Files of one recording share their stem, so the first name is enough: "A.mpv" gives the base
    // "A", from which the output makes both A.mpv and A.mpa.
    ASSERT_TRUE(OpenOutput(*host, fs::path(c.files[0]).stem().string()));
    for (std::size_t i = 0; i < c.files.size(); ++i)
        EXPECT_EQ(host->Output().GetFileName(static_cast<int>(i)), (dir / c.files[i]).string());
    RecordUntil(*host, 0x00000300); // three seconds of the board's time code

    std::vector<std::string> paths;
    // Runs on across the files and is not reset, because `streams` lists the streams of the files
    // one after another.
    std::size_t streamAt = 0;
    for (std::size_t f = 0; f < c.files.size(); ++f) {
        SCOPED_TRACE(c.files[f]);
        paths.push_back((dir / c.files[f]).string());
        const QJsonObject probe = Probe(paths.back());
        EXPECT_EQ(probe["format"].toObject()["format_name"].toString().toStdString(),
                  c.containers[f]);
        const QJsonArray streams = probe["streams"].toArray();
        // Fatal, because the loop below indexes the probed streams and advances `streamAt`; a
        // wrong count would set the remaining files against the wrong expectations.
        ASSERT_EQ(streams.size(), c.streamsPerFile[f]);
        for (int s = 0; s < c.streamsPerFile[f]; ++s) {
            const StreamExpect& e = c.streams[streamAt++];
            const QJsonObject st = streams[s].toObject();
            EXPECT_EQ(st["codec_name"].toString().toStdString(), e.codec);
            if (e.width) {
                EXPECT_EQ(st["width"].toInt(), e.width);
                EXPECT_EQ(st["height"].toInt(), e.height);
                EXPECT_EQ(st["r_frame_rate"].toString().toStdString(), e.rate);
            }
            if (e.sampleRate) {
                EXPECT_EQ(st["sample_rate"].toString().toInt(), e.sampleRate);
                EXPECT_EQ(st["channels"].toInt(), e.channels);
            }
            if (e.pid) {
                // ffprobe gives the id as hexadecimal text such as "0x41", which base 16 reads as
                // 65, the PID that was set.
                EXPECT_EQ(st["id"].toString().toInt(nullptr, 16), e.pid);
            }
            if (e.aspect) {
                // The expected text picks the property: "1:1" describes the shape of a pixel,
                // while a value such as "4:3" describes the whole picture.
                EXPECT_EQ(st[std::string(e.aspect) == "1:1" ? "sample_aspect_ratio"
                                                            : "display_aspect_ratio"]
                              .toString()
                              .toStdString(),
                          e.aspect);
            }
        }
        // Three seconds (raw video streams carry no duration: their pictures are counted).
        if (std::string(c.containers[f]) == "mpegvideo") {
            // A raw video file has one stream here, so `streamAt - 1` is the one just checked. At
            // 23.976 pictures a second the bound is 59.94, so at least 60 pictures must be there.
            // The half second below the recorded three leaves room for the ends of the stream.
            const double fps = c.streams[streamAt - 1].rate == std::string("24000/1001") ? 23.976 : 29.97;
            EXPECT_GT(VideoFrames(paths.back()), 2.5 * fps);
        } else {
            EXPECT_GT(probe["format"].toObject()["duration"].toString().toDouble(), 2.5);
        }
        if (c.pmtPid) {
            EXPECT_EQ(probe["programs"].toArray()[0].toObject()["pmt_pid"].toInt(), c.pmtPid);
        }
    }
    if (c.packVersion) {
        const auto bytes = ReadAll(paths[0]);
        ASSERT_GT(bytes.size(), 8u);
        EXPECT_EQ(bytes[3], 0xBA);
        // Tells the pack header's version by the bits after the start code: 01 opens an MPEG-2
        // header and 0010 an MPEG-1 one. For example 0x44 >> 6 is 1 and gives 2, while 0x21 >> 4
        // is 2 and gives 1. Other values give 0, which can't match, as `packVersion` is not 0
        // here.
        EXPECT_EQ(bytes[4] >> 6 == 1 ? 2 : (bytes[4] >> 4) == 2 ? 1 : 0, c.packVersion);
        if (c.endCode) {
            EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 4, bytes.end()),
                      (std::vector<std::uint8_t>{0, 0, 1, 0xB9}));
        }
    }
    // An empty result means the files hold just the bytes the board logged as delivered. The files
    // go in together, because AvSplit spreads one recording over two of them.
    EXPECT_EQ(CompareWithLog(log, paths), "");
}

INSTANTIATE_TEST_SUITE_P(AllForms, BoardForms, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.name); });

// One packet layout: the settings to send and the fixed grid on which packets or packs must then
// lie in the file.
struct PackCase {
    const char* name;
    std::vector<std::pair<std::uint16_t, std::int32_t>> params;
    std::size_t unit;      // bytes from one packet (with its pack header where due) to the next
    bool packEveryUnit;    // every unit opens with a pack header
    // When false, a unit may open with any start code, so a packet without a pack header in front
    // of it is also accepted.
    int muxRate;           // the pack headers' mux_rate field (50 bytes/s), 0: not checked
    // The end code adds 4 bytes that belong to no unit, so the test takes them off before it
    // checks that the length is a whole number of units.
    bool endCode;
};

void PrintTo(const PackCase& c, std::ostream* os)
{
    *os << c.name;
}

// The expected field is the bit rate divided by 400, as the unit is 50 bytes: 1411200 / 400 =
// 3528. That rate counts full CD sectors of 2352 bytes (75 * 2352 * 8 = 1411200), not just the
// 2324 bytes of each pack.
const PackCase kPackCases[] = {
    // 2324-byte packs read at 75 a second: the pack headers say 1,411,200 bit/s.
    {"VideoCd",
     {{ENC_PARAM_MULTIPLEXER_TYPE, ENC_MUX_VIDEO_CD}, {ENC_PARAM_VIDEO_FORMAT, ENC_FORMAT_NTSC},
      {ENC_PARAM_BITRATE_MODE, 1}, {ENC_PARAM_VIDEO_BITRATE, 1150000},
      {ENC_PARAM_AUDIO_BITRATE, 224000}},
     2324, true, 1411200 / 400, false},
    // The rates the parameter types set for Video CD, given as the multiplex rate.
    {"VideoCdFromMuxRate",
     {{ENC_PARAM_MULTIPLEXER_TYPE, ENC_MUX_VIDEO_CD}, {ENC_PARAM_VIDEO_FORMAT, ENC_FORMAT_PAL},
      {ENC_PARAM_BITRATE_MODE, 0}, {ENC_PARAM_MUX_BITRATE, 1411200},
      {ENC_PARAM_AUDIO_BITRATE, 224000}},
     2324, true, 1411200 / 400, false},
    {"System1024",
     {{ENC_PARAM_MULTIPLEXER_TYPE, ENC_MUX_SYSTEM}, {ENC_PARAM_PACKET_SIZE, 1024}},
     1024, false, 0, true},
    {"Program2324",
     {{ENC_PARAM_MULTIPLEXER_TYPE, ENC_MUX_PROGRAM}, {ENC_PARAM_MPEG_TYPE, 1},
      {ENC_PARAM_MPEG2_HORIZONTAL_RESOLUTION, 352}, {ENC_PARAM_VBV_SIZE, 1835008},
      {ENC_PARAM_PACKET_SIZE, 2324}},
     2324, true, 0, true},
};

class BoardPacks : public BoardTest, public ::testing::WithParamInterface<PackCase> {};

// Walks the recorded file in steps of the expected unit and looks at the first bytes of each step.
// A single packet of another length would shift what follows off the grid, so it shows up as
// misplaced units.
TEST_P(BoardPacks, PacketsAndPacksSitWhereTheSettingsSay)
{
    const PackCase& c = GetParam();
    auto host = OpenHost();
    for (const auto& [id, value] : c.params)
        host->Driver().SetParam(id, value);
    ASSERT_TRUE(OpenOutput(*host, "Packs"));
    RecordUntil(*host, 0x00000200);
    const std::string path = (dir / "Packs.mpg").string();
    const auto bytes = ReadAll(path);
    const std::size_t end = bytes.size() - (c.endCode ? 4 : 0);
    // Makes sure there is enough to judge: a nearly empty file could pass the grid checks without
    // showing anything.
    ASSERT_GT(end, 10 * c.unit);
    EXPECT_EQ(end % c.unit, 0u) << bytes.size();
    int packs = 0, wrongRate = 0, misplaced = 0;
    for (std::size_t at = 0; at < end; at += c.unit) {
        const bool startCode = bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 1;
        const bool pack = startCode && bytes[at + 3] == 0xBA;
        if (!startCode || (c.packEveryUnit && !pack))
            ++misplaced;
        if (pack && c.muxRate) {
            ++packs;
            // Reads the 22-bit rate of an MPEG-1 pack header, dropping the marker bit at each end.
            // Bytes 80 1B 91 give 0, 27 << 7 = 3456 and 0x91 >> 1 = 72, in sum 3528. MPEG-2 pack
            // headers hold the field one byte later, so a row with such packs must leave `muxRate`
            // at 0.
            const int rate = ((bytes[at + 9] & 0x7F) << 15) | (bytes[at + 10] << 7) | (bytes[at + 11] >> 1);
            wrongRate += rate != c.muxRate;
        }
    }
    EXPECT_EQ(misplaced, 0);
    if (c.muxRate) {
        EXPECT_EQ(packs, static_cast<int>(end / c.unit));
        EXPECT_EQ(wrongRate, 0);
        // No pack header anywhere else.
        EXPECT_EQ(CountStartCodes(bytes, 0xBA), packs);
    }
    const QJsonObject probe = Probe(path);
    EXPECT_EQ(probe["streams"].toArray().size(), 2);
    EXPECT_GT(probe["format"].toObject()["duration"].toString().toDouble(), 1.5);
    EXPECT_EQ(DecodeErrors(path), "");
    EXPECT_EQ(CompareWithLog(log, {path}), "");
}

INSTANTIATE_TEST_SUITE_P(Forms, BoardPacks, ::testing::ValuesIn(kPackCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A bad size is refused by cue and by record alike, with no change of state and no transport
// notice. The same host then records with a valid size, which shows that a refusal does not leave
// the board stuck.
TEST_F(BoardTest, RefusesAPacketSizeNoMuxerCanWrite)
{
    auto host = OpenHost();
    host->Set({{ENC_PARAM_MULTIPLEXER_TYPE, ENC_MUX_SYSTEM}, {ENC_PARAM_PACKET_SIZE, 100}});
    EXPECT_LT(host->Driver().Control(ENC_CTL_CUE), 0);
    EXPECT_LT(host->Driver().Control(ENC_CTL_RECORD), 0);
    EXPECT_EQ(host->State(), ENC_DRIVER_STOPPED);
    EXPECT_EQ(host->Count(ENC_NOTIFY_TRANSPORT), 0);
    // The largest packet a PES length can say is taken.
    host->Set({{ENC_PARAM_PACKET_SIZE, 65535}});
    ASSERT_TRUE(OpenOutput(*host, "Large"));
    RecordUntil(*host, 0x00000100);
    EXPECT_EQ(CompareWithLog(log, {(dir / "Large.mpg").string()}), "");
}

// Takes one host through cue, record, pause, resume and stop. The state is read straight after a
// command, whereas the notices come through the event loop and have to be waited for.
TEST_F(BoardTest, FollowsTheTransportTheEncoderWindowExpects)
{
    auto host = OpenHost();
    host->Set({{ENC_PARAM_MULTIPLEXER_TYPE, ENC_MUX_SYSTEM}});
    ASSERT_TRUE(OpenOutput(*host, "M"));
    EXPECT_EQ(host->Driver().Control(ENC_CTL_CUE), 0);
    EXPECT_EQ(host->State(), ENC_DRIVER_STOPPED);
    EXPECT_LT(host->Driver().Control(ENC_CTL_PAUSE), 0); // nothing to pause
    EXPECT_LT(host->Driver().Control(ENC_CTL_RESUME), 0);

    ASSERT_EQ(host->Driver().Control(ENC_CTL_RECORD), 0);
    EXPECT_EQ(host->State(), ENC_DRIVER_RECORDING); // at once
    ASSERT_TRUE(host->WaitUntil([&] { return host->Count(ENC_NOTIFY_TRANSPORT, ENC_TRANSPORT_STARTED) == 1; }));
    // Waits for written data before the pause, so that the pause interrupts a recording that is
    // really running.
    ASSERT_TRUE(host->WaitUntil([&] { return host->buffersWritten > 2; }));
    ASSERT_EQ(host->Driver().Control(ENC_CTL_PAUSE), 0);
    EXPECT_EQ(host->State(), ENC_DRIVER_PAUSED);
    EXPECT_EQ(host->Driver().Control(ENC_CTL_PAUSE), 0); // already paused
    ASSERT_TRUE(host->WaitUntil([&] { return host->Count(ENC_NOTIFY_TRANSPORT, ENC_TRANSPORT_PAUSED) == 1; }));
    std::uint32_t pausedAt = 0, later = 0;
    host->Driver().QueryTimecode(&pausedAt);
    // The condition never holds, so this just runs the event loop for 200 ms and its result is of
    // no interest. A board still encoding unpaced would have moved its time code on by then.
    host->WaitUntil([] { return false; }, 200);
    host->Driver().QueryTimecode(&later);
    EXPECT_EQ(later, pausedAt); // nothing is encoded while paused

    ASSERT_EQ(host->Driver().Control(ENC_CTL_RESUME), 0);
    EXPECT_EQ(host->State(), ENC_DRIVER_RECORDING);
    ASSERT_TRUE(host->WaitUntil([&] { return host->Count(ENC_NOTIFY_TRANSPORT, ENC_TRANSPORT_STARTED) == 2; }));
    ASSERT_TRUE(host->WaitUntil([&] {
        std::uint32_t tc = 0;
        host->Driver().QueryTimecode(&tc);
        // Adding 0x100 asks for one more second. It also works at the end of a minute: 0x00003B05
        // + 0x100 is 0x00003C05, which no valid time code equals but the next minute, 0x00010000,
        // exceeds.
        return tc > pausedAt + 0x100;
    }));
    ASSERT_EQ(host->Driver().Control(ENC_CTL_STOP), 0);
    const std::uint16_t flushing = host->State();
    // Both states are right: without pacing the board may have finished its flush before the state
    // is read.
    EXPECT_TRUE(flushing == ENC_DRIVER_FLUSHING || flushing == ENC_DRIVER_STOPPED) << flushing;
    ASSERT_TRUE(host->WaitUntil([&] { return Stopped(*host); }));
    EXPECT_EQ(host->Driver().Control(ENC_CTL_STOP), 0); // stopped already: nothing to do
    EXPECT_GT(host->Count(ENC_NOTIFY_DATA_READY), 0);
    // Compared before the second recording starts, because the log goes on across recordings of
    // one test. M2 is therefore only probed below and not set against the log.
    EXPECT_EQ(CompareWithLog(log, {(dir / "M.mpg").string()}), "");

    // A second recording into new files starts clean.
    ASSERT_TRUE(OpenOutput(*host, "M2"));
    RecordUntil(*host, 0x00000100);
    EXPECT_EQ(Probe((dir / "M2.mpg").string())["streams"].toArray().size(), 2);
}

// Builds a start block from packed time codes. `start` is where the deck stands, `in` is the first
// frame recorded and `out` is the first frame no longer recorded. With `stop` at 0 the board
// pauses at Mark Out instead of stopping.
EncoderStartBlock Block(std::uint32_t start, std::uint32_t in, std::uint32_t out, int stop)
{
    EncoderStartBlock b;
    b.startTimecode = start;
    b.markIn = in;
    b.markOut = out;
    b.stopAtMarkOut = stop;
    return b;
}

// The deck rolls for two seconds before Mark In without recording. Frames 01:00:02:00 to
// 01:00:03:29 then give 2 * 30 = 60 pictures, which shows that Mark In is included and Mark Out is
// not. No stop command is sent.
TEST_F(BoardTest, AStartBlockRunsFromMarkInAndStopsByItselfAtMarkOut)
{
    auto host = OpenHost();
    host->Set({{ENC_PARAM_MULTIPLEXER_TYPE, ENC_MUX_VIDEO_ONLY}});
    ASSERT_TRUE(OpenOutput(*host, "Clip"));
    // The deck is at 01:00:00:00; Mark In two seconds later, Mark Out two seconds after that.
    const EncoderStartBlock block = Block(0x01000000, 0x01000200, 0x01000400, 1);
    ASSERT_EQ(host->Driver().Control(ENC_CTL_RECORD, &block), 0);
    ASSERT_TRUE(host->WaitUntil([&] { return Stopped(*host); }));
    EXPECT_EQ(host->Count(ENC_NOTIFY_TRANSPORT, ENC_TRANSPORT_PAUSED), 0);
    std::uint32_t tc = 0;
    host->Driver().QueryTimecode(&tc);
    EXPECT_EQ(tc, 0x0100031Du); // the last frame before Mark Out: 01:00:03:29
    EXPECT_EQ(VideoFrames((dir / "Clip.mpv").string()), 60);
    EXPECT_EQ(CompareWithLog(log, {(dir / "Clip.mpv").string()}), "");
}

// A clip that ends in a pause leaves the output file open, and a record command given while paused
// adds to it. So 50 and 25 pictures end up as 75 in one file, with two started notices and a
// stopped notice only after the second clip.
TEST_F(BoardTest, AStartBlockWithoutTheStopFlagPausesAndTheNextClipAppends)
{
    auto host = OpenHost();
    host->Set({{ENC_PARAM_MULTIPLEXER_TYPE, ENC_MUX_SYSTEM}, {ENC_PARAM_VIDEO_FORMAT, ENC_FORMAT_PAL}});
    ASSERT_TRUE(OpenOutput(*host, "Append"));
    // The bytes are binary, not decimal digits: 0x10 is frame 16. From 0:16 to 2:16 is two
    // seconds, at 25 frames a second 50 frames.
    const EncoderStartBlock first = Block(0x00000000, 0x00000010, 0x00000210, 0); // 50 frames
    ASSERT_EQ(host->Driver().Control(ENC_CTL_RECORD, &first), 0);
    ASSERT_TRUE(host->WaitUntil([&] { return host->Count(ENC_NOTIFY_TRANSPORT, ENC_TRANSPORT_PAUSED) == 1; }));
    EXPECT_EQ(host->State(), ENC_DRIVER_PAUSED);
    EXPECT_FALSE(Stopped(*host));

    // Its time code lies far from the end of the first clip, so the append can't depend on the
    // codes running on.
    const EncoderStartBlock second = Block(0x00100000, 0x00100000, 0x00100100, 1); // 25 frames
    ASSERT_EQ(host->Driver().Control(ENC_CTL_RECORD, &second), 0);
    ASSERT_TRUE(host->WaitUntil([&] { return Stopped(*host); }));
    EXPECT_EQ(host->Count(ENC_NOTIFY_TRANSPORT, ENC_TRANSPORT_STARTED), 2);
    EXPECT_EQ(VideoFrames((dir / "Append.mpg").string()), 75);
    EXPECT_EQ(CompareWithLog(log, {(dir / "Append.mpg").string()}), "");
}

// Each block must be refused by the record command itself, with the state still stopped and no
// transport notice sent, so that a host never has to wait for a recording that can't begin.
TEST_F(BoardTest, RefusesStartBlocksThatEndBeforeTheyStart)
{
    auto host = OpenHost();
    const EncoderStartBlock blocks[] = {
        Block(0x01000000, 0x01000200, 0x01000200, 1), // Mark Out at Mark In
        Block(0x01000500, 0x01000200, 0x01000400, 1), // the deck is already past Mark Out
        Block(0x01000000, 0x01006300, 0x01006400, 1), // 99 seconds do not exist
    };
    for (const auto& b : blocks) {
        EXPECT_LT(host->Driver().Control(ENC_CTL_RECORD, &b), 0);
        EXPECT_EQ(host->State(), ENC_DRIVER_STOPPED);
    }
    EXPECT_EQ(host->Count(ENC_NOTIFY_TRANSPORT), 0);
}

// Reads the structure straight from the raw video bytes, looking for GOP headers (0xB8) and
// sequence headers (0xB3), and compares their numbers with the settings.
TEST_F(BoardTest, HonoursTheSequenceHeaderIntervalAndGopStructure)
{
    auto host = OpenHost();
    host->Set({{ENC_PARAM_MULTIPLEXER_TYPE, ENC_MUX_VIDEO_ONLY}, {ENC_PARAM_GOP_SIZE, 6},
               {ENC_PARAM_REFERENCE_DISTANCE, 3}, {ENC_PARAM_ALL_GOPS_CLOSED, 1},
               {ENC_PARAM_SEQUENCE_HEADER_INTERVAL, 3}});
    ASSERT_TRUE(OpenOutput(*host, "Gop"));
    // 0x100 is one second, or 30 frames, and 6 more make 36; Mark Out itself is not recorded.
    const EncoderStartBlock block = Block(0, 0, 0x00000100 + 6, 1); // 36 frames: 6 GOPs
    ASSERT_EQ(host->Driver().Control(ENC_CTL_RECORD, &block), 0);
    ASSERT_TRUE(host->WaitUntil([&] { return Stopped(*host); }));
    const auto bytes = ReadAll(dir / "Gop.mpv");
    int gops = 0, closed = 0;
    // Looks 7 bytes ahead because the flag sits there: after the 4-byte start code the 25-bit time
    // code fills bytes 4 to 6 and the top bit of byte 7, which leaves closed_gop at 0x40.
    for (std::size_t i = 0; i + 7 < bytes.size(); ++i) {
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == 0xB8) {
            ++gops;
            closed += (bytes[i + 7] & 0x40) != 0; // closed_gop follows the 25-bit time code
        }
    }
    // A lower bound, since the size set is a maximum: 36 pictures need at least 6 GOPs, and
    // shorter ones would only raise the number.
    EXPECT_GE(gops, 6); // no GOP longer than 6 pictures
    EXPECT_EQ(closed, gops);
    // Rounds gops / 3 up, as the first GOP carries a header too: 6 GOPs give 2 headers, 7 give 3.
    EXPECT_EQ(CountStartCodes(bytes, 0xB3), (gops + 2) / 3); // on GOPs 0, 3, 6, ...
    EXPECT_EQ(VideoFrames((dir / "Gop.mpv").string()), 36);
}

// Starts dark, turns the brightness up after 16 frames and compares the first decoded picture with
// the last one. Reading the value back shows that the driver's adjustment block reflects a change
// made through the single parameter.
TEST_F(BoardTest, AppliesPictureAdjustmentsWhileRecording)
{
    unsetenv("KIVBOARD_UNPACED"); // in real time, so the change lands mid-stream
    auto host = OpenHost();
    host->Set({{ENC_PARAM_MULTIPLEXER_TYPE, ENC_MUX_VIDEO_ONLY}, {ENC_PARAM_BRIGHTNESS, -100}});
    ASSERT_TRUE(OpenOutput(*host, "Bright"));
    const EncoderStartBlock block = Block(0, 0, 0x00000200, 1); // two seconds
    ASSERT_EQ(host->Driver().Control(ENC_CTL_RECORD, &block), 0);
    ASSERT_TRUE(host->WaitUntil([&] {
        std::uint32_t tc = 0;
        host->Driver().QueryTimecode(&tc);
        return tc >= 0x00000010;
    }));
    host->Set({{ENC_PARAM_BRIGHTNESS, 100}});
    VideoAdjustBlock read{};
    ASSERT_EQ(host->Driver().GetVideoAdjust(&read), 0);
    EXPECT_EQ(read.value[VideoAdjustBlock::Brightness], 100);
    ASSERT_TRUE(host->WaitUntil([&] { return Stopped(*host); }));
    const auto luma = ProbeLumaAverages((dir / "Bright.mpv").string());
    ASSERT_EQ(luma.size(), 60u);
    EXPECT_GT(luma.back(), luma.front() + 40) << luma.front() << " -> " << luma.back();
}

// A picture adjustment given while recording, judged by the statistics of the decoded pictures
// just before and just after it.
struct AdjustCase {
    // Names the case in the test list and in failure messages.
    const char* name;
    std::uint16_t id;   // a parameter, or ENC_PARAM_VIDEO_ADJUST_BLOCK with blockIndex
    std::int32_t value;
    const char* chain;  // filters before the statistics, e.g. one colour channel as luma
    const char* stat;   // a signalstats key; YRANGE is YHIGH - YLOW, CDIF is UDIF + VDIF
    // The direction of the change, which also decides how `amount` is read: as a difference for
    // Rises and Falls, as a factor for Shrinks and Jumps.
    enum { Rises, Falls, Shrinks, Jumps } change;
    double amount;      // Rises/Falls: by more than this; Shrinks: to below this share;
                        // Jumps: the first picture after it differs this many times more
                        // from its predecessor than any picture before did
    int blockIndex = -1;
    const char* steadyChain = nullptr; // a channel the change leaves alone (mean within 10)
    // Sent before the recording starts, so the pictures before the change already show it; 0 sends
    // nothing.
    std::int32_t initial = 0;          // the parameter's value from the start
};

void PrintTo(const AdjustCase& c, std::ostream* os)
{
    *os << c.name;
}

// Turns the picture into separate RGB planes and keeps one as a grey picture, so that YAVG then
// measures that colour alone. The comma at the end lets the next filter follow directly.
const char* const kRed = "format=gbrp,extractplanes=r,";
const char* const kGreen = "format=gbrp,extractplanes=g,";
const char* const kBlue = "format=gbrp,extractplanes=b,";

// The colour words take pedestal, gain and gamma in that order. BlueGamma repeats its initial gain
// of -64 in the new value, so gamma is the only thing that differs before and after. The bounds
// are set against means over five pictures, except for Hue, which is judged on one picture.
const AdjustCase kAdjustCases[] = {
    {"Brightness", ENC_PARAM_BRIGHTNESS, 100, "", "YAVG", AdjustCase::Rises, 25},
    {"Contrast", ENC_PARAM_CONTRAST, -100, "", "YRANGE", AdjustCase::Shrinks, 0.6},
    {"Saturation", ENC_PARAM_SATURATION, -100, "", "SATAVG", AdjustCase::Shrinks, 0.5},
    {"Hue", ENC_PARAM_HUE, 64, "", "CDIF", AdjustCase::Jumps, 4},
    {"YLevel", ENC_PARAM_Y_LEVEL, 60, "", "YAVG", AdjustCase::Rises, 30},
    {"ULevel", ENC_PARAM_U_LEVEL, 60, "", "UAVG", AdjustCase::Rises, 30},
    {"VLevel", ENC_PARAM_V_LEVEL, -60, "", "VAVG", AdjustCase::Falls, 30},
    {"RedPedestal", ENC_PARAM_RED_ADJUST, PackColorWord(80, 0, 0), kRed, "YAVG",
     AdjustCase::Rises, 30, -1, kGreen},
    {"GreenGain", ENC_PARAM_GREEN_ADJUST, PackColorWord(0, -100, 0), kGreen, "YAVG",
     AdjustCase::Shrinks, 0.5},
    // The pattern's colours are mostly full or none, which gamma leaves alone: half the gain
    // from the start gives it mid-tones to lift.
    {"BlueGamma", ENC_PARAM_BLUE_ADJUST, PackColorWord(0, -64, 100), kBlue, "YAVG",
     AdjustCase::Rises, 25, -1, kRed, PackColorWord(0, -64, 0)},
    // The block the colour page sends.
    {"BlockVLevel", ENC_PARAM_VIDEO_ADJUST_BLOCK, 60, "", "VAVG", AdjustCase::Rises, 30,
     VideoAdjustBlock::VLevel},
    {"BlockGreenPedestal", ENC_PARAM_VIDEO_ADJUST_BLOCK, -80, kGreen, "YAVG", AdjustCase::Falls, 30,
     VideoAdjustBlock::GreenPedestal, kBlue},
};

// Derives the two combined statistics and passes other keys through: YHIGH 200 and YLOW 40 give a
// YRANGE of 160. A missing key makes `at` throw, which fails the test instead of counting as 0.
double Stat(const std::map<std::string, double>& frame, const std::string& key)
{
    if (key == "YRANGE")
        return frame.at("YHIGH") - frame.at("YLOW");
    if (key == "CDIF")
        return frame.at("UDIF") + frame.at("VDIF");
    return frame.at(key);
}

// Mean of the statistic over pictures [from, to].
double Mean(const std::vector<std::map<std::string, double>>& frames, const std::string& key,
            std::size_t from, std::size_t to)
{
    // Both ends count, hence the + 1 in the divisor: pictures 8 to 12 are five. The caller must
    // keep `from` no greater than `to` and `to` below the number of frames.
    double sum = 0;
    for (std::size_t i = from; i <= to; ++i)
        sum += Stat(frames[i], key);
    return sum / static_cast<double>(to - from + 1);
}

// Turns a packed time code into a frame number at 30 frames a second with no dropped numbers:
// 0x0000010A is 1 second and 10 frames, so 40. For a recording that starts at 0 this is also the
// index of the picture in the file.
std::size_t FramesOfNtsc(std::uint32_t packed)
{
    const auto h = packed >> 24, m = (packed >> 16) & 0xFF, s = (packed >> 8) & 0xFF, f = packed & 0xFF;
    return ((h * 60 + m) * 60 + s) * 30 + f;
}

class BoardAdjust : public BoardTest, public ::testing::WithParamInterface<AdjustCase> {};

// Finds the exact picture after which the change applies and compares the five pictures up to it
// with the five that follow.
TEST_P(BoardAdjust, AChangeShowsInTheNextPictures)
{
    const AdjustCase& c = GetParam();
    auto host = OpenHost();
    host->Set({{ENC_PARAM_MULTIPLEXER_TYPE, ENC_MUX_VIDEO_ONLY}, {ENC_PARAM_VIDEO_FORMAT, ENC_FORMAT_NTSC}});
    if (c.initial != 0)
        host->Set({{c.id, c.initial}});
    ASSERT_TRUE(OpenOutput(*host, "Adjust"));
    ASSERT_EQ(host->Driver().Control(ENC_CTL_RECORD), 0);
    std::uint32_t tc = 0;
    ASSERT_TRUE(host->WaitUntil([&] {
        host->Driver().QueryTimecode(&tc);
        // At least ten frames first, so that there are enough pictures before the change to
        // average.
        return tc >= 10;
    }));
    // Paused, the last picture encoded is known; the change applies from the next one on.
    ASSERT_EQ(host->Driver().Control(ENC_CTL_PAUSE), 0);
    host->Driver().QueryTimecode(&tc);
    // The recording starts at time code 0, so the frame number of the last picture encoded is its
    // index in the probed list.
    const std::size_t last = FramesOfNtsc(tc);
    if (c.blockIndex >= 0) {
        VideoAdjustBlock block{};
        // The block carries all adjustments at once and the others stay 0 here, so only the chosen
        // one moves away from neutral.
        block.value[c.blockIndex] = c.value;
        ASSERT_EQ(host->Driver().SetVideoAdjust(block), 0);
    } else {
        ASSERT_EQ(host->Driver().SetParam(c.id, c.value), 0);
    }
    ASSERT_EQ(host->Driver().Control(ENC_CTL_RESUME), 0);
    ASSERT_TRUE(host->WaitUntil([&] {
        host->Driver().QueryTimecode(&tc);
        return FramesOfNtsc(tc) >= last + 10;
    }));
    ASSERT_EQ(host->Driver().Control(ENC_CTL_STOP), 0);
    ASSERT_TRUE(host->WaitUntil([&] { return Stopped(*host); }));

    const std::string path = (dir / "Adjust.mpv").string();
    const auto frames = ProbeFrameStats(path, c.chain);
    // These two checks keep the index arithmetic below in range: `last + 5` must exist, and `last
    // - 4` is unsigned and would wrap round for a small `last`.
    ASSERT_GT(frames.size(), last + 6);
    ASSERT_GE(last, 5u);
    // With `last` at 12 the means cover pictures 8 to 12 and 13 to 17. Averaging evens out the
    // motion of the test pattern.
    const double before = Mean(frames, c.stat, last - 4, last);
    const double after = Mean(frames, c.stat, last + 1, last + 5);
    SCOPED_TRACE(std::string(c.stat) + " " + std::to_string(before) + " -> " + std::to_string(after));
    switch (c.change) {
    case AdjustCase::Rises: EXPECT_GT(after, before + c.amount); break;
    case AdjustCase::Falls: EXPECT_LT(after, before - c.amount); break;
    case AdjustCase::Shrinks: EXPECT_LT(after, before * c.amount); break;
    // The statistic is a difference from the preceding picture, so a lasting change shows in one
    // picture only, the first after it. The loop starts at 1 because picture 0 has no predecessor
    // to differ from.
    case AdjustCase::Jumps: {
        double most = 0;
        for (std::size_t i = 1; i <= last; ++i)
            most = std::max(most, Stat(frames[i], c.stat));
        EXPECT_GT(Stat(frames[last + 1], c.stat), c.amount * most) << most;
        break;
    }
    }
    // Measures a second channel over the same pictures, so that a change which moved the whole
    // picture and not just its own channel fails. The frame counts must agree for the indexes to
    // mean the same pictures.
    if (c.steadyChain) {
        const auto steady = ProbeFrameStats(path, c.steadyChain);
        ASSERT_EQ(steady.size(), frames.size());
        EXPECT_NEAR(Mean(steady, "YAVG", last + 1, last + 5), Mean(steady, "YAVG", last - 4, last), 10);
    }
}

INSTANTIATE_TEST_SUITE_P(Adjustments, BoardAdjust, ::testing::ValuesIn(kAdjustCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Changes the brightness in the first clip, then appends a second one and checks that its pictures
// are still brighter than those before the change.
TEST_F(BoardTest, AnAdjustmentOutlivesTheNextClipsNewPattern)
{
    auto host = OpenHost();
    host->Set({{ENC_PARAM_MULTIPLEXER_TYPE, ENC_MUX_VIDEO_ONLY}});
    ASSERT_TRUE(OpenOutput(*host, "Clips"));
    // Mark Out is 16 minutes away, far beyond what is recorded here, so the clip ends by the pause
    // below and not by itself.
    const EncoderStartBlock first = Block(0, 0, 0x00100000, 0);
    ASSERT_EQ(host->Driver().Control(ENC_CTL_RECORD, &first), 0);
    std::uint32_t tc = 0;
    const auto reach = [&](std::size_t frames) {
        return host->WaitUntil([&] {
            host->Driver().QueryTimecode(&tc);
            return FramesOfNtsc(tc) >= frames;
        });
    };
    ASSERT_TRUE(reach(10));
    ASSERT_EQ(host->Driver().Control(ENC_CTL_PAUSE), 0);
    host->Driver().QueryTimecode(&tc);
    const std::size_t changedAfter = FramesOfNtsc(tc);
    ASSERT_EQ(host->Driver().SetParam(ENC_PARAM_BRIGHTNESS, 100), 0);
    ASSERT_EQ(host->Driver().Control(ENC_CTL_RESUME), 0);
    ASSERT_TRUE(reach(changedAfter + 10));
    ASSERT_EQ(host->Driver().Control(ENC_CTL_PAUSE), 0);
    // The next clip starts the pattern again at its own time code, 30 pictures long.
    const EncoderStartBlock second = Block(0x00200000, 0x00200000, 0x00200100, 1);
    ASSERT_EQ(host->Driver().Control(ENC_CTL_RECORD, &second), 0);
    ASSERT_TRUE(host->WaitUntil([&] { return Stopped(*host); }));

    const auto frames = ProbeFrameStats((dir / "Clips.mpv").string());
    // Ten pictures after the change and the 30 of the second clip must be there, so that the last
    // five certainly belong to the second clip.
    ASSERT_GT(frames.size(), changedAfter + 40);
    const double before = Mean(frames, "YAVG", changedAfter - 4, changedAfter);
    const double lastClip = Mean(frames, "YAVG", frames.size() - 5, frames.size() - 1);
    EXPECT_GT(lastClip, before + 25) << before << " -> " << lastClip;
}

TEST_F(BoardTest, RefusesCommandsAsTheTestSettingAsks)
{
    // Read together with the results below: a number refuses that many commands, so the first
    // record and the first two stops fail, while pause without a number is refused both times it
    // is tried.
    setenv("KIVBOARD_REFUSE", "record:1,pause,stop:2", 1);
    auto host = OpenHost();
    ASSERT_TRUE(OpenOutput(*host, "R"));
    EXPECT_LT(host->Driver().Control(ENC_CTL_RECORD), 0);
    EXPECT_EQ(host->State(), ENC_DRIVER_STOPPED);
    ASSERT_EQ(host->Driver().Control(ENC_CTL_RECORD), 0);
    EXPECT_LT(host->Driver().Control(ENC_CTL_PAUSE), 0);
    EXPECT_LT(host->Driver().Control(ENC_CTL_PAUSE), 0);
    EXPECT_LT(host->Driver().Control(ENC_CTL_STOP), 0);
    EXPECT_EQ(host->State(), ENC_DRIVER_FLUSHING); // a refused stop reads as still flushing
    EXPECT_LT(host->Driver().Control(ENC_CTL_STOP), 0);
    EXPECT_EQ(host->Driver().Control(ENC_CTL_STOP), 0);
    ASSERT_TRUE(host->WaitUntil([&] { return Stopped(*host); }));
    EXPECT_EQ(CompareWithLog(log, {(dir / "R.mpg").string()}), "");

    setenv("KIVBOARD_REFUSE", "open", 1);
    BoardHost refused;
    EXPECT_FALSE(refused.Open());
    // After a refused open the driver's instance is negative, which tells a host that there is
    // nothing to command.
    EXPECT_LT(refused.Driver().Instance(), 0);
}

// A recording prints nothing of the libraries' own: the operator's terminal stays quiet.
TEST_F(BoardTest, ARecordingPrintsNothing)
{
    // Sends out text still waiting in the buffer, so that it isn't counted as printed by the
    // recording.
    std::fflush(stderr);
    // Works on descriptor 2 itself and not on the C stream, so text that a library writes directly
    // to the descriptor is caught too. The copy is needed to put the terminal back afterwards.
    const int saved = ::dup(2);
    std::FILE* capture = std::tmpfile();
    ASSERT_NE(capture, nullptr);
    ::dup2(::fileno(capture), 2);
    {
        // The host lives in this inner block, so what it prints while closing is captured as well.
        // A plain `if` is used because a fatal check here would leave the test with descriptor 2
        // still redirected.
        auto host = OpenHost();
        if (OpenOutput(*host, "Quiet"))
            RecordUntil(*host, 0x00000100); // one second of time code
    }
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::string printed;
    std::rewind(capture);
    // `c` is an int so that EOF stays distinct from a byte of 0xFF.
    for (int c; (c = std::fgetc(capture)) != EOF;)
        printed += static_cast<char>(c);
    std::fclose(capture);
    // An empty capture says something only if a recording took place, so the file must exist and
    // hold data.
    ASSERT_TRUE(fs::exists(dir / "Quiet.mpg"));
    EXPECT_GT(fs::file_size(dir / "Quiet.mpg"), 0u);
    EXPECT_EQ(printed, "");
}

// An error ends the recording in its own way: the state becomes stopped, but no stopped notice
// follows. A host that waits only for that notice would wait in vain.
TEST_F(BoardTest, RaisesADriverErrorAfterTheChosenNumberOfBuffers)
{
    setenv("KIVBOARD_ERROR_AFTER", "3", 1);
    auto host = OpenHost();
    ASSERT_TRUE(OpenOutput(*host, "E"));
    ASSERT_EQ(host->Driver().Control(ENC_CTL_RECORD), 0);
    ASSERT_TRUE(host->WaitUntil([&] { return host->Count(ENC_NOTIFY_ERROR) == 1; }));
    const auto error = std::find_if(host->notifications.begin(), host->notifications.end(),
                                    [](const win::Message& m) { return m.message == ENC_NOTIFY_ERROR; });
    EXPECT_LT(error->lParam, 0);
    EXPECT_EQ(host->State(), ENC_DRIVER_STOPPED);
    // Runs the event loop a little longer, so that buffers delivered late would still be counted
    // in the check below.
    host->WaitUntil([] { return false; }, 100);
    EXPECT_LE(host->buffersWritten, 3);
    EXPECT_EQ(host->Driver().NextBuffer(), nullptr);
    EXPECT_FALSE(Stopped(*host));
}

TEST_F(BoardTest, AHostThatStopsFetchingGetsADriverErrorOnceTheBoardMemoryIsFull)
{
    // Small enough to fill soon; large enough for a slow host that does fetch to keep up.
    setenv("KIVBOARD_MEMORY", std::to_string(8 * 1024 * 1024).c_str(), 1);
    auto host = OpenHost();
    host->Set({{ENC_PARAM_MULTIPLEXER_TYPE, ENC_MUX_SYSTEM}});
    ASSERT_TRUE(OpenOutput(*host, "Full"));
    ASSERT_EQ(host->Driver().Control(ENC_CTL_RECORD), 0);
    ASSERT_TRUE(host->WaitUntil([&] { return host->buffersWritten >= 4; }));
    // Taken on the thread that also runs the event loop, so the number can't change until a wait
    // below runs that loop again.
    const int fetched = host->buffersWritten;

    // The host stops fetching (its event loop does not run): the board fills its memory, ends
    // the stream in what is left of it and gives up, rather than growing without end.
    QElapsedTimer timer;
    timer.start();
    // Sleeps instead of calling WaitUntil, which would run the event loop and so fetch the buffers
    // that are meant to pile up. The state can be asked without the loop, and the time limit keeps
    // a board that never gives up from hanging the test.
    while (host->State() != ENC_DRIVER_STOPPED && timer.elapsed() < 60000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(host->State(), ENC_DRIVER_STOPPED);
    EXPECT_EQ(host->buffersWritten, fetched);

    ASSERT_TRUE(host->WaitUntil([&] { return host->Count(ENC_NOTIFY_ERROR) == 1; }));
    const auto error = std::find_if(host->notifications.begin(), host->notifications.end(),
                                    [](const win::Message& m) { return m.message == ENC_NOTIFY_ERROR; });
    EXPECT_EQ(error->lParam, board::kErrOverflow);
    EXPECT_FALSE(Stopped(*host));
    // The data-ready notice came first: the host fetched the whole stream, its end included.
    EXPECT_GT(host->buffersWritten, fetched + 64);
    EXPECT_EQ(host->Driver().NextBuffer(), nullptr);
    // No stopped notice came, and that is what makes the host close its files. Closing here puts
    // the remaining bytes on disk before the file is compared and read.
    host->Output().Close();
    const std::string path = (dir / "Full.mpg").string();
    EXPECT_EQ(CompareWithLog(log, {path}), "");
    const auto full = ReadAll(path);
    ASSERT_GT(full.size(), 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(full.end() - 4, full.end()),
              (std::vector<std::uint8_t>{0, 0, 1, 0xB9}));

    // A host that fetches records again as usual (the log goes on from the first file).
    ASSERT_TRUE(OpenOutput(*host, "Again"));
    RecordUntil(*host, 0x00000300);
    // Still the one error from the first recording; the second has added none.
    EXPECT_EQ(host->Count(ENC_NOTIFY_ERROR), 1);
    // (ffprobe runs once the board is idle: ThreadSanitizer loses track of this thread's locks
    // after a child process is started.)
    // The stream ended for the full memory is whole.
    EXPECT_EQ(Probe(path)["streams"].toArray().size(), 2);
    EXPECT_EQ(DecodeErrors(path), "");
    const std::string again = (dir / "Again.mpg").string();
    EXPECT_GT(Probe(again)["format"].toObject()["duration"].toString().toDouble(), 2.5);
    // The log now holds the bytes of both recordings in order, so the two files are joined in that
    // order and compared as one.
    auto both = ReadAll(path);
    const auto second = ReadAll(again);
    both.insert(both.end(), second.begin(), second.end());
    const std::string bothPath = (dir / "Both.mpg").string();
    // The stream is a temporary that closes at the end of the statement, so the joined file is
    // complete before the comparison reads it.
    std::ofstream(bothPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(both.data()), static_cast<std::streamsize>(both.size()));
    EXPECT_EQ(CompareWithLog(log, {bothPath}), "");
}

TEST_F(BoardTest, ReportsEveryParameterItKeeps)
{
    auto host = OpenHost();
    std::int32_t value = 0;
    EXPECT_EQ(host->Driver().GetParam(ENC_PARAM_CAPABILITIES, &value), 0);
    // All bits set reads as -1 in the signed parameter, hence the cast before the comparison.
    EXPECT_EQ(static_cast<std::uint32_t>(value), 0xFFFFFFFFu);
    EXPECT_EQ(host->Driver().GetParam(ENC_PARAM_OPEN_SETUP_1, &value), 0);
    EXPECT_EQ(value, 1); // set at open
    host->Set({{ENC_PARAM_AUDIO_BITRATE, 224000}, {ENC_PARAM_BITRATE_MODE, 1},
               {ENC_PARAM_VIDEO_BITRATE, 1151600}});
    EXPECT_EQ(host->Driver().GetParam(ENC_PARAM_MUX_BITRATE, &value), 0);
    // This rate was never set: it is the sum of the audio and video rates just given, 224000 +
    // 1151600 = 1375600.
    EXPECT_EQ(value, 1375600);
    EXPECT_GT(host->Driver().GetVersion(), CEncoderDriver::kOpenValuesVersion);
}

} // namespace
