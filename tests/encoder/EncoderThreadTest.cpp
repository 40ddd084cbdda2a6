// The encoder thread with the software board: the start paths and their refusals, the thread
// messages, player forwarding, the starting flag, and its end with or without the encoder
// window's report.

#include "EncoderHarness.h"
#include "platform/win/Tick.h"
#include "tests/support/SoftwareBoard.h"
#include "FakeDriver.h"

#include "src/encoder/EncoderMessages.h"
#include "src/encoder/EncoderThread.h"
#include "src/encoder/EncodingFlags.h"
#include "src/params/ApplyToEncoder.h"
#include "src/params/DefaultRecord.h"
#include "src/params/EclRecord.h"
#include "src/params/RecordText.h"
#include "tests/platform/board/StreamCheck.h"

#include <QJsonArray>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace fs = std::filesystem;

namespace {

// A clip table stand-in: hands out the default record under a clip name, and counts.
class RecordSource : public IClipRecordSource {
public:
    explicit RecordSource(std::string clip = "Clip1", bool gives = true)
        : m_clip(std::move(clip)), m_gives(gives) {}
    bool GetCurrentRecord(ECLRECORD* record) override
    {
        ++asked;
        if (!m_gives)
            return false;
        FillDefaultRecord(record);
        SetRecordText(record->szClipName, m_clip);
        return true;
    }
    std::atomic<int> asked{0};

private:
    std::string m_clip;
    bool m_gives;
};

// The decoder switch stand-in: records the calls and answers as told.
class FakePlayer : public IPlayerSwitch {
public:
    bool Open(std::string, win::HWND, const QRect&, bool) override { return Log("open"), opens; }
    void Close() override { Log("close"); }
    void Pause() override { Log("pause"); }
    void Stop() override { Log("stop"); }
    bool IsActive() override { return active; }
    bool IsPlaying() override { return playing; }
    bool IsIdle() override { return idle; }
    bool IsPlayingOrPaused() override { return active; }
    void StartLivePreview(CEncoder*) override { Log("live"); }
    void PlayBuffer(const void*, int, int stream) override
    {
        if (stream == 0)
            ++buffers;
    }
    std::vector<std::string> Calls()
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    std::atomic<bool> opens{true}, active{false}, playing{false}, idle{false};
    std::atomic<int> buffers{0};

private:
    void Log(const char* call)
    {
        std::lock_guard lock(m_mutex);
        m_calls.emplace_back(call);
    }
    std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

void NoSettle(std::uint32_t) {}

class EncoderThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("kivthread-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        previous = fs::current_path();
        fs::current_path(dir); // the output files go to the working folder
        UseSoftwareBoard();
        setenv("KIVBOARD_UNPACED", "1", 1);
        setenv("KIVBOARD_LOG", (dir / "delivered.log").c_str(), 1);
        unsetenv("KIVBOARD_REFUSE");
        unsetenv("KIVBOARD_ERROR_AFTER");
        ClearEclBatchActive();
        oldSettle = SetCueSettleWait(&NoSettle);
        auto fake = std::make_unique<FakePlayer>();
        player = fake.get();
        thread = std::make_unique<CEncoderThread>(std::move(fake));
    }
    void TearDown() override
    {
        thread.reset();
        SetCueSettleWait(oldSettle);
        ClearEclBatchActive();
        unsetenv("KIVBOARD_LOG");
        fs::current_path(previous);
        fs::remove_all(dir);
    }
    // Registers the report windows, resumes the thread and waits for the encoder's report.
    void Start(bool holdWindow = false)
    {
        for (auto set : {&CEncoderThread::SetPreviewWnd, &CEncoderThread::SetOwnerWnd,
                         &CEncoderThread::SetTimecodeWnd, &CEncoderThread::SetStateWnd,
                         &CEncoderThread::SetDiskSpaceWnd, &CEncoderThread::SetFileNameWnd,
                         &CEncoderThread::SetRateWnd, &CEncoderThread::SetNotifyWnd})
            ((*thread).*set)(reports.Main());
        thread->SetElapsedWnd(reports.Elapsed());
        thread->SetEclWindow(reports.Main());
        if (holdWindow) {
            thread->HoldEncoderWindow();
            thread->Resume();
            // Running, but no encoder window and so no driver yet.
            win::Sleep(300);
            ASSERT_EQ(Count(WM_ENCODER_WINDOW), 0);
            ASSERT_EQ(Count(WM_ENCODER_OBJECT), 0);
            thread->ReleaseEncoderWindow();
        } else {
            thread->Resume();
        }
        thread->SetEclTable(&table);
        ASSERT_TRUE(reports.WaitFor([&] { return !reports.Of(WM_ENCODER_OBJECT).empty(); }));
        ASSERT_TRUE(reports.WaitForState("STOPPED"));
        // Thread messages reach the thread once its start has finished.
        ASSERT_TRUE(thread->WaitUntilRunning(20000));
    }
    int Count(win::UINT message) const { return static_cast<int>(reports.Of(message).size()); }
    // The recording in the working folder: every byte the board delivered, in a system stream
    // with its video and audio (the default record's form).
    void ExpectTheRecordingWhole() const
    {
        const std::string file = (dir / "Stream.mpg").string();
        EXPECT_EQ(CompareWithLog((dir / "delivered.log").string(), {file}), "");
        const QJsonObject probe = Probe(file);
        EXPECT_EQ(probe["format"].toObject()["format_name"].toString(), QStringLiteral("mpeg"));
        QStringList kinds;
        for (const auto& st : probe["streams"].toArray())
            kinds << st.toObject()["codec_type"].toString();
        EXPECT_EQ(kinds.size(), 2) << kinds.join(QLatin1Char(',')).toStdString();
        EXPECT_TRUE(kinds.contains(QStringLiteral("video")));
        EXPECT_TRUE(kinds.contains(QStringLiteral("audio")));
    }
    bool WaitForEncoderState(bool (CEncoder::*predicate)() const)
    {
        return reports.WaitFor([&] { return (thread->Encoder().*predicate)(); });
    }

