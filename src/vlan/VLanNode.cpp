/*
 * Keeps one device's place in the link's node table and what the device has reported about itself.
 * Poll asks for the type with AP; OnReply takes the answer and, for a type above 0, selects the
 * node and asks for model and version with DT. SetIndex, Send and the getters take the link's lock
 * themselves, while Poll relies on the link holding it. Locked calls nest, as when SetIndex calls
 * Reset, so a thread must be able to take that lock again.
 */
#include "src/vlan/VLanNode.h"

#include "src/vlan/VLanCommandText.h"
#include "src/vlan/VLanManager.h"

#include "platform/win/Tick.h"

#include <cctype>

namespace {

constexpr int kCodeAp = CommandCode('A', 'P');
constexpr int kCodeDt = CommandCode('D', 'T');

} // namespace

VLanManager* VLanNode::Link() { return VLanManager::Current(); }

VLanNode::VLanNode(int node, int expectedType) : m_expectedType(expectedType) {
    std::lock_guard lock(VLanManager::LinkLock());
    VLanManager* link = Link();
    // A taken slot stays with its holder: m_node remains 0 here, so a later Detach cannot remove
    // the other object.
    if (link && node >= 1 && node <= VLanManager::kNodes && !link->m_nodes[node]) {
        link->Register(node, this);
        m_node = node;
    }
}

VLanNode::~VLanNode() { Detach(); }

void VLanNode::Detach() {
    std::lock_guard lock(VLanManager::LinkLock());
    if (VLanManager* link = Link(); link && m_node != 0)
        link->Unregister(this);
    m_node = 0;
}

void VLanNode::ResetNode() {
    m_version = 0;
    m_online = false;
    m_pollOutstanding = false;
    m_reportedType = -1;
    m_nextPoll = 0;
}

void VLanNode::Reset() {
    std::lock_guard lock(VLanManager::LinkLock());
    ResetNode();
}

int VLanNode::SetIndex(int node) {
    std::lock_guard lock(VLanManager::LinkLock());
    VLanManager* link = Link();
    if (!link || node < 0 || node > VLanManager::kNodes)
        return 0;
    if (m_node != 0)
        link->Unregister(this);
    m_node = node;
    m_model.clear();
    ResetNode();
    if (node == 0)
        return 1;
    // Unlike the constructor, a move takes the slot over. The former holder loses its number and
    // is cleared through its virtual Reset, so a deck also goes back to off line.
    if (VLanNode* other = link->m_nodes[node]; other && other != this) {
        other->m_node = 0;
        link->Unregister(other);
        other->Reset();
    }
    link->Register(node, this);
    return 1;
}

int VLanNode::Select() {
    std::lock_guard lock(VLanManager::LinkLock());
    VLanManager* link = Link();
    return link && m_node != 0 ? link->SelectNode(m_node) : 0;
}

int VLanNode::Send(const std::string& text) {
    std::lock_guard lock(VLanManager::LinkLock());
    VLanManager* link = Link();
    return link ? link->QueueNodeCommand(text, m_node) : 0;
}

int VLanNode::SendSelected(const std::string& text) {
    std::lock_guard lock(VLanManager::LinkLock());
    VLanManager* link = Link();
    return link ? link->QueueSelectedCommand(text, m_node) : 0;
}

int VLanNode::OnReply(int code, std::string_view data, std::uint64_t) {
    // The failure text can answer any command, so it is tested before the code.
    if (data == "COM ERROR") {
        m_online = false;
        return 1;
    }
    if (code == kCodeAp) {
        m_pollOutstanding = false;
        // Only a first character from '0' to '6' sets the type; with other text the earlier type
        // stands and decides below.
        if (!data.empty() && data[0] >= '0' && data[0] <= '6')
            m_reportedType = data[0] - '0';
        if (m_reportedType > 0) {
            if (Select())
                SendSelected("DT");
            m_online = true;
        }
        return 1;
    }
    if (code == kCodeDt) {
        // Three characters of model, then two of version: "ABC12" gives ABC and 12, "ABC3x" gives
        // version 3. Any other length changes nothing.
        if (data.size() == 5) {
            m_model.assign(data.substr(0, 3));
            int version = 0;
            for (char c : data.substr(3)) {
                if (!std::isdigit(static_cast<unsigned char>(c)))
                    break;
                version = version * 10 + (c - '0');
            }
            m_version = version;
        }
        return 1;
    }
    return 0;
}

void VLanNode::Poll() {
    VLanManager* link = Link();
    if (!link || m_node == 0 || !link->IsLinkUp() || m_pollOutstanding)
        return;
    const int mode = link->GetSystemMode();
    const std::uint64_t now = win::GetTickCount64();
    if ((mode != 0 && mode != 8) || now < m_nextPoll)
        return;
    const char* text = m_reportedType == m_expectedType ? "DT" : "AP";
    // If the command cannot be queued, neither the time nor the flag moves, so the next tick tries
    // again.
    if (Send(FormatVLanCommand(text, 0, m_node))) {
        m_nextPoll = now + 1000;
        m_pollOutstanding = true;
    }
}

int VLanNode::GetNode() const {
    std::lock_guard lock(VLanManager::LinkLock());
    return m_node;
}

int VLanNode::GetVersion() const {
    std::lock_guard lock(VLanManager::LinkLock());
    return m_version;
}

bool VLanNode::IsOnline() const {
    std::lock_guard lock(VLanManager::LinkLock());
    return m_online;
}

int VLanNode::GetReportedType() const {
    std::lock_guard lock(VLanManager::LinkLock());
    return m_reportedType;
}

std::string VLanNode::GetModel() const {
    std::lock_guard lock(VLanManager::LinkLock());
    return m_model;
}
