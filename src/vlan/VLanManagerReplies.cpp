// The link's supervision: reading and dispatch, reply deadlines, polling and the replies and
// binary frames addressed to the link itself.
#include "src/vlan/VLanManager.h"

#include "src/vlan/VLanKeyboard.h"
#include "src/vlan/VLanMessages.h"
#include "src/vlan/VLanNode.h"

#include "platform/win/Tick.h"

#include <cctype>

namespace {

// Turns received frames into state changes and decides on each tick what goes out next.
// ReadAndDispatch takes frames from m_framer: text is matched against the one pending command and
// passed to a node object or a link handler, while binary frames are sorted by their type byte.
// OnTick sends nothing further until an answer, a discarded frame or CheckReplyTimeout has cleared
// m_pending. A timeout on an identified link drops its state and queue; after the drain OnTick
// sends "ID", and the reply to it starts the other queries and the polling again.
constexpr std::uint16_t kCodeId = CommandCode('I', 'D');
constexpr std::uint16_t kCodeSn = CommandCode('S', 'N');
constexpr std::uint16_t kCodeQv = CommandCode('Q', 'V');
constexpr std::uint16_t kCodeDt = CommandCode('D', 'T');
constexpr std::uint16_t kCodeQx = CommandCode('Q', 'X');
constexpr std::uint16_t kCodeAp = CommandCode('A', 'P');
constexpr std::uint16_t kCodeSe = CommandCode('S', 'E');
constexpr std::uint16_t kCodeRo = CommandCode('R', 'O');
constexpr std::uint16_t kCodeRi = CommandCode('R', 'I');
constexpr std::uint16_t kCodeCa = CommandCode('C', 'A');
constexpr std::uint16_t kCodeKg = CommandCode('K', 'G');

// True for empty text as well, so a caller to whom that matters must rule it out first.
bool AllDigits(std::string_view text) {
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Digits up to the first other character, 0 when there are none.
int LeadingNumber(std::string_view text) {
    int value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        value = value * 10 + (c - '0');
        // Keeps long digit runs from overflowing: the value going into the multiplication is at
        // most 1000000, so the result is at most 10000009.
        if (value > 1000000)
            break;
    }
    return value;
}

// Least significant byte first, in two's complement; needs at least three bytes. 10 27 00 (hex)
// gives 10000, and FF FF FF gives 16777215 - 16777216 = -1.
int Signed24(std::string_view bytes) {
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = static_cast<unsigned char>(bytes[1]);
    const auto b2 = static_cast<unsigned char>(bytes[2]);
    int value = b0 | (b1 << 8) | (b2 << 16);
    if (b2 & 0x80)
        value -= 1 << 24;
    return value;
}

} // namespace

bool VLanManager::ReadAndDispatch() {
    // A copy on the stack, still readable after the callback has deleted the link and its members.
    const auto alive = m_alive;
    std::unique_lock lock(LinkLock());
    if (!m_open)
        return true;
    if (const std::uint32_t errors = m_serial.TakeErrors(); errors != 0 && m_monitor != 0)
        win::SendMessage(m_monitor, WM_VLAN_COMM_ERROR, errors, reinterpret_cast<win::LPARAM>(this));
    const std::size_t waiting = m_serial.BytesWaiting();
    if (waiting == 0)
        return true;
    if (m_draining) {
        // Nothing that arrives now answers anything; the line must fall quiet first.
        char sink[512];
        while (m_serial.Read(sink, sizeof sink) > 0) {
        }
        // Every arrival moves the end of the quiet period: bytes read at 1000 ms put it at 1200
        // ms.
        m_drainQuietUntil = win::GetTickCount64() + kDrainQuietMs;
        return true;
    }
    // What exceeds the framer's room stays in the port for a later call.
    const std::size_t got = m_serial.Read(m_framer.WritePointer(), std::min(waiting, m_framer.Room()));
    m_framer.Commit(got);

    for (;;) {
        VLanFramer::Frame frame = m_framer.Extract();
        if (frame.kind == VLanFramer::Kind::None)
            break;
        if (frame.kind == VLanFramer::Kind::Discarded) {
            // The lost frame may have been the awaited answer: a text for any command, a binary
            // frame for "QX". Giving the command up now avoids a missed deadline, which would cost
            // the whole link.
            if (m_pending && (frame.discardedText || m_pending->Code() == kCodeQx)) {
                EndPoll(*m_pending);
                m_pending.reset();
            }
            continue;
        }
        NotifyWindows(WM_VLAN_RECEIVED, frame.size, frame.bytes);
        if (frame.kind == VLanFramer::Kind::Binary)
            HandleBinaryFrame(frame.bytes);
        else
            DispatchText(frame.bytes);
        // The frame is fully handled before the callback runs, because the link may no longer
        // exist afterwards.
        if (m_callbackDue) {
            const int count = *m_callbackDue;
            m_callbackDue.reset();
            // Taken and marked running in one step, so that SetTimecodeCallback either sees this
            // call and waits for it, or has already replaced what would be called.
            const auto slot = m_timecode;
            VLanTimecodeCallback callback;
            void* context;
            {
                std::lock_guard callLock(slot->mutex);
                callback = slot->callback;
                context = slot->context;
                if (callback) {
                    ++slot->running;
                    slot->runner = std::this_thread::get_id();
                }
            }
            if (callback) {
                // The callback may call back into the link and the decks from here.
                lock.unlock();
                callback(count, context);
                {
                    // Works through the local slot, since the link's members may be gone by now.
                    std::lock_guard callLock(slot->mutex);
                    --slot->running;
                }
                slot->idle.notify_all();
                // LinkLock outlives the link, so it can be taken again before the flag tells
                // whether the link still exists.
                lock.lock();
                if (!*alive)
                    return false;
                if (!m_open)
                    return true;
            }
        }
    }
    return true;
}

