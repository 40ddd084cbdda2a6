#include "src/ecl/EclEncodeEngine.h"

#include "src/ecl/ECLFile.h"

#include "src/encoder/Encoder.h"
#include "src/encoder/EncodingFlags.h"
#include "src/params/DefaultTimeCodeMode.h"
#include "src/params/EclDataType.h"
#include "src/params/RecordText.h"
#include "src/params/ScheduleTypes.h"
#include "src/vlan/VLanManager.h"
#include "src/vlan/VTR.h"

#include "platform/win/DebugOutput.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Tick.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

// How often a running roll is looked at for counts that stopped coming.
constexpr win::DWORD kRollWatchMs = 100;
constexpr int kSourceRole = 2;
constexpr int kEditRecorderRole = 5;
constexpr int kCreateNewDisposition = 1;

std::string Text(const char* field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}

// The list as the clip list itself reads it: the same file object and header check (whose box
// tells the operator about a file that is not a list).
bool ReadWithEclFile(const std::string& path, std::vector<ECLRECORD>& out)
{
    CECLFile file;
    ecl::EclContents contents;
    if (!file.Open(path, &contents))
        return false;
    out = std::move(contents.records);
    return true;
}

} // namespace

CEclEncodeEngine::CEclEncodeEngine()
    : m_reader(&ReadWithEclFile), m_clock(std::make_shared<CSystemEclClock>())
{
}

CEclEncodeEngine::~CEclEncodeEngine()
{
    Quit();
    ClearCallback();
}

void CEclEncodeEngine::SetRecorderVtr(const VTR* recorder)
{
    std::lock_guard lock(VLanManager::LinkLock());
    m_recorderNode.store(recorder ? recorder->GetNode() : 0);
}

// --- life ------------------------------------------------------------------------------------

void CEclEncodeEngine::Start()
{
    if (m_started)
        return;
    m_encodeEcl = win::CreateEvent(false, false, kEncodeEclEvent);
    m_quit = win::CreateEvent(false, false, kQuitEvent);
    m_stop = win::CreateEvent(false, false, kStopEvent);
    m_ready = win::CreateEvent(true, false, kReadyEvent);
    m_complete = win::CreateEvent(false, false, kCompleteEvent);
    m_encoderError = win::CreateEvent(true, false, kEncoderErrorEvent);
    m_vtrError = win::CreateEvent(false, false, kVtrErrorEvent);
    // The engine's own requests start clear: none is meant for this worker.
    win::ResetEvent(m_encodeEcl);
    win::ResetEvent(m_quit);
    win::ResetEvent(m_stop);
    m_thread.SetBody([this] { ThreadProc(); });
    m_started = m_thread.Resume();
}

bool CEclEncodeEngine::Quit()
{
    if (!m_started)
        return true;
    win::SetEvent(m_quit);
    if (m_thread.Join(kQuitBoundMs)) {
        m_started = false;
        return true;
    }
    // The worker's destructor waits on: nothing it uses is freed before it has ended.
    win::OutputDebugString("ECL engine: the worker did not end in time");
    return false;
}

void CEclEncodeEngine::Stop()
{
    std::lock_guard lock(m_stateLock);
    if (m_running.load() && m_stop)
        win::SetEvent(m_stop);
}

// --- starting a batch (encoder thread) -------------------------------------------------------

bool CEclEncodeEngine::LoadBatch(const std::string& path)
{
    m_records.clear();
    m_recordCount.store(-1);
    if (path.empty() || !m_reader)
        return false;
    std::vector<ECLRECORD> records;
    try {
        if (!m_reader(path, records))
            return false;
    } catch (...) {
        return false;
    }
    m_records = std::move(records);
    m_recordCount.store(static_cast<int>(m_records.size()));
    return true;
}

