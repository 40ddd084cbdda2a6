#include "src/encoder/EncoderThread.h"

#include "platform/win/DebugOutput.h"
#include "platform/win/Tick.h"
#include "src/encoder/EncodingFlags.h"
#include "src/params/EclRecord.h"
#include "src/vlan/VLanManager.h"
#include "src/vlan/VTR.h"

namespace {

// Sent to the control window to end the thread.
constexpr win::UINT kEndThread = 0x0010; // as the window-close message
// wParam of a manual start that begins a new recording (not a resume).
constexpr win::WPARAM kFreshStart = 1;

} // namespace

CEncoderThread::CEncoderThread(std::unique_ptr<IPlayerSwitch> decoder)
    : m_decoder(std::move(decoder))
{
    m_encoder.SetPreviewSink(m_decoder.get());
}

CEncoderThread::~CEncoderThread()
{
    EndThread();
}

// --- thread life -----------------------------------------------------------------------------

bool CEncoderThread::InitInstance()
{
    m_control = std::make_unique<win::Window>(
        [this](const win::Message& msg) { return OnControl(msg); });
    m_controlHwnd.store(m_control->Handle());
    // The ECL engine is up before the encoder window reports itself: whoever starts a batch on
    // that report finds it ready.
    m_ecl.SetEncoder(&m_encoder);
    m_ecl.Start();
    {
        std::unique_lock lock(m_holdMutex);
        m_holdWake.wait(lock, [&] { return !m_holdWindow; });
    }
    // The encoder window opens the driver and reports itself to the panel.
    if (!m_encoder.Create())
        return false;
    m_sequencer.SetEncoder(&m_sequencerEncoder);
    m_sequencer.Start();
    return true;
}

int CEncoderThread::ExitInstance()
{
    // Windows go on the thread that made them.
    m_encoder.DestroyWindow();
    m_controlHwnd.store(0);
    m_control.reset();
    return 0;
}

win::LRESULT CEncoderThread::OnControl(const win::Message& msg)
{
    if (msg.message != kEndThread)
        return 0;
    m_encoder.DestroyWindow();
    win::PostQuitMessage(0);
    return 1;
}

void CEncoderThread::HoldEncoderWindow()
{
    std::lock_guard lock(m_holdMutex);
    m_holdWindow = true;
}

void CEncoderThread::ReleaseEncoderWindow()
{
    {
        std::lock_guard lock(m_holdMutex);
        m_holdWindow = false;
    }
    m_holdWake.notify_all();
}

bool CEncoderThread::EndThread(win::DWORD boundMs)
{
    ReleaseEncoderWindow();
    // A running batch is aborted while the encoder still runs, so its file is finished; no batch
    // outlives the encoder window.
    m_ecl.Quit();
    if (isFinished() || !isRunning())
        return true;
    // The control window is the first thing the thread makes; until it exists nothing is sent
    // to this thread.
    const std::uint64_t deadline = win::GetTickCount64() + boundMs;
    while (m_controlHwnd.load() == 0 && isRunning() && win::GetTickCount64() < deadline)
        win::Sleep(1);
    // Sent, so this thread serves the encoder's reports and boxes while the encoder stops.
    if (const win::HWND control = m_controlHwnd.load())
        win::SendMessage(control, kEndThread);
    if (Join(boundMs))
        return true;
    win::OutputDebugString("Encoder thread: did not end in time");
    return false;
}

// --- starting encodes ------------------------------------------------------------------------

bool CEncoderThread::Post(win::UINT message, win::WPARAM wParam, win::LPARAM lParam,
                          std::any payload)
{
    const win::DWORD id = ThreadId();
    return id != 0 && win::PostThreadMessage(id, message, wParam, lParam, std::move(payload));
}

void CEncoderThread::StartEncode(int type, const std::string& eclPath)
{
    StartEncode(type, eclPath, nullptr);
}

void CEncoderThread::StartEncode(int type, const VTR* deck)
{
    StartEncode(type, std::string(), deck);
}

