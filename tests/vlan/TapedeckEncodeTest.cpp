// The tape-deck encode sequencer end to end: the encoder thread with the software board, the link
// on the simulator's pseudo-terminal, the tests standing in for the tape-deck panel (its window,
// its deck objects) and the ECL panel (the report windows). Files are judged by ffprobe/ffmpeg.

#include "LinkFixture.h"
#include "tests/support/SoftwareBoard.h"

#include "tests/encoder/EncoderHarness.h"
#include "tests/platform/board/StreamCheck.h"

#include "src/encoder/EncoderMessages.h"
#include "src/encoder/EncoderThread.h"
#include "src/encoder/EncodingFlags.h"
#include "src/params/ApplyToEncoder.h"
#include "src/params/DefaultRecord.h"
#include "src/params/EclRecord.h"
#include "src/params/RecordText.h"
#include "src/params/SmpteTime.h"
#include "src/vlan/VLanCommandText.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

class RecordSource : public IClipRecordSource {
public:
    bool GetCurrentRecord(ECLRECORD* record) override
    {
        FillDefaultRecord(record);
        SetRecordText(record->szClipName, "Roll");
        return true;
    }
};

void NoSettle(std::uint32_t) {}

QString Run(const QString& program, const QStringList& args, bool errors)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return "did not finish";
    return QString::fromUtf8(errors ? p.readAllStandardError() : p.readAllStandardOutput());
}

int VideoFrames(const fs::path& file)
{
    return Run("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0",
                           "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0",
                           QString::fromStdString(file.string())},
               false)
        .trimmed()
        .toInt();
}

// What ffmpeg finds wrong when it decodes the whole file: nothing, for a sound file.
std::string DecodeErrors(const fs::path& file)
{
    return Run("ffmpeg", {"-v", "error", "-i", QString::fromStdString(file.string()), "-f",
                          "null", "-"},
               true)
        .toStdString();
}

// True when `wanted` appears in `seen` in this order (other commands in between).
bool InOrder(const std::vector<std::string>& seen, const std::vector<std::string>& wanted,
             std::string* missing)
{
    std::size_t at = 0;
    for (const std::string& w : wanted) {
        while (at < seen.size() && seen[at] != w)
            ++at;
        if (at == seen.size()) {
            *missing = w;
            return false;
        }
        ++at;
    }
    return true;
}

std::string Joined(const std::vector<std::string>& commands)
{
    std::string all;
    for (const std::string& c : commands)
        if (c != "QXA")
            all += c + " ";
    return all;
}

constexpr int kIn = 18000;  // 00:10:00:00 at 30 fps
constexpr int kOut = 18150; // 00:10:05:00
constexpr int kRoll = 30;   // preroll and postroll

class TapedeckEncodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("kivseq-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        previous = fs::current_path();
        fs::current_path(dir);
        UseSoftwareBoard();
        setenv("KIVBOARD_UNPACED", "1", 1);
        unsetenv("KIVBOARD_REFUSE");
        unsetenv("KIVBOARD_ERROR_AFTER");
        unsetenv("KIVBOARD_LOG");
        ClearEclBatchActive();
        oldSettle = SetCueSettleWait(&NoSettle);
    }
    void TearDown() override
    {
        thread.reset();
        link.reset();
        SetCueSettleWait(oldSettle);
        ClearEclBatchActive();
        fs::current_path(previous);
        fs::remove_all(dir);
    }

    // The link with deck 1 and the edit recorder, the encoder thread with every report window,
    // deck 1 marked 00:10:00:00 to 00:10:05:00 with a preroll and postroll of 30 frames.
    void StartAll(bool paced = false)
    {
        if (paced)
            unsetenv("KIVBOARD_UNPACED");
        vlansim::SimOptions options;
        options.deckNodes = {1};
        options.startFrame = kIn - kRoll - 60; // a short cue to the preroll point
        link = std::make_unique<LinkFixture>(options);
        link->buildRecorder = true;
        ASSERT_TRUE(link->OpenAndDiscover());
        ASSERT_TRUE(link->WaitForDeckStatus(1));
        deck = link->Deck(1);
        ASSERT_TRUE(deck && link->Deck(VLanManager::kRecorderNode));
        ASSERT_EQ(deck->SetInPoint(CTimeCode(kIn, 1)), 1);
        ASSERT_EQ(deck->SetOutPoint(CTimeCode(kOut, 1)), 1);
        deck->SetPreroll(CTimeCode(kRoll, 1));
        deck->SetPostroll(CTimeCode(kRoll, 1));

        thread = std::make_unique<CEncoderThread>();
        for (auto set : {&CEncoderThread::SetPreviewWnd, &CEncoderThread::SetOwnerWnd,
                         &CEncoderThread::SetTimecodeWnd, &CEncoderThread::SetStateWnd,
                         &CEncoderThread::SetDiskSpaceWnd, &CEncoderThread::SetFileNameWnd,
                         &CEncoderThread::SetRateWnd, &CEncoderThread::SetNotifyWnd})
            ((*thread).*set)(reports.Main());
        thread->SetElapsedWnd(reports.Elapsed());
        thread->SetEclWindow(reports.Main());
        thread->SetTapedeckWindow(link->panel->Handle());
        thread->SetTapedeckVisible(true);
        thread->Resume();
        thread->SetEclTable(&table);
        thread->SetVLanManager(link->link.get());
        thread->SetRecorderVtr(link->Deck(VLanManager::kRecorderNode));
        ASSERT_TRUE(Pump([&] { return !reports.Of(WM_ENCODER_OBJECT).empty(); }));
        ASSERT_TRUE(Pump([&] { return thread->IsEncoderStopped(); }));
        // The sequencer starts once the encoder window has reported itself.
        ASSERT_TRUE(Pump([&] { return thread->Sequencer().IsStarted(); }));
        ASSERT_TRUE(thread->WaitUntilRunning(20000)); // thread messages reach it from now on
        link->sim.ClearCommands();
    }

    // The link runs on this thread: every wait keeps its loop going.
    static bool Pump(const std::function<bool()>& done, int ms = 30000)
    {
        return LinkFixture::PumpUntil(done, ms);
    }
    int Count(win::UINT message) const { return static_cast<int>(reports.Of(message).size()); }
    // The cycle has ended and the encoder has closed its files.
    bool WaitForCycleEnd(bool encoderReady = true)
    {
        return Pump([&] {
            return Count(WM_ENCODING_STOPPED) == 1 && thread->Sequencer().IsIdle() &&
                   thread->IsEncoderStopped() &&
                   (!encoderReady || win::IsEventSet(win::OpenEvent(CEncoder::kReadyEventName)));
        });
    }
    // A roll stopped early still leaves pictures only once the recording holds some: a slow
    // (sanitized, loaded) build may still be starting its encoder at a given count.
    bool WaitForPictures()
    {
        return Pump([&] {
            std::error_code error;
            return fs::file_size(dir / "Stream.mpg", error) >= 64 * 1024 && !error;
        });
    }
    bool WaitForCount(int count)
    {
        const bool reached = Pump([&] {
            const auto commands = link->sim.Commands();
            return std::find(commands.begin(), commands.end(), "RV") != commands.end() &&
                   link->sim.SystemMode() >= 4 && link->sim.Deck(1)->Position() >= kIn - kRoll + count;
        });
        if (!reached)
            ADD_FAILURE() << "mode " << link->sim.SystemMode() << " at "
                          << link->sim.Deck(1)->Position() << " after "
                          << Joined(link->sim.Commands());
        return reached;
    }
    int CountCommand(const std::string& text) const { return link->sim.CountCommands(text); }

    fs::path dir, previous;
    win::ScriptedBoxes boxes;
    ReportLog reports;
    RecordSource table;
    std::unique_ptr<LinkFixture> link;
    std::unique_ptr<CEncoderThread> thread;
    VTR* deck = nullptr;
    CueSettleWait oldSettle = nullptr;
};

