#pragma once
// Encodes a saved clip list unattended, clip by clip, on a worker thread of its own. Each clip's
// Encode Mode decides how it starts and ends: "Scheduler Only" clips start at Time On and end at
// Time Off, "Scheduler & VTR" clips wait for Time On and are then rolled on their deck, "VTR Only"
// clips are rolled at once. A rolled clip plays from Mark In to Mark Out through a V-LAN edit
// whose time-code callback starts the encoder half-way through the preroll and ends the clip after
// the postroll. Clips named "APPEND" continue the previous clip's output file.
//
// Threads: the encoder thread calls StartEcl, Stop and Pause; the user-interface thread calls the
// queries and runs the time-code callback; the worker runs the batch. They meet through the named
// events and posted messages. Decks are held as node numbers and looked up again in the link,
// which is itself revalidated, under the link's lock at each use: nothing the tape-deck panel
// frees is used afterwards.

#include "src/ecl/EclClock.h"
#include "src/ecl/EclEngineMessages.h"
#include "src/ecl/EclSchedule.h"
#include "platform/driver/EncoderProtocol.h"
#include "src/params/EclRecord.h"

#include "platform/win/NamedEvent.h"
#include "platform/win/WorkerThread.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CEncoder;
class VLanManager;
class VTR;

class CEclEncodeEngine {
public:
    // Reads a clip list: true with its records, false when it cannot be used (after its own
    // message, if any).
    using BatchReader = std::function<bool(const std::string& path, std::vector<ECLRECORD>& out)>;

    static constexpr const char* kEncodeEclEvent = "ENCODE ECL";
    static constexpr const char* kQuitEvent = "QUIT ECL ENCODE";
    static constexpr const char* kStopEvent = "STOP ECL ENCODE";
    static constexpr const char* kReadyEvent = "ENCODE READY";
    static constexpr const char* kCompleteEvent = "VTR ENCODE COMPLETE";
    static constexpr const char* kEncoderErrorEvent = "ENCODER_ERROR";
    static constexpr const char* kVtrErrorEvent = "VTR ERROR";
    static constexpr const char* kNoDecksText =
        "The ECL could not be encoded.  Please check the VTR setup";
    static constexpr const char* kErrorCaption = "ECL Error";
    static constexpr int kBatchDisposition = 2; // create or overwrite, without asking
    static constexpr win::DWORD kReadySliceMs = 3000;
    static constexpr win::DWORD kQuitBoundMs = 5000;

    // How long a roll may go without a time-code count before it counts as a deck error: before
    // its first count (the decks still cue) and between two counts.
    struct RollBounds {
        win::DWORD firstCountMs = 120000;
        win::DWORD betweenCountsMs = 2000;
    };

    CEclEncodeEngine();
    ~CEclEncodeEngine();
    CEclEncodeEngine(const CEclEncodeEngine&) = delete;
    CEclEncodeEngine& operator=(const CEclEncodeEngine&) = delete;

    // Creates the events and the worker thread.
    void Start();
    // Loads and checks the batch and lets the worker run it; false when refused.
    bool StartEcl(const std::string& path);
    // Aborts a running batch; does nothing while idle.
    void Stop();
    void Pause() {}
    // Ends the worker (aborting a running batch) within kQuitBoundMs; true when it has ended.
    bool Quit();

    bool IsBusy() const { return m_running.load() != 0; }
    bool IsIdle() const { return m_running.load() == 0; }

    void SetEncoder(CEncoder* encoder) { m_encoder.store(encoder); }
    void SetTapedeckWindow(win::HWND wnd) { m_tapedeckWnd.store(wnd); }
    void SetEclWindow(win::HWND wnd) { m_eclWnd.store(wnd); }
    void SetVLanManager(VLanManager* link) { m_link.store(link); }
    // The edit recorder (the deck on node 30); null for none. Called with a live deck.
    void SetRecorderVtr(const VTR* recorder);
    // Replacements for tests and benchmarks; set before Start.
    void SetBatchReader(BatchReader reader) { m_reader = std::move(reader); }
    void SetClock(std::shared_ptr<const IEclClock> clock) { m_clock = std::move(clock); }
    void SetRollBounds(const RollBounds& bounds) { m_bounds = bounds; }

    // The V-LAN link's time-code callback (user-interface thread).
    static void OnTimingCallback(int count, void* engine);

    int CurrentIndex() const { return m_currentIndex.load(); }
    int RecordCount() const { return m_recordCount.load(); }

private:
    enum class Outcome { Next, Skip, BatchEnd, Quit };

    void ThreadProc();
    Outcome RunBatch();
    void FinishBatch();
    void Abort();
    bool LoadBatch(const std::string& path);
    Outcome LoadClip(int i);
    Outcome WaitReady();
    Outcome SchedulerWait(std::int64_t timeOnMs);
    Outcome OpenClipOutput();
    bool PrepareClip();
    bool PrepareRoll(std::string& why);
    Outcome WaitClip(std::int64_t timeOffMs);
    void EndOfClip(int i);
    void OnCount(int count);
    void ClearCallback();
    void ShowError(const std::string& text);
    // The clip's output name as a full path, so that two spellings of one file compare equal.
    static std::string OutputKey(const ECLRECORD& record);
    // Tells the operator, once the batch has ended, which clips were left out for that reason.
    void ReportRefusedOverwrites();
    void PostEcl(win::UINT message, win::WPARAM wParam = 0);
    void PostTapedeck(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

    // Runs fn with the link under its lock when the link set is still the current one.
    bool WithLink(const std::function<void(VLanManager&)>& fn) const;
    // Runs fn on the deck of `node` as the link holds it now, under the link's lock; false when
    // there is none.
    bool WithDeck(int node, const std::function<void(VTR&)>& fn) const;
    // The clip's deck: its VTR # is 1..31 and the panel gave a deck for it at the batch start.
    int ClipDeckNode() const;
    bool WithClipDeck(const std::function<void(VTR&)>& fn) const;
    void StopClipDeck();

    std::atomic<CEncoder*> m_encoder{nullptr};
    // Node n holds a deck of the batch (index 0 unused); worker and encoder thread in turn.
    std::array<bool, EclDeckTable::kSlots + 1> m_deckGiven{};
    std::vector<ECLRECORD> m_records;
    ECLRECORD m_current{};
    ECLRECORD m_next{};
    std::vector<std::string> m_refusedOverwrites; // clips left out of the running batch
    std::atomic<win::HWND> m_tapedeckWnd{0};
    std::atomic<win::HWND> m_eclWnd{0};
    std::string m_path;
    std::string m_outputName;
    std::atomic<int> m_recordCount{-1};
    std::atomic<int> m_currentIndex{0};
    win::HANDLE m_encodeEcl, m_quit, m_stop, m_ready, m_complete, m_encoderError, m_vtrError;
    std::mutex m_stateLock; // the batch-running flag against Stop
    std::atomic<int> m_running{0};
    std::atomic<VLanManager*> m_link{nullptr};
    std::atomic<int> m_recorderNode{0};
    BatchReader m_reader;
    std::shared_ptr<const IEclClock> m_clock;
    RollBounds m_bounds;

    // The roll in progress, shared with the time-code callback.
    mutable std::mutex m_rollLock;
    CEclRollGate m_gate;
    EncoderStartBlock m_startBlock{};
    CTimeCode m_rollInPoint;
    int m_rollPreroll = 0;
    bool m_rollSameDeckNext = false;
    int m_rollNode = 0;
    std::uint64_t m_lastCountTick = 0;
    bool m_rollCounted = false;

    win::WorkerThread m_thread; // last: ended before anything above goes
    bool m_started = false;
};