void CEncoderThread::StartEncode(int type, const std::string& eclPath, const VTR* deck)
{
    m_starting.store(true);
    if (m_startingHook)
        m_startingHook();
    SetEncodingActive();
    switch (type) {
    case ENCTYPE_MANUAL:
        m_mode.store(ENCTYPE_MANUAL);
        if (m_encoder.IsIdle()) {
            if (!ApplyCurrentSettings() || !Post(WM_ENCTHREAD_START_MANUAL, kFreshStart))
                ClearEncodingActive();
        } else if (!Post(WM_ENCTHREAD_START_MANUAL)) {
            // A paused encode resumes on the thread.
            ClearEncodingActive();
        }
        break;
    case ENCTYPE_VTR:
        m_mode.store(ENCTYPE_VTR);
        if (m_sequencer.CanEncode(deck)) {
            // The deck travels as its node: the thread finds it again in the link.
            int node = 0;
            {
                std::lock_guard lock(VLanManager::LinkLock());
                node = deck->GetNode();
            }
            if (!ApplyCurrentSettings() || !Post(WM_ENCTHREAD_START_VTR, 0, node))
                ClearEncodingActive();
        } else {
            ClearEncodingActive();
        }
        break;
    case ENCTYPE_ECL: {
        SetEclBatchActive();
        m_mode.store(ENCTYPE_ECL);
        std::string copy = eclPath.substr(0, kMaxPath - 1);
        {
            std::lock_guard lock(m_nameLock);
            m_eclFileName = copy;
        }
        m_eclStartPending.store(true);
        if (!Post(WM_ENCTHREAD_START_ECL, 0, 0, std::move(copy))) {
            m_eclStartPending.store(false);
            ClearEclBatchActive();
        }
        break;
    }
    default:
        // Nothing starts, so nothing may claim that an encode runs.
        ClearEncodingActive();
        break;
    }
    m_starting.store(false);
}

int CEncoderThread::ApplyCurrentSettings()
{
    IClipRecordSource* table = m_table.load();
    if (!table)
        return 0;
    ECLRECORD record{};
    if (!table->GetCurrentRecord(&record))
        return 0;
    if (!m_encoder.EnsureOutputOpen())
        return 0;
    const ECLRECORD copy = record;
    return copy.ApplyToEncoder(&m_encoder);
}

void CEncoderThread::PostStop()
{
    Post(WM_ENCTHREAD_STOP);
}

void CEncoderThread::PostPause()
{
    if (m_playerMode.load() && m_decoder)
        m_decoder->Pause();
    else
        Post(WM_ENCTHREAD_PAUSE);
}

std::string CEncoderThread::EclFileName() const
{
    std::lock_guard lock(m_nameLock);
    return m_eclFileName;
}

// --- thread messages -------------------------------------------------------------------------

void CEncoderThread::OnThreadMessage(const win::Message& msg)
{
    try {
        switch (msg.message) {
        case WM_ENCTHREAD_STOP:
            OnStop();
            break;
        case WM_ENCTHREAD_PAUSE:
            OnPause();
            break;
        case WM_ENCTHREAD_START_MANUAL:
            OnStartManualEncode(msg.wParam == kFreshStart);
            break;
        case WM_ENCTHREAD_START_VTR:
            OnStartVtrEncode(static_cast<int>(msg.lParam));
            break;
        case WM_ENCTHREAD_START_ECL:
            OnStartEcl(msg);
            break;
        case WM_ENCTHREAD_STOP_ECL:
            OnStopEcl();
            break;
        default:
            break;
        }
    } catch (...) {
        // A failed handler ends with nothing done; the loop goes on.
    }
}

void CEncoderThread::OnStartManualEncode(bool fresh)
{
    if (const win::HWND ecl = m_eclWnd.load())
        win::PostMessage(ecl, WM_ENCODING_STARTED);
    // A new recording shows from its first byte on, also when its record (an "APPEND" clip)
    // left the encoder uncued; a resumed one goes on where its preview is.
    if (fresh && m_decoder && m_encoder.IsPreviewEnabled())
        m_decoder->StartLivePreview(&m_encoder);
    // A record that sent nothing (the driver still flushing, a stop still due) started no
    // encode: nothing may go on claiming one runs, unless one was running already.
    bool sent = false;
    const win::HRESULT r = m_encoder.Record(nullptr, &sent);
    const std::uint16_t word = g_wEncoderState.load();
    const bool running = word == ENCSTATE_RECORDING || word == ENCSTATE_PAUSED ||
                         word == ENCSTATE_PREVIEW_ONLY || word == ENCSTATE_TEST_MODE;
    if (r != 0 || (!sent && !running))
        ClearEncodingActive();
}