TEST_F(TapedeckEncodeTest, RollEncodesExactlyFromMarkInToMarkOut)
{
    const std::string log = (dir / "delivered.log").string();
    setenv("KIVBOARD_LOG", log.c_str(), 1);
    StartAll();
    // A stop while idle is spent on nothing: the roll below runs to its end.
    EXPECT_EQ(thread->Sequencer().StopEncode(), 1);

    thread->StartEncode(ENCTYPE_VTR, deck);
    EXPECT_TRUE(IsEncodingActive());
    ASSERT_TRUE(Pump([&] { return Count(WM_ENCODING_STARTED) == 1; }));
    EXPECT_FALSE(thread->CanRecord());
    EXPECT_TRUE(thread->IsActive());
    ASSERT_TRUE(WaitForCount(5));
    thread->PostPause(); // changes nothing
    ASSERT_TRUE(WaitForCycleEnd());
    EXPECT_FALSE(IsEncodingActive());
    EXPECT_TRUE(thread->CanRecord());
    EXPECT_EQ(Count(WM_ENCODING_STARTED), 1);

    CTapedeckEncode& sequencer = thread->Sequencer();
    EXPECT_EQ(sequencer.GetStartCount(), 15);
    EXPECT_EQ(sequencer.GetEndCount(), 211);
    const EncoderStartBlock block = sequencer.GetStartBlock();
    EXPECT_EQ(block.startTimecode, SmpteFromString("00:09:59:15"));
    EXPECT_EQ(block.markIn, SmpteFromString("00:10:00:00"));
    EXPECT_EQ(block.markOut, SmpteFromString("00:10:05:00"));
    EXPECT_EQ(block.stopAtMarkOut, 1);

    // The driver ends the recording before the frame at Mark Out.
    const fs::path file = dir / "Stream.mpg";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(VideoFrames(file), kOut - kIn);
    EXPECT_EQ(DecodeErrors(file), "");
    EXPECT_EQ(CompareWithLog(log, {file.string()}), ""); // every byte delivered is in the file

    const int mode = GetDefaultTimeCodeMode();
    const CTimeCode roll(kRoll, 1);
    const std::vector<std::string> edit = {
        AppendTimecodeDigits("PR", 0, roll), AppendTimecodeDigits("PT", 0, roll), "SY2", "ND30",
        AppendTimecodeDigits("SI", 0, CTimeCode("1:00:00", mode)),
        AppendTimecodeDigits("SO", 0, CTimeCode("23:59:59:00", mode)), "QE", "NR30", "NS1", "RV",
        "QL1", "OF", "ND1", "PS", "ST"};
    std::string missing;
    // The last commands are queued as the roll ends; the link sends them on its next ticks.
    Pump([&] { return InOrder(link->sim.Commands(), edit, &missing); }, 5000);
    EXPECT_TRUE(InOrder(link->sim.Commands(), edit, &missing))
        << "missing or out of order: " << missing << " in " << Joined(link->sim.Commands());
    EXPECT_EQ(CountCommand("AB"), 0);
    EXPECT_EQ(link->sim.RecordNodes(), std::vector<int>{30});
    EXPECT_NE(link->sim.RecorderInPoint(), 0);
    EXPECT_TRUE(Pump([&] { return link->sim.Deck(1)->Status() == vlansim::SimDeck::kStop; }));
    EXPECT_EQ(deck->GetRole(), CTapedeckEncode::kRoleSource);
}

// Frames the link never sees at the start and end counts: the first count past each acts.
// Events left signalled by earlier encodes and deck moves do not end this roll.
TEST_F(TapedeckEncodeTest, SkippedStartAndEndFramesStillStartAndEndTheRoll)
{
    StartAll();
    link->sim.SkipTimecodeFrames({15, 16, 211});
    for (const char* stale : {CEncoder::kErrorEventName, "VTR ERROR", "VTR ENCODE COMPLETE"})
        win::SetEvent(win::OpenEvent(stale));
    thread->StartEncode(ENCTYPE_VTR, deck);
    ASSERT_TRUE(WaitForCycleEnd());
    EXPECT_EQ(thread->Sequencer().GetStartBlock().startTimecode, SmpteFromString("00:09:59:17"));
    Pump([&] { return CountCommand("OF") == 1; }, 5000);
    EXPECT_EQ(CountCommand("OF"), 1);
    EXPECT_EQ(CountCommand("AB"), 0);
    const fs::path file = dir / "Stream.mpg";
    EXPECT_EQ(VideoFrames(file), kOut - kIn);
    EXPECT_EQ(DecodeErrors(file), "");
    EXPECT_FALSE(IsEncodingActive());
}

