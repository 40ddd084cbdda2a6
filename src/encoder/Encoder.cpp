/*
 * Drives the encoder driver through cue, record, pause and stop, with a hidden window receiving
 * driver notifications and requests. Transport commands first ask the driver for its state, which
 * refreshes the shared word g_wEncoderState that the predicates read, then send a control code and
 * publish the outcome through SetState. Encoded buffers pass through OnDriverDataReady to the
 * preview and the output files. A recording is over once FinishStopped or OnDriverError has
 * cleared m_awaitingStopped; until then a cue, or a record from STOPPED, is refused. Create must
 * come first, as Record, Pause and Stop answer E_UNEXPECTED without a driver instance.
 */
#include "src/encoder/Encoder.h"

#include "platform/win/DebugOutput.h"
#include "platform/win/DiskSpace.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Tick.h"
#include "src/encoder/EncoderMessages.h"
#include "src/encoder/EncodingFlags.h"

#include <cstdint>

namespace {

bool Is(std::uint16_t code, std::initializer_list<std::uint16_t> codes)
{
    for (const auto c : codes)
        if (c == code)
            return true;
    return false;
}

std::uint16_t Word()
{
    return g_wEncoderState.load();
}

} // namespace

CEncoder::CEncoder()
{
    g_wEncoderState.store(ENCSTATE_UNINITIALIZED);
    m_stateText = EncoderStateText(ENCSTATE_UNINITIALIZED);
}

CEncoder::~CEncoder()
{
    // Does nothing when DestroyWindow has already run on the encoder thread.
    DestroyWindow();
}

bool CEncoder::Create()
{
    if (m_window)
        return false;
    m_window = std::make_unique<win::Window>([this](const win::Message& m) { return WindowProc(m); });
    m_window->setObjectName(kWindowName);
    // Must be stored before OnCreate, which gives the handle to the driver instance and posts it
    // to the owner.
    m_hwnd.store(m_window->Handle());
    OnCreate();
    return true;
}

void CEncoder::DestroyWindow()
{
    if (!m_window)
        return;
    // The window outlives the driver shutdown, because the driver was opened with its handle and
    // OnDestroy still publishes states under it.
    OnDestroy();
    m_window.reset();
    m_hwnd.store(0);
}

win::LRESULT CEncoder::WindowProc(const win::Message& m)
{
    // The system's handlers end with their failure value when anything beneath them throws.
    try {
        switch (m.message) {
        case ENC_NOTIFY_STATUS:
            return OnDriverStatusChanged();
        case ENC_NOTIFY_TRANSPORT:
            return OnDriverStateNotify(m.wParam);
        case ENC_NOTIFY_ERROR:
            return OnDriverError(static_cast<std::int32_t>(m.lParam));
        case ENC_NOTIFY_DATA_READY:
            return OnDriverDataReady();
        case ENC_NOTIFY_CALL_BACK:
            return OnDriverCallBack();
        case WM_ENCODER_CUE:
            return OnCue();
        case WM_ENCODER_STOP:
            return OnStopRequest();
        case WM_ENCODER_PAUSE:
            return OnPauseRequest();
        case WM_ENCODER_RECORD:
            return OnRecordRequest();
        case WM_ENCODER_SETUP:
            return OnEncoderSetup();
        case WM_ENCODER_BOARD_CMD3:
            return OnBoardCommand3();
        case WM_ENCODER_SET_PREVIEW:
            return OnSetPreview(m.wParam);
        case WM_ENCODER_NEW_OUTPUT:
            return OnNewOutputStream(static_cast<win::HWND>(m.lParam));
        case WM_ENCODER_SET_FILE_OUTPUT:
            return OnSetFileOutput(m.wParam);
        case WM_ENCODER_VIDEO_ADJUST:
            // The pointer form of any_cast gives null for a payload of another type, so such a
            // message is ignored rather than throwing.
            if (const auto* block = std::any_cast<VideoAdjustBlock>(&m.payload))
                return OnApplyVideoAdjust(*block);
            return 0;
        case WM_ENCODER_VERT_FILTER:
            return OnSetVerticalFilter(static_cast<std::int32_t>(m.wParam),
                                       static_cast<win::HWND>(m.lParam));
        case WM_ENCODER_HORZ_FILTER:
            return OnSetHorizontalFilter(static_cast<std::int32_t>(m.wParam),
                                         static_cast<win::HWND>(m.lParam));
        default:
            return 0;
        }
    } catch (...) {
        return 0;
    }
}

