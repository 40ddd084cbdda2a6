#include "src/vlan/TapedeckEncode.h"

#include "src/encoder/EncoderThreadMessages.h"
#include "src/encoder/EncodingFlags.h"
#include "src/params/DefaultTimeCodeMode.h"
#include "src/params/SmpteTime.h"
#include "src/vlan/VLanManager.h"
#include "src/vlan/VTR.h"

#include "platform/win/DebugOutput.h"
#include "platform/win/Tick.h"
#include "platform/win/Window.h"

#include <cctype>
#include <map>

// What the worker prepares for a roll and the time-code callback acts on. It outlives the
// sequencer while a callback holds it; `armed` says whether it may still act.
struct CTapedeckEncode::Roll {
    std::mutex lock;
    bool armed = false;
    bool started = false;
    bool ended = false;
    int startCount = 0;
    int endCount = 0;
    int prerollFrames = 0;
    int deckNode = 0;
    CTimeCode in;
    EncoderStartBlock block;
    ISequencerEncoder* encoder = nullptr;
    VLanManager* link = nullptr;
    win::HANDLE complete;
    // Counts seen, for the stall watch.
    std::atomic<std::uint64_t> counts{0};
};

namespace {

// Indexes of the wait sets.
enum { kBeginStart = 0, kBeginQuit = 1 };
enum { kReadyReady = 0, kReadyQuit = 1, kReadyStop = 2, kReadyError = 3 };
enum { kRunComplete = 0, kRunStop = 1, kRunQuit = 2, kRunError = 3, kRunVtrError = 4 };

// The callback finds its roll through a registration, so a callback that comes late never
// reaches a sequencer that has gone.
std::mutex g_rollsLock;
std::map<std::uintptr_t, std::shared_ptr<CTapedeckEncode::Roll>> g_rolls;
std::uintptr_t g_nextRollId = 1;

std::shared_ptr<CTapedeckEncode::Roll> FindRoll(std::uintptr_t id)
{
    std::lock_guard lock(g_rollsLock);
    const auto it = g_rolls.find(id);
    return it == g_rolls.end() ? nullptr : it->second;
}

// The packed form of a time code, as its text reads.
std::uint32_t Packed(const CTimeCode& tc)
{
    char text[kTimeCodeTextSize + 1] = {};
    tc.Format(text, 0, kTimeCodeTextSize);
    const char* digits = text;
    while (*digits == ' ')
        ++digits;
    return SmpteFromString(digits);
}

// The transmitter counts a roll in signed 24 bits.
constexpr std::int64_t kMaxCount = 0x7FFFFF;

// The count at which the roll ends: the preroll, the frames from in to out, the postroll.
std::int64_t EndCountOf(const CTimeCode& in, const CTimeCode& out, const CTimeCode& preroll,
                        const CTimeCode& postroll)
{
    const std::int64_t duration = static_cast<std::int64_t>(out.GetFrames()) - in.GetFrames() + 1;
    return static_cast<std::int64_t>(preroll.GetFrames()) + duration + postroll.GetFrames();
}

} // namespace

CTapedeckEncode::CTapedeckEncode() : m_roll(std::make_shared<Roll>())
{
    std::lock_guard lock(g_rollsLock);
    m_rollId = g_nextRollId++;
    g_rolls.emplace(m_rollId, m_roll);
}

CTapedeckEncode::~CTapedeckEncode()
{
    Quit();
    {
        std::lock_guard lock(g_rollsLock);
        g_rolls.erase(m_rollId);
    }
    // A callback in progress finishes before anything it reaches goes.
    {
        std::lock_guard lock(m_roll->lock);
        m_roll->armed = false;
        m_roll->encoder = nullptr;
    }
    // The worker may still be running when Quit's bound passed: the thread's own end is waited
    // for before the events and the roll go.
    m_thread.Join(win::INFINITE);
}