TEST_F(TapedeckEncodeTest, QuitDuringARollAbortsTheEditAndStopsTheEncoder)
{
    StartAll(true);
    thread->StartEncode(ENCTYPE_VTR, deck);
    ASSERT_TRUE(WaitForCount(45));
    ASSERT_TRUE(thread->Encoder().IsRunning());
    ASSERT_TRUE(WaitForPictures());
    link->sim.ClearCommands();
    thread->Sequencer().Quit();
    EXPECT_EQ(thread->Sequencer().IsBusy(), 0);
    EXPECT_FALSE(IsEncodingActive());
    // The abort and the deck's stop were queued before the worker ended; the link sends them.
    ASSERT_TRUE(Pump([&] { return CountCommand("AB") == 1 && CountCommand("ST") == 1; }));
    std::string missing;
    EXPECT_TRUE(InOrder(link->sim.Commands(), {"AB", "ST"}, &missing)) << missing;
    ASSERT_TRUE(Pump([&] { return thread->IsEncoderStopped(); }));
    ASSERT_TRUE(WaitForCycleEnd());
    const fs::path file = dir / "Stream.mpg";
    EXPECT_GT(VideoFrames(file), 0);
    EXPECT_LT(VideoFrames(file), kOut - kIn);
    EXPECT_EQ(DecodeErrors(file), "");
    EXPECT_EQ(CountCommand("OF"), 0);
}

// The encoder thread goes while a roll runs: the encoder closes its file, the sequencer aborts
// the edit, and nothing is reached after it has gone.
TEST_F(TapedeckEncodeTest, EncoderThreadDeletedDuringARollEndsEverything)
{
    StartAll(true);
    thread->StartEncode(ENCTYPE_VTR, deck);
    ASSERT_TRUE(WaitForCount(45));
    ASSERT_TRUE(WaitForPictures());
    const fs::path file = dir / "Stream.mpg";
    link->sim.ClearCommands();
    thread.reset();
    ASSERT_TRUE(Pump([&] { return CountCommand("AB") == 1 && CountCommand("ST") == 1; }));
    EXPECT_EQ(CountCommand("OF"), 0);
    EXPECT_GT(VideoFrames(file), 0);
    EXPECT_EQ(DecodeErrors(file), "");
    LinkFixture::PumpFor(300); // counts still arriving find no sequencer
}

// The transmitter falls silent mid-roll: no count comes again, the roll is given up as a deck
// error within the bound, and the encoder's file is closed whole.
TEST_F(TapedeckEncodeTest, LinkLostDuringARollRaisesVtrErrorAndAbortsTheEncode)
{
    StartAll(true);
    thread->StartEncode(ENCTYPE_VTR, deck);
    ASSERT_TRUE(WaitForCount(45));
    // Short enough that the abort, not Mark Out, ends the recording.
    thread->Sequencer().SetStallBound(1500);
    ASSERT_TRUE(WaitForPictures());
    ASSERT_TRUE(thread->Encoder().IsRunning());
    link->sim.SetSilent(true);
    ASSERT_TRUE(Pump([&] { return link->StateCount(VLAN_STATE_LOST) > 0; }));
    ASSERT_TRUE(WaitForCycleEnd()) << "the roll did not end";
    EXPECT_FALSE(IsEncodingActive());
    const fs::path file = dir / "Stream.mpg";
    EXPECT_GT(VideoFrames(file), 0);
    EXPECT_LT(VideoFrames(file), kOut - kIn);
    EXPECT_EQ(DecodeErrors(file), "");
    // The next roll, once the transmitter is back, runs again.
    link->sim.SetSilent(false);
    ASSERT_TRUE(Pump([&] { return link->link->IsLinkUp(); }));
}

// The driver fails mid-roll: the edit is aborted, the deck stopped, the cycle ended.
TEST_F(TapedeckEncodeTest, EncoderErrorDuringARollAbortsTheEdit)
{
    setenv("KIVBOARD_ERROR_AFTER", "5", 1);
    StartAll(true);
    thread->StartEncode(ENCTYPE_VTR, deck);
    // An aborted encoder does not report itself ready again.
    ASSERT_TRUE(WaitForCycleEnd(false));
    ASSERT_TRUE(Pump([&] { return CountCommand("AB") == 1 && CountCommand("ST") >= 1; }, 5000))
        << Joined(link->sim.Commands());
    EXPECT_EQ(CountCommand("OF"), 0);
    EXPECT_FALSE(IsEncodingActive());
    EXPECT_EQ(Count(WM_ENCODER_ABORTED), 1);
}

