/*
 * Mirrors one tape deck: replies become status, position and marks, and transport commands go out.
 * Poll asks for the type and then for text status, unless the link's own polling brings binary
 * records; OnReply passes each form to its handler. Goto only arms a cue, and HandleStatusRecord
 * later judges from the reported positions whether it arrived or stalled and sets the matching
 * event. Commands go through Transport, which keeps the selection and the command under one lock.
 * Its callers already hold that lock, so it must be re-entrant.
 */
#include "src/vlan/VTR.h"

#include "src/vlan/VLanCommandText.h"
#include "src/vlan/VLanManager.h"

#include "platform/win/Tick.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kCodeAp = CommandCode('A', 'P');
constexpr int kCodeDt = CommandCode('D', 'T');
constexpr int kCodeSe = CommandCode('S', 'E');
constexpr int kCodeRo = CommandCode('R', 'O');
constexpr int kCodeRi = CommandCode('R', 'I');
constexpr int kCodeCa = CommandCode('C', 'A');
constexpr int kCodeStatusRecord = 2;

// 0xFF is off line, 0x80..0x99 the codes 0..25; anything else leaves the status alone.
int StatusFromByte(unsigned char byte, int current) {
    if (byte == 0xFF)
        return VTR::kStatusOffLine;
    // So 0x86 is 6, playing, and 0x99 is 25, the same status as 0xFF.
    if (byte >= 0x80 && byte <= 0x99)
        return byte - 0x80;
    return current;
}

bool TwentyFiveFrameOperation() { return GetDefaultTimeCodeMode() == 3; }

} // namespace

// The limits start at three seconds of frames either way, 75 and -75 at a rate of 25, until CA
// replies replace them. The event names carry no node number, so every deck asks for the same
// four.
VTR::VTR(int node)
    : VLanNode(node, 1), m_upperLimit(3 * GetDefaultFrameRate()),
      m_lowerLimit(-3 * GetDefaultFrameRate()), m_name(FormatVLanCommand("VTR ", 0, node)),
      m_statusPollText(FormatVLanCommand("SE", 0, node)),
      m_cuedEvent(win::CreateEvent(false, false, "VTR QUED")),
      m_errorEvent(win::CreateEvent(false, false, "VTR ERROR")),
      m_stoppedPlayingEvent(win::CreateEvent(false, false, "VTR STOPPED PLAYING")),
      m_locationEvent(win::CreateEvent(false, false, "VTR LOCATION CHANGED")) {}

// Out of the node table before the deck's own members go: a dispatch on the link's thread
// either finishes first or never reaches the deck.
VTR::~VTR() { Detach(); }

int VTR::SetIndex(int node) {
    std::lock_guard lock(VLanManager::LinkLock());
    // The base call comes first: when it refuses the node, nothing of the deck has changed yet.
    if (!VLanNode::SetIndex(node))
        return 0;
    m_statusPollText = FormatVLanCommand("SE", 0, node);
    m_name = FormatVLanCommand("VTR ", 0, node);
    if (m_role == 0)
        if (VLanManager* link = Link())
            link->SetRecordDeckNode(node);
    m_baseMode = GetDefaultTimeCodeMode();
    m_deckMode = m_baseMode;
    m_shuttleSpeed = 0;
    m_flagA = false;
    m_valueC = 0;
    // Makes the next binary record count as a move even if the position is equal, so a waiter on
    // the location event hears from the new node, unless a text status comes first.
    m_firstStatus = true;
    return 1;
}

void VTR::ResetDeck() {
    m_status = kStatusOffLine;
    // Only the flag is dropped; the in and out points keep their values.
    m_marksSet = false;
    m_flagA = false;
}

void VTR::Reset() {
    std::lock_guard lock(VLanManager::LinkLock());
    VLanNode::Reset();
    ResetDeck();
}

// Replaces the base poll and, unlike it, does not look at the system mode. It takes no lock
// because the link calls it with the lock held.
void VTR::Poll() {
    VLanManager* link = Link();
    if (!link || m_node == 0 || !link->IsLinkUp() || m_pollOutstanding)
        return;
    const std::uint64_t now = win::GetTickCount64();
    if (now < m_nextPoll)
        return;
    if (m_reportedType == 1) {
        // From 3.05 on the link's "QXA" poll brings this deck's status.
        if (!link->IsQxaMode() && Send(m_statusPollText)) {
            m_nextPoll = now + VLanManager::kPollPeriodMs;
            m_pollOutstanding = true;
        }
    } else if (m_role != 5) {
        // Until the deck has reported type 1 it is asked at most once a second; a deck in role 5
        // is not asked at all.
        if (Send(FormatVLanCommand("AP", 0, m_node))) {
            m_nextPoll = now + 1000;
            m_pollOutstanding = true;
        }
    }
}

