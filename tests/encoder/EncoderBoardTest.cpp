// The encoder window driving the software board end to end: the files it writes are judged by
// ffprobe and compared with the board's log of every byte it delivered.

#include "EncoderHarness.h"
#include "tests/support/SoftwareBoard.h"

#include "src/encoder/EncoderMessages.h"
#include "src/encoder/EncodingFlags.h"
#include "tests/platform/board/StreamCheck.h"
#include "src/params/ApplyToEncoder.h"
#include "src/params/DefaultRecord.h"
#include "src/params/DefaultTimeCodeMode.h"
#include "src/params/EclRecord.h"
#include "src/params/RecordText.h"

#include <QJsonArray>
#include <QProcess>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Runs each test on the software board, with the log of delivered bytes kept in the fixture's
// temporary folder. Tests that want a fault set its variable before they call OpenBoard.
class BoardEncoderTest : public EncoderFixture {
protected:
    void SetUp() override
    {
        // Must come first: it creates the folder that Path builds the log name from.
        EncoderFixture::SetUp();
        UseSoftwareBoard();
        log = Path("delivered.log");
        setenv("KIVBOARD_UNPACED", "1", 1);
        setenv("KIVBOARD_LOG", log.c_str(), 1);
        // Environment variables outlive a test within the process, so faults asked for by an
        // earlier test are removed here.
        unsetenv("KIVBOARD_REFUSE");
        unsetenv("KIVBOARD_ERROR_AFTER");
    }
    // The reports arrive on another thread, so opening counts as done only once the object message
    // and the STOPPED text are in. A failed ASSERT leaves just this function, not the test that
    // called it.
    void OpenBoard()
    {
        Open();
        ASSERT_TRUE(reports.WaitFor([&] { return !reports.Of(WM_ENCODER_OBJECT).empty(); }));
        ASSERT_TRUE(reports.WaitForState("STOPPED"));
    }
    // Gives 0 until a first time code has arrived, so it can be polled straight after the start.
    int LastTimecode() const
    {
        const auto tc = reports.Of(WM_ENCODER_TIMECODE, reports.Main());
        return tc.empty() ? 0 : static_cast<int>(tc.back().wParam);
    }
    // Records from STOPPED until the reported time code passes `frames`.
    void RecordFor(int frames)
    {
        // Starts as a failure value, so that only a result written by the call itself can pass the
        // check for 0. The call runs on the encoder's thread, and Run waits for it.
        win::HRESULT r = 1;
        host->Run([&] { r = encoder.Record(); });
        ASSERT_EQ(r, 0);
        // The ready event is clear while recording and set again on a pause or stop. Waiting for
        // it to clear keeps a later wait from passing on the signal left from before the start.
        ASSERT_TRUE(reports.WaitFor([&] { return !win::IsEventSet(readyEvent); }));
        ASSERT_TRUE(reports.WaitFor([&] { return LastTimecode() >= frames; }));
    }
    void StopAndWait()
    {
        win::HRESULT r = 1;
        host->Run([&] { r = encoder.Stop(); });
        ASSERT_EQ(r, 0);
        // Stop can return before the board has finished, so the files are complete only after the
        // ready event. The state text is awaited separately because it travels through the report
        // window's thread.
        ASSERT_TRUE(reports.WaitFor([&] { return win::IsEventSet(readyEvent); }));
        EXPECT_TRUE(reports.WaitForState("STOPPED"));
    }
    // The state texts received, trimmed, in order.
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> out;
        for (auto t : reports.StateTexts()) {
            // Removes the blanks that pad the texts. For a text of blanks only, find_last_not_of
            // gives npos, npos + 1 wraps to 0 and the whole text is erased.
            t.erase(t.find_last_not_of(' ') + 1);
            out.push_back(t);
        }
        return out;
    }

    std::string log;
};

// One output form: the settings that select it, the files it must produce and the codecs expected
// in them.
struct FormCase {
    const char* name;
    std::function<void(CEncoder&)> setup;
    std::vector<std::string> files;
    // Runs parallel to files: entry f lists the codecs of files[f], in the order ffprobe reports
    // the streams.
    std::vector<std::vector<std::string>> codecs; // per file
};

