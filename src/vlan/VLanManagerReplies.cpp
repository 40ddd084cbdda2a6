// The link's supervision: reading and dispatch, reply deadlines, polling and the replies and
// binary frames addressed to the link itself.
#include "src/vlan/VLanManager.h"

#include "src/vlan/VLanMessages.h"
#include "src/vlan/VLanNode.h"

#include "platform/win/Tick.h"

#include <cctype>

namespace {

constexpr std::uint16_t kCodeId = CommandCode('I', 'D');
constexpr std::uint16_t kCodeSn = CommandCode('S', 'N');
constexpr std::uint16_t kCodeQv = CommandCode('Q', 'V');
constexpr std::uint16_t kCodeDt = CommandCode('D', 'T');
constexpr std::uint16_t kCodeQx = CommandCode('Q', 'X');

// Digits up to the first other character, 0 when there are none.
int LeadingNumber(std::string_view text) {
    int value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        value = value * 10 + (c - '0');
        if (value > 1000000)
            break;
    }
    return value;
}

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

void VLanManager::ReadAndDispatch() {
    std::unique_lock lock(LinkLock());
    if (!m_open)
        return;
    if (const std::uint32_t errors = m_serial.TakeErrors(); errors != 0 && m_monitor != 0)
        win::SendMessage(m_monitor, WM_VLAN_COMM_ERROR, errors, reinterpret_cast<win::LPARAM>(this));
    const std::size_t waiting = m_serial.BytesWaiting();
    if (waiting == 0)
        return;
    const std::size_t got = m_serial.Read(m_framer.WritePointer(), std::min(waiting, m_framer.Room()));
    m_framer.Commit(got);

    for (;;) {
        VLanFramer::Frame frame = m_framer.Extract();
        if (frame.kind == VLanFramer::Kind::None)
            break;
        if (frame.kind == VLanFramer::Kind::Discarded) {
            if (m_pending && (frame.discardedText || m_pending->Code() == kCodeQx)) {
                if (m_pending->Code() == kCodeQx)
                    m_qxOutstanding = false;
                m_pending.reset();
            }
            continue;
        }
        NotifyWindows(WM_VLAN_RECEIVED, frame.size, frame.bytes);
        if (frame.kind == VLanFramer::Kind::Binary)
            HandleBinaryFrame(frame.bytes);
        else
            DispatchText(frame.bytes);
        if (m_callbackDue) {
            const int count = *m_callbackDue;
            m_callbackDue.reset();
            const VLanTimecodeCallback callback = m_callback;
            void* const context = m_callbackContext;
            // The callback may call back into the link and the decks from here.
            lock.unlock();
            if (callback)
                callback(count, context);
            lock.lock();
            if (!m_open)
                return;
        }
    }
}

void VLanManager::DispatchText(const std::string& text) {
    if (!m_pending)
        return; // nobody asked: ignored
    VLanCommand command = std::move(*m_pending);
    m_pending.reset();
    if (text.empty()) {
        if (m_qxaMode && command.Code() == kCodeQx && command.node == 0)
            m_qxOutstanding = false;
        return;
    }
    if (command.selects != 0 && text == "COM ERROR")
        SelectionFailed(command.selects);
    if (InNodeRange(command.node) && m_nodes[command.node]) {
        m_nodes[command.node]->OnReply(command.Code(), text, m_receiveStamp.load());
        return;
    }
    HandleLinkReply(command, text);
}

void VLanManager::HandleLinkReply(const VLanCommand& command, const std::string& reply) {
    switch (command.Code()) {
    case kCodeId: HandleIdReply(reply); break;
    case kCodeSn: HandleSnReply(reply); break;
    case kCodeQv: HandleQvReply(reply); break;
    case kCodeDt: HandleDtReply(command, reply); break;
    default: break; // "KG" belongs to an edit keyboard, which this link does not build
    }
}

void VLanManager::HandleIdReply(const std::string& reply) {
    // "VLAN", the major digit, then the minor number: nothing else is a transmitter.
    bool valid = reply.size() > 4 && reply.size() <= 9 && reply.compare(0, 4, "VLAN") == 0;
    for (std::size_t i = 4; valid && i < reply.size(); ++i)
        valid = std::isdigit(static_cast<unsigned char>(reply[i])) != 0;
    if (!valid) {
        m_queue.push_back(VLanCommand{0, "ID", 0, 0});
        return;
    }
    m_identification = reply;
    m_identified = true;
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
    if (state != m_snState) {
        m_snState = state;
        NotifyState(VLAN_STATE_SN_CHANGED);
    }
}