int VTR::OnReply(int code, std::string_view data, std::uint64_t time) {
    std::lock_guard lock(VLanManager::LinkLock());
    if (code != kCodeStatusRecord && VLanNode::OnReply(code, data, time)) {
        // The base also returns 1 for a failed command. Leaving here keeps a failed DT from
        // starting the follow-up below.
        if (data == "COM ERROR")
            return 1;
        if (code == kCodeDt && m_reportedType == 1) {
            if (Select())
                SendSelected(FormatVLanCommand("CS", 0, m_timecodeKind));
            if (VLanManager* link = Link(); link && link->IsQxaMode()) {
                link->QueueCommand(FormatVLanCommand("QW", 0, m_node), 0);
                link->RestartQxaPolling();
            }
            // Lets a status poll go out on the next tick instead of after the second that the AP
            // poll reserved.
            m_nextPoll = 0;
        } else if (code == kCodeAp && m_reportedType == 0 && m_status != kStatusOffLine) {
            m_status = kStatusOffLine;
        }
        return 1;
    }
    switch (code) {
    case kCodeStatusRecord: HandleStatusRecord(data); return 1;
    case kCodeSe:
        // Cleared whatever the length of the reply, since a garbled answer would otherwise stop
        // the polling.
        m_pollOutstanding = false;
        if (data.size() == 14)
            HandleTextStatus(data);
        return 1;
    case kCodeRo:
    case kCodeRi: {
        CTimeCode point;
        if (ParsePosition(data, point))
            (code == kCodeRo ? m_outPoint : m_inPoint) = point;
        return 1;
    }
    case kCodeCa: {
        const std::string text(data);
        const int d = std::atoi(text.c_str());
        // Both limits arrive under one reply code and are told apart by value. At a rate of 25, 90
        // becomes the upper limit, -90 the lower, and 1 to 24 change neither.
        if (d >= GetDefaultFrameRate())
            m_upperLimit = d;
        else if (d <= 0)
            m_lowerLimit = d;
        return 1;
    }
    default: return 0;
    }
}

// Modes 1, 2 and 3 are non-drop, drop-frame and 25-frame counting. 25-frame operation overrides
// the rest; otherwise kinds 0 and 2 count in the default mode stored by SetIndex, and kinds 1 and
// 3 in the mode passed in.
int VTR::PositionModeFor(int deckMode) const {
    if (TwentyFiveFrameOperation())
        return 3;
    return (m_timecodeKind == 0 || m_timecodeKind == 2) ? m_baseMode : deckMode;
}

void VTR::SetKeyPosition(int frames, bool dropFrame) {
    std::lock_guard lock(VLanManager::LinkLock());
    m_position = CTimeCode(frames, PositionModeFor(TwentyFiveFrameOperation() ? 3 : (dropFrame ? 2 : 1)));
}

bool VTR::ParsePosition(std::string_view text, CTimeCode& out) const {
    if (text.size() < 12)
        return false;
    // Index 9 is the separator before the two frame digits: " 01:02:03.04" has a '.' there and is
    // taken as drop-frame. The length test above makes the index valid.
    const int deckMode = TwentyFiveFrameOperation() ? 3 : (text[9] == '.' ? 2 : 1);
    const std::string digits(text.substr(0, 12));
    CTimeCode parsed;
    if (!parsed.Parse(digits.c_str(), deckMode))
        return false;
    // The digits are read in the deck's mode. If the position mode differs, the frame count is
    // kept, not the clock reading.
    out = CTimeCode(parsed.GetFrames(), PositionModeFor(deckMode));
    return true;
}

// The caller has checked for 14 characters: the time code in 0 to 11, a flag in 12, the status
// byte in 13. If the digits do not parse, the old position stays.
void VTR::HandleTextStatus(std::string_view reply) {
    m_status = StatusFromByte(static_cast<unsigned char>(reply[13]), m_status);
    m_flagA = reply[12] == '*';
    m_deckMode = TwentyFiveFrameOperation() ? 3 : (reply[9] == '.' ? 2 : 1);
    CTimeCode position;
    if (ParsePosition(reply, position))
        m_position = position;
    m_firstStatus = false;
}

