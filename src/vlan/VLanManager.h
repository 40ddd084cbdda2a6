#pragma once
// The program's end of a V-LAN network: one serial port with a V-LAN transmitter, and through it
// up to 31 device nodes.
//
// All protocol work runs on the thread that constructs the link (the user-interface thread), driven
// by the timer of the hidden "V-LAN Manager" window (every 10 ms while there is work, otherwise when
// the next poll or deadline falls due) and by the comm thread's wake-ups. Other threads queue
// commands, which wake the link; they go out one at a time, each with an 800 ms reply deadline. One
// re-entrant lock (LinkLock) guards the link and every device object; the notified windows must
// live on the link's thread, since they are sent to while it is held.

#include "src/params/DefaultTimeCodeMode.h"
#include "src/params/TimeCode.h"
#include "src/vlan/VLanCommand.h"
#include "src/vlan/VLanCommandText.h"
#include "src/vlan/VLanFramer.h"

#include "platform/serial/SerialPort.h"
#include "platform/win/Window.h"
#include "platform/win/WorkerThread.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

class VLanKeyboard;
class VLanNode;
class VTR;

// Called for every time-code frame of an edit while reporting is on, on the link's thread and
// without the link's lock held; it must not block. It may call back into the link, and may even
// delete it.
using VLanTimecodeCallback = void (*)(int count, void* context);

class VLanManager {
public:
    static constexpr int kNodes = 31;
    static constexpr int kRecorderNode = 30;
    // Characters of a command line before its CR.
    static constexpr std::size_t kMaxCommandText = 258;
    static constexpr std::uint64_t kReplyTimeoutMs = 800;
    static constexpr int kWriteTimeoutMs = 1000;
    // The timer ticks every kTimerMs while the link has work at hand; with nothing due it sleeps
    // until the next poll or deadline, at most kIdleTimerMaxMs. Queuing a command wakes it.
    static constexpr int kTimerMs = 10;
    static constexpr int kIdleTimerMaxMs = 100;
    static constexpr std::uint64_t kPollPeriodMs = 60;
    // After a missed reply deadline or a failed write nothing goes out until the line has been
    // quiet this long (at most kDrainMaxMs): a late reply still on its way is discarded with what
    // was buffered, so that it cannot be taken for the answer to the next command.
    static constexpr std::uint64_t kDrainQuietMs = 200;
    static constexpr std::uint64_t kDrainMaxMs = 2000;
    // Ends a line a failed write may have left half sent: CAN makes the transmitter discard it.
    static constexpr char kCancelLine[] = "\x18\r";

    // Port 1..4 ("COMn", others give 1); speed in hundreds of baud: 96, 192 or 384 (others 96).
    // A port that cannot be opened leaves the link closed for its life.
    VLanManager(int port, int speed, win::HWND owner);
    ~VLanManager();
    VLanManager(const VLanManager&) = delete;
    VLanManager& operator=(const VLanManager&) = delete;

    // The one lock of the link and its device objects; it outlives every link.
    static std::recursive_mutex& LinkLock();
    // The current link, or null; read it under LinkLock.
    static VLanManager* Current();

    bool IsOpen() const;
    bool IsLinkUp() const;
    int GetPort() const { return m_port; }
    int GetSpeed() const { return m_speed; }
    int GetLastCommError() const { return m_lastCommError; }

    // Queue a command (without its CR) whose reply goes to `node` (0: the link itself). 0 when the
    // link is not up, the text is longer than a line may be or holds a CR.
    int QueueCommand(const std::string& text, int node);
    // The same, but also 0 for node 0.
    int QueueNodeCommand(const std::string& text, int node);
    // Makes `node` the transmitter's target for node commands ("ND" when it changes). 1 while the
    // selection holds (queued now or earlier), 0 when it cannot be made.
    int SelectNode(int node);
    // "NDR" and the node, unless it was the last so named or holds no deck object.
    int SelectRecordNode(int node);

    // Node lookups; nodes outside 1..31 give 0 or none.
    bool IsNodeKnown(int node);
    bool IsVtrNode(int node);
    bool IsVtrObject(int node);
    VTR* GetVtr(int node);
    VLanNode* GetNodeObject(int node);
    int NextVtrNode(int node);
    int PrevVtrNode(int node);
    int GetNodeType(int node);
    std::string GetNodeModel(int node);
    void QueryNodeTypes();

    // Edit commands.
    int SetPreroll(const CTimeCode& tc);
    int SetPostroll(const CTimeCode& tc);
    int SetSyValue(int n);
    int SetupEdit(int side, int recordListFlag);
    int Review(int side, int recordListFlag);
    int EndEdit();
    int Abort();
    // Registers (or, with null, clears) the time-code callback. Once this returns, the callback it
    // replaced is never called again: a call running on the link's thread is waited for (unless
    // this is called from within that call), so its context may be freed right after. Do not call
    // it from another thread while holding LinkLock: the running call may need the lock.
    void SetTimecodeCallback(VLanTimecodeCallback callback, void* context);
    int SetTimecodeReporting(int n);