void VLanManager::DispatchText(const std::string& text) {
    if (!m_pending)
        return; // nobody asked: ignored
    if (!ReplyFits(*m_pending, text))
        return; // the answer to some earlier command: the pending one waits for its own
    VLanCommand command = std::move(*m_pending);
    // Moving the command out leaves the optional engaged; without the reset OnTick would keep
    // waiting for an answer that has already come.
    m_pending.reset();
    EndPoll(command);
    if (text.empty())
        return;
    // A refused selection is undone first, then the refusal still goes to the handler like any
    // other reply.
    if (command.selects != 0 && text == "COM ERROR")
        SelectionFailed(command.selects);
    if (InNodeRange(command.node) && m_nodes[command.node]) {
        m_nodes[command.node]->OnReply(command.Code(), text, m_receiveStamp.load());
        return;
    }
    HandleLinkReply(command, text);
}

// Must run when a command is answered, given up or timed out: while its outstanding flag stays
// set, SendPolls queues no further "QXA".
void VLanManager::EndPoll(const VLanCommand& command) {
    const std::uint16_t code = command.Code();
    if (command.node == 0) {
        if (code == kCodeQx)
            m_qxOutstanding = false;
        return;
    }
    if (InNodeRange(command.node) && m_nodes[command.node] &&
        (code == kCodeAp || code == kCodeSe || code == kCodeDt))
        m_nodes[command.node]->m_pollOutstanding = false;
}

bool VLanManager::ReplyFits(const VLanCommand& command, const std::string& reply) const {
    const std::uint16_t code = command.Code();
    // The commands answered by text; all others are acknowledged by a bare CR.
    const bool textReply = code == kCodeId || code == kCodeSn || code == kCodeQv ||
                           code == kCodeDt || code == kCodeAp || code == kCodeSe ||
                           code == kCodeRo || code == kCodeRi || code == kCodeCa ||
                           code == kCodeKg;
    // A bare CR cannot answer a command that expects text. Below this point reply[0] exists.
    if (reply.empty())
        return !textReply;
    if (reply == "COM ERROR")
        return true; // the transmitter's refusal answers any command
    const bool identification = reply.compare(0, 4, "VLAN") == 0;
    switch (code) {
    case kCodeId: return true; // its own handler asks again when it is no transmitter's
    case kCodeSn: return reply[0] == 'Y' || reply[0] == 'N';
    case kCodeQv: return AllDigits(reply);
    // The exclusion matters because an identification such as "VLAN3" is also five characters
    // long.
    case kCodeDt: return reply.size() == 5 && !identification;
    case kCodeAp:
    case kCodeKg: return std::isdigit(static_cast<unsigned char>(reply[0])) != 0;
    case kCodeSe: return reply.size() == 14;
    case kCodeRo:
    case kCodeRi: return reply.size() == 12;
    // One optional sign, then at least one digit: "-12" fits, "-" does not.
    case kCodeCa: {
        const std::string_view digits =
            std::string_view(reply).substr(reply[0] == '-' || reply[0] == '+' ? 1 : 0);
        return !digits.empty() && AllDigits(digits);
    }
    default: return !identification;
    }
}

void VLanManager::HandleLinkReply(const VLanCommand& command, const std::string& reply) {
    switch (command.Code()) {
    case kCodeId: HandleIdReply(reply); break;
    case kCodeSn: HandleSnReply(reply); break;
    case kCodeQv: HandleQvReply(reply); break;
    case kCodeDt: HandleDtReply(command, reply); break;
    case kCodeKg:
        if (m_keyboard)
            m_keyboard->OnStatus(reply[0] - '0');
        break;
    default: break;
    }
}