// Opens the driver file, then an instance, then completes the open, each under its own short hold
// of the lock. The lock is let go in between because ReportError takes the same non-recursive
// mutex, and because neither a message box nor a sent state text may run under it.
void CEncoder::OnCreate()
{
    const std::string file = CEncoderDriver::DriverFileName();
    SetState(ENCSTATE_INITIALIZING);
    PostDiskSpace(1);
    m_errorEvent = win::CreateEvent(true, false, kErrorEventName);
    m_readyEvent = win::CreateEvent(true, false, kReadyEventName);

    bool opened;
    {
        std::lock_guard lock(m_lock);
        opened = m_driver.Open(file);
    }
    if (!opened) {
        SetState(ENCSTATE_UNINITIALIZED);
        win::MessageBox(kDriverFailedText, "Kivostream Pro", win::MB_OK | win::MB_ICONERROR);
    } else {
        std::int32_t instance;
        {
            std::lock_guard lock(m_lock);
            instance = m_driver.OpenInstance(m_hwnd.load());
        }
        if (instance < 0) {
            win::MessageBeep();
            ReportError(instance);
            SetState(ENCSTATE_UNINITIALIZED);
        } else {
            // Passed in as INITIALIZING; whatever it holds after CompleteOpen is the state
            // published.
            std::uint16_t state = Word();
            {
                std::lock_guard lock(m_lock);
                m_driver.CompleteOpen(&state, m_openValues);
            }
            SetState(state);
        }
    }
    // Reached after a failed open too: the owner still learns of the window and the object, and
    // the ready event is raised so that a thread waiting for it is not left hanging.
    const win::HWND owner = m_ownerWnd.load();
    if (win::IsWindow(owner)) {
        win::PostMessage(owner, WM_ENCODER_WINDOW, 0, static_cast<win::LPARAM>(m_hwnd.load()));
        win::PostMessage(owner, WM_ENCODER_OBJECT, 0, reinterpret_cast<win::LPARAM>(this));
    }
    win::SetEvent(m_readyEvent);
}

// Stopped notifications come as messages to this thread, which is busy here, so the loop polls the
// driver for the end of the flush instead of waiting to be told.
void CEncoder::OnDestroy()
{
    Stop();
    // A running flush is finished, not cut short: its tail still goes into the files.
    if (m_awaitingStopped.load()) {
        const std::uint64_t deadline = win::GetTickCount64() + kCloseFlushBoundMs;
        for (;;) {
            // Buffers are fetched before the state is asked, on each pass. With a 20 ms pause and
            // a 5000 ms bound there are about 250 passes at most.
            OnDriverDataReady();
            std::uint16_t state = 0xFFFF;
            if (QueryState(&state) < 0 || state == ENCSTATE_STOPPED)
                break;
            if (win::GetTickCount64() >= deadline) {
                win::OutputDebugString("Encoder: the driver did not finish its flush; closing");
                break;
            }
            win::Sleep(kStopRetryMs);
        }
        // Runs after a timeout or a failed query as well, so the files are closed and the ready
        // event is raised however the loop ended.
        FinishStopped(true);
    }
    CloseOutput();
    {
        std::lock_guard lock(m_lock);
        m_driver.Close();
    }
    g_wEncoderState.store(ENCSTATE_UNINITIALIZED);
    m_errorEvent.reset();
    m_readyEvent.reset();
}

// Stores the driver's answer in the shared word within the same lock hold, so two callers cannot
// store their answers in the wrong order. When the driver refuses, the caller's variable is still
// written; without an instance it is left untouched, so check the result before using it.
std::int32_t CEncoder::QueryState(std::uint16_t* state)
{
    std::lock_guard lock(m_lock);
    if (!m_driver.HasInstance())
        return win::E_UNEXPECTED;
    std::uint16_t word = Word();
    const std::int32_t r = m_driver.QueryState(&word);
    if (r >= 0)
        g_wEncoderState.store(word);
    *state = word;
    return r;
}