bool CEclEncodeEngine::StartEcl(const std::string& path)
{
    if (!m_started || m_running.load()) {
        // No worker, or a batch runs already: this start is not taken.
        if (!m_running.load())
            ClearEclBatchActive();
        return false;
    }
    m_path = path;
    auto table = std::make_shared<EclDeckTable>();
    if (const win::HWND panel = m_tapedeckWnd.load())
        win::SendMessage(panel, WM_TAPEDECK_GET_VTRS, 0, 0, table);
    // Only decks the link holds at their node count; the pointers are compared, not followed.
    m_deckGiven.fill(false);
    bool anyDeck = false;
    WithLink([&](VLanManager& link) {
        for (int n = 1; n <= EclDeckTable::kSlots; ++n) {
            const VTR* deck = table->decks[static_cast<std::size_t>(n - 1)];
            if (deck && link.GetVtr(n) == deck) {
                m_deckGiven[static_cast<std::size_t>(n)] = true;
                anyDeck = true;
            }
        }
    });

    const bool loaded = LoadBatch(path);
    CEncoder* encoder = m_encoder.load();
    const bool allScheduler =
        loaded && AllSchedulerOnly(m_records.data(), static_cast<int>(m_records.size()));
    if (loaded && (!anyDeck || !encoder) && !allScheduler)
        ShowError(kNoDecksText);
    if (!loaded || !encoder || (!anyDeck && !allScheduler)) {
        m_deckGiven.fill(false);
        ClearEclBatchActive();
        return false;
    }
    {
        std::lock_guard lock(m_stateLock);
        m_running.store(1);
    }
    m_current = m_records.empty() ? ECLRECORD{} : m_records.front();
    m_next = ECLRECORD{};
    m_currentIndex.store(0);
    win::SetEvent(m_encodeEcl);
    return true;
}

// --- the worker ------------------------------------------------------------------------------

void CEclEncodeEngine::ThreadProc()
{
    const std::vector<win::HANDLE> idle{m_encodeEcl, m_quit, m_stop};
    for (;;) {
        const win::DWORD w = win::WaitForMultipleObjects(idle, win::INFINITE);
        if (w == win::WAIT_OBJECT_0 + 1)
            return; // quit while idle: nothing to abort
        if (w != win::WAIT_OBJECT_0 || !m_running.load())
            continue; // a stop while idle does nothing
        // However the batch ended, it is finished once, after it has run: never on a start that
        // this worker has not picked up yet.
        const Outcome o = RunBatch();
        FinishBatch();
        if (o == Outcome::Quit)
            return;
        ReportRefusedOverwrites();
    }
}

CEclEncodeEngine::Outcome CEclEncodeEngine::RunBatch()
{
    CEncoder* encoder = m_encoder.load();
    encoder->ArmWaiting();
    SetEclBatchActive();
    // An error of an earlier encode is not this batch's.
    win::ResetEvent(m_encoderError);
    PostEcl(WM_ECL_BATCH_STARTED);

    const int count = static_cast<int>(m_records.size());
    bool previousEncoded = false;
    // The output names this batch has opened: a later clip of the same name would truncate an
    // earlier clip's recording, so it is skipped (with its continuations) and reported at the end.
    std::set<std::string> outputs;
    m_refusedOverwrites.clear();
    for (int i = 0; i < count; ++i) {
        m_current = m_records[static_cast<std::size_t>(i)];
        m_currentIndex.store(i);
        const EclClipMode mode = ClipModeOf(m_current);
        const bool append = CEclDataType::IsAppend(&m_current) != 0;
        // A continuation of nothing (the first clip, or one after a skipped clip) has no file of
        // its own to go into: it is skipped rather than written over an earlier clip's file.
        const bool orphan = append && !previousEncoded;
        const bool pastOff =
            mode.schedulerOnly && EclSpanMs(EclTimeOffMs(m_current), m_clock->WallMs()) <= 0;
        if (orphan || pastOff) {
            previousEncoded = false;
            if (append)
                encoder->Stop(); // the paused clip before it has nothing more to come
            continue;
        }
        const std::string output = append ? std::string() : OutputKey(m_current);
        if (!append && outputs.count(output)) {
            win::OutputDebugString("ECL engine: clip " + std::to_string(i) +
                                   " skipped: its output belongs to an earlier clip");
            m_refusedOverwrites.push_back(Text(m_current.szClipName, sizeof m_current.szClipName));
            previousEncoded = false;
            continue;
        }

        Outcome o = LoadClip(i);
        if (o != Outcome::Next)
            return o;
        o = WaitReady();
        if (o != Outcome::Next)
            return o;
        const std::int64_t timeOn = EclTimeOnMs(m_current);
        const std::int64_t timeOff = EclTimeOffMs(m_current);
        if (mode.scheduler) {
            o = SchedulerWait(timeOn);
            if (o != Outcome::Next)
                return o;
        }
        if (mode.schedulerOnly && EclSpanMs(timeOff, m_clock->WallMs()) <= 0) {
            previousEncoded = false;
            if (append)
                encoder->Stop();
            continue;
        }
        o = OpenClipOutput();
        if (o != Outcome::Next)
            return o;
        if (!append)
            outputs.insert(output);
        if (!PrepareClip())
            return Outcome::BatchEnd;
        win::ResetEvent(m_ready);
        o = WaitClip(mode.deck ? kEclNoTime : timeOff);
        if (o != Outcome::Next)
            return o;
        EndOfClip(i);
        previousEncoded = true;
    }
    return Outcome::BatchEnd;
}