// Lets googletest print the case by its name; without it a failure would show the raw bytes of the
// struct.
void PrintTo(const FormCase& c, std::ostream* os)
{
    *os << c.name;
}

// The multiplexer number picks the form. 0 gives a System stream with MPEG type 0 and a Program
// stream with type 1, 1 gives VideoCd, 2 separate video and audio files, 3 video only, 4 audio
// only and 5 Transport.
const FormCase kForms[] = {
    {"System", [](CEncoder& e) { e.SetMultiplexerType(0); e.SetMpegType(0); },
     {"S.mpg"}, {{"mpeg1video", "mp2"}}},
    {"Program",
     [](CEncoder& e) {
         e.SetMultiplexerType(0);
         e.SetMpegType(1);
         e.SetVideoFormat(2);
         e.SetMpeg2HorizontalResolution(720);
         e.SetVideoBitrate(6000000);
         e.SetVbvSize(1835008);
         e.SetVbvInitial(1835008);
         e.SetAudioSampleRate(48000);
     },
     {"P.mpg"}, {{"mpeg2video", "mp2"}}},
    {"Transport",
     [](CEncoder& e) {
         e.SetMultiplexerType(5);
         e.SetMpegType(1);
         e.SetMpeg2HorizontalResolution(704);
         e.SetVbvSize(1835008);
         e.SetProgramPid(0x30);
         e.SetVideoPid(0x41);
         e.SetAudioPid(0x42);
     },
     {"T.mpg"}, {{"mpeg2video", "mp2"}}},
    {"VideoCd", [](CEncoder& e) { e.SetMultiplexerType(1); e.SetVideoFormat(2); },
     {"V.mpg"}, {{"mpeg1video", "mp2"}}},
    {"AvSplit",
     [](CEncoder& e) {
         e.SetMultiplexerType(2);
         e.SetMpegType(1);
         e.SetMpeg2HorizontalResolution(480);
         e.SetVbvSize(1835008);
     },
     {"A.mpv", "A.mpa"}, {{"mpeg2video"}, {"mp2"}}},
    {"VideoOnly", [](CEncoder& e) { e.SetMultiplexerType(3); e.SetVideoAspectRatio(0); },
     {"O.mpv"}, {{"mpeg1video"}}},
    {"AudioOnly", [](CEncoder& e) { e.SetMultiplexerType(4); e.SetAudioMode(3); },
     {"U.mpa"}, {{"mp2"}}},
};

class BoardForms : public BoardEncoderTest, public ::testing::WithParamInterface<FormCase> {};

// Sets up the form, records 60 frames and stops, then judges the result twice: ffprobe must see
// the expected codecs, and the files must match the board's log.
TEST_P(BoardForms, RecordsEveryDeliveredByteIntoTrueStreams)
{
    const FormCase& c = GetParam();
    OpenBoard();
    c.setup(encoder);
    // The output gets a name without extension: "A.mpv" is passed as "A", and the encoder makes
    // A.mpv and A.mpa from it.
    ASSERT_EQ(encoder.OpenOutput(Path(fs::path(c.files[0]).stem().string())), 0);
    RecordFor(60);
    StopAndWait();
    std::vector<std::string> paths;
    for (std::size_t f = 0; f < c.files.size(); ++f) {
        SCOPED_TRACE(c.files[f]);
        paths.push_back(Path(c.files[f]));
        const QJsonArray streams = Probe(paths.back())["streams"].toArray();
        std::vector<std::string> codecs;
        for (const auto& s : streams)
            codecs.push_back(s.toObject()["codec_name"].toString().toStdString());
        EXPECT_EQ(codecs, c.codecs[f]);
    }
    // All the files of the form go in together, since the split form spreads the delivered bytes
    // over two of them.
    EXPECT_EQ(CompareWithLog(log, paths), "");
}