std::int32_t CEncoder::Control(std::uint16_t subCode, const EncoderStartBlock* block)
{
    // The mutex is not recursive: a caller already holding m_lock would deadlock here, as it would
    // in QueryState and ReportError.
    std::lock_guard lock(m_lock);
    if (!m_driver.HasInstance())
        return win::E_UNEXPECTED;
    return m_driver.Control(subCode, block);
}

void CEncoder::RaiseError()
{
    // Cleared before the event is raised, so a thread woken by the event already sees the flag
    // down.
    ClearEncodingActive();
    win::SetEvent(m_errorEvent);
}

void CEncoder::ReportError(std::int32_t code, std::int32_t value)
{
    (void)value; // the driver's report takes the code alone
    RaiseError();
    std::lock_guard lock(m_lock);
    // An open driver is enough, without an instance, so OnCreate can report a failed OpenInstance
    // through here.
    if (m_driver.IsOpen())
        m_driver.ReportError(code);
}

void CEncoder::SetState(std::uint16_t code)
{
    g_wEncoderState.store(code);
    std::string text;
    {
        std::lock_guard lock(m_textLock);
        // A code with no text of its own keeps the previous text, which is then shown again.
        if (const char* t = EncoderStateText(code))
            m_stateText = t;
        text = m_stateText;
    }
    const win::HWND display = m_stateWnd.load();
    if (!display)
        return;
    const auto self = static_cast<win::LPARAM>(m_hwnd.load());
    // The text was copied so that no lock is held here. A sent message waits for the display's
    // thread, which would deadlock if it called GetStateText while m_textLock was still taken.
    if (IsSentStateText(code))
        win::SendMessage(display, WM_ENCODER_STATE_TEXT, 0, self, std::move(text));
    else
        win::PostMessage(display, WM_ENCODER_STATE_TEXT, 0, self, std::move(text));
}

std::string CEncoder::GetStateText() const
{
    std::lock_guard lock(m_textLock);
    return m_stateText;
}

std::uint16_t CEncoder::RunningState() const
{
    // File output outranks the preview: with both on the state is RECORDING, with the preview
    // alone PREVIEW_ONLY, with neither TEST_MODE.
    if (m_fileOutputEnabled.load())
        return ENCSTATE_RECORDING;
    return m_previewEnabled.load() ? ENCSTATE_PREVIEW_ONLY : ENCSTATE_TEST_MODE;
}

// Predicates. A driver state of 8 is a flush still running: busy, like "FLUSHING".

bool CEncoder::IsIdle() const
{
    // WAITING counts as idle here and as busy in Busy, so IsIdle and IsBusy can both hold at once.
    return Is(Word(), {ENCSTATE_STOPPED, ENCSTATE_CUED, ENCSTATE_WAITING});
}

bool CEncoder::IsActive() const
{
    // Differs from IsRunning by PAUSED alone.
    return Is(Word(), {ENCSTATE_RECORDING, ENCSTATE_PAUSED, ENCSTATE_PLAYING,
                       ENCSTATE_PREVIEW_ONLY, ENCSTATE_TEST_MODE});
}

bool CEncoder::IsRunning() const
{
    return Is(Word(),
              {ENCSTATE_RECORDING, ENCSTATE_PLAYING, ENCSTATE_PREVIEW_ONLY, ENCSTATE_TEST_MODE});
}

bool CEncoder::CanRecord() const
{
    return Is(Word(), {ENCSTATE_STOPPED, ENCSTATE_PAUSED, ENCSTATE_CUED});
}

namespace {

bool Busy(std::uint16_t code)
{
    return Is(code, {ENCSTATE_RECORDING, ENCSTATE_PAUSED, ENCSTATE_CUEING, ENCSTATE_FLUSHING,
                       ENCSTATE_STARTING, ENCSTATE_PLAYING, ENCSTATE_PREVIEW_ONLY,
                       ENCSTATE_TEST_MODE, ENCSTATE_ABORTING, ENCSTATE_WAITING});
}

} // namespace

int CEncoder::IsBusy()
{
    return Busy(Word()) ? 1 : 0;
}

bool CEncoder::IsBusyOrInitializing() const
{
    // Read once, so both tests judge the same state even if another thread changes the word
    // between them.
    const std::uint16_t code = Word();
    return Busy(code) || code == ENCSTATE_INITIALIZING;
}

bool CEncoder::IsStopped() const
{
    return Word() == ENCSTATE_STOPPED;
}