void VLanManager::HandleIdReply(const std::string& reply) {
    // "VLAN", the major digit, then the minor number: nothing else is a transmitter.
    bool valid = reply.size() > 4 && reply.size() <= 9 && reply.compare(0, 4, "VLAN") == 0;
    for (std::size_t i = 4; valid && i < reply.size(); ++i)
        valid = std::isdigit(static_cast<unsigned char>(reply[i])) != 0;
    if (!valid) {
        // Put into the queue directly, as QueueCommand refuses commands while the link is not up.
        m_queue.push_back(VLanCommand{0, "ID", 0, 0});
        return;
    }
    m_identification = reply;
    m_identified = true;
    // "VLAN305" gives 100 * 3 + 5 = 305, which turns on "QXA" polling; "VLAN3" gives 300, enough
    // for "QV" but not for that.
    m_version = 100 * (reply[4] - '0') + LeadingNumber(std::string_view(reply).substr(5));
    m_qxaMode = m_version >= 305;
    if (QueueCommand("SN", 0))
        m_snOutstanding = true;
    if (m_version >= 300)
        QueueCommand("QV", 0);
    NotifyState(VLAN_STATE_IDENTIFIED);
}

void VLanManager::HandleSnReply(const std::string& reply) {
    m_snOutstanding = false;
    int state = m_snState;
    if (reply[0] == 'Y')
        state = 1;
    else if (reply[0] == 'N')
        state = 0;
    // After a loss the state is -1, so the first "Y" or "N" notifies; a refusal leaves the state
    // as it was.
    if (state != m_snState) {
        m_snState = state;
        NotifyState(VLAN_STATE_SN_CHANGED);
    }
}

void VLanManager::HandleQvReply(const std::string& reply) {
    // Character i belongs to node i + 1: "103" makes node 1 type 1, node 2 type 0 and node 3 type
    // 3, so nodes 1 and 3 are asked for their models below.
    if (reply.size() <= kNodes)
        for (std::size_t i = 0; i < reply.size(); ++i)
            m_nodeTypes[i + 1] = reply[i];
    for (auto& model : m_nodeModels)
        model.clear();
    m_pendingDtCount = 0;
    for (int n = 1; n <= kNodes; ++n) {
        // Queued for node 0 although the text names node n, so that the reply comes to
        // HandleDtReply and not to the node's object.
        if (m_nodeTypes[n] > '0' && QueueCommand(FormatVLanCommand("DT", 0, n), 0))
            ++m_pendingDtCount;
    }
}

void VLanManager::HandleDtReply(const VLanCommand& command, const std::string& reply) {
    // The reply does not say which node it describes; the number comes from the command that
    // asked.
    const int node = LeadingNumber(std::string_view(command.text).substr(2));
    if (InNodeRange(node) && reply.size() == 5) {
        std::string model = reply;
        // For a type 3 node, "   10" becomes "KBD10".
        if (m_nodeTypes[node] == '3' && model[0] == ' ')
            model.replace(0, 3, "KBD");
        m_nodeModels[node] = model;
    }
    // A refused "DT" counts down too, so one node without a model does not hold up the
    // notification.
    if (m_pendingDtCount > 0 && --m_pendingDtCount == 0)
        NotifyState(VLAN_STATE_MODELS_COMPLETE);
}

// Needs at least three bytes: the type is the second, the length the third, and the data follows.
void VLanManager::HandleBinaryFrame(const std::string& frame) {
    const int type = static_cast<unsigned char>(frame[1]);
    const std::string_view data = std::string_view(frame).substr(3);
    switch (type) {
    case 30: {
        if (data.size() != 3)
            return; // a time code is three bytes; anything else is noise
        if (m_qlState != 0 && CallbackRegistered()) {
            m_elapsed = Signed24(data);
            // Left for ReadAndDispatch, which can release the lock before making the call.
            m_callbackDue = m_elapsed;
        }
        // Fires once for each arming, on the first time code that arrives in modes 4 to 6.
        if (m_timecodeArmed && m_systemMode >= 4 && m_systemMode <= 6) {
            m_timecodeArmed = false;
            win::PostMessage(m_owner, WM_VLAN_TIMECODE, static_cast<win::WPARAM>(m_receiveStamp),
                             m_elapsed);
        }
        break;
    }
    case 1:
        if (m_keyboard)
            m_keyboard->DecodePacket(std::string_view(frame).substr(2));
        else
            QueueCommand("KQ", 0); // no edit keyboard to take the packet
        break;
    case 2:
        // "QXA" is answered by this binary frame and not by text, so its wait ends here.
        if (m_pending && m_pending->Code() == kCodeQx && m_pending->node == 0) {
            EndPoll(*m_pending);
            m_pending.reset();
        }
        // A length of 128 or more holds no records.
        if (static_cast<signed char>(frame[2]) > 0)
            HandleStatusRecords(data);
        break;
    case 31: {
        if (data.empty())
            return;
        const int value = static_cast<unsigned char>(data[0]);
        // 0x86 gives mode 6 and flags 0x80; bit 0x10 is ignored.
        m_systemMode = value & 0x0F;
        m_systemFlags = value & 0xE0;
        if (m_systemMode == 0 || m_systemMode == 8) {
            SetTimecodeReporting(0);
        } else if ((m_systemMode == 2 || m_systemMode == 3) && m_qlState == 0 &&
                   CallbackRegistered()) {
            // Sent only while reporting is off, so repeated frames in mode 2 or 3 do not queue
            // "QL" again.
            SetTimecodeReporting(1);
            m_timecodeArmed = m_owner != 0;
        }
        break;
    }
    default: break;
    }
}