    // State read by the device objects and the panels.
    int GetVersion() const;
    bool IsQxaMode() const;
    int GetSnState() const;
    int GetSystemMode() const;
    int GetSystemFlags() const;
    std::string GetIdentification() const;
    CTimeCode GetPreroll() const;
    CTimeCode GetPostroll() const;
    int GetRecordDeckNode() const;
    int GetEditRecorderNode() const;
    // The node last selected with "NDR" (0 for none).
    int GetRecordNode() const;

    // The edit keyboard that takes "KG" replies and type-1 packets; null for none.
    void SetKeyboard(VLanKeyboard* keyboard);
    VLanKeyboard* GetKeyboard() const;

private:
    friend class VLanNode;
    friend class VTR;

    void OpenPort(int port, int speed);
    void CommThreadBody();
    win::LRESULT WindowProc(const win::Message& msg);
    int SendCommand(VLanCommand command);
    // False when the link was deleted meanwhile (by the time-code callback): touch nothing then.
    bool ReadAndDispatch();
    void ArmTimer();
    std::uint64_t NextWorkDue(std::uint64_t now) const;
    void BeginDrain();
    bool Draining();
    void EndLine();
    void EndPoll(const VLanCommand& command);
    bool ReplyFits(const VLanCommand& command, const std::string& reply) const;
    bool CallbackRegistered() const;
    int CheckReplyTimeout();
    void OnTick();
    void SendPolls();
    void DispatchText(const std::string& text);
    void HandleBinaryFrame(const std::string& frame);
    void HandleStatusRecords(std::string_view data);
    void HandleLinkReply(const VLanCommand& command, const std::string& reply);
    void HandleIdReply(const std::string& reply);
    void HandleQvReply(const std::string& reply);
    void HandleDtReply(const VLanCommand& command, const std::string& reply);
    void HandleSnReply(const std::string& reply);
    void SelectionFailed(unsigned selection);
    void LoseLink();
    void ResetNodes();
    void NotifyState(win::WPARAM state);
    void NotifyWindows(win::UINT message, win::WPARAM wParam, const std::string& text);
    int QueueTagged(const std::string& text, int node, unsigned selection);
    bool InNodeRange(int node) const { return node >= 1 && node <= kNodes; }

    // Used by the device objects (under the lock).
    void Register(int node, VLanNode* object);
    void Unregister(VLanNode* object);
    int QueueSelectedCommand(const std::string& text, int node);
    void RestartQxaPolling() { m_nextQxaTime = 0; }
    void SetRecordDeckNode(int node) { m_recordDeckNode = node; }
    void SetEditRecorderNode(int node) { m_editRecorderNode = node; }

    std::deque<VLanCommand> m_queue;
    std::optional<VLanCommand> m_pending;
    std::uint64_t m_replyDeadline = 0;

    serial::SerialPort m_serial;
    bool m_open = false;
    std::atomic<bool> m_run{false};
    win::WorkerThread m_commThread;
    std::atomic<std::uint64_t> m_receiveStamp{0};
    std::unique_ptr<win::Window> m_window;
    win::HWND m_hwnd = 0;
    int m_lastCommError = 0;

    int m_port = 1;
    int m_speed = 96;
    int m_recordNodeCache = 0;
    int m_selectedNode = 0;
    unsigned m_selection = 0; // id of the last "ND" queued by SelectNode
    bool m_identified = false;
    int m_snState = -1;
    CTimeCode m_preroll;
    CTimeCode m_postroll;
    int m_recordDeckNode = -1;
    int m_editRecorderNode = -1;
    int m_version = 0;
    int m_pendingDtCount = 0;
    int m_syValue = 0;
    int m_systemMode = 0;
    int m_systemFlags = 0;
    int m_editSide = 0;
    bool m_qxaMode = false;
    bool m_qxOutstanding = false;
    bool m_snOutstanding = false;
    int m_elapsed = 0;
    int m_qlState = 0;
    bool m_timecodeArmed = false;
    // The registered callback and the calls of it in progress. Shared, so that a call can finish
    // its bookkeeping even when the callback has deleted the link.
    struct TimecodeSlot {
        std::mutex mutex;
        std::condition_variable idle;
        VLanTimecodeCallback callback = nullptr;
        void* context = nullptr;
        int running = 0;
        std::thread::id runner;
    };
    std::shared_ptr<TimecodeSlot> m_timecode = std::make_shared<TimecodeSlot>();
    std::optional<int> m_callbackDue; // a count to hand to the callback once the lock is released
    // False once the destructor has run; held by the window's handler and by a running dispatch.
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
    int m_windowProcDepth = 0; // changed on the link's thread only
    const std::thread::id m_linkThread = std::this_thread::get_id();
    int m_timerPeriod = kTimerMs;
    bool m_wakePosted = false;
    bool m_draining = false;
    std::uint64_t m_drainQuietUntil = 0;
    std::uint64_t m_drainEnd = 0;
    bool m_lineNeedsEnd = false; // a write failed: end the line before the next command
    std::uint64_t m_nextQxaTime = 0;

    VLanKeyboard* m_keyboard = nullptr;
    win::HWND m_owner = 0;
    win::HWND m_monitor = 0;
    std::array<win::HWND, 4> m_notified{};
    std::array<VLanNode*, kNodes + 1> m_nodes{}; // index 0 unused
    std::string m_identification;
    std::array<char, kNodes + 1> m_nodeTypes{};
    std::array<std::string, kNodes + 1> m_nodeModels;
    VLanFramer m_framer;
};