// Transport.

win::HRESULT CEncoder::Cue(int now)
{
    // A zero `now` only queues the request, so a result of 0 then means posted, not cued.
    if (!now) {
        // Run on the encoder thread.
        return win::PostMessage(m_hwnd.load(), WM_ENCODER_CUE) ? 0 : win::E_UNEXPECTED;
    }
    std::uint16_t state;
    if (QueryState(&state) < 0)
        return win::E_UNEXPECTED;
    // A cue would close the files of the running recording: not while one runs or flushes.
    if (Is(state, {ENCSTATE_RECORDING, ENCSTATE_PAUSED, ENCSTATE_PLAYING}) ||
        m_awaitingStopped.load())
        return win::E_UNEXPECTED;
    SetState(ENCSTATE_CUEING);
    CloseOutput();
    const std::int32_t r = Control(ENC_CTL_CUE);
    IPreviewSink* sink = m_previewSink.load();
    if (m_previewEnabled.load() && sink)
        sink->StartLivePreview(this);
    if (r < 0) {
        SetState(ENCSTATE_STOPPED);
        ReportError(r);
        return r;
    }
    QueryState(&state);
    SetState(ENCSTATE_CUED);
    UpdateTimecode(true, true, false);
    return 0;
}

// Starts a new recording from STOPPED and continues the present one from PAUSED. Both act on the
// state the driver has just given, not on the word as it stood before the call.
win::HRESULT CEncoder::Record(const EncoderStartBlock* block, bool* sent)
{
    bool sentHere = false;
    // Pointing at a local lets the rest of the method write the flag without testing for null.
    if (!sent)
        sent = &sentHere;
    *sent = false;
    std::uint16_t state;
    if (QueryState(&state) < 0)
        return win::E_UNEXPECTED;
    if (state == ENCSTATE_STOPPED) {
        // The last recording's stopped notification is still due: its tail belongs in its files.
        if (m_awaitingStopped.load())
            return win::E_UNEXPECTED;
        PostMuxRate();
        UpdateTimecode(true, true, true);
        SetState(ENCSTATE_STARTING);
        PostDiskSpace(1);
        // The files open before the record command goes out, so the first buffers already have a
        // place to go. With file output off this is skipped, and the recording runs as a preview
        // or a test.
        if (m_fileOutputEnabled.load()) {
            const win::HRESULT opened = ReopenOutput();
            if (opened != 0) {
                // As a refusal: the files' own message has been shown.
                SetState(ENCSTATE_STOPPED);
                RaiseError();
                return win::E_UNEXPECTED;
            }
            PostFileName();
        }
        std::int32_t r;
        {
            // Command and flag share one lock hold. A notification handler asks the driver's state
            // under the same lock, so it cannot find the recording accepted but the flag still
            // down.
            std::lock_guard lock(m_lock);
            r = m_driver.HasInstance() ? m_driver.Control(ENC_CTL_RECORD, block) : win::E_UNEXPECTED;
            if (r >= 0)
                m_awaitingStopped.store(true);
        }
        *sent = r >= 0;
        if (r < 0) {
            SetState(ENCSTATE_STOPPED);
            ReportError(r);
            return r;
        }
        PostDiskSpace(1);
        QueryState(&state);
        SetState(RunningState());
        return 0;
    }
    if (state == ENCSTATE_PAUSED) {
        UpdateTimecode(true, true, false);
        // A start block makes this a record command even while paused; without one it is a plain
        // resume. On success the state is left alone here, since the started notification sets it.
        const std::int32_t r = block ? Control(ENC_CTL_RECORD, block) : Control(ENC_CTL_RESUME);
        *sent = r >= 0;
        if (r < 0) {
            SetState(ENCSTATE_STOPPED);
            ReportError(r);
            return r;
        }
        return 0;
    }
    // In any other state nothing is sent and the result is still 0; `sent`, left false, is what
    // tells the caller.
    return 0;
}