INSTANTIATE_TEST_SUITE_P(EveryForm, BoardForms, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoardEncoderTest, CueRecordPauseResumeStopFollowTheBoardWithTheEvents)
{
    OpenBoard();
    encoder.SetMultiplexerType(0);
    ASSERT_EQ(encoder.OpenOutput(Path("Run")), 0);
    win::HRESULT r = 1;
    host->Run([&] { r = encoder.Cue(true); });
    ASSERT_EQ(r, 0);
    // No wait is needed here: the event must already be set when Cue returns.
    EXPECT_TRUE(win::IsEventSet(readyEvent));
    win::SetEvent(errorEvent); // a stale error: every transport notification clears it
    RecordFor(30);
    EXPECT_FALSE(win::IsEventSet(errorEvent));

    host->Run([&] { r = encoder.Pause(); });
    ASSERT_EQ(r, 0);
    ASSERT_TRUE(reports.WaitFor([&] { return win::IsEventSet(readyEvent); }));
    EXPECT_TRUE(reports.WaitForState("PAUSED"));
    host->Run([&] { r = encoder.Record(); }); // resumes
    ASSERT_EQ(r, 0);
    ASSERT_TRUE(reports.WaitFor([&] { return !win::IsEventSet(readyEvent); }));
    EXPECT_TRUE(reports.WaitForState("RECORDING"));
    // The time code goes on from where the pause left it, so 30 more frames show that the board
    // really runs again. A pause at 40, for example, means waiting for 70.
    const int resumedAt = LastTimecode();
    ASSERT_TRUE(reports.WaitFor([&] { return LastTimecode() >= resumedAt + 30; }));
    StopAndWait();

    // The list is exact, so a repeated or lost report fails the test. RECORDING and PAUSED are
    // each expected twice running, while the resume adds a single RECORDING.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"INITIALIZING", "STOPPED", "CUEING", "CUED",
                                                 "STARTING", "RECORDING", "RECORDING", "PAUSED",
                                                 "PAUSED", "RECORDING", "STOPPED"}));
    // The pause must neither start a second file nor drop a stream: one file holds both video and
    // audio, with every byte from before and after it.
    EXPECT_EQ(Probe(Path("Run.mpg"))["streams"].toArray().size(), 2);
    EXPECT_EQ(CompareWithLog(log, {Path("Run.mpg")}), "");
}

TEST_F(BoardEncoderTest, AStopTheBoardRefusesWhileFlushingIsRepeatedAndLosesNothing)
{
    // Set before the board is opened. The refused stop has to show as FLUSHING and leave the error
    // event clear, and the bytes delivered meanwhile must still reach the file.
    setenv("KIVBOARD_REFUSE", "stop:2", 1);
    OpenBoard();
    encoder.SetMultiplexerType(3);
    ASSERT_EQ(encoder.OpenOutput(Path("Flush")), 0);
    RecordFor(30);
    StopAndWait();
    const auto shown = Shown();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "FLUSHING"), shown.end());
    EXPECT_FALSE(win::IsEventSet(errorEvent));
    EXPECT_EQ(CompareWithLog(log, {Path("Flush.mpv")}), "");
}

TEST_F(BoardEncoderTest, AFullDiskEndsTheRecordingCleanly)
{
    OpenBoard();
    encoder.SetMultiplexerType(0);
    // On Linux every write to /dev/full fails with "no space left", so the link gives a full disk
    // without filling one. It bears the name the encoder will build from "Full".
    fs::create_symlink("/dev/full", Path("Full.mpg"));
    // The output name already exists as the link, so the encoder is told to create the file
    // regardless.
    encoder.SetOutputDisposition(CMpegOutput::DISPOSITION_CREATE_ALWAYS);
    ASSERT_EQ(encoder.OpenOutput(Path("Full")), 0);
    SetEncodingActive();
    win::HRESULT r = 1;
    host->Run([&] { r = encoder.Record(); });
    ASSERT_EQ(r, 0);
    // The disk message is the second box; the one before it is not examined.
    ASSERT_TRUE(reports.WaitFor([&] { return boxes.Boxes().size() >= 2; }));
    // The board's stopped notification still follows the stop the encoder gave it.
    ASSERT_TRUE(reports.WaitFor([&] { return win::IsEventSet(readyEvent) && encoder.IsStopped(); }));
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 2u) << "one box only, however many buffers followed";
    EXPECT_EQ(shown[1].text, "Disk full -- recording terminated");
    EXPECT_EQ(shown[1].caption, "Disk full");
    EXPECT_TRUE(reports.WaitForState("STOPPED"));
    // The failed write must end the encode as a whole, yet leave file output enabled.
    EXPECT_FALSE(IsEncodingActive());
    EXPECT_TRUE(encoder.IsFileOutputEnabled());
}

