#include "src/vlan/VLanManager.h"

#include "src/vlan/VLanKeyboard.h"
#include "src/vlan/VLanMessages.h"
#include "src/vlan/VLanNode.h"
#include "src/vlan/VTR.h"

#include "platform/win/Tick.h"

#include <algorithm>

namespace {

VLanManager* g_link = nullptr; // guarded by LinkLock()

} // namespace

std::recursive_mutex& VLanManager::LinkLock() {
    static std::recursive_mutex lock;
    return lock;
}

VLanManager* VLanManager::Current() {
    std::lock_guard lock(LinkLock());
    return g_link;
}

VLanManager::VLanManager(int port, int speed, win::HWND owner) {
    std::lock_guard lock(LinkLock());
    m_nodeTypes.fill('0');
    m_notified[0] = owner;
    m_owner = owner;
    m_monitor = owner;
    const int rate = GetDefaultFrameRate();
    m_preroll = CTimeCode(7 * rate, 0);
    m_postroll = CTimeCode(1 * rate, 0);
    g_link = this;

    m_window = std::make_unique<win::Window>(
        [this, alive = m_alive](const win::Message& msg) -> win::LRESULT {
            // A message may still be delivered after the link was deleted within its own handler.
            return *alive ? WindowProc(msg) : 0;
        });
    m_hwnd = m_window->Handle();
    m_window->setObjectName(QStringLiteral("V-LAN Manager"));
    m_window->SetTimer(1, kTimerMs);
    OpenPort(port, speed);
    if (!m_open) {
        // A closed link stays closed: its timer has nothing to do but need not spin.
        m_timerPeriod = kIdleTimerMaxMs;
        m_window->SetTimer(1, m_timerPeriod);
    }
}

VLanManager::~VLanManager() {
    std::lock_guard lock(LinkLock());
    *m_alive = false;
    if (m_open) {
        m_run = false;
        m_serial.CancelWait();
        m_commThread.Join(5000);
        // Nothing the comm thread uses may go before it has ended: wait on when it is late.
        while (!m_commThread.Join(1000)) {
        }
        m_serial.Purge();
        m_serial.Close();
        m_open = false;
    }
    m_pending.reset();
    if (m_window) {
        m_window->KillTimer(1);
        if (m_windowProcDepth > 0)
            m_window.release()->deleteLater(); // deleted from within its own handler
        else
            m_window.reset();
    }
    m_queue.clear();
    // Device objects may outlive the link: they forget it rather than reach into freed memory.
    for (int n = 1; n <= kNodes; ++n) {
        if (m_nodes[n]) {
            m_nodes[n]->m_node = 0;
            m_nodes[n] = nullptr;
        }
    }
    if (m_keyboard)
        m_keyboard->m_link = nullptr;
    if (g_link == this)
        g_link = nullptr;
}

void VLanManager::SetKeyboard(VLanKeyboard* keyboard) {
    std::lock_guard lock(LinkLock());
    m_keyboard = keyboard;
}

VLanKeyboard* VLanManager::GetKeyboard() const {
    std::lock_guard lock(LinkLock());
    return m_keyboard;
}

void VLanManager::OpenPort(int port, int speed) {
    if (port < 1 || port > 4)
        port = 1;
    if (speed != 96 && speed != 192 && speed != 384)
        speed = 96;
    m_port = port;
    m_speed = speed;

    if (m_serial.Open(serial::DevicePathForPort(port))) {
        if (m_serial.Configure(speed * 100, VLanFramer::CR)) {
            m_run = true;
            m_commThread.SetBody([this] { CommThreadBody(); });
            if (m_commThread.Resume()) {
                m_open = true;
            } else {
                m_run = false;
                m_lastCommError = EAGAIN;
                m_serial.Close();
            }
        } else {
            m_lastCommError = m_serial.LastError();
            m_serial.Close();
        }
    } else {
        m_lastCommError = m_serial.LastError();
    }

    m_version = 0;
    m_identified = false;
    m_snOutstanding = false;
    m_qxOutstanding = false;
    m_qxaMode = false;
    m_nextQxaTime = 0;
    m_framer.Clear();
    ResetNodes();
    m_queue.clear();
    if (m_open)
        SendCommand(VLanCommand{0, "\rZZ", 0});
}