win::HRESULT CEncoder::Pause()
{
    std::uint16_t state;
    if (QueryState(&state) < 0)
        return win::E_UNEXPECTED;
    if (state == ENCSTATE_PAUSED)
        return 0;
    const std::int32_t r = Control(ENC_CTL_PAUSE);
    if (r >= 0) {
        QueryState(&state);
        SetState(ENCSTATE_PAUSED);
        return 0;
    }
    // A refused pause ends the recording. The stop's own result is dropped, so the caller gets the
    // code that refused the pause.
    Control(ENC_CTL_STOP);
    SetState(ENCSTATE_STOPPED);
    ReportError(r);
    return r;
}

// Success means that the driver has accepted the stop, not that the recording is complete: its
// last buffers may still be due, and the files stay open until the stopped notification reaches
// FinishStopped.
win::HRESULT CEncoder::Stop()
{
    std::uint16_t state;
    if (QueryState(&state) < 0)
        return win::E_UNEXPECTED;
    if (state == ENCSTATE_STOPPED) {
        // QueryState refreshes the word but tells no window, so the stopped text is sent to the
        // display here.
        SetState(ENCSTATE_STOPPED);
    } else if (state == ENCSTATE_RECORDING || state == ENCSTATE_PAUSED) {
        const std::uint64_t deadline = win::GetTickCount64() + kStopBoundMs;
        for (;;) {
            std::int32_t r;
            std::uint16_t driverState = 0xFFFF;
            {
                std::lock_guard lock(m_lock);
                if (!m_driver.HasInstance())
                    return win::E_UNEXPECTED;
                // The stop and the query after a refusal share one lock hold, so no other thread's
                // command can change the state in between.
                r = m_driver.Control(ENC_CTL_STOP);
                if (r < 0)
                    m_driver.QueryState(&driverState); // the state word is left alone
            }
            if (r >= 0)
                break;
            // Published on the first refusal that finds a flush; later tries see the word already
            // at FLUSHING and do not repeat the message.
            if (driverState == ENC_DRIVER_FLUSHING && Word() != ENCSTATE_FLUSHING)
                SetState(ENCSTATE_FLUSHING);
            // Checked after a try, so at least one stop is sent. At 20 ms a pause, the 5000 ms
            // bound allows about 250 tries.
            if (win::GetTickCount64() >= deadline) {
                SetState(ENCSTATE_STOPPED);
                ReportError(r);
                return r;
            }
            win::Sleep(kStopRetryMs);
        }
    }
    PostDiskSpace(1);
    return 0;
}

int CEncoder::SetWaiting()
{
    std::uint16_t state;
    // Only a stopped driver is shown as waiting; otherwise the state stays as the driver gave it,
    // and the result is 1 all the same.
    if (QueryState(&state) >= 0 && state == ENCSTATE_STOPPED)
        SetState(ENCSTATE_WAITING);
    return 1;
}

int CEncoder::ArmWaiting()
{
    // The exchange lets one caller arm: a second gets 0 until DisarmWaiting clears the flag.
    if (m_armed.exchange(true))
        return 0;
    try {
        std::uint16_t state;
        if (QueryState(&state) >= 0 && state == ENCSTATE_STOPPED)
            SetState(ENCSTATE_WAITING);
    } catch (...) {
        // Taken back on an exception, or later calls would find the encoder armed with nobody
        // waiting.
        m_armed.store(false);
        return 0;
    }
    return 1;
}

int CEncoder::DisarmWaiting()
{
    m_armed.store(false);
    std::uint16_t state;
    // Publishes the driver's own state, which replaces the WAITING text on the display.
    if (QueryState(&state) >= 0)
        SetState(state);
    return 1;
}

// Output files.

win::HRESULT CEncoder::OpenStaged(const std::function<win::HRESULT(CMpegOutput&)>& open)
{
    // The exchange turns away a second opening at once instead of letting it wait, since the first
    // may be held up by a question to the operator.
    if (m_opening.exchange(true)) {
        win::OutputDebugString("Encoder: the output files are being opened already");
        return win::E_UNEXPECTED;
    }
    // Its destructor lowers the flag on every way out, including an exception thrown by `open`.
    struct Done {
        std::atomic<bool>& flag;
        ~Done() { flag.store(false); }
    } done{m_opening};
    CMpegOutput staged;
    int closeError;
    {
        std::lock_guard lock(m_outputLock);
        // Settings are copied and the old files closed in one lock hold, so a settings change made
        // through the lock falls wholly before or after the copy.
        staged.CopySettingsFrom(m_output);
        closeError = m_output.Close();
    }
    // Reported only after the lock is released, because the message box can stay up for long and
    // buffers need that lock to be written.
    if (closeError != 0)
        ReportOutputFailure(closeError);
    const win::HRESULT r = open(staged);
    {
        std::lock_guard lock(m_outputLock);
        // Done whatever `open` returned, so the staged output replaces the closed one after a
        // failure too.
        m_output.TakeFrom(staged);
    }
    return r;
}