TEST_F(BoardEncoderTest, ADriverErrorAbortsTheEncode)
{
    // Set before the open, so that the board raises the error by itself during the recording.
    setenv("KIVBOARD_ERROR_AFTER", "5", 1);
    OpenBoard();
    ASSERT_EQ(encoder.OpenOutput(Path("Abort")), 0);
    SetEncodingActive();
    win::HRESULT r = 1;
    host->Run([&] { r = encoder.Record(); });
    ASSERT_EQ(r, 0);
    // The test never calls Stop, so the abort and the STOPPED state that follows must come from
    // the encoder's own handling of the error.
    ASSERT_TRUE(reports.WaitFor([&] { return !reports.Of(WM_ENCODER_ABORTED).empty(); }));
    EXPECT_TRUE(win::IsEventSet(errorEvent));
    EXPECT_FALSE(IsEncodingActive());
    EXPECT_TRUE(reports.WaitForState("STOPPED"));
    // Read only after STOPPED has arrived, by which time an ABORTING text sent before it is in the
    // log.
    const auto shown = Shown();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "ABORTING"), shown.end());
}

// What ffmpeg says when it decodes the whole file: nothing, for a sound stream.
std::string DecodeComplaints(const std::string& path)
{
    QProcess ffmpeg;
    // ffmpeg writes its complaints to standard error, so the channels are merged for readAll to
    // return them. The null output makes it decode everything without writing a file.
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                  QString::fromStdString(path), QStringLiteral("-f"), QStringLiteral("null"),
                  QStringLiteral("-")});
    // Waits up to ten minutes. The call also returns false when ffmpeg could not be started, so a
    // missing program ends up here too.
    if (!ffmpeg.waitForFinished(600000))
        return "ffmpeg did not finish";
    std::string out = ffmpeg.readAll().toStdString();
    // A crash or a nonzero exit must not pass for silence, so it adds text even when ffmpeg
    // printed nothing.
    if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        out += "ffmpeg exit code " + std::to_string(ffmpeg.exitCode());
    return out;
}

TEST_F(BoardEncoderTest, AMinuteOfProgramStreamIsRecordedWhole)
{
    // The mode is shared by the whole process, so the old one is kept and put back once the last
    // time code has been read.
    const int previousMode = GetDefaultTimeCodeMode();
    SetDefaultTimeCodeMode(TIMECODE_MODE_25); // the time codes count PAL frames
    OpenBoard();
    encoder.SetMultiplexerType(0);
    encoder.SetMpegType(1);
    encoder.SetVideoFormat(2);
    encoder.SetMpeg2HorizontalResolution(720);
    encoder.SetVideoBitrate(6000000);
    encoder.SetVbvSize(1835008);
    encoder.SetVbvInitial(1835008);
    encoder.SetAudioSampleRate(48000);
    ASSERT_EQ(encoder.OpenOutput(Path("Minute")), 0);
    // 60 seconds at 25 frames are 1500 frames.
    RecordFor(60 * 25);
    StopAndWait();
    // The time code of the last frame, the first being 00:00:00:00.
    const int recorded = LastTimecode() + 1;
    SetDefaultTimeCodeMode(previousMode);

    const std::string file = Path("Minute.mpg");
    EXPECT_EQ(CompareWithLog(log, {file}), "");
    const QJsonObject probe = Probe(file, true);
    EXPECT_EQ(probe["format"].toObject()["format_name"].toString(), QStringLiteral("mpeg"));
    QJsonObject video;
    for (const auto& st : probe["streams"].toArray())
        if (st.toObject()["codec_type"].toString() == QStringLiteral("video"))
            video = st.toObject();
    ASSERT_FALSE(video.isEmpty());
    EXPECT_EQ(video["codec_name"].toString(), QStringLiteral("mpeg2video"));
    // ffprobe gives this count only when it has read the frames, and as a string, hence the detour
    // through toString. It must equal the number the time codes claim, so no frame is lost or
    // doubled.
    const int frames = video["nb_read_frames"].toString().toInt();
    EXPECT_GE(frames, 60 * 25);
    EXPECT_EQ(frames, recorded);
    const double duration = probe["format"].toObject()["duration"].toString().toDouble();
    // For 1510 frames, for instance, 60.4 seconds are expected; the tolerance of 0.1 is two and a
    // half frames.
    EXPECT_NEAR(duration, recorded / 25.0, 0.1);
    EXPECT_EQ(DecodeComplaints(file), "");
}

} // namespace