    fs::path dir, previous;
    win::ScriptedBoxes boxes;
    ReportLog reports;
    RecordSource table;
    FakePlayer* player = nullptr;
    std::unique_ptr<CEncoderThread> thread;
    CueSettleWait oldSettle = nullptr;
};

TEST_F(EncoderThreadTest, ManualStartAppliesTheRecordRecordsAndStops)
{
    Start();
    win::PostMessage(thread->Encoder().GetSafeHwnd(), WM_ENCODER_SET_PREVIEW, 8);
    ASSERT_TRUE(reports.WaitFor([&] { return thread->Encoder().IsPreviewEnabled(); }));
    thread->StartEncode(ENCTYPE_MANUAL);
    EXPECT_EQ(table.asked.load(), 1);
    EXPECT_TRUE(IsEncodingActive());
    ASSERT_TRUE(reports.WaitForState("RECORDING"));
    // The record was applied and cued before the record command.
    const auto texts = reports.StateTexts();
    const auto cued = std::find_if(texts.begin(), texts.end(),
                                   [](const std::string& t) { return t.rfind("CUED", 0) == 0; });
    EXPECT_NE(cued, texts.end());
    EXPECT_EQ(Count(WM_ENCODING_STARTED), 1);
    EXPECT_TRUE(thread->IsActive());
    EXPECT_TRUE(thread->IsRunning());
    EXPECT_FALSE(thread->CanRecord());
    EXPECT_TRUE(thread->IsBusy());
    ASSERT_TRUE(reports.WaitFor([&] { return player->buffers.load() > 0; })) << "no preview feed";
    // The preview switch during the encode stops and starts the live preview at once.
    const auto count = [&](const char* call) {
        const auto calls = player->Calls();
        return std::count(calls.begin(), calls.end(), call);
    };
    const auto lives = count("live");
    EXPECT_GE(lives, 1);
    win::PostMessage(thread->Encoder().GetSafeHwnd(), WM_ENCODER_SET_PREVIEW, 0);
    ASSERT_TRUE(reports.WaitFor([&] { return count("stop") == 1; }));
    win::PostMessage(thread->Encoder().GetSafeHwnd(), WM_ENCODER_SET_PREVIEW, 8);
    ASSERT_TRUE(reports.WaitFor([&] { return count("live") == lives + 1; }));

    thread->PostStop();
    ASSERT_TRUE(WaitForEncoderState(&CEncoder::IsStopped));
    ASSERT_TRUE(reports.WaitFor([&] { return Count(WM_ENCODING_STOPPED) == 1; }));
    EXPECT_FALSE(IsEncodingActive());
    EXPECT_FALSE(thread->IsBusy());
    ExpectTheRecordingWhole();
}

TEST_F(EncoderThreadTest, AHeldEncoderWindowIsCreatedOnceReleasedAndThenRecords)
{
    Start(true);
    thread->StartEncode(ENCTYPE_MANUAL);
    ASSERT_TRUE(reports.WaitForState("RECORDING"));
    thread->PostStop();
    ASSERT_TRUE(reports.WaitForState("STOPPED"));
}

TEST_F(EncoderThreadTest, PausedManualEncodeResumesWithoutApplyingAgain)
{
    Start();
    thread->StartEncode(ENCTYPE_MANUAL);
    ASSERT_TRUE(reports.WaitForState("RECORDING"));
    thread->PostPause();
    ASSERT_TRUE(reports.WaitForState("PAUSED"));
    EXPECT_TRUE(thread->CanRecord());
    thread->StartEncode(ENCTYPE_MANUAL);
    ASSERT_TRUE(reports.WaitFor([&] { return thread->Encoder().IsRunning(); }));
    EXPECT_EQ(table.asked.load(), 1);
    thread->PostStop();
    ASSERT_TRUE(WaitForEncoderState(&CEncoder::IsStopped));
}

// Starts that cannot go ahead leave the encoder as it was and the encoding flag clear.
TEST_F(EncoderThreadTest, RefusedStartsLeaveTheFlagClear)
{
    struct Case {
        const char* name;
        int type;
        bool withTable;
        bool tableGives;
        int modeAfter;
    };
    const Case cases[] = {
        {"manual without a table", ENCTYPE_MANUAL, false, true, ENCTYPE_MANUAL},
        {"manual, table without a record", ENCTYPE_MANUAL, true, false, ENCTYPE_MANUAL},
        {"tape deck without a deck", ENCTYPE_VTR, true, true, ENCTYPE_VTR},
        {"unknown type", 7, true, true, ENCTYPE_VTR}, // the mode stays at the last start
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordSource source("Clip1", c.tableGives);
        thread->SetEclTable(c.withTable ? &source : nullptr);
        thread->StartEncode(c.type);
        EXPECT_FALSE(IsEncodingActive());
        EXPECT_TRUE(thread->IsEncoderStopped());
        EXPECT_EQ(thread->Mode(), c.modeAfter);
        EXPECT_EQ(Count(WM_ENCODING_STARTED), 0);
        thread->SetEclTable(&table);
    }
}

// A record that sends nothing to the driver starts no encode, so the flag that locks the
// parameter pages goes again.
TEST_F(EncoderThreadTest, ARecordThatSendsNothingLeavesTheFlagClear)
{
    FakeDriver fake;
    const fs::path ini = dir / "registry.ini";
    std::ofstream(ini) << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velquor\\Tavorinex]\nLocation="
                       << FakeDriver::ModulePath() << "\n";
    setenv("KIVOSTREAM_REGISTRY", ini.c_str(), 1);
    Start();
    const auto sent = [&](const char* call) {
        const auto log = fake.Log();
        return std::count(log.begin(), log.end(), call);
    };
    thread->StartEncode(ENCTYPE_MANUAL);
    ASSERT_TRUE(reports.WaitFor([&] { return sent("CONTROL 2") == 1; }));
    const auto stops = sent("CONTROL 6"); // the open sequence sends one too
    thread->PostStop();
    ASSERT_TRUE(reports.WaitFor([&] { return sent("CONTROL 6") == stops + 1; }));
    // The driver's stopped notification has not come: that recording's stop is still due.