// Keeps files that are already open if they were opened for the multiplexer code now in force. A
// changed code closes them and opens new ones under the same base name, which the staged output
// has from the copied settings.
win::HRESULT CEncoder::ReopenOutput()
{
    const std::int32_t code = CMpegOutput::ReadMultiplexerCode(this);
    {
        std::lock_guard lock(m_outputLock);
        if (m_output.IsOpen() && code == m_output.GetMultiplexerCode())
            return 0;
    }
    return OpenStaged([&](CMpegOutput& out) { return out.Open(out.GetBaseName(), this); });
}

win::HRESULT CEncoder::OpenOutput(const std::string& baseName)
{
    const win::HRESULT r =
        OpenStaged([&](CMpegOutput& out) { return out.Open(baseName, this); });
    PostDiskSpace(1);
    return r;
}

int CEncoder::EnsureOutputOpen()
{
    // With file output off there is nothing to open, which counts as success.
    if (!m_fileOutputEnabled.load())
        return 1;
    if (ReopenOutput() != 0) {
        SetState(ENCSTATE_STOPPED);
        return 0;
    }
    PostFileName();
    return 1;
}

int CEncoder::CloseOutputQuietly()
{
    std::lock_guard lock(m_outputLock);
    return m_output.Close();
}

int CEncoder::CloseOutput()
{
    // The lock taken inside is free again before a failure brings up the message box.
    const int error = CloseOutputQuietly();
    if (error != 0)
        ReportOutputFailure(error);
    return error;
}

void CEncoder::SetOutputDisposition(int disposition)
{
    std::lock_guard lock(m_outputLock);
    m_output.SetDefaultDisposition(disposition);
}

// Driver notifications.

win::LRESULT CEncoder::OnDriverStatusChanged()
{
    std::uint16_t state;
    // Called for its side effect of refreshing the shared word; no text is sent to the display.
    QueryState(&state);
    return 0;
}

// A started transport lowers the ready event, and a paused or stopped one raises it. Other values
// only refresh the time code.
win::LRESULT CEncoder::OnDriverStateNotify(win::WPARAM transport)
{
    win::ResetEvent(m_errorEvent);
    switch (transport) {
    case ENC_TRANSPORT_STOPPED: {
        // The answer to the stop of the recording whose files are open comes once the driver
        // has stopped. One that finds the driver recording again is the late answer to a
        // recording that ended before (a driver error), and leaves the running one alone.
        std::uint16_t driverState = ENC_DRIVER_STOPPED;
        if (QueryState(&driverState) >= 0 && driverState != ENC_DRIVER_STOPPED) {
            win::OutputDebugString("Encoder: a late stopped notification was passed over");
            return 0;
        }
        // With no stop due, the files open now belong to the next recording.
        FinishStopped(m_awaitingStopped.load());
        return 0;
    }
    case ENC_TRANSPORT_STARTED:
        win::ResetEvent(m_readyEvent);
        // A start notification handled after the state has fallen to STOPPED does not bring a
        // running state back.
        if (Word() != ENCSTATE_STOPPED)
            SetState(RunningState());
        break;
    case ENC_TRANSPORT_PAUSED:
        win::SetEvent(m_readyEvent);
        SetState(ENCSTATE_PAUSED);
        break;
    default:
        break;
    }
    UpdateTimecode(true, false, false);
    return 0;
}

// The order matters: fetch the tail, close its files, publish STOPPED, acknowledge, and only then
// clear m_awaitingStopped. While that flag is set Record opens no new files from STOPPED, so the
// tail cannot end up in the next recording.
void CEncoder::FinishStopped(bool closeFiles)
{
    OnDriverDataReady(); // every buffer still waiting goes into this recording's files
    if (closeFiles)
        CloseOutput();
    SetState(ENCSTATE_STOPPED);
    IPreviewSink* sink = m_previewSink.load();
    if (m_previewEnabled.load() && sink)
        sink->Stop();
    Control(ENC_CTL_STOPPED_ACK);
    m_awaitingStopped.store(false);
    UpdateTimecode(true, false, false);
    // Last: whoever waits for it may open the next files at once.
    win::SetEvent(m_readyEvent);
}