// A clip record applied through its parameter types shapes the stream the board writes.
struct AppliedCase {
    const char* name;
    const char* videoType;
    const char* multiplexer;
    const char* videoFormat;
    int width, height, videoBitrate;
    const char* codec;
    const char* frameRate;
};

void PrintTo(const AppliedCase& c, std::ostream* os)
{
    *os << c.name;
}

// The frame rates are compared as text, so they are written as the fractions ffprobe prints: 25/1
// for PAL and 30000/1001, about 29.97, for NTSC.
const AppliedCase kApplied[] = {
    {"Mpeg1PalSif", "MPEG 1", "System", "PAL", 352, 288, 1500000, "mpeg1video", "25/1"},
    {"Mpeg2NtscD1", "MPEG 2", "Program", "NTSC", 720, 480, 6000000, "mpeg2video", "30000/1001"},
};

class AppliedRecords : public BoardEncoderTest,
                       public ::testing::WithParamInterface<AppliedCase> {};

// Unlike the form tests, this one calls no setters itself: the settings reach the encoder through
// the record's ApplyToEncoder.
TEST_P(AppliedRecords, StreamHasTheSizeRateAndBitRateTheRecordAsked)
{
    const AppliedCase& c = GetParam();
    OpenBoard();
    ECLRECORD record;
    FillDefaultRecord(&record);
    SetRecordText(record.szClipName, "clip");
    SetRecordText(record.szVideoType, c.videoType);
    SetRecordText(record.szMultiplexer, c.multiplexer);
    SetRecordText(record.szVideoFormat, c.videoFormat);
    // The width goes into both the window size and the MPEG 2 resolution, so one table column
    // serves both video types.
    record.nWindowHorzSize = c.width;
    record.nMpeg2HorizontalResolution = c.width;
    record.nWindowVertSize = c.height;
    record.nVideoBitrate = c.videoBitrate;
    record.nTargetVideoBitrate = c.videoBitrate;
    // Only the MPEG 2 case gets this buffer size; the MPEG 1 case keeps the one from the default
    // record.
    if (std::string(c.videoType) == "MPEG 2") {
        record.nVbvSize = 1835008;
        record.nVbvInitial = 1835008;
    }
    // The wait after a cue is replaced by one that does nothing, which spares the test the delay.
    // The hook is shared, so the earlier one is put back right after the apply.
    const CueSettleWait previous = SetCueSettleWait([](std::uint32_t) {});
    int applied = 0;
    host->Run([&] { applied = record.ApplyToEncoder(&encoder); });
    SetCueSettleWait(previous);
    ASSERT_NE(applied, 0);
    ASSERT_EQ(encoder.OpenOutput(Path("clip")), 0);
    RecordFor(90);
    StopAndWait();

    const QJsonObject probe = Probe(Path("clip.mpg"));
    QJsonObject video;
    for (const auto& s : probe["streams"].toArray())
        if (s.toObject()["codec_type"].toString() == "video")
            video = s.toObject();
    ASSERT_FALSE(video.isEmpty());
    EXPECT_EQ(video["codec_name"].toString().toStdString(), c.codec);
    EXPECT_EQ(video["width"].toInt(), c.width);
    EXPECT_EQ(video["height"].toInt(), c.height);
    EXPECT_EQ(video["r_frame_rate"].toString().toStdString(), c.frameRate);
    // The sequence header carries the rate the encoder was given.
    const double bitRate = video["bit_rate"].toString().toDouble();
    // Five percent either way: 75000 around 1500000, and 300000 around 6000000.
    EXPECT_NEAR(bitRate, c.videoBitrate, c.videoBitrate * 0.05) << video["bit_rate"].toString().toStdString();
    EXPECT_EQ(CompareWithLog(log, {Path("clip.mpg")}), "");
}

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(ThroughTheParameterTypes, AppliedRecords, ::testing::ValuesIn(kApplied),
                         [](const auto& info) { return std::string(info.param.name); });