void VLanManager::HandleQvReply(const std::string& reply) {
    if (reply.size() <= kNodes)
        for (std::size_t i = 0; i < reply.size(); ++i)
            m_nodeTypes[i + 1] = reply[i];
    for (auto& model : m_nodeModels)
        model.clear();
    m_pendingDtCount = 0;
    for (int n = 1; n <= kNodes; ++n) {
        if (m_nodeTypes[n] > '0' && QueueCommand(FormatVLanCommand("DT", 0, n), 0))
            ++m_pendingDtCount;
    }
}

void VLanManager::HandleDtReply(const VLanCommand& command, const std::string& reply) {
    const int node = LeadingNumber(std::string_view(command.text).substr(2));
    if (InNodeRange(node) && reply.size() == 5) {
        std::string model = reply;
        if (m_nodeTypes[node] == '3' && model[0] == ' ')
            model.replace(0, 3, "KBD");
        m_nodeModels[node] = model;
    }
    if (m_pendingDtCount > 0 && --m_pendingDtCount == 0)
        NotifyState(VLAN_STATE_MODELS_COMPLETE);
}

void VLanManager::HandleBinaryFrame(const std::string& frame) {
    const int type = static_cast<unsigned char>(frame[1]);
    const std::string_view data = std::string_view(frame).substr(3);
    switch (type) {
    case 30: {
        if (data.size() != 3)
            return; // a time code is three bytes; anything else is noise
        if (m_callback && m_qlState != 0) {
            m_elapsed = Signed24(data);
            m_callbackDue = m_elapsed;
        }
        if (m_timecodeArmed && m_systemMode >= 4 && m_systemMode <= 6) {
            m_timecodeArmed = false;
            win::PostMessage(m_owner, WM_VLAN_TIMECODE, static_cast<win::WPARAM>(m_receiveStamp),
                             m_elapsed);
        }
        break;
    }
    case 1:
        QueueCommand("KQ", 0); // no edit keyboard to take the packet
        break;
    case 2:
        if (m_pending && m_pending->Code() == kCodeQx && m_pending->node == 0) {
            m_qxOutstanding = false;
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
        m_systemMode = value & 0x0F;
        m_systemFlags = value & 0xE0;
        if (m_systemMode == 0 || m_systemMode == 8) {
            SetTimecodeReporting(0);
        } else if (m_callback && (m_systemMode == 2 || m_systemMode == 3) && m_qlState == 0) {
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
        std::size_t length = 2;
        if ((first & 0xE0) == 0x20) {
            length = 6;
            if (offset + 5 < data.size() && (static_cast<unsigned char>(data[offset + 5]) & 0x30))
                length = 7;
        }
        if (offset + length > data.size())
            break; // a record cut short by the frame is not read past its end
        const std::string_view record = data.substr(offset, length);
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
    m_pending.reset();
    if (m_identified)
        LoseLink();
    m_selectedNode = 0;
    SendCommand(VLanCommand{0, "ID", 0, 0});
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
    m_queue.clear();
    NotifyState(VLAN_STATE_LOST);
}

void VLanManager::SendPolls() {
    const std::uint64_t now = win::GetTickCount64();
    if (m_qxaMode && IsLinkUp() && !m_qxOutstanding && now >= m_nextQxaTime) {
        if (QueueCommand("QXA", 0)) {
            m_nextQxaTime = now + kPollPeriodMs;
            m_qxOutstanding = true;
        }
    }
}

void VLanManager::OnTick() {
    SendPolls();
    for (int n = 1; n <= kNodes; ++n)
        if (m_nodes[n])
            m_nodes[n]->Poll();
    if (m_pending)
        return;
    if (!m_queue.empty()) {
        VLanCommand command = std::move(m_queue.front());
        m_queue.pop_front();
        SendCommand(std::move(command));
        return;
    }
    if (!m_identified && m_open) {
        m_framer.Clear();
        SendCommand(VLanCommand{0, "ID", 0, 0});
    }
}