win::LRESULT CEncoder::OnDriverError(std::int32_t code)
{
    win::SetEvent(m_errorEvent);
    CloseOutput();
    SetState(ENCSTATE_ABORTING);
    win::MessageBeep();
    ReportError(code);
    std::uint16_t state;
    // The stop is sent only if the driver still runs, and its result is ignored, since the state
    // becomes STOPPED either way.
    if (QueryState(&state) >= 0 && state != ENCSTATE_STOPPED) {
        Control(ENC_CTL_STOP);
        QueryState(&state);
    }
    SetState(ENCSTATE_STOPPED);
    ClearEncodingActive();
    // Cleared without waiting for the stopped notification. When that comes late, the flag is down
    // and FinishStopped leaves alone any files opened since.
    m_awaitingStopped.store(false);
    win::PostMessage(m_notifyWnd.load(), WM_ENCODER_ABORTED, 0, 0);
    return code;
}

win::LRESULT CEncoder::OnDriverCallBack()
{
    std::lock_guard lock(m_lock);
    if (m_driver.HasInstance())
        m_driver.CallBack();
    return 0;
}

win::LRESULT CEncoder::OnDriverDataReady()
{
    // Taken before the fetch and handed to OnWriteFailure, which uses it to decide whether the
    // driver needs a stop.
    std::uint16_t state;
    if (QueryState(&state) < 0)
        return 0;
    int error = 0;
    // m_lock is passed along, not held here: the callback takes m_outputLock, which must never be
    // taken after m_lock.
    m_driver.FetchBuffers(
        [&](const CEncoderDriver::Buffer& b) {
            // Loaded once for each buffer, so the pointer tested is the pointer used even if the
            // sink is changed meanwhile.
            IPreviewSink* sink = m_previewSink.load();
            if (m_previewEnabled.load() && sink)
                sink->PlayBuffer(b.data, static_cast<int>(b.length),
                                 static_cast<int>(b.streamIndex));
            if (m_fileOutputEnabled.load()) {
                std::lock_guard lock(m_outputLock);
                // Files closed by a write failure or a driver error take nothing more.
                if (!m_output.GetFileName(static_cast<int>(b.streamIndex)).empty())
                    error = m_output.Write(b.data, b.length, b.streamIndex);
            }
            return error == 0; // after a failure the buffers still waiting stay with the driver
        },
        &m_lock);
    if (error != 0)
        OnWriteFailure(error, state);
    UpdateTimecode(false, false, false);
    PostDiskSpace(0);
    return 0;
}

void CEncoder::OnWriteFailure(int error, std::uint16_t stateBefore)
{
    // A driver already stopped before the fetch was only handing over its tail, so it gets no stop
    // command and no ABORTING is shown.
    if (stateBefore != ENCSTATE_STOPPED) {
        SetState(ENCSTATE_ABORTING);
        const std::int32_t r = Control(ENC_CTL_STOP);
        if (r < 0)
            ReportError(r);
    }
    std::uint16_t state;
    QueryState(&state);
    SetState(ENCSTATE_STOPPED);
    // Off until the box is dismissed, so buffers handled meanwhile skip the files; switched on
    // again at the end so that the next recording writes files.
    m_fileOutputEnabled.store(false);
    // Closed before the box, so what was written is safe however long the box stays up; the
    // one box tells of the write, whether or not the close failed as well.
    CloseOutputQuietly();
    ReportOutputFailure(error);
    m_fileOutputEnabled.store(true);
}

void CEncoder::ReportOutputFailure(int error)
{
    // Shows a box that waits for the operator, so call it with no lock held. The flag is cleared
    // first, so it is already down while the box is up.
    ClearEncodingActive();
    win::MessageBeep();
    if (win::IsDiskFullError(error))
        win::MessageBox("Disk full -- recording terminated", "Disk full", win::MB_OK,
                        m_ownerWnd.load());
    else
        win::MessageBox("Output device not accepting data!", "Output Error", win::MB_OK,
                        m_ownerWnd.load());
}