// A stalled deck stops the counts with the link still up.
TEST_F(TapedeckEncodeTest, StalledDeckDuringARollIsADeckError)
{
    StartAll();
    thread->StartEncode(ENCTYPE_VTR, deck);
    ASSERT_TRUE(WaitForCount(5));
    thread->Sequencer().SetStallBound(1000);
    link->sim.StallDeck(1, true);
    ASSERT_TRUE(WaitForCycleEnd());
    ASSERT_TRUE(Pump([&] { return CountCommand("AB") == 1 && CountCommand("ST") >= 1; }));
    EXPECT_EQ(CountCommand("OF"), 0);
    EXPECT_FALSE(IsEncodingActive());
    EXPECT_TRUE(link->link->IsLinkUp());
}

// The tape-deck panel rebuilds its deck objects during a roll: the roll goes on with whatever
// now stands on the nodes and never reaches the objects that have gone (ASan watches).
TEST_F(TapedeckEncodeTest, DecksRebuiltDuringARollAreNeverReachedAfterwards)
{
    StartAll();
    thread->StartEncode(ENCTYPE_VTR, deck);
    ASSERT_TRUE(WaitForCount(20));
    link->decks.clear();
    deck = nullptr;
    auto rebuilt = std::make_unique<VTR>(1);
    rebuilt->SetIndex(1);
    link->decks.push_back(std::move(rebuilt));
    ASSERT_TRUE(WaitForCycleEnd());
    Pump([&] { return CountCommand("OF") == 1; }, 5000);
    EXPECT_EQ(CountCommand("OF"), 1) << Joined(link->sim.Commands());
    EXPECT_EQ(CountCommand("AB"), 0);
    EXPECT_FALSE(IsEncodingActive());
    EXPECT_EQ(VideoFrames(dir / "Stream.mpg"), kOut - kIn);
    EXPECT_EQ(DecodeErrors(dir / "Stream.mpg"), "");
}

TEST_F(TapedeckEncodeTest, StopWhileWaitingForTheEncoderSendsNoDeckCommand)
{
    StartAll();
    const win::HANDLE ready = win::OpenEvent(CEncoder::kReadyEventName);
    win::ResetEvent(ready);
    thread->StartEncode(ENCTYPE_VTR, deck);
    ASSERT_TRUE(Pump([&] { return Count(WM_ENCODING_STARTED) == 1; }));
    thread->PostStop();
    ASSERT_TRUE(Pump([&] { return Count(WM_ENCODING_STOPPED) == 1; }));
    EXPECT_TRUE(thread->Sequencer().IsIdle());
    EXPECT_FALSE(IsEncodingActive());
    LinkFixture::PumpFor(200);
    for (const std::string& c : link->sim.Commands())
        EXPECT_EQ(c, "QXA") << "sent to the transmitter after a stop";
    win::SetEvent(ready);
}

// Starts the sequencer refuses: nothing is posted, nothing goes to the deck, the flag is clear.
TEST_F(TapedeckEncodeTest, RefusedStartsSendNothing)
{
    StartAll();
    struct Case {
        const char* name;
        int in, out;
        bool visible;
        bool withDeck;
    };
    const Case cases[] = {
        {"in after out", kOut, kIn, true, true},
        {"in at out", kIn, kIn, true, true},
        {"tape-deck panel hidden", kIn, kOut, false, true},
        {"no deck", kIn, kOut, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(deck->SetOutPoint(CTimeCode(c.out, 1)), 1);
        ASSERT_EQ(deck->SetInPoint(CTimeCode(c.in, 1)), 1);
        ASSERT_EQ(deck->SetOutPoint(CTimeCode(c.out, 1)), 1);
        thread->SetTapedeckVisible(c.visible);
        link->sim.ClearCommands();
        thread->StartEncode(ENCTYPE_VTR, c.withDeck ? deck : nullptr);
        EXPECT_FALSE(IsEncodingActive());
        EXPECT_EQ(thread->Sequencer().BeginEncode(c.withDeck ? 1 : 7), 0);
        LinkFixture::PumpFor(100);
        EXPECT_EQ(Count(WM_ENCODING_STARTED), 0);
        EXPECT_EQ(link->sim.CountCommandsStartingWith("PR"), 0);
        EXPECT_TRUE(thread->Sequencer().IsIdle());
    }
}

} // namespace