int CTapedeckEncode::Start()
{
    if (m_started.load())
        return 1;
    m_completeEvent = win::CreateEvent(false, false, "VTR ENCODE COMPLETE");
    m_startEvent = win::CreateEvent(false, false, "START TAPEDECK ENCODE");
    m_quitEvent = win::CreateEvent(false, false, "QUIT TAPEDECK ENCODE");
    m_stopEvent = win::CreateEvent(false, false, "STOP TAPEDECK ENCODE");
    m_pauseEvent = win::CreateEvent(false, false, "PAUSE TAPEDECK ENCODE");
    m_readyEvent = win::CreateEvent(true, false, "ENCODE READY");
    m_errorEvent = win::CreateEvent(true, false, "ENCODER_ERROR");
    m_vtrErrorEvent = win::CreateEvent(false, false, "VTR ERROR");
    m_beginSet = {m_startEvent, m_quitEvent};
    m_readySet = {m_readyEvent, m_quitEvent, m_stopEvent, m_errorEvent};
    m_runSet = {m_completeEvent, m_stopEvent, m_quitEvent, m_errorEvent, m_vtrErrorEvent};
    {
        std::lock_guard lock(m_roll->lock);
        m_roll->complete = m_completeEvent;
    }
    m_thread.SetBody([this] { ThreadBody(); });
    if (!m_thread.Resume())
        return 0;
    m_started.store(true);
    return 1;
}

void CTapedeckEncode::Quit()
{
    if (!m_started.load())
        return;
    win::SetEvent(m_quitEvent);
    if (!m_thread.Join(kQuitBoundMs))
        win::OutputDebugString("Tape-deck sequencer: the worker did not end in time");
}

// --- requests --------------------------------------------------------------------------------

void CTapedeckEncode::SetRecorderVtr(const VTR* recorder)
{
    std::lock_guard lock(VLanManager::LinkLock());
    m_recorderNode.store(recorder ? recorder->GetNode() : 0);
}

VLanManager* CTapedeckEncode::CurrentLink() const
{
    VLanManager* link = m_link.load();
    return link && link == VLanManager::Current() ? link : nullptr;
}

int CTapedeckEncode::CanEncode(const VTR* deck)
{
    if (!deck)
        return 0;
    int node = 0;
    {
        std::lock_guard lock(VLanManager::LinkLock());
        node = deck->GetNode();
    }
    return CanEncodeNode(node);
}