CEclEncodeEngine::Outcome CEclEncodeEngine::WaitReady()
{
    const std::vector<win::HANDLE> events{m_ready, m_stop, m_quit};
    for (;;) {
        const win::DWORD w = win::WaitForMultipleObjects(events, kReadySliceMs);
        if (w == win::WAIT_TIMEOUT)
            continue;
        if (w == win::WAIT_OBJECT_0)
            return Outcome::Next;
        Abort();
        return w == win::WAIT_OBJECT_0 + 2 ? Outcome::Quit : Outcome::BatchEnd;
    }
}

CEclEncodeEngine::Outcome CEclEncodeEngine::LoadClip(int i)
{
    // The previous clip's recording is over (its stopped or paused report has come) before this
    // clip touches the encoder: its files are finished, never cut or reopened under it.
    Outcome o = WaitReady();
    if (o != Outcome::Next)
        return o;
    const ECLRECORD copy = m_current;
    if (!copy.ApplyToEncoder(m_encoder.load())) {
        win::OutputDebugString("ECL engine: the encoder refused clip " + std::to_string(i));
        return Outcome::BatchEnd;
    }
    const int count = static_cast<int>(m_records.size());
    m_next = i + 1 < count ? m_records[static_cast<std::size_t>(i + 1)] : ECLRECORD{};
    SetDefaultTimeCodeMode(CSmpteModeType(&m_current).GetTimeCodeMode());
    const CTimeCode in(Text(m_current.szMarkIn, sizeof m_current.szMarkIn).c_str(), 0);
    const CTimeCode out(Text(m_current.szMarkOut, sizeof m_current.szMarkOut).c_str(), 0);
    PostTapedeck(WM_TAPEDECK_SET_MARKS, static_cast<win::WPARAM>(in.GetFrames()),
                 static_cast<win::LPARAM>(out.GetFrames()));
    PostTapedeck(WM_TAPEDECK_SELECT_VTR, static_cast<win::WPARAM>(m_current.nVtrNumber), 0);
    PostEcl(WM_ECL_CLIP_LOADED, static_cast<win::WPARAM>(i));
    return Outcome::Next;
}

CEclEncodeEngine::Outcome CEclEncodeEngine::SchedulerWait(std::int64_t timeOnMs)
{
    const bool deck = ClipModeOf(m_current).deck;
    const std::int64_t span = EclSpanMs(timeOnMs, m_clock->WallMs());
    if (span <= 0)
        return Outcome::Next;
    if (deck && span > kEclDeckStopLeadMs)
        StopClipDeck();
    const std::vector<win::HANDLE> events{m_stop, m_quit};
    win::DWORD timeout = 0;
    for (;;) {
        const win::DWORD w = win::WaitForMultipleObjects(events, timeout);
        if (w == win::WAIT_OBJECT_0) {
            Abort();
            return Outcome::BatchEnd;
        }
        if (w == win::WAIT_OBJECT_0 + 1) {
            Abort();
            return Outcome::Quit;
        }
        if (w != win::WAIT_TIMEOUT)
            return Outcome::BatchEnd;
        const EclSchedulerStep step =
            NextSchedulerStep(EclSpanMs(timeOnMs, m_clock->WallMs()), deck);
        if (step.leave)
            return Outcome::Next;
        if (step.pauseDeck)
            WithClipDeck([](VTR& clipDeck) {
                if (clipDeck.GetStatus() != VTR::kStatusPaused)
                    clipDeck.Pause();
            });
        timeout = std::max<win::DWORD>(1, m_clock->WaitMsFor(step.waitMs));
    }
}