void VLanManager::HandleStatusRecords(std::string_view data) {
    std::size_t offset = 0;
    while (offset < data.size()) {
        const auto first = static_cast<unsigned char>(data[offset]);
        const std::size_t length = VLanFramer::StatusRecordLength(data.substr(offset));
        // Stopping also prevents an endless loop, as a length of 0 would never move the offset.
        if (length == 0)
            break; // a record cut short by the frame is not read past its end
        const std::string_view record = data.substr(offset, length);
        // The low five bits name the node: a first byte of 0x45 means node 5.
        const int node = first & 0x1F;
        if (InNodeRange(node) && m_nodes[node])
            m_nodes[node]->OnReply(2, record, m_receiveStamp.load());
        else
            QueueCommand(FormatVLanCommand("QZ", 0, node), 0);
        if (m_pending && m_pending->Code() == kCodeQx && m_pending->node == node)
            m_pending.reset();
        offset += length;
    }
}

int VLanManager::CheckReplyTimeout() {
    if (!m_pending || win::GetTickCount64() <= m_replyDeadline)
        return 0;
    EndPoll(*m_pending);
    m_pending.reset();
    if (m_keyboard)
        m_keyboard->Reset();
    // While "ID" itself goes unanswered there is no link to lose, so the windows are not notified
    // at each attempt.
    if (m_identified)
        LoseLink();
    // The transmitter's target is no longer known; the next SelectNode has to send "ND" again.
    m_selectedNode = 0;
    // The missing reply may still be on its way: let it pass before "ID" goes out, or it would
    // answer "ID" and every later reply would answer the command after its own.
    BeginDrain();
    return 1;
}

void VLanManager::LoseLink() {
    m_version = 0;
    m_identified = false;
    m_snState = -1;
    m_snOutstanding = false;
    m_qxOutstanding = false;
    m_qxaMode = false;
    m_nextQxaTime = 0;
    m_framer.Clear();
    m_serial.Purge();
    ResetNodes();
    // Waiting commands do not survive the loss: callers must issue them again once the link is
    // identified.
    m_queue.clear();
    NotifyState(VLAN_STATE_LOST);
}

void VLanManager::SendPolls() {
    const std::uint64_t now = win::GetTickCount64();
    if (m_qxaMode && IsLinkUp() && !m_qxOutstanding && now >= m_nextQxaTime) {
        if (QueueCommand("QXA", 0)) {
            // Moved on only when the poll was queued: one queued at 1000 ms allows the next from
            // 1060 ms, provided it has ended by then.
            m_nextQxaTime = now + kPollPeriodMs;
            m_qxOutstanding = true;
        }
    }
}

void VLanManager::OnTick() {
    if (Draining())
        return;
    if (m_lineNeedsEnd) {
        EndLine();
        return;
    }
    // Polls are queued even while a command is pending, and the queue is served from the front.
    SendPolls();
    for (int n = 1; n <= kNodes; ++n)
        if (m_nodes[n])
            m_nodes[n]->Poll();
    if (m_keyboard)
        m_keyboard->Poll();
    if (m_pending)
        return;
    if (!m_queue.empty()) {
        VLanCommand command = std::move(m_queue.front());
        m_queue.pop_front();
        SendCommand(std::move(command));
        return;
    }
    if (!m_identified && m_open) {
        // Leftover bytes would otherwise run into the answer to "ID". After a timeout and its
        // drain this point is reached again, so the question repeats until a transmitter answers.
        m_framer.Clear();
        SendCommand(VLanCommand{0, "ID", 0, 0});
    }
}
