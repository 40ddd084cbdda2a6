// The link's node lookups, edit commands and state accessors.
#include "src/vlan/VLanManager.h"

#include "src/vlan/VTR.h"

// Answers questions about the nodes and turns edit requests into queued commands, without waiting
// for a reply. The lookups read m_nodes, whose objects have both an expected and a reported type,
// so a node may pass one test and fail the other. The edit setters keep their value before queuing
// it, so that SetupEdit can send it again even if the link was down. Review needs SetupEdit to
// succeed; EndEdit acts in system mode 6 alone.
bool VLanManager::IsNodeKnown(int node) {
    std::lock_guard lock(LinkLock());
    return InNodeRange(node) && m_nodes[node] && m_nodes[node]->m_reportedType != -1;
}

bool VLanManager::IsVtrNode(int node) {
    std::lock_guard lock(LinkLock());
    return InNodeRange(node) && m_nodes[node] && m_nodes[node]->m_reportedType == 1;
}

bool VLanManager::IsVtrObject(int node) {
    std::lock_guard lock(LinkLock());
    return GetVtr(node) != nullptr;
}

// The lock taken here ends with the call, so a caller must hold LinkLock itself for as long as it
// uses the pointer.
VTR* VLanManager::GetVtr(int node) {
    std::lock_guard lock(LinkLock());
    if (!InNodeRange(node) || !m_nodes[node] || m_nodes[node]->m_expectedType != 1)
        return nullptr;
    return dynamic_cast<VTR*>(m_nodes[node]);
}

VLanNode* VLanManager::GetNodeObject(int node) {
    std::lock_guard lock(LinkLock());
    return InNodeRange(node) ? m_nodes[node] : nullptr;
}

// Looks upwards without wrapping round. With deck objects at 3 and 7, node 3 gives 7; node 7 gives
// itself if it has reported type 1, otherwise the search turns back to 3. The fallback is 1,
// whether or not a deck is there.
int VLanManager::NextVtrNode(int node) {
    std::lock_guard lock(LinkLock());
    for (int n = std::max(node + 1, 1); n <= kNodes; ++n)
        if (IsVtrObject(n))
            return n;
    if (IsVtrNode(node))
        return node;
    // The nearest deck object below decides alone: if it has not reported type 1 the answer is 1,
    // with no look further down.
    for (int n = std::min(node - 1, kNodes); n >= 1; --n)
        if (IsVtrObject(n))
            return IsVtrNode(n) ? n : 1;
    return 1;
}

int VLanManager::PrevVtrNode(int node) {
    std::lock_guard lock(LinkLock());
    for (int n = std::min(node - 1, kNodes); n >= 1; --n)
        if (IsVtrObject(n))
            return n;
    if (IsVtrNode(node))
        return node;
    for (int n = std::max(node + 1, 1); n <= kNodes; ++n)
        if (IsVtrObject(n))
            return IsVtrNode(n) ? n : 1;
    return 1;
}

int VLanManager::GetNodeType(int node) {
    std::lock_guard lock(LinkLock());
    return InNodeRange(node) ? m_nodeTypes[node] - '0' : 0;
}

std::string VLanManager::GetNodeModel(int node) {
    std::lock_guard lock(LinkLock());
    return InNodeRange(node) ? m_nodeModels[node] : std::string();
}

void VLanManager::QueryNodeTypes() {
    std::lock_guard lock(LinkLock());
    if (m_version >= 300)
        QueueCommand("QV", 0);
}

int VLanManager::SetPreroll(const CTimeCode& tc) {
    std::lock_guard lock(LinkLock());
    m_preroll = tc;
    return QueueCommand(AppendTimecodeDigits("PR", 0, tc), 0);
}

int VLanManager::SetPostroll(const CTimeCode& tc) {
    std::lock_guard lock(LinkLock());
    m_postroll = tc;
    return QueueCommand(AppendTimecodeDigits("PT", 0, tc), 0);
}

int VLanManager::SetSyValue(int n) {
    std::lock_guard lock(LinkLock());
    m_syValue = n;
    return QueueCommand(FormatVLanCommand("SY", 0, n), 0);
}