void VTR::HandleStatusRecord(std::string_view record) {
    m_pollOutstanding = false;
    const auto byte = [&record](std::size_t i) { return static_cast<unsigned char>(record[i]); };
    // Only the six- and seven-byte form carries a status; a short record says "off line".
    if (record.size() < 6 || !(byte(0) & 0x20)) {
        m_status = kStatusOffLine;
        return;
    }
    // A signed 24-bit count, low byte first: 10 0E 00 is 0x0E10, or 3600 frames. With the top bit
    // set 2^24 is taken off, so FF FF FF is -1.
    int frames = byte(1) | (byte(2) << 8) | (byte(3) << 16);
    if (byte(3) & 0x80)
        frames -= 1 << 24;
    const int status = StatusFromByte(byte(4), m_status);
    const unsigned char flags = byte(5);
    m_deckMode = TwentyFiveFrameOperation() ? 3 : ((flags & 0x02) ? 2 : 1);
    const CTimeCode position(frames, PositionModeFor(m_deckMode));
    m_flagD = (flags & 0x08) != 0;
    const bool flagA = (flags & 0x01) != 0;
    const bool flagC = (flags & 0x04) != 0;

    // Must be worked out before m_position is overwritten. The mode counts too, since the same
    // frame count in another mode can be another clock reading.
    bool positionChanged = position.GetFrames() != m_position.GetFrames() ||
                           position.GetMode() != m_position.GetMode();
    bool flagCChanged = flagC != m_flagC;
    if (m_firstStatus) {
        m_firstStatus = false;
        positionChanged = true;
        flagCChanged = true;
    }
    // Runs when flag C comes on, or is already on in the first record, not on each record that has
    // it.
    if (flagCChanged && flagC && Select()) {
        SendSelected("CA99");
        SendSelected("CA-99");
    }
    m_position = position;
    m_status = status;
    m_flagA = flagA;
    if (positionChanged)
        win::SetEvent(m_locationEvent);

    const std::uint64_t now = win::GetTickCount64();
    // A cue has arrived only when the deck is paused within the accuracy: for target 1000 and
    // accuracy 1, at 999 to 1001. Clearing m_cueing skips the stall test below and keeps the event
    // from being set again by the next record.
    if (m_status == kStatusPaused && m_cueing &&
        std::abs(m_position.GetFrames() - m_cueTarget.GetFrames()) <= m_seekAccuracy) {
        win::SetEvent(m_cuedEvent);
        m_cueing = false;
    }
    if (m_cueing) {
        // Any change of position restarts the clock, so a long wind does not fail while the count
        // moves. An unchanged position fails the cue once more than kStallMs has passed.
        if (m_position.GetFrames() == m_lastMoving.GetFrames()) {
            if (now - m_cueMoveTime > kStallMs) {
                win::SetEvent(m_errorEvent);
                m_cueing = false;
            }
        } else {
            m_lastMoving = m_position;
            m_cueMoveTime = now;
        }
    }
    // Needs the status from the previous full record, so the event is set once on leaving play and
    // not again while the deck stays stopped.
    if (m_previousStatus == kStatusPlay && m_status != kStatusPlay)
        win::SetEvent(m_stoppedPlayingEvent);
    m_previousStatus = m_status;

    m_flagC = flagC;
    // The top two bits give a kind from 0 to 3. It is stored after the position was built, so it
    // takes part from the next record on.
    m_timecodeKind = flags >> 6;
    if (record.size() >= 7) {
        const auto value = static_cast<signed char>(record[6]);
        // These two bits say which value the seventh byte holds; one record carries at most one of
        // the three. Flags 0x92 with the byte 0xFB mean kind 2, drop-frame, and m_valueA = -5.
        switch (flags & 0x30) {
        case 0x10: m_valueA = value; break;
        case 0x20: m_valueB = value; break;
        case 0x30: m_valueC = value; break;
        default: break;
        }
    }
}

int VTR::Transport(const std::string& text) {
    std::lock_guard lock(VLanManager::LinkLock());
    // The selection and its command go out together, and never to a node not selected.
    if (!Select())
        return 0;
    return SendSelected(text);
}

int VTR::Stop() {
    std::lock_guard lock(VLanManager::LinkLock());
    // The speed changes and the command is queued under one hold of the lock, so no other thread
    // sees the one without the other. The other motion commands do the same.
    m_shuttleSpeed = 0;
    return Transport("ST");
}

int VTR::Play() {
    std::lock_guard lock(VLanManager::LinkLock());
    m_shuttleSpeed = 0;
    return Transport("PY");
}

int VTR::Pause() {
    std::lock_guard lock(VLanManager::LinkLock());
    m_shuttleSpeed = 0;
    return Transport("PS");
}

int VTR::FastForward() {
    std::lock_guard lock(VLanManager::LinkLock());
    m_shuttleSpeed = 0;
    return Transport("FF");
}