void VLanManager::CommThreadBody() {
    while (m_run) {
        std::uint64_t stamp = 0;
        if (!m_serial.WaitEvent(stamp))
            break;
        m_receiveStamp = stamp;
        win::PostMessage(m_hwnd, WM_COMMNOTIFY);
    }
}

win::LRESULT VLanManager::WindowProc(const win::Message& msg) {
    if ((msg.message != win::WM_TIMER && msg.message != WM_COMMNOTIFY) || !IsOpen())
        return 0;
    const auto alive = m_alive;
    ++m_windowProcDepth;
    if (!ReadAndDispatch())
        return 0; // the link has gone
    {
        std::lock_guard lock(LinkLock());
        if (msg.message == WM_COMMNOTIFY)
            m_wakePosted = false;
        if (msg.message == WM_COMMNOTIFY || !CheckReplyTimeout())
            OnTick();
        if (*alive)
            ArmTimer();
    }
    if (*alive)
        --m_windowProcDepth;
    return 0;
}

bool VLanManager::IsOpen() const {
    std::lock_guard lock(LinkLock());
    return m_open;
}

bool VLanManager::IsLinkUp() const {
    std::lock_guard lock(LinkLock());
    return m_open && m_identified;
}

int VLanManager::QueueTagged(const std::string& text, int node, unsigned selection) {
    std::lock_guard lock(LinkLock());
    if (!m_open || !m_identified)
        return 0;
    // A longer line, or one with a CR of its own, would not reach the transmitter as one command.
    if (text.size() > kMaxCommandText || text.find('\r') != std::string::npos)
        return 0;
    m_queue.push_back(VLanCommand{node, text, selection});
    // A sleeping timer would hold the command back: wake the link's thread now. The link's own
    // handler (its polls, and the windows it notifies) needs no wake: it sets the timer again
    // for what it queued as it returns.
    const bool handlerRearms =
        std::this_thread::get_id() == m_linkThread && m_windowProcDepth > 0;
    if (m_timerPeriod > kTimerMs && !m_wakePosted && !handlerRearms) {
        m_wakePosted = true;
        win::PostMessage(m_hwnd, WM_COMMNOTIFY);
    }
    return 1;
}

void VLanManager::ArmTimer() {
    const std::uint64_t now = win::GetTickCount64();
    const std::uint64_t due = NextWorkDue(now);
    const int period = static_cast<int>(std::clamp<std::uint64_t>(
        due > now ? due - now : 0, kTimerMs, kIdleTimerMaxMs));
    if (period != m_timerPeriod && m_window) {
        m_timerPeriod = period;
        m_window->SetTimer(1, period);
    }
}

std::uint64_t VLanManager::NextWorkDue(std::uint64_t now) const {
    if (m_draining)
        return std::min(m_drainQuietUntil, m_drainEnd);
    // A queued command waits for the pending one's reply, which wakes the link by itself: only
    // the reply deadline and the polls below are timed then.
    if (m_lineNeedsEnd || (!m_pending && (!m_queue.empty() || !m_identified)))
        return now;
    std::uint64_t due = now + kIdleTimerMaxMs;
    if (m_pending)
        due = std::min(due, m_replyDeadline + 1);
    if (!m_identified)
        return due;
    if (m_qxaMode && !m_qxOutstanding)
        due = std::min(due, m_nextQxaTime);
    // When each node object's own poll falls due (the conditions of VTR::Poll and VLanNode::Poll).
    for (int n = 1; n <= kNodes; ++n) {
        const VLanNode* node = m_nodes[n];
        if (!node || node->m_pollOutstanding)
            continue;
        if (const auto* deck = dynamic_cast<const VTR*>(node)) {
            if (deck->m_reportedType == 1 ? m_qxaMode : deck->m_role == 5)
                continue;
        } else if (m_systemMode != 0 && m_systemMode != 8) {
            continue;
        }
        due = std::min(due, node->m_nextPoll);
    }
    return due;
}

int VLanManager::QueueCommand(const std::string& text, int node) {
    return QueueTagged(text, node, 0);
}

int VLanManager::QueueNodeCommand(const std::string& text, int node) {
    if (node == 0)
        return 0;
    return QueueTagged(text, node, 0);
}

int VLanManager::QueueSelectedCommand(const std::string& text, int node) {
    std::lock_guard lock(LinkLock());
    if (node == 0 || m_selectedNode != node)
        return 0;
    return QueueTagged(text, node, m_selection);
}

