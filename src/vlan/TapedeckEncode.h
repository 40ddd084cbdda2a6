#pragma once
// The tape-deck encode sequencer: encodes the span between one deck's in and out points. It rolls
// the deck through a V-LAN edit, starts the encoder half-way through the preroll with a start
// block carrying the start time code and the marks (the driver ends the recording at Mark Out by
// itself), and ends the roll after the postroll. Its cycles run on a worker thread of its own,
// which meets the encoder thread, the user-interface thread and the encoder through named events.
//
// Decks are held as node numbers and looked up again in the current link, under the link's lock,
// at every use: a deck object the tape-deck panel deletes or rebuilds during a roll is never
// reached afterwards. The link handed in is used only while it is the current link.
//
// The time-code callback runs on the link's thread. It acts on the first count at or past the
// start count and the first at or past the end count, each once per roll, so a late or skipped
// frame cannot leave a roll running; a roll in which neither counts, the deck's time code nor the
// transmitter's mode move for kStallBoundMs raises "VTR ERROR" and is aborted.

#include "platform/driver/EncoderProtocol.h"
#include "src/params/TimeCode.h"
#include "src/vlan/SequencerEncoder.h"

#include "platform/win/NamedEvent.h"
#include "platform/win/WinTypes.h"
#include "platform/win/WorkerThread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class VLanManager;
class VTR;

class CTapedeckEncode {
public:
    // How long Quit waits for the worker thread.
    static constexpr win::DWORD kQuitBoundMs = 5000;
    // A roll that shows no progress for this long has stalled.
    static constexpr std::uint64_t kStallBoundMs = 5000;
    // The run wait looks at the roll's progress this often.
    static constexpr win::DWORD kWatchSliceMs = 100;
    // Roles of the edit.
    static constexpr int kRoleSource = 2;
    static constexpr int kRoleEditRecorder = 5;

    CTapedeckEncode();
    // Quits the worker thread and waits for it: nothing it uses goes before it has ended.
    ~CTapedeckEncode();
    CTapedeckEncode(const CTapedeckEncode&) = delete;
    CTapedeckEncode& operator=(const CTapedeckEncode&) = delete;

    // Opens the events and starts the worker thread; 1, or 0 when the thread cannot be started.
    int Start();
    // 1 when the deck's in point lies before its out point, an encoder is set and the tape-deck
    // panel is set and shown. The deck is given by object (on the link's thread) or by node.
    int CanEncode(const VTR* deck);
    int CanEncodeNode(int node);
    // Starts a cycle on the deck of that node; 1 when it is accepted.
    int BeginEncode(int node);
    // Ends the running cycle (the roll is aborted); nothing while idle. 1.
    int StopEncode();
    // A pause has no effect on a roll. 1.
    int PauseEncode();
    // Ends the worker thread (the running roll is aborted first); waits up to kQuitBoundMs.
    void Quit();

    // The worker runs and takes begins.
    bool IsStarted() const { return m_started.load(); }
    int IsBusy() const { return m_busy.load(); }
    int IsIdle() const { return m_busy.load() != 1; }

    void SetEncoder(ISequencerEncoder* encoder) { m_encoder.store(encoder); }
    void SetTapedeckWindow(win::HWND wnd) { m_tapedeckWnd.store(wnd); }
    // Whether the tape-deck panel is shown; the panel reports it as it changes.
    void SetTapedeckVisible(bool visible) { m_tapedeckVisible.store(visible); }
    void SetEclWindow(win::HWND wnd) { m_eclWnd.store(wnd); }
    void SetVLanManager(VLanManager* link) { m_link.store(link); }
    // The edit recorder (the deck on node 30); null for none.
    void SetRecorderVtr(const VTR* recorder);

    // The link's time-code callback; the context is the roll's registration, not the object.
    static void OnTimingCallback(int count, void* context);

    // What the last roll was prepared with.
    EncoderStartBlock GetStartBlock() const;
    int GetStartCount() const;
    int GetEndCount() const;
    // For tests: a shorter stall bound.
    void SetStallBound(std::uint64_t ms) { m_stallBoundMs.store(ms); }

    struct Roll; // shared with the callback

private:
    void ThreadBody();
    int WaitAndRun();
    int RunCycle();
    int RunEncode();
    int PrepareRoll(int node);
    // Waits for the end of the roll; the result of the cycle.
    int WaitForRollEnd(int node);
    void AbortRoll(int node, bool stopEncoder);
    void EndRoll();
    bool RollProgressed(int node);
    VLanManager* CurrentLink() const; // under the link's lock
    void Post(win::UINT message) const;

    std::atomic<ISequencerEncoder*> m_encoder{nullptr};
    std::atomic<int> m_deckNode{0};
    std::atomic<int> m_recorderNode{0};
    std::atomic<VLanManager*> m_link{nullptr};
    std::atomic<int> m_busy{0};
    std::atomic<win::HWND> m_tapedeckWnd{0};
    std::atomic<bool> m_tapedeckVisible{false};
    std::atomic<win::HWND> m_eclWnd{0};
    std::atomic<std::uint64_t> m_stallBoundMs{kStallBoundMs};

    win::HANDLE m_completeEvent, m_startEvent, m_quitEvent, m_stopEvent, m_pauseEvent,
        m_readyEvent, m_errorEvent, m_vtrErrorEvent;
    std::vector<win::HANDLE> m_beginSet, m_readySet, m_runSet;

    // Begin, stop and the end of a cycle agree under this lock, so a stop never outlives the
    // cycle it was meant for.
    std::mutex m_cycleLock;
    // Set once the events and the worker exist; read from the other threads before they use them.
    std::atomic<bool> m_started{false};

    std::shared_ptr<Roll> m_roll;
    std::uintptr_t m_rollId = 0;
    // Progress of the roll as the watch last saw it (worker thread only).
    int m_seenCount = -1;
    int m_seenPosition = 0;
    int m_seenMode = -1;
    std::uint64_t m_lastProgress = 0;

    win::WorkerThread m_thread;
};