int VTR::Rewind() {
    std::lock_guard lock(VLanManager::LinkLock());
    m_shuttleSpeed = 0;
    return Transport("RW");
}

int VTR::Eject() {
    std::lock_guard lock(VLanManager::LinkLock());
    m_shuttleSpeed = 0;
    return Transport("EJ");
}

int VTR::Shuttle(int speed) {
    std::lock_guard lock(VLanManager::LinkLock());
    // A speed out of range is limited, not refused: 15 goes out as 9, and 9 is what
    // GetShuttleSpeed then returns.
    speed = std::clamp(speed, -9, 9);
    m_shuttleSpeed = speed;
    return Transport(FormatVLanCommand("SH", 0, speed));
}

int VTR::VariableSpeed(int speed) {
    std::lock_guard lock(VLanManager::LinkLock());
    // Variable speed does not count as shuttling, so the shuttle speed reads 0 meanwhile.
    m_shuttleSpeed = 0;
    return Transport(FormatVLanCommand("VS", 0, std::clamp(speed, -31, 31)));
}

int VTR::PlayRange(const CTimeCode& in, const CTimeCode& out) {
    std::lock_guard lock(VLanManager::LinkLock());
    m_shuttleSpeed = 0;
    // The inner call adds the in point, the outer one the comma and the out point.
    return Transport(AppendTimecodeDigits(AppendTimecodeDigits("PG", 0, in), ',', out));
}

int VTR::Goto(const CTimeCode& tc) {
    std::lock_guard lock(VLanManager::LinkLock());
    // Zero frames stands for "not set", here and in the mark setters, so it cannot be a target.
    if (tc.GetFrames() == 0)
        return 0;
    // Start of the stall test: its clock, set below, runs until the position leaves this value.
    m_lastMoving = m_position;
    m_cueTarget = tc;
    // Arrival is judged on frame counts, which compare only within one mode: 01:00:00:00 is 108000
    // frames non-drop but 107892 drop-frame. If the text does not parse, the target stays as
    // given; the deck is sent tc either way.
    if (tc.GetMode() != m_position.GetMode()) {
        // The same clock reading, counted in the position's mode.
        char text[32] = {};
        tc.Format(text, 0, 13);
        CTimeCode target;
        if (target.Parse(text, m_position.GetMode()))
            m_cueTarget = CTimeCode(target.GetFrames(), m_position.GetMode());
    }
    m_cueMoveTime = win::GetTickCount64();
    m_cueing = true;
    m_shuttleSpeed = 0;
    return Transport(AppendTimecodeDigits("GT", 0, tc));
}

int VTR::StepForward() {
    std::lock_guard lock(VLanManager::LinkLock());
    m_shuttleSpeed = 0;
    // The first step goes out now and RepeatSteps sends the rest: a step size of 5 leaves 4. A
    // size of 1 leaves none.
    m_forwardStepsLeft = m_forwardStep - 1;
    m_lastStepTime = win::GetTickCount64();
    return Transport("JF");
}

int VTR::StepReverse() {
    std::lock_guard lock(VLanManager::LinkLock());
    m_shuttleSpeed = 0;
    m_reverseStepsLeft = m_reverseStep - 1;
    m_lastStepTime = win::GetTickCount64();
    return Transport("JR");
}

void VTR::RepeatSteps() {
    std::lock_guard lock(VLanManager::LinkLock());
    const std::uint64_t now = win::GetTickCount64();
    if (now - m_lastStepTime < kStepRepeatMs)
        return;
    m_lastStepTime = now;
    // Forward steps are used up before reverse ones. The count falls even when Transport fails, so
    // the sequence ends with the link down too.
    if (m_forwardStepsLeft > 0) {
        Transport("JF");
        --m_forwardStepsLeft;
    } else if (m_reverseStepsLeft > 0) {
        Transport("JR");
        --m_reverseStepsLeft;
    }
}

int VTR::SetInPoint(const CTimeCode& tc) {
    std::lock_guard lock(VLanManager::LinkLock());
    if (tc.GetFrames() == 0)
        return 0;
    m_shuttleSpeed = 0;
    // The marks change only once the command is queued, so a failure leaves in, out and duration
    // as they were.
    if (!Transport(AppendTimecodeDigits("SI", 0, tc)))
        return 0;
    m_inPoint = tc;
    // Two known values give the third. With out 250, an in point of 100 makes the duration 150;
    // with no out point but a duration of 150, it makes the out point 250.
    if (m_outPoint.GetFrames() != 0)
        m_duration = m_outPoint - m_inPoint;
    else if (m_duration.GetFrames() != 0)
        m_outPoint = m_inPoint + m_duration;
    m_marksSet = true;
    return 1;
}