CEclEncodeEngine::Outcome CEclEncodeEngine::OpenClipOutput()
{
    if (CEclDataType::IsAppend(&m_current))
        return Outcome::Next;
    CEncoder* encoder = m_encoder.load();
    m_outputName = Text(m_current.szClipName, sizeof m_current.szClipName);
    encoder->CloseOutput();
    encoder->SetOutputDisposition(kBatchDisposition);
    if (encoder->OpenOutput(m_outputName) != 0)
        return Outcome::BatchEnd;
    return Outcome::Next;
}

bool CEclEncodeEngine::PrepareClip()
{
    CEncoder* encoder = m_encoder.load();
    if (!ClipModeOf(m_current).deck) {
        // A refusal raises the encoder's error, which ends the clip's wait.
        encoder->Record();
        return true;
    }
    std::string why;
    if (PrepareRoll(why))
        return true;
    win::OutputDebugString("ECL engine: clip " + std::to_string(m_currentIndex.load()) +
                           " not rolled: " + why);
    Abort();
    if (!CEclDataType::IsAppend(&m_current))
        encoder->CloseOutput(); // nothing was recorded into them
    ShowError("The clip " + Text(m_current.szClipName, sizeof m_current.szClipName) +
              " could not be rolled on VTR " + std::to_string(m_current.nVtrNumber) +
              ".  Please check its Mark In, its Mark Out and the VTR setup");
    return false;
}

bool CEclEncodeEngine::PrepareRoll(std::string& why)
{
    const int node = ClipDeckNode();
    const CTimeCode in(Text(m_current.szMarkIn, sizeof m_current.szMarkIn).c_str(), 0);
    const CTimeCode out(Text(m_current.szMarkOut, sizeof m_current.szMarkOut).c_str(), 0);
    const int preroll = std::max(0, m_current.nVtrPreroll);
    const int postroll = std::max(0, m_current.nVtrPostroll);
    const EclRollCounts counts = ComputeRollCounts(in.GetFrames(), out.GetFrames(), preroll, postroll);
    if (in.GetFrames() == 0 || !(in < out)) {
        why = "Mark In not set or Mark Out not after it";
        return false;
    }
    // The decks are set up in one pass under the link's lock, so they cannot go half-way
    // through. The callback is registered and cleared only while the roll is disarmed: a call of
    // it running meanwhile returns at once, never waiting for the lock this thread holds.
    CTimeCode inPoint;
    bool prepared = false;
    bool linked = WithLink([&](VLanManager& link) {
        VTR* deck = node ? link.GetVtr(node) : nullptr;
        if (!deck) {
            why = "no deck for its VTR #";
            return;
        }
        if (!deck->SetInPoint(in) || !deck->SetOutPoint(out)) {
            why = "the deck refused the marks";
            return;
        }
        deck->SetRole(kSourceRole);
        VTR* recorder = link.GetVtr(m_recorderNode.load());
        if (recorder)
            recorder->SetRole(kEditRecorderRole);
        link.SetPreroll(CTimeCode(preroll, 0));
        link.SetPostroll(CTimeCode(postroll, 0));
        link.SetSyValue(2);
        if (recorder) {
            recorder->SetInPoint(CTimeCode("1:00:00", 0));
            recorder->SetOutPoint(CTimeCode("23:59:59:00", 0));
        }
        inPoint = deck->GetInPoint();
        link.SetTimecodeCallback(&CEclEncodeEngine::OnTimingCallback, this);
        prepared = true;
    });
    if (!linked)
        why = "no V-LAN link";
    if (!prepared) {
        ClearCallback();
        return false;
    }
    // Left from an earlier roll, they are not this one's.
    win::ResetEvent(m_complete);
    win::ResetEvent(m_vtrError);
    {
        std::lock_guard lock(m_rollLock);
        m_gate.Arm(counts);
        m_startBlock = MakeClipStartBlock(m_current, m_next);
        m_rollInPoint = inPoint;
        m_rollPreroll = preroll;
        m_rollSameDeckNext = m_next.nVtrNumber == m_current.nVtrNumber;
        m_rollNode = node;
        m_lastCountTick = win::GetTickCount64();
        m_rollCounted = false;
    }
    int reviewed = 0;
    linked = WithLink([&](VLanManager& link) { reviewed = link.Review(1, 1); });
    if (!linked || !reviewed) {
        why = linked ? "the edit was not started" : "no V-LAN link";
        ClearCallback();
        return false;
    }
    return true;
}