int CTapedeckEncode::CanEncodeNode(int node)
{
    try {
        if (!m_encoder.load() || m_tapedeckWnd.load() == 0 || !m_tapedeckVisible.load() ||
            !win::IsWindow(m_tapedeckWnd.load()))
            return 0;
        std::lock_guard lock(VLanManager::LinkLock());
        VLanManager* link = CurrentLink();
        VTR* deck = link ? link->GetVtr(node) : nullptr;
        if (!deck)
            return 0;
        return deck->GetInPoint().GetFrames() < deck->GetOutPoint().GetFrames() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int CTapedeckEncode::BeginEncode(int node)
{
    if (!m_started.load() || !CanEncodeNode(node))
        return 0;
    std::lock_guard lock(m_cycleLock);
    if (m_busy.load() == 1)
        return 0; // one cycle at a time
    m_deckNode.store(node);
    m_busy.store(1);
    win::SetEvent(m_startEvent);
    return 1;
}

int CTapedeckEncode::StopEncode()
{
    std::lock_guard lock(m_cycleLock);
    // A stop while idle would lie in wait for the next cycle; it is meant for this one only.
    if (m_started.load() && m_busy.load() == 1)
        win::SetEvent(m_stopEvent);
    return 1;
}

int CTapedeckEncode::PauseEncode()
{
    if (m_started.load())
        win::SetEvent(m_pauseEvent);
    return 1;
}

void CTapedeckEncode::Post(win::UINT message) const
{
    if (const win::HWND ecl = m_eclWnd.load())
        win::PostMessage(ecl, message);
}

// --- the worker ------------------------------------------------------------------------------

void CTapedeckEncode::ThreadBody()
{
    try {
        while (WaitAndRun()) {
        }
    } catch (...) {
        win::OutputDebugString("Tape-deck sequencer: the worker failed and ends");
        EndRoll();
        std::lock_guard lock(m_cycleLock);
        m_busy.store(0);
    }
}

int CTapedeckEncode::WaitAndRun()
{
    const win::DWORD r = win::WaitForMultipleObjects(m_beginSet, win::INFINITE);
    if (r == win::WAIT_OBJECT_0 + kBeginQuit) {
        m_busy.store(0);
        return 0;
    }
    if (r != win::WAIT_OBJECT_0 + kBeginStart)
        return 1;
    int result = 1;
    try {
        result = RunCycle();
    } catch (...) {
        win::OutputDebugString("Tape-deck sequencer: the cycle failed");
        EndRoll();
    }
    {
        std::lock_guard lock(m_cycleLock);
        m_busy.store(0);
        // A stop that came after the cycle had ended on its own is spent with it.
        win::ResetEvent(m_stopEvent);
    }
    ClearEncodingActive();
    Post(WM_ENCODING_STOPPED);
    return result;
}

int CTapedeckEncode::RunCycle()
{
    Post(WM_ENCODING_STARTED);
    const win::DWORD r = win::WaitForMultipleObjects(m_readySet, win::INFINITE);
    if (r == win::WAIT_OBJECT_0 + kReadyQuit)
        return 0;
    if (r != win::WAIT_OBJECT_0 + kReadyReady)
        return 1;
    // A ready encoder does not outrank a stop or quit that came with it: no deck is touched.
    const win::DWORD pending = win::WaitForMultipleObjects({m_quitEvent, m_stopEvent}, 0);
    if (pending == win::WAIT_OBJECT_0)
        return 0;
    if (pending == win::WAIT_OBJECT_0 + 1)
        return 1;
    ISequencerEncoder* encoder = m_encoder.load();
    if (!encoder || !encoder->EnsureOutputOpen())
        return 1;
    encoder->SetWaiting();
    return RunEncode();
}

int CTapedeckEncode::RunEncode()
{
    const int node = m_deckNode.load();
    if (!PrepareRoll(node)) {
        // Nothing more goes to the deck or the encoder; the next begin is waited for.
        win::OutputDebugString("Tape-deck sequencer: the roll could not be prepared");
        EndRoll();
        return 1;
    }
    const int result = WaitForRollEnd(node);
    return result;
}

int CTapedeckEncode::PrepareRoll(int node)
{
    CTimeCode in, out, preroll, postroll;
    {
        std::lock_guard lock(VLanManager::LinkLock());
        VLanManager* link = CurrentLink();
        VTR* deck = link ? link->GetVtr(node) : nullptr;
        VTR* recorder = link ? link->GetVtr(m_recorderNode.load()) : nullptr;
        if (!deck || !recorder || deck == recorder)
            return 0;
        in = deck->GetInPoint();
        out = deck->GetOutPoint();
        preroll = deck->GetPreroll();
        postroll = deck->GetPostroll();
        if (in.GetFrames() >= out.GetFrames() || preroll.GetFrames() < 0 ||
            postroll.GetFrames() < 0 || EndCountOf(in, out, preroll, postroll) > kMaxCount)
            return 0;
        deck->SetRole(kRoleSource);
        recorder->SetRole(kRoleEditRecorder);
        if (!link->SetPreroll(preroll) || !link->SetPostroll(postroll) || !link->SetSyValue(2))
            return 0;
        const int mode = GetDefaultTimeCodeMode();
        if (!recorder->SetInPoint(CTimeCode("1:00:00", mode)) ||
            !recorder->SetOutPoint(CTimeCode("23:59:59:00", mode)))
            return 0;
    }
    const std::int64_t endCount = EndCountOf(in, out, preroll, postroll);
    EncoderStartBlock block;
    block.stopAtMarkOut = 1;
    block.markIn = Packed(in);
    block.markOut = Packed(out);
    // Registered while the roll is not armed: a call of the callback the link may be finishing
    // then needs no lock, so the link's wait for it cannot meet this thread's hold on the link.
    {
        std::lock_guard lock(VLanManager::LinkLock());
        VLanManager* link = CurrentLink();
        if (!link)
            return 0;
        link->SetTimecodeCallback(&CTapedeckEncode::OnTimingCallback,
                                  reinterpret_cast<void*>(m_rollId));
    }
    {
        std::lock_guard lock(m_roll->lock);
        m_roll->armed = true;
        m_roll->started = false;
        m_roll->ended = false;
        m_roll->startCount = preroll.GetFrames() / 2;
        m_roll->endCount = static_cast<int>(endCount);
        m_roll->prerollFrames = preroll.GetFrames();
        m_roll->deckNode = node;
        m_roll->in = in;
        m_roll->block = block;
        m_roll->encoder = m_encoder.load();
        m_roll->link = m_link.load();
    }
    // Whatever these say belongs to an earlier roll or encode.
    win::ResetEvent(m_completeEvent);
    win::ResetEvent(m_vtrErrorEvent);
    win::ResetEvent(m_errorEvent);
    m_seenCount = -1;
    m_seenPosition = 0;
    m_seenMode = -1;
    m_lastProgress = win::GetTickCount64();
    std::lock_guard lock(VLanManager::LinkLock());
    VLanManager* link = CurrentLink();
    return link ? link->Review(1, 1) : 0;
}

int CTapedeckEncode::WaitForRollEnd(int node)
{
    for (;;) {
        const win::DWORD r = win::WaitForMultipleObjects(m_runSet, kWatchSliceMs);
        switch (r) {
        case win::WAIT_OBJECT_0 + kRunComplete: {
            EndRoll();
            std::lock_guard lock(VLanManager::LinkLock());
            if (VLanManager* link = CurrentLink())
                if (VTR* deck = link->GetVtr(node))
                    deck->Stop();
            return 1;
        }
        case win::WAIT_OBJECT_0 + kRunStop:
        case win::WAIT_OBJECT_0 + kRunError:
        case win::WAIT_OBJECT_0 + kRunVtrError:
            AbortRoll(node, true);
            return 1;
        case win::WAIT_OBJECT_0 + kRunQuit:
            AbortRoll(node, true);
            return 0;
        case win::WAIT_TIMEOUT:
            if (!RollProgressed(node)) {
                win::OutputDebugString("Tape-deck sequencer: the roll has stalled");
                win::SetEvent(m_vtrErrorEvent);
            }
            break;
        default:
            AbortRoll(node, false);
            return 1;
        }
    }
}

void CTapedeckEncode::AbortRoll(int node, bool abortEdit)
{
    // The callback is done with first, so no record can follow the stop.
    EndRoll();
    {
        std::lock_guard lock(VLanManager::LinkLock());
        if (VLanManager* link = CurrentLink()) {
            if (abortEdit)
                link->Abort();
            if (VTR* deck = link->GetVtr(node))
                deck->Stop();
        }
    }
    if (ISequencerEncoder* encoder = m_encoder.load())
        encoder->Stop();
}

void CTapedeckEncode::EndRoll()
{
    {
        std::lock_guard lock(m_roll->lock);
        m_roll->armed = false;
    }
    // Disarmed first: see PrepareRoll.
    std::lock_guard lock(VLanManager::LinkLock());
    if (VLanManager* link = CurrentLink())
        link->SetTimecodeCallback(nullptr, nullptr);
}

bool CTapedeckEncode::RollProgressed(int node)
{
    const std::uint64_t now = win::GetTickCount64();
    bool moved = false;
    const auto counts = static_cast<int>(m_roll->counts.load());
    if (counts != m_seenCount) {
        m_seenCount = counts;
        moved = true;
    }
    {
        std::lock_guard lock(VLanManager::LinkLock());
        if (VLanManager* link = CurrentLink()) {
            if (link->IsLinkUp()) {
                const int mode = link->GetSystemMode();
                if (mode != m_seenMode) {
                    m_seenMode = mode;
                    moved = true;
                }
                if (VTR* deck = link->GetVtr(node)) {
                    const int position = deck->GetTimeCode().GetFrames();
                    if (position != m_seenPosition) {
                        m_seenPosition = position;
                        moved = true;
                    }
                }
            }
        }
    }
    if (moved)
        m_lastProgress = now;
    return now - m_lastProgress < m_stallBoundMs.load();
}

// --- the time-code callback ------------------------------------------------------------------

void CTapedeckEncode::OnTimingCallback(int count, void* context)
{
    const std::shared_ptr<Roll> roll = FindRoll(reinterpret_cast<std::uintptr_t>(context));
    if (!roll)
        return;
    std::lock_guard lock(roll->lock);
    if (!roll->armed)
        return;
    roll->counts.fetch_add(1);
    if (!roll->started && count >= roll->startCount) {
        roll->started = true;
        // Where the tape stands now: a late count starts the encoder where the deck really is.
        const CTimeCode start =
            roll->in - CTimeCode(roll->prerollFrames - count, roll->in.GetMode());
        roll->block.startTimecode = Packed(start);
        if (roll->encoder)
            roll->encoder->Record(&roll->block);
    }
    if (roll->started && !roll->ended && count >= roll->endCount) {
        roll->ended = true;
        {
            std::lock_guard linkLock(VLanManager::LinkLock());
            VLanManager* link = roll->link;
            if (link && link == VLanManager::Current()) {
                link->EndEdit();
                if (VTR* deck = link->GetVtr(roll->deckNode))
                    deck->Pause();
            }
        }
        win::SetEvent(roll->complete);
    }
}

// --- what the last roll was prepared with ------------------------------------------------------

EncoderStartBlock CTapedeckEncode::GetStartBlock() const
{
    std::lock_guard lock(m_roll->lock);
    return m_roll->block;
}

int CTapedeckEncode::GetStartCount() const
{
    std::lock_guard lock(m_roll->lock);
    return m_roll->startCount;
}

int CTapedeckEncode::GetEndCount() const
{
    std::lock_guard lock(m_roll->lock);
    return m_roll->endCount;
}