    struct Case {
        const char* name;
        std::uint16_t driverState;
    } cases[] = {{"the driver flushing", ENC_DRIVER_FLUSHING},
                 {"a stop still due", ENC_DRIVER_STOPPED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.SetState(c.driverState);
        thread->StartEncode(ENCTYPE_MANUAL);
        EXPECT_TRUE(reports.WaitFor([] { return !IsEncodingActive(); }, 10000))
            << [&] {
                   std::string calls;
                   for (const auto& call : fake.Log())
                       calls += call + "; ";
                   return calls;
               }();
        EXPECT_EQ(sent("CONTROL 2"), 1);
    }
    UseSoftwareBoard();
}

TEST_F(EncoderThreadTest, EclStartKeepsItsOwnBoundedCopyAndAnUnreadableListIsRefused)
{
    Start();
    const std::string path = "/clips/" + std::string(400, 'x') + ".ecl";
    thread->StartEncode(ENCTYPE_ECL, path);
    EXPECT_EQ(thread->Mode(), ENCTYPE_ECL);
    EXPECT_EQ(thread->EclFileName(), path.substr(0, CEncoderThread::kMaxPath - 1));
    // Both flags were set for the batch, and both go once the engine refuses the missing list.
    ASSERT_TRUE(reports.WaitFor([] { return !IsEclBatchActive() && !IsEncodingActive(); }));
    EXPECT_TRUE(thread->IsEncoderStopped());
    // The pause of an ECL encode does nothing; Record is offered again.
    thread->PostPause();
    EXPECT_TRUE(thread->CanRecord());
    EXPECT_FALSE(thread->IsRunning());
}

TEST_F(EncoderThreadTest, CanRecordIsFalseWhileAStartRuns)
{
    Start();
    std::vector<bool> duringStart;
    thread->SetStartingHook([&] {
        duringStart.push_back(thread->IsStarting());
        duringStart.push_back(thread->CanRecord());
    });
    thread->StartEncode(ENCTYPE_VTR); // refused at once; the hook still runs
    EXPECT_EQ(duringStart, (std::vector<bool>{true, false}));
    EXPECT_FALSE(thread->IsStarting());
    EXPECT_TRUE(thread->CanRecord());
}

TEST_F(EncoderThreadTest, PlayerModeForwardsToThePlayerAndLeavesTheFlagsAlone)
{
    Start();
    player->opens = false;
    EXPECT_FALSE(thread->OpenPlayer("a.mpg", 0, QRect(), true));
    EXPECT_FALSE(thread->IsPlayerMode());
    EXPECT_FALSE(thread->IsPlayerIdle()); // Play only in player mode
    player->idle = true;
    EXPECT_FALSE(thread->IsPlayerIdle());

    player->opens = true;
    ASSERT_TRUE(thread->OpenPlayer("a.mpg", 0, QRect(), true));
    EXPECT_TRUE(thread->IsPlayerMode());
    EXPECT_TRUE(thread->IsPlayerIdle());
    EXPECT_FALSE(thread->CanRecord());
    player->active = true;
    player->playing = true;
    EXPECT_TRUE(thread->IsActive());
    EXPECT_TRUE(thread->IsRunning());

    SetEncodingActive();
    thread->PostPause(); // the player's pause, at once
    thread->PostStop();  // the player's stop, on the thread
    ASSERT_TRUE(reports.WaitFor([&] {
        const auto calls = player->Calls();
        return std::count(calls.begin(), calls.end(), "stop") == 1;
    }));
    EXPECT_TRUE(IsEncodingActive());
    EXPECT_TRUE(thread->IsEncoderStopped());
    const auto calls = player->Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "pause"), 1);

    thread->ClosePlayer();
    EXPECT_FALSE(thread->IsPlayerMode());
    EXPECT_EQ(player->Calls().back(), "close");
}