void CEncoderThread::OnStartVtrEncode(int node)
{
    // The deck may have gone since the start was asked for.
    if (!m_sequencer.BeginEncode(node))
        ClearEncodingActive();
}

void CEncoderThread::OnStartEcl(const win::Message& msg)
{
    const auto* path = std::any_cast<std::string>(&msg.payload);
    if (!path || path->empty())
        ClearEclBatchActive();
    else
        m_ecl.StartEcl(*path);
    m_eclStartPending.store(false);
}

void CEncoderThread::OnStopEcl()
{
    m_ecl.Stop();
}

void CEncoderThread::OnStop()
{
    if (m_playerMode.load()) {
        if (m_decoder)
            m_decoder->Stop();
        return;
    }
    ClearEclBatchActive();
    if (m_mode.load() == ENCTYPE_ECL) {
        m_ecl.Stop();
        return;
    }
    if (m_mode.load() == ENCTYPE_VTR) {
        m_sequencer.StopEncode();
        return;
    }
    m_encoder.Stop();
    if (m_mode.load() == ENCTYPE_MANUAL)
        if (const win::HWND ecl = m_eclWnd.load())
            win::PostMessage(ecl, WM_ENCODING_STOPPED);
}

void CEncoderThread::OnPause()
{
    if (m_mode.load() == ENCTYPE_ECL)
        return; // the ECL engine's pause does nothing
    if (m_mode.load() == ENCTYPE_VTR) {
        m_sequencer.PauseEncode();
        return;
    }
    m_encoder.Pause();
}

// --- queries ---------------------------------------------------------------------------------

bool CEncoderThread::IsActive()
{
    if (m_playerMode.load())
        return m_decoder && m_decoder->IsActive();
    if (m_mode.load() == ENCTYPE_ECL)
        return m_eclStartPending.load() || m_ecl.IsBusy();
    if (m_mode.load() == ENCTYPE_VTR)
        return m_sequencer.IsBusy() != 0;
    return m_encoder.IsActive();
}

bool CEncoderThread::IsRunning()
{
    if (m_playerMode.load())
        return m_decoder && m_decoder->IsPlaying();
    if (m_mode.load() != ENCTYPE_MANUAL)
        return false;
    return m_encoder.IsRunning();
}

bool CEncoderThread::CanRecord()
{
    if (m_starting.load() || m_playerMode.load())
        return false;
    if (m_mode.load() == ENCTYPE_ECL)
        return !m_eclStartPending.load() && m_ecl.IsIdle();
    if (m_mode.load() == ENCTYPE_VTR)
        return m_sequencer.IsIdle() != 0;
    return m_encoder.CanRecord();
}

bool CEncoderThread::IsBusy()
{
    if (m_mode.load() == ENCTYPE_ECL)
        return m_eclStartPending.load() || m_ecl.IsBusy();
    if (m_mode.load() == ENCTYPE_VTR)
        return m_sequencer.IsBusy() != 0;
    return m_encoder.IsBusyOrInitializing();
}

int CEncoderThread::SetNotifyWnd(win::HWND wnd)
{
    if (!win::IsWindow(wnd))
        return 0;
    m_notifyWnd.store(wnd);
    return m_encoder.SetNotifyWnd(wnd);
}

// --- player ----------------------------------------------------------------------------------

bool CEncoderThread::OpenPlayer(const std::string& path, win::HWND videoWindow, const QRect& rect,
                                bool audible)
{
    if (!m_decoder)
        return false;
    const bool opened = m_decoder->Open(path, videoWindow, rect, audible);
    if (opened)
        m_playerMode.store(true);
    return opened;
}

void CEncoderThread::ClosePlayer()
{
    if (m_decoder)
        m_decoder->Close();
    m_playerMode.store(false);
}

bool CEncoderThread::IsPlayerIdle()
{
    return m_playerMode.load() && m_decoder && m_decoder->IsIdle();
}

bool CEncoderThread::IsPlayerPlayingOrPaused()
{
    return m_decoder && m_decoder->IsPlayingOrPaused();
}