int VLanManager::SelectNode(int node) {
    std::lock_guard lock(LinkLock());
    if (!IsNodeKnown(node) || !IsLinkUp())
        return 0;
    if (node == m_selectedNode)
        return 1;
    const unsigned selection = m_selection + 1;
    if (!QueueTagged(FormatVLanCommand("ND", 0, node), node, 0))
        return 0;
    m_queue.back().selects = selection;
    m_selection = selection;
    m_selectedNode = node;
    return 1;
}

int VLanManager::SelectRecordNode(int node) {
    std::lock_guard lock(LinkLock());
    if (node == m_recordNodeCache || !IsVtrObject(node))
        return 0;
    m_recordNodeCache = node;
    return QueueCommand(FormatVLanCommand("NDR", 0, node), 0);
}

void VLanManager::SelectionFailed(unsigned selection) {
    // The transmitter still points at some other node: forget the cache and drop what was meant
    // for the node that could not be selected.
    m_selectedNode = 0;
    std::erase_if(m_queue,
                  [selection](const VLanCommand& c) { return c.needsSelection == selection; });
}

int VLanManager::SendCommand(VLanCommand command) {
    const std::string line = command.text + '\r';
    const long written = m_serial.Write(line.data(), line.size(), kWriteTimeoutMs);
    const bool ok = written == static_cast<long>(line.size());
    NotifyWindows(WM_VLAN_SENT,
                  static_cast<win::WPARAM>(ok ? written : -static_cast<long>(line.size())), line);
    if (ok) {
        m_pending = std::move(command);
        m_replyDeadline = win::GetTickCount64() + kReplyTimeoutMs;
        return 1;
    }
    if (const std::uint32_t errors = m_serial.TakeErrors(); errors != 0 && m_monitor != 0)
        win::SendMessage(m_monitor, WM_VLAN_COMM_ERROR, errors, reinterpret_cast<win::LPARAM>(this));
    if (command.selects != 0)
        SelectionFailed(command.selects);
    // Part of the line may be out without its CR; it is ended before anything else goes out.
    m_lineNeedsEnd = true;
    EndPoll(command);
    return 0;
}

void VLanManager::EndLine() {
    const std::size_t size = sizeof kCancelLine - 1;
    if (m_serial.Write(kCancelLine, size, kWriteTimeoutMs) != static_cast<long>(size))
        return; // still stuck: try again on the next tick
    m_lineNeedsEnd = false;
    BeginDrain(); // whatever the transmitter says to the cancelled line is nobody's reply
}

void VLanManager::BeginDrain() {
    m_serial.PurgeInput(); // not the output: it may hold the line's cancel
    m_framer.Clear();
    const std::uint64_t now = win::GetTickCount64();
    m_draining = true;
    m_drainQuietUntil = now + kDrainQuietMs;
    m_drainEnd = now + kDrainMaxMs;
}

bool VLanManager::Draining() {
    if (!m_draining)
        return false;
    const std::uint64_t now = win::GetTickCount64();
    if (now < m_drainQuietUntil && now < m_drainEnd)
        return true;
    m_draining = false;
    m_serial.PurgeInput();
    m_framer.Clear();
    return false;
}

void VLanManager::NotifyWindows(win::UINT message, win::WPARAM wParam, const std::string& text) {
    bool monitorNotified = false;
    for (win::HWND hwnd : m_notified) {
        if (hwnd == 0)
            continue;
        win::SendMessage(hwnd, message, wParam, 0, text);
        monitorNotified = monitorNotified || hwnd == m_monitor;
    }
    if (m_monitor != 0 && !monitorNotified)
        win::SendMessage(m_monitor, message, wParam, 0, text);
}

void VLanManager::NotifyState(win::WPARAM state) {
    for (win::HWND hwnd : m_notified)
        if (hwnd != 0)
            win::SendMessage(hwnd, WM_VLAN_STATE, state, reinterpret_cast<win::LPARAM>(this));
}

void VLanManager::ResetNodes() {
    for (int n = 1; n <= kNodes; ++n)
        if (m_nodes[n])
            m_nodes[n]->Reset();
}

void VLanManager::Register(int node, VLanNode* object) { m_nodes[node] = object; }

void VLanManager::Unregister(VLanNode* object) {
    for (auto& entry : m_nodes)
        if (entry == object)
            entry = nullptr;
}