CEclEncodeEngine::Outcome CEclEncodeEngine::WaitClip(std::int64_t timeOffMs)
{
    const bool deck = ClipModeOf(m_current).deck;
    const std::vector<win::HANDLE> events{m_complete, m_encoderError, m_vtrError, m_quit, m_stop};
    for (;;) {
        win::DWORD timeout = kRollWatchMs;
        if (!deck) {
            const std::int64_t span = EclSpanMs(timeOffMs, m_clock->WallMs());
            if (span <= 0)
                return Outcome::Next;
            timeout = std::max<win::DWORD>(
                1, m_clock->WaitMsFor(std::min<std::int64_t>(span, kEclSchedulerSliceMs)));
        }
        const win::DWORD w = win::WaitForMultipleObjects(events, timeout);
        switch (w) {
        case win::WAIT_OBJECT_0:
            return Outcome::Next;
        case win::WAIT_OBJECT_0 + 1:
        case win::WAIT_OBJECT_0 + 2:
        case win::WAIT_OBJECT_0 + 4:
            Abort();
            return Outcome::BatchEnd;
        case win::WAIT_OBJECT_0 + 3:
            Abort();
            return Outcome::Quit;
        case win::WAIT_TIMEOUT:
            break;
        default:
            return Outcome::BatchEnd;
        }
        if (!deck)
            continue;
        // Counts that stop coming (link lost, deck stalled) make the roll a deck error.
        bool stalled;
        {
            std::lock_guard lock(m_rollLock);
            const std::uint64_t quiet = win::GetTickCount64() - m_lastCountTick;
            const win::DWORD bound = m_rollCounted ? m_bounds.betweenCountsMs : m_bounds.firstCountMs;
            stalled = m_gate.IsArmed() && !m_gate.HasEnded() && quiet > bound;
        }
        if (stalled) {
            win::OutputDebugString("ECL engine: the roll's time code stopped");
            win::SetEvent(m_vtrError);
        }
    }
}

void CEclEncodeEngine::EndOfClip(int i)
{
    CEncoder* encoder = m_encoder.load();
    const bool deck = ClipModeOf(m_current).deck;
    if (deck)
        ClearCallback();
    const bool last = i + 1 >= static_cast<int>(m_records.size());
    if (last || !CEclDataType::IsAppend(&m_next)) {
        if (deck)
            StopClipDeck();
        else
            encoder->Stop();
    } else if (!deck) {
        encoder->Pause();
    } else if (m_next.nVtrNumber != m_current.nVtrNumber) {
        StopClipDeck();
    }
}

void CEclEncodeEngine::Abort()
{
    WithLink([](VLanManager& link) { link.Abort(); });
    ClearCallback();
    CEncoder* encoder = m_encoder.load();
    encoder->Stop();
    StopClipDeck();
    encoder->DisarmWaiting();
    ClearEncodingActive();
}

void CEclEncodeEngine::FinishBatch()
{
    ClearCallback();
    CEncoder* encoder = m_encoder.load();
    encoder->DisarmWaiting();
    encoder->SetOutputDisposition(kCreateNewDisposition);
    ClearEclBatchActive();
    win::SetEvent(m_ready);
    PostEcl(WM_ECL_BATCH_FINISHED, static_cast<win::WPARAM>(m_currentIndex.load()));
    StopClipDeck();
    m_deckGiven.fill(false);
    std::lock_guard lock(m_stateLock);
    m_running.store(0);
    // A stop meant for this batch must not end the next one.
    win::ResetEvent(m_stop);
}

// --- the time-code callback (user-interface thread) ------------------------------------------

void CEclEncodeEngine::OnTimingCallback(int count, void* engine)
{
    if (engine)
        static_cast<CEclEncodeEngine*>(engine)->OnCount(count);
}