int VTR::SetOutPoint(const CTimeCode& tc) {
    std::lock_guard lock(VLanManager::LinkLock());
    if (tc.GetFrames() == 0)
        return 0;
    m_shuttleSpeed = 0;
    if (!Transport(AppendTimecodeDigits("SO", 0, tc)))
        return 0;
    m_outPoint = tc;
    // The mirror case: with out 250, a duration of 150 and no in point, the in point becomes 100.
    if (m_inPoint.GetFrames() != 0)
        m_duration = m_outPoint - m_inPoint;
    else if (m_duration.GetFrames() != 0)
        m_inPoint = m_outPoint - m_duration;
    m_marksSet = true;
    return 1;
}

int VTR::SetRole(int role) {
    std::lock_guard lock(VLanManager::LinkLock());
    if (VLanManager* link = Link()) {
        if (role == 0) {
            // Roles 0 and 5 each belong to one deck. The former holder is looked up before the
            // link is given this node, and drops to role 1 here or role 3 below.
            if (VTR* previous = link->GetVtr(link->m_recordDeckNode); previous && previous != this)
                previous->m_role = 1;
            link->SetRecordDeckNode(m_node);
        } else if (role == 5) {
            if (VTR* previous = link->GetVtr(link->m_editRecorderNode);
                previous && previous != this)
                previous->m_role = 3;
            link->SetEditRecorderNode(m_node);
            // With type 0 and role 5, Poll sends neither SE nor AP until a reply names a type
            // again.
            m_reportedType = 0;
        }
    } else if (role == 5) {
        m_reportedType = 0;
    }
    m_role = role;
    return 1;
}

// Each getter returns a copy made under the lock, so a caller never sees a time code or name half
// updated by the link's thread.
#define VTR_GETTER(type, name, member)                                                            \
    type VTR::name() const {                                                                      \
        std::lock_guard lock(VLanManager::LinkLock());                                            \
        return member;                                                                            \
    }
VTR_GETTER(int, GetStatus, m_status)
VTR_GETTER(CTimeCode, GetTimeCode, m_position)
VTR_GETTER(CTimeCode, GetInPoint, m_inPoint)
VTR_GETTER(CTimeCode, GetOutPoint, m_outPoint)
VTR_GETTER(CTimeCode, GetDuration, m_duration)
VTR_GETTER(CTimeCode, GetPreroll, m_preroll)
VTR_GETTER(CTimeCode, GetPostroll, m_postroll)
VTR_GETTER(int, GetSeekAccuracy, m_seekAccuracy)
VTR_GETTER(int, GetForwardStep, m_forwardStep)
VTR_GETTER(int, GetReverseStep, m_reverseStep)
VTR_GETTER(int, GetSmpteMode, m_smpteMode)
VTR_GETTER(int, GetRole, m_role)
VTR_GETTER(int, GetShuttleSpeed, m_shuttleSpeed)
VTR_GETTER(int, GetUpperLimit, m_upperLimit)
VTR_GETTER(int, GetLowerLimit, m_lowerLimit)
VTR_GETTER(bool, AreMarksSet, m_marksSet)
VTR_GETTER(std::string, GetName, m_name)
#undef VTR_GETTER

void VTR::CopyName(char* buffer, std::size_t size) const {
    if (size == 0)
        return;
    const std::string name = GetName();
    // One byte is kept for the terminator, which memcpy does not write: "DECK A" in a buffer of 5
    // becomes "DECK".
    const std::size_t n = std::min(size - 1, name.size());
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
}

// The setters only store the value and send nothing to the deck. A new step size counts from the
// next StepForward or StepReverse, where the remaining steps are worked out.
#define VTR_SETTER(type, name, member)                                                            \
    void VTR::name(type value) {                                                                  \
        std::lock_guard lock(VLanManager::LinkLock());                                            \
        member = value;                                                                           \
    }
VTR_SETTER(const CTimeCode&, SetPreroll, m_preroll)
VTR_SETTER(const CTimeCode&, SetPostroll, m_postroll)
VTR_SETTER(int, SetSeekAccuracy, m_seekAccuracy)
VTR_SETTER(int, SetForwardStep, m_forwardStep)
VTR_SETTER(int, SetReverseStep, m_reverseStep)
VTR_SETTER(int, SetSmpteMode, m_smpteMode)
#undef VTR_SETTER

void VTR::SetName(const std::string& name) {
    std::lock_guard lock(VLanManager::LinkLock());
    // Longer names are cut to 8 characters. A later SetIndex replaces the name with the one built
    // from the node number.
    m_name = name.substr(0, 8);
}