// Queues nothing and gives 0 when the recorder has no deck object, its marks are not set or the
// link is down; m_editSide changes even then.
int VLanManager::SetupEdit(int side, int recordListFlag) {
    std::lock_guard lock(LinkLock());
    m_editSide = side;
    const int recordNode = side != 0 ? m_editRecorderNode : m_recordDeckNode;
    VTR* recorder = GetVtr(recordNode);
    if (!recorder || !recorder->m_marksSet || !IsLinkUp())
        return 0;
    QueueCommand(AppendTimecodeDigits("PR", 0, m_preroll), 0);
    QueueCommand(AppendTimecodeDigits("PT", 0, m_postroll), 0);
    QueueCommand(FormatVLanCommand("SY", 0, m_syValue), 0);
    QueueCommand("QE", 0);
    std::string records = FormatVLanCommand("NR", 0, recordNode);
    std::string sources = "NS";
    bool firstSource = true;
    for (int n = 1; n <= kNodes; ++n) {
        VTR* deck = GetVtr(n);
        if (!deck || !deck->m_marksSet)
            continue;
        if (deck->m_role == 1 && recordListFlag != 0)
            records = FormatVLanCommand(records, ',', n);
        // With role 2 decks at nodes 2 and 9, node 2 follows "NS" without a separator and node 9
        // after a comma. Decks whose marks are not set are left out.
        if (deck->m_role == 2) {
            sources = firstSource ? FormatVLanCommand(sources, 0, n)
                                  : FormatVLanCommand(sources, ',', n);
            firstSource = false;
        }
    }
    QueueCommand(records, 0);
    QueueCommand(sources, 0);
    SelectNode(recordNode);
    return 1;
}

int VLanManager::Review(int side, int recordListFlag) {
    std::lock_guard lock(LinkLock());
    if (!SetupEdit(side, recordListFlag))
        return 0;
    // Holds until the next type 31 frame overwrites the flags with its own upper three bits.
    m_systemFlags = 0x80;
    return QueueCommand("RV", 0);
}

int VLanManager::EndEdit() {
    std::lock_guard lock(LinkLock());
    if (m_systemMode != 6)
        return 0;
    if (!QueueCommand("OF", 0))
        return 0;
    if (m_editSide == 0) {
        if (VTR* deck = GetVtr(m_recordDeckNode)) {
            SelectNode(m_recordDeckNode);
            QueueNodeCommand("RO", m_recordDeckNode);
            // Taken from the position the object holds now, without waiting for the answer to
            // "RO".
            deck->m_outPoint = deck->m_position;
        }
    }
    return 1;
}

int VLanManager::Abort() { return QueueCommand("AB", 0); }

void VLanManager::SetTimecodeCallback(VLanTimecodeCallback callback, void* context) {
    TimecodeSlot& slot = *m_timecode;
    std::unique_lock lock(slot.mutex);
    // Takes the slot's mutex and not LinkLock, since a running callback may need LinkLock to
    // finish. The wait below releases the mutex, which lets ReadAndDispatch lower the running
    // count.
    slot.callback = callback;
    slot.context = context;
    // A call of the old callback in progress on another thread ends before this returns. Called
    // from within that call, the caller is the call: it ends when the caller returns.
    if (slot.runner != std::this_thread::get_id())
        slot.idle.wait(lock, [&slot] { return slot.running == 0; });
}

bool VLanManager::CallbackRegistered() const {
    std::lock_guard lock(m_timecode->mutex);
    return m_timecode->callback != nullptr;
}

int VLanManager::SetTimecodeReporting(int n) {
    std::lock_guard lock(LinkLock());
    // Records what was asked for, even if queuing fails; type 30 frames reach the callback while
    // this is not 0.
    m_qlState = n;
    return QueueCommand(FormatVLanCommand("QL", 0, n), 0);
}

int VLanManager::GetVersion() const {
    std::lock_guard lock(LinkLock());
    return m_version;
}

bool VLanManager::IsQxaMode() const {
    std::lock_guard lock(LinkLock());
    return m_qxaMode;
}

int VLanManager::GetSnState() const {
    std::lock_guard lock(LinkLock());
    return m_snState;
}

int VLanManager::GetSystemMode() const {
    std::lock_guard lock(LinkLock());
    return m_systemMode;
}

int VLanManager::GetSystemFlags() const {
    std::lock_guard lock(LinkLock());
    return m_systemFlags;
}

std::string VLanManager::GetIdentification() const {
    std::lock_guard lock(LinkLock());
    return m_identification;
}

CTimeCode VLanManager::GetPreroll() const {
    std::lock_guard lock(LinkLock());
    return m_preroll;
}

CTimeCode VLanManager::GetPostroll() const {
    std::lock_guard lock(LinkLock());
    return m_postroll;
}

int VLanManager::GetRecordDeckNode() const {
    std::lock_guard lock(LinkLock());
    return m_recordDeckNode;
}

int VLanManager::GetEditRecorderNode() const {
    std::lock_guard lock(LinkLock());
    return m_editRecorderNode;
}

int VLanManager::GetRecordNode() const {
    std::lock_guard lock(LinkLock());
    return m_recordNodeCache;
}