void CEclEncodeEngine::OnCount(int count)
{
    // Held for the whole call: disarming the roll waits for an armed call to end, so that the
    // callback can then be cleared without meeting a call that still needs the link's lock.
    std::lock_guard lock(m_rollLock);
    if (!m_gate.IsArmed())
        return;
    m_lastCountTick = win::GetTickCount64();
    m_rollCounted = true;
    const CEclRollGate::Fire fire = m_gate.OnCount(count);
    if (fire.start) {
        m_startBlock.startTimecode = StartTimecodeAt(m_rollInPoint, m_rollPreroll, count);
        const EncoderStartBlock block = m_startBlock;
        if (CEncoder* encoder = m_encoder.load())
            encoder->Record(&block);
    }
    if (fire.end) {
        WithLink([](VLanManager& link) { link.EndEdit(); });
        const bool sameDeckNext = m_rollSameDeckNext;
        WithDeck(m_rollNode, [&](VTR& deck) {
            if (sameDeckNext)
                deck.Pause();
            else
                deck.Stop();
        });
        win::SetEvent(m_complete);
    }
}

void CEclEncodeEngine::ClearCallback()
{
    // Disarmed first (waiting for an armed call in progress), then cleared under the link's lock.
    {
        std::lock_guard lock(m_rollLock);
        m_gate.Disarm();
        m_rollNode = 0;
    }
    WithLink([](VLanManager& link) { link.SetTimecodeCallback(nullptr, nullptr); });
}

// --- helpers ---------------------------------------------------------------------------------

int CEclEncodeEngine::ClipDeckNode() const
{
    const int n = m_current.nVtrNumber;
    if (n < 1 || n > EclDeckTable::kSlots || !m_deckGiven[static_cast<std::size_t>(n)])
        return 0;
    return n;
}

bool CEclEncodeEngine::WithClipDeck(const std::function<void(VTR&)>& fn) const
{
    const int node = ClipDeckNode();
    return node != 0 && WithDeck(node, fn);
}

void CEclEncodeEngine::StopClipDeck()
{
    WithClipDeck([](VTR& deck) { deck.Stop(); });
}

bool CEclEncodeEngine::WithDeck(int node, const std::function<void(VTR&)>& fn) const
{
    if (node < 1 || node > EclDeckTable::kSlots)
        return false;
    bool found = false;
    WithLink([&](VLanManager& link) {
        if (VTR* deck = link.GetVtr(node)) {
            fn(*deck);
            found = true;
        }
    });
    return found;
}

bool CEclEncodeEngine::WithLink(const std::function<void(VLanManager&)>& fn) const
{
    VLanManager* link = m_link.load();
    if (!link)
        return false;
    std::lock_guard lock(VLanManager::LinkLock());
    // The link set may have been closed since: only the current one is used.
    if (VLanManager::Current() != link)
        return false;
    fn(*link);
    return true;
}

std::string CEclEncodeEngine::OutputKey(const ECLRECORD& record)
{
    std::error_code error;
    const std::filesystem::path name(Text(record.szClipName, sizeof record.szClipName));
    const std::filesystem::path full = std::filesystem::absolute(name, error);
    return (error ? name : full).lexically_normal().string();
}

void CEclEncodeEngine::ReportRefusedOverwrites()
{
    if (m_refusedOverwrites.empty())
        return;
    std::string names;
    for (const std::string& name : m_refusedOverwrites)
        names += (names.empty() ? "" : ", ") + name;
    ShowError("These clips were not encoded, because an earlier clip of the list had already "
              "recorded under the same name: " + names);
    m_refusedOverwrites.clear();
}

void CEclEncodeEngine::ShowError(const std::string& text)
{
    win::MessageBox(text, kErrorCaption, win::MB_OK);
}

void CEclEncodeEngine::PostEcl(win::UINT message, win::WPARAM wParam)
{
    if (const win::HWND wnd = m_eclWnd.load())
        win::PostMessage(wnd, message, wParam, 0);
}

void CEclEncodeEngine::PostTapedeck(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    if (const win::HWND wnd = m_tapedeckWnd.load())
        win::PostMessage(wnd, message, wParam, lParam);
}
