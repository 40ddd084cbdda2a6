#pragma once
// The ECL engine inside the encoder thread with the software board, and stand-ins on the test's
// main thread for the two panels it talks to: the tape-deck panel (it answers the engine's request
// for the decks, builds a deck object for every deck the link reports and records what the engine
// shows it) and the ECL panel (it records the engine's messages). Clip lists are handed to the
// engine as saved files; a V-LAN link on the simulator is there for the deck tests.

#include "tests/encoder/EncoderHarness.h"
#include "tests/support/SoftwareBoard.h"

#include "src/ecl/EclEngineMessages.h"
#include "src/ecl/EclFileIo.h"
#include "src/ecl/EclFormat.h"
#include "src/encoder/EncoderMessages.h"
#include "src/encoder/EncoderThread.h"
#include "src/encoder/EncodingFlags.h"
#include "src/params/ApplyToEncoder.h"
#include "src/params/DefaultRecord.h"
#include "src/params/RecordText.h"
#include "src/params/ScheduleTypes.h"
#include "src/vlan/VLanManager.h"
#include "src/vlan/VLanMessages.h"
#include "src/vlan/VTR.h"
#include "tools/vlansim/VLanSimulator.h"

#include "platform/win/NamedEvent.h"
#include "platform/win/ScriptedBoxes.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// The board plugin resolves the message entry from the program that loads it.
[[gnu::used]] static auto* const kEclPostEntry = &KivPostMessage;

inline void EclNoSettle(std::uint32_t) {}

// A clip record as the clip table would save it.
inline ECLRECORD EclClip(const std::string& name, const char* mode)
{
    ECLRECORD r{};
    FillDefaultRecord(&r);
    SetRecordText(r.szClipName, name);
    SetRecordText(r.szEncodeMode, mode);
    SetRecordText(r.szSmpteMode, "SMPTE 30");
    return r;
}

inline std::string EclTimeText(std::time_t t)
{
    CScheduleTimeType time;
    time.SetTime(t);
    return time.GetText();
}

// Now, rounded up to the next whole second, as a Time On can only be given in seconds.
inline std::time_t EclNextSecond()
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return static_cast<std::time_t>(ms / 1000 + 1);
}

inline void EclSchedule(ECLRECORD& r, std::time_t on, std::time_t off)
{
    SetRecordText(r.szTimeOn, EclTimeText(on));
    SetRecordText(r.szTimeOff, EclTimeText(off));
}

// Everything "ffmpeg -v error" says about decoding the whole file; empty for a clean stream.
inline std::string DecodeErrors(const std::string& path)
{
    const std::string cmd = "ffmpeg -nostdin -v error -i '" + path + "' -f null - 2>&1";
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        ::pclose(p);
    } else {
        out = "ffmpeg did not run";
    }
    return out;
}

class EclEngineFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() /
              ("kivecl-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir); // the output files go to the working folder
        UseSoftwareBoard();
        setenv("KIVBOARD_UNPACED", "1", 1);
        unsetenv("KIVBOARD_REFUSE");
        unsetenv("KIVBOARD_ERROR_AFTER");
        ClearEclBatchActive();
        oldSettle = SetCueSettleWait(&EclNoSettle);
        tapedeck = std::make_unique<win::Window>(
            [this](const win::Message& m) { return OnTapedeck(m); });
        ecl = std::make_unique<win::Window>([this](const win::Message& m) {
            eclMessages.push_back(m);
            return win::LRESULT{0};
        });
    }

    void TearDown() override
    {
        thread.reset();
        decks.clear();
        link.reset();
        if (sim)
            sim->Stop();
        sim.reset();
        SetCueSettleWait(oldSettle);
        ClearEclBatchActive();
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(dir);
    }

    // The encoder thread with the panels registered and the clip lists of `lists`.
    void StartThread()
    {
        thread = std::make_unique<CEncoderThread>();
        for (auto set : {&CEncoderThread::SetPreviewWnd, &CEncoderThread::SetOwnerWnd,
                         &CEncoderThread::SetTimecodeWnd, &CEncoderThread::SetStateWnd,
                         &CEncoderThread::SetDiskSpaceWnd, &CEncoderThread::SetFileNameWnd,
                         &CEncoderThread::SetRateWnd, &CEncoderThread::SetNotifyWnd})
            ((*thread).*set)(reports.Main());
        thread->SetElapsedWnd(reports.Elapsed());
        thread->SetTapedeckWindow(tapedeck->Handle());
        thread->SetEclWindow(ecl->Handle());
        if (clock)
            thread->EclEngine().SetClock(clock);
        thread->EclEngine().SetRollBounds(bounds);
        thread->Resume();
        ASSERT_TRUE(reports.WaitFor([&] { return !reports.Of(WM_ENCODER_OBJECT).empty(); }));
        ASSERT_TRUE(reports.WaitForState("STOPPED"));
        // The thread takes messages once its start has ended, a little after the encoder's report.
        ASSERT_TRUE(Pump([&] { return thread->ThreadId() != 0; }));
        if (link) {
            thread->SetVLanManager(link.get());
            thread->SetRecorderVtr(Deck(VLanManager::kRecorderNode).get());
        }
    }

    // The simulator and a link on it; the panel builds the deck objects when the models are in.
    void OpenLink(vlansim::SimOptions options)
    {
        sim = std::make_unique<vlansim::VLanSimulator>(std::move(options));
        ASSERT_TRUE(sim->Start());
        ::setenv("KIVOSTREAM_COM1", sim->DevicePath().c_str(), 1);
        link = std::make_unique<VLanManager>(1, 384, tapedeck->Handle());
        ASSERT_TRUE(Pump([&] { return modelsComplete; }));
        for (const auto& deck : decks) {
            const int node = deck->GetNode();
            if (node == VLanManager::kRecorderNode)
                continue;
            ASSERT_TRUE(Pump([&] {
                return deck->GetReportedType() == 1 && deck->GetStatus() != VTR::kStatusOffLine &&
                       deck->GetStatus() != VTR::kStatusUnknown;
            })) << "deck " << node;
        }
    }

    std::shared_ptr<VTR> Deck(int node) const
    {
        for (const auto& deck : decks)
            if (deck->GetNode() == node)
                return deck;
        return nullptr;
    }

    // Saves the list as the clip list does and starts its batch.
    void RunBatch(const std::vector<ECLRECORD>& records, const std::string& name = "batch.ecl")
    {
        const std::string path = (dir / name).string();
        ASSERT_TRUE(ecl::WriteFileReplacing(path, ecl::WriteEclBuffer(records)));
        thread->StartEncode(ENCTYPE_ECL, path);
    }

    bool Pump(const std::function<bool()>& done, int boundMs = 30000)
    {
        return reports.WaitFor(done, boundMs);
    }

    int EclCount(win::UINT message) const
    {
        int n = 0;
        for (const auto& m : eclMessages)
            n += m.message == message;
        return n;
    }
    std::vector<win::WPARAM> EclParams(win::UINT message) const
    {
        std::vector<win::WPARAM> out;
        for (const auto& m : eclMessages)
            if (m.message == message)
                out.push_back(m.wParam);
        return out;
    }
    bool WaitFinished(int boundMs = 60000)
    {
        return Pump([&] { return EclCount(WM_ECL_BATCH_FINISHED) > 0 && thread->EclEngine().IsIdle(); },
                    boundMs);
    }
    // Ends the encoder thread, so every file is finished and closed.
    void EndThread() { thread.reset(); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }
    // What the tape-deck panel does when the link reports its devices again.
    void RebuildDecks() { BuildDecks(); }

    std::filesystem::path dir, previous;
    win::ScriptedBoxes boxes;
    ReportLog reports;
    std::unique_ptr<win::Window> tapedeck, ecl;
    std::vector<win::Message> eclMessages, tapedeckMessages;
    std::unique_ptr<vlansim::VLanSimulator> sim;
    std::unique_ptr<VLanManager> link;
    std::vector<std::shared_ptr<VTR>> decks;
    bool modelsComplete = false;
    bool giveDecks = true; // the panel hands its decks to the engine
    std::shared_ptr<const IEclClock> clock;
    CEclEncodeEngine::RollBounds bounds;
    std::unique_ptr<CEncoderThread> thread;
    CueSettleWait oldSettle = nullptr;

private:
    win::LRESULT OnTapedeck(const win::Message& m)
    {
        if (m.message == WM_VLAN_STATE) {
            if (m.wParam == VLAN_STATE_MODELS_COMPLETE) {
                BuildDecks();
                modelsComplete = true;
            }
            return 0;
        }
        if (m.message == WM_TAPEDECK_GET_VTRS) {
            const auto* table = std::any_cast<std::shared_ptr<EclDeckTable>>(&m.payload);
            if (table && *table && giveDecks)
                for (const auto& deck : decks)
                    if (deck->GetNode() >= 1 && deck->GetNode() <= EclDeckTable::kSlots)
                        (*table)->decks[static_cast<std::size_t>(deck->GetNode() - 1)] = deck.get();
        }
        tapedeckMessages.push_back(m);
        return 0;
    }

    void BuildDecks()
    {
        decks.clear();
        for (int n = 1; n <= VLanManager::kNodes; ++n) {
            if (link->GetNodeType(n) != 1)
                continue;
            decks.push_back(std::make_shared<VTR>(n));
            decks.back()->SetIndex(n);
        }
        if (!Deck(VLanManager::kRecorderNode)) {
            decks.push_back(std::make_shared<VTR>(VLanManager::kRecorderNode));
            decks.back()->SetIndex(VLanManager::kRecorderNode);
            decks.back()->SetRole(5);
        }
    }
};