// The thread ends whether or not the encoder window has reported itself, and whether or not an
// encode runs; a recording is closed in good order.
TEST_F(EncoderThreadTest, EndsInEveryStage)
{
    {
        CEncoderThread neverResumed;
        EXPECT_TRUE(neverResumed.EndThread());
    }
    {
        CEncoderThread justResumed;
        justResumed.Resume(); // no report windows: nobody hears of the encoder window
        EXPECT_TRUE(justResumed.EndThread());
        EXPECT_TRUE(justResumed.isFinished());
    }
    {
        CEncoderThread heldWindow; // ended before its encoder window was let be created
        heldWindow.HoldEncoderWindow();
        heldWindow.Resume();
        EXPECT_TRUE(heldWindow.EndThread());
        EXPECT_TRUE(heldWindow.isFinished());
    }
    Start();
    thread->StartEncode(ENCTYPE_MANUAL);
    ASSERT_TRUE(reports.WaitForState("RECORDING"));
    // Ended once the recording holds something, so there is a recording to close.
    const fs::path log = dir / "delivered.log";
    ASSERT_TRUE(reports.WaitFor([&] { return fs::exists(log) && fs::file_size(log) > 0; }));
    EXPECT_TRUE(thread->EndThread());
    EXPECT_TRUE(thread->isFinished());
    ExpectTheRecordingWhole();
}

} // namespace
