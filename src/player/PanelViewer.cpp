/*
 * Runs the panel where a clip is played and an encode is started: operator commands become calls
 * on the encoder thread object or its decoder manager, or messages posted to the encoder window.
 * CreateEncoderThread builds both objects and keeps a plain pointer to the decoder manager, good
 * only while the thread object lives. The encoder window is held back until the first paint or a
 * fallback timer; it then reports its handle and encoder object through OnMessage, and several
 * commands wait for that handle. UpdateFromTimer copies the clip's position and state to the
 * displays. EndEncoderThread undoes all this and must run before the panel's members go.
 */
#include "src/player/PanelViewer.h"

#include "src/app/EclPanelLink.h"
#include "src/app/MainFrame.h"
#include "src/encoder/EncoderMessages.h"
#include "src/encoder/EncoderRegistrations.h"
#include "src/encoder/EncoderThread.h"
#include "src/encoder/EncoderThreadMessages.h"
#include "src/params/TimeCode.h"
#include "src/player/DecoderManager.h"
#include "src/player/PlayerSetupDlg.h"
#include "src/player/PlayerToolBar.h"
#include "src/player/DetachedViewer.h"
#include "src/player/Viewer.h"
#include "src/tapedeck/TapedeckMessages.h"
#include "src/vlan/VTR.h"

#include "platform/win/MessageBox.h"

#include <QTimer>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QPainter>
#include <QSlider>
#include <QToolBar>

#include <cstdio>

namespace {

// The text a position or length shows: no leading blank, ":" before the frames in every mode.
std::string TimeText(const CTimeCode& time)
{
    char buffer[kTimeCodeTextSize] = {};
    time.Format(buffer, 0, kTimeCodeTextSize);
    std::string text(buffer);
    // For an empty or all-blank text find_first_not_of gives npos, and erase(0, npos) empties the
    // string, so that case needs no test.
    text.erase(0, text.find_first_not_of(' '));
    // Index 8 is the separator before the frames, counted after the blanks are gone: "01:02:03;04"
    // becomes "01:02:03:04". A text of eight characters or fewer has no such place and stays as it
    // is.
    if (text.size() > 8)
        text[8] = ':';
    return text;
}

// Gives exactly 16 characters, enough for the 14 columns of the status display: "PAUSED" gets ten
// blanks after it. A longer text would be cut.
std::string Padded(const char* text)
{
    std::string s(text);
    s.resize(16, ' ');
    return s;
}

struct Label {
    const char* text;
    int x, y;
};

// Captions are painted on the panel itself, not held in child widgets. Each display stands 15
// pixels below its caption at the same x, "Status" at 3 and its display at 18 for example, so a
// caption and its row in OnInitialUpdate have to be moved together. "Encode Type" belongs to the
// record mode list instead.
constexpr Label kLabels[] = {
    {"Status", 425, 3},   {"Encode Type", 20, 163}, {"Mux Rate", 425, 50},
    {"Elapsed", 220, 3},  {"Duration", 220, 50},    {"MEM Free", 550, 50},
};

} // namespace

CPanelViewer::CPanelViewer(QWidget* parent)
    : CPanel(parent),
      // Inside the panel, so boxes owned by the panel's window stand over the main frame.
      m_window(std::make_unique<win::Window>([this](const win::Message& m) { return OnMessage(m); },
                                             this))
{
    SetPanelSize(kWidth, kHeight);
    // Creation: the preview window and the player toolbar.
    m_preview = new Viewer(this, this, 10, 10, 191, 146, IDC_PREVIEW);
    BuildToolBar();
    // The handlers capture this and look at m_thread and m_decoder when they run, so they can be
    // registered before either exists.
    RegisterCommands();
}

CPanelViewer::~CPanelViewer()
{
    // Covers a panel destroyed without a close event. After closeEvent the thread is already gone
    // and this call does nothing.
    EndEncoderThread();
}

// The buttons keep the order of PlayerToolBarButtons. OnInitialUpdate later reads each action's
// data as its command id and leaves out actions where that is 0.
void CPanelViewer::BuildToolBar()
{
    std::vector<res::Id> ids;
    for (const PlayerButton& button : PlayerToolBarButtons())
        ids.push_back(button.id);
    m_toolBar = BuildPanelToolBar(QStringLiteral("playerToolBar"), 32, QStringLiteral("player"), ids,
                                  PlayerButtonIcon, QRect(215, 130, 500, 50));
}

// --- set-up ----------------------------------------------------------------------------------

void CPanelViewer::OnInitialUpdate()
{
    // Once: a second run changes nothing.
    if (m_slider)
        return;
    struct Display {
        CLcd* lcd;
        // Picks the font. The status and memory displays show words, such as PAUSED or "120 MB",
        // and take LED5X7; the others show digits and separators and take LED7SEG.
        bool status;
        int columns;
        const char* separators;
        const char* spec;
        const char* text;
        int x, y, id;
    };
    const Display displays[] = {
        {&m_elapsed, false, 11, ":.,", "A-Z;&", "00:00:00:00", 220, 18, IDC_ELAPSED},
        {&m_duration, false, 11, ":.,", "A-Z;&", "00:00:00:00", 220, 65, IDC_DURATION},
        {&m_muxRate, false, 8, nullptr, nullptr, "1360800", 425, 65, IDC_MUX_RATE},
        {&m_status, true, 14, nullptr, nullptr, "   ", 425, 18, IDC_STATUS},
        {&m_memFree, true, 9, nullptr, nullptr, "   ", 550, 65, IDC_MEM_FREE},
    };
    for (const Display& d : displays) {
        if (d.status)
            d.lcd->SetFont(16, 20, 3, 3, 32, 158, "LED5X7");
        else
            d.lcd->SetFont(12, 17, 3, 3, 32, 90, "LED7SEG");
        d.lcd->SetLayout(1, d.columns, true, 1, 2, false, d.separators, d.spec);
        d.lcd->SetRowText(0, 0, d.text);
        // CreateEncoderThread passes the window handles of m_duration, m_elapsed and m_status to
        // the thread, so the displays should be created before it runs.
        d.lcd->Create(this, d.x, d.y, d.id);
    }

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("positionSlider"));
    m_slider->setTickPosition(QSlider::NoTicks);
    m_slider->setGeometry(m_sliderRect);
    // The range stays empty until OnPlayerOpen knows the clip's length in frames.
    m_slider->setRange(0, 0);
    // sliderMoved comes only while the handle is held down, unlike valueChanged. The positions
    // that UpdatePlayerPosition sets during ordinary playback therefore do not come back as seeks.
    connect(m_slider, &QSlider::sliderMoved, this, &CPanelViewer::OnSliderMoved);
    m_slider->show();

    m_recordMode = new QComboBox(this);
    m_recordMode->setObjectName(QStringLiteral("recordMode"));
    m_recordMode->setGeometry(110, 160, 80, m_recordMode->sizeHint().height());
    // The ENCTYPE value travels as item data and OnRecord reads that, so the order and wording of
    // the items can change without affecting what is started.
    m_recordMode->addItem(QStringLiteral("Manual"), ENCTYPE_MANUAL);
    m_recordMode->addItem(QStringLiteral("VTR"), ENCTYPE_VTR);
    m_recordMode->addItem(QStringLiteral("ECL"), ENCTYPE_ECL);
    m_recordMode->setCurrentIndex(0);
    m_recordMode->show();

    // Under the main frame the toolbar's buttons take their enabled state from its queries.
    if (CMainFrame* frame = Frame())
        for (QAction* action : m_toolBar->actions())
            if (const res::Id id = action->data().toUInt())
                frame->Router().TrackAction(id, action);
}

void CPanelViewer::CreateEncoderThread()
{
    // One thread at a time. After EndEncoderThread has cleared m_thread a new one can be created.
    if (m_thread)
        return;
    try {
        auto decoder = std::make_unique<CDecoderManager>();
        // Taken before the move, which leaves the unique_ptr empty. Ownership passes to the thread
        // object; this pointer only lets the panel call the decoder manager directly.
        CDecoderManager* switchPtr = decoder.get();
        auto thread = std::make_unique<CEncoderThread>(std::move(decoder));
        const win::HWND self = GetSafeHwnd();
        thread->SetPreviewWnd(m_preview->GetSafeHwnd());
        thread->SetOwnerWnd(self);
        // Duration, elapsed time and state are given the handles of their displays, so these
        // reports do not pass through OnMessage. Disk space, file name and mux rate are given the
        // panel's own handle, and OnMessage formats them.
        thread->SetTimecodeWnd(m_duration.GetSafeHwnd());
        thread->SetElapsedWnd(m_elapsed.GetSafeHwnd());
        thread->SetStateWnd(m_status.GetSafeHwnd());
        thread->SetDiskSpaceWnd(self);
        thread->SetFileNameWnd(self);
        thread->SetRateWnd(self);
        thread->SetNotifyWnd(self);
        thread->SetTapedeckWindow(PanelWindow(PanelKind::Tapedeck));
        IEclPanelLink* ecl = EclPanel();
        if (ecl)
            thread->SetEclWindow(ecl->GetMessageWindow());
        thread->SetStartingHook([this] {
            if (CMainFrame* frame = Frame())
                frame->UpdateCommandUI();
        });
        // The thread starts now; its encoder window (the board's driver and the libraries it
        // loads) waits until this panel has first been drawn: the operator sees the window
        // first and then the encoder's state. Loading those libraries holds the process's
        // library lock for a while, and drawing the window starts threads, which need it.
        // A panel that is not shown releases it a moment later all the same.
        thread->HoldEncoderWindow();
        thread->Resume();
        // Set before any release can run: the paint event and the timer both need this function to
        // return to the event loop, and by then m_thread is set too. Whichever comes first does
        // the release. With this as its context the timer is dropped if the panel is destroyed.
        m_encoderWindowHeld = true;
        QTimer::singleShot(kEncoderWindowFallbackMs, this, [this] { ReleaseEncoderWindow(); });
        // A manual encode applies the clip table's current record once the table exists.
        IClipRecordSource* table = ecl ? ecl->GetClipRecordSource() : nullptr;
        // Without an ECL panel, or before its table exists, the panel's own record stands in. It
        // is a member, and the destructor ends the thread before members are destroyed, so the
        // pointer outlives its use.
        thread->SetEclTable(table ? table : &m_builtInRecord);
        // Both members are set last, so they are filled together or, after an exception, not at
        // all.
        m_decoder = switchPtr;
        m_thread = std::move(thread);
    } catch (...) {
        // The local unique_ptrs have already destroyed whatever was built. With both members null
        // the panel stays open, and the commands that test m_thread are disabled.
        m_thread.reset();
        m_decoder = nullptr;
        win::MessageBox(kThreadFailedText, "Kivostream Pro", win::MB_OK);
    }
}

// --- drawing ---------------------------------------------------------------------------------

void CPanelViewer::ReleaseEncoderWindow()
{
    // Several paints can each queue a call here before the first one runs, and the fallback timer
    // adds another. The first call clears the flag and the rest return. The thread may have ended
    // in the meantime, hence the test of m_thread below.
    if (!m_encoderWindowHeld)
        return;
    m_encoderWindowHeld = false;
    if (m_thread)
        m_thread->ReleaseEncoderWindow();
}

void CPanelViewer::paintEvent(QPaintEvent* event)
{
    CPanel::paintEvent(event);
    // After this drawing pass, which draws the whole window.
    if (m_encoderWindowHeld)
        QTimer::singleShot(0, this, [this] { ReleaseEncoderWindow(); });
    QPainter painter(this);
    const QPalette& pal = palette();
    const QFontMetrics metrics(painter.font());
    for (const Label& label : kLabels) {
        const QString text = QString::fromLatin1(label.text);
        // Positions are of the text's top-left corner.
        const int x = label.x, y = label.y + metrics.ascent();
        // Dark copies go up and to the left, light copies down and to the right, which gives the
        // letters an engraved edge. The pass in the text colour has to come last, or the copies
        // would cover the letters.
        painter.setPen(pal.color(QPalette::Dark));
        painter.drawText(x - 1, y - 1, text);
        painter.drawText(x, y - 1, text);
        painter.setPen(pal.color(QPalette::Light));
        painter.drawText(x + 1, y + 1, text);
        painter.drawText(x, y + 1, text);
        painter.setPen(pal.color(QPalette::ButtonText));
        painter.drawText(x, y, text);
    }
}

// --- reports from the encoder window ---------------------------------------------------------

win::LRESULT CPanelViewer::OnMessage(const win::Message& msg)
{
    // The two registration messages answer 1 when the handle or object was accepted and 0 when it
    // was not; the other messages answer 0.
    switch (msg.message) {
    case WM_ENCODER_WINDOW:
        return OnEncoderWindow(static_cast<win::HWND>(msg.lParam));
    case WM_ENCODER_OBJECT:
        return OnEncoderObject(msg.lParam);
    case WM_ENCODER_FILE_NAME: {
        // any_cast on a pointer gives null for an empty payload or one of another type. That case
        // and an empty name both pass null to UpdateTitle, as closing a clip does.
        const auto* name = std::any_cast<std::string>(&msg.payload);
        if (CMainFrame* frame = Frame())
            frame->UpdateTitle(name && !name->empty() ? name->c_str() : nullptr);
        return 0;
    }
    case WM_ENCODER_DISK_SPACE: {
        char text[32];
        std::snprintf(text, sizeof text, "%d MB", static_cast<int>(msg.wParam));
        m_memFree.SetText(text);
        return 0;
    }
    case WM_ENCODER_MUX_RATE: {
        char text[32];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(msg.wParam));
        m_muxRate.SetText(text);
        return 0;
    }
    case WM_ENCODER_ABORTED:
        // The abort reaches this panel as the notify window and is passed on to the ECL panel, if
        // there is one. SendMessage returns only after that panel has handled it.
        if (IEclPanelLink* ecl = EclPanel())
            win::SendMessage(ecl->GetMessageWindow(), WM_ENCODING_STOPPED, 0, 0);
        return 0;
    default:
        return 0;
    }
}

win::LRESULT CPanelViewer::OnEncoderWindow(win::HWND encoderWnd)
{
    // A handle that is no longer a window is refused, so m_encoderWnd and the global copy are set
    // together or left as they were.
    if (!win::IsWindow(encoderWnd))
        return 0;
    m_encoderWnd = encoderWnd;
    g_hEncoderWnd.store(encoderWnd);
    return 1;
}

win::LRESULT CPanelViewer::OnEncoderObject(win::LPARAM encoder)
{
    if (encoder == 0)
        return 0;
    // The message carries the encoder's address as a number. The object belongs to the thread, so
    // the global pointer and the ECL panel's copy hold only until EndEncoderThread clears them.
    auto* object = reinterpret_cast<CEncoder*>(encoder);
    g_pRegisteredEncoder.store(object);
    if (IEclPanelLink* ecl = EclPanel())
        ecl->SetEncoder(object);
    return 1;
}

// --- queries ---------------------------------------------------------------------------------

CMainFrame* CPanelViewer::Frame() const
{
    // Null when the panel's top-level window is not a CMainFrame. Callers test for that and skip
    // the title, command or panel lookup.
    return qobject_cast<CMainFrame*>(window());
}

win::HWND CPanelViewer::PanelWindow(PanelKind kind) const
{
    CMainFrame* frame = Frame();
    CPanel* panel = frame ? frame->Panel(kind) : nullptr;
    // The handle is read from a property on the widget, so the panel's own class need not be known
    // here. A panel without the property gives 0, as a missing panel does.
    return panel ? static_cast<win::HWND>(panel->property(kMessageWindowProperty).value<quintptr>())
                 : 0;
}

IEclPanelLink* CPanelViewer::EclPanel() const
{
    CMainFrame* frame = Frame();
    // dynamic_cast gives null both for a missing panel and for one that does not implement the
    // link.
    return frame ? dynamic_cast<IEclPanelLink*>(frame->Panel(PanelKind::Ecl)) : nullptr;
}

bool CPanelViewer::HasEncoderWindow() const
{
    // A stored handle can outlive its window, so the system is asked each time.
    return m_encoderWnd != 0 && win::IsWindow(m_encoderWnd);
}

bool CPanelViewer::IsEncoderBusy()
{
    // Without a thread the answer is false. Commands that need an encoder must therefore test
    // HasEncoderWindow as well, as Player Setup and File Output do.
    return m_thread && m_thread->Encoder().IsBusy();
}

// Only answers, and tells the operator why when the answer is no. Nothing is ended here; that is
// left to closeEvent.
bool CPanelViewer::CanClose()
{
    if (m_thread && m_thread->IsBusy()) {
        win::MessageBox(kStillActiveText, "Kivostream Pro", win::MB_OK);
        return false;
    }
    return true;
}

// --- commands --------------------------------------------------------------------------------

void CPanelViewer::RegisterCommands()
{
    using namespace res;
    const auto thread = [this] { return m_thread != nullptr; };
    const auto clip = [this] { return m_thread && m_thread->IsPlayerPlayingOrPaused(); };

    OnCommand(ID_PLAYER_OPEN, [this] { OnPlayerOpen(); });
    OnUpdate(ID_PLAYER_OPEN, [this](CCmdUI& ui) {
        ui.Enable(isVisible() && m_thread && m_thread->IsEncoderStopped());
    });
    OnCommand(ID_PLAYER_CLOSE, [this] { OnPlayerClose(); });
    OnUpdate(ID_PLAYER_CLOSE,
             [this](CCmdUI& ui) { ui.Enable(m_thread && m_thread->IsPlayerMode()); });
    OnCommand(ID_PLAYER_SETUP, [this] { OnPlayerSetup(); });
    OnUpdate(ID_PLAYER_SETUP,
             [this](CCmdUI& ui) { ui.Enable(HasEncoderWindow() && !IsEncoderBusy()); });
    OnCommand(ID_PLAYER_DETACH, [this] { m_preview->ToggleAttach(); });
    OnUpdate(ID_PLAYER_DETACH, [](CCmdUI&) {});

    OnCommand(ID_ENCODER_NEW_OUTPUT_STREAM, [this] { OnNewOutputStream(); });
    OnUpdate(ID_ENCODER_NEW_OUTPUT_STREAM, [this](CCmdUI& ui) { ui.Enable(!IsEncoderBusy()); });
    OnCommand(ID_ENCODER_PREVIEW, [this] { OnPreviewEnabled(); });
    OnUpdate(ID_ENCODER_PREVIEW, [this](CCmdUI& ui) {
        ui.Enable(HasEncoderWindow());
        ui.SetCheck(m_previewChecked);
    });
    OnCommand(ID_ENCODER_FILE_OUTPUT, [this] { OnFileOutputEnabled(); });
    OnUpdate(ID_ENCODER_FILE_OUTPUT, [this](CCmdUI& ui) {
        ui.Enable(HasEncoderWindow() && !IsEncoderBusy());
        ui.SetCheck(m_fileOutputChecked);
    });
    OnCommand(ID_ENCODER_SETUP, [this] {
        // Posted, so the command returns without waiting for the encoder window to handle it.
        if (HasEncoderWindow())
            win::PostMessage(m_encoderWnd, WM_ENCODER_SETUP);
    });
    OnUpdate(ID_ENCODER_SETUP, [this](CCmdUI& ui) { ui.Enable(HasEncoderWindow()); });

    OnCommand(ID_RECORD, [this] { OnRecord(); });
    OnUpdate(ID_RECORD, [this](CCmdUI& ui) { ui.Enable(m_thread && m_thread->CanRecord()); });
    OnCommand(ID_PLAY_DECODER, [this] {
        if (m_decoder)
            m_decoder->Play();
    });
    OnUpdate(ID_PLAY_DECODER,
             [this](CCmdUI& ui) { ui.Enable(m_thread && m_thread->IsPlayerIdle()); });
    OnCommand(ID_PAUSE, [this] {
        if (m_thread && HasEncoderWindow())
            m_thread->PostPause();
    });
    OnUpdate(ID_PAUSE, [this](CCmdUI& ui) { ui.Enable(m_thread && m_thread->IsRunning()); });
    OnCommand(ID_STOP, [this] {
        if (m_thread && HasEncoderWindow())
            m_thread->PostStop();
    });
    OnUpdate(ID_STOP, [this](CCmdUI& ui) { ui.Enable(m_thread && m_thread->IsActive()); });

    // Clip navigation: Jump Forward and Step Forward need the encoder window, the others only
    // the thread object.
    struct Navigation {
        res::Id id;
        bool needsEncoderWindow;
        void (*call)(CDecoderManager&);
    };
    const Navigation navigation[] = {
        {ID_GOTO_START_OF_CLIP, false, [](CDecoderManager& d) { d.GoToStart(); }},
        {ID_GOTO_END_OF_CLIP, false, [](CDecoderManager& d) { d.GoToEnd(); }},
        {ID_JUMP_REVERSE, false, [](CDecoderManager& d) { d.JumpBackward(); }},
        {ID_STEP_REVERSE, false, [](CDecoderManager& d) { d.StepBackward(); }},
        {ID_JUMP_FORWARD, true, [](CDecoderManager& d) { d.JumpForward(); }},
        {ID_STEP_FORWARD, true, [](CDecoderManager& d) { d.StepForward(); }},
    };
    for (const Navigation& n : navigation) {
        // The row and the predicate are captured by copy because the table and the lambdas are
        // locals of RegisterCommands. The encoder window is tested inside the handler since
        // clip(), which enables the button, does not look at it.
        OnCommand(n.id, [this, n, thread] {
            if (!thread() || !m_decoder || (n.needsEncoderWindow && !HasEncoderWindow()))
                return;
            n.call(*m_decoder);
        });
        OnUpdate(n.id, [clip](CCmdUI& ui) { ui.Enable(clip()); });
    }
    // Capture Frame has no frame source with the board decoder: it is answered, never run.
    OnUpdate(ID_CAPTURE_FRAME, [clip](CCmdUI& ui) { ui.Enable(clip()); });
    OnCommand(ID_LOAD_BITMAP, [this] { OnLoadBitmap(); });
}

void CPanelViewer::OnPlayerOpen()
{
    win::FileDialogRequest request;
    request.open = true;
    request.title = "Open MPEG File For Playback";
    request.defaultExtension = "mpg";
    request.initialPath = "*.mpg";
    request.filter = "MPEG System (*.mpg)|*.mpg|MPEG Video (*.mpv)|*.mpv|MPEG Audio (*.mpa)|*.mpa|"
                     "All Files|*.*||";
    const auto chosen = win::ShowFileDialog(request);
    if (!chosen)
        return;
    m_playerFile = *chosen;

    QWidget* display = m_preview->GetDisplayWnd();
    // The decoder gets the rectangle in screen coordinates, measured on the display inside the
    // preview, while the handle passed with it is the preview's own.
    const QRect rect(display->mapToGlobal(QPoint(0, 0)), display->size());
    // repaint draws at once where update would only queue, so the area the dialog covered is
    // redrawn before OpenPlayer is called.
    if (CMainFrame* frame = Frame())
        frame->repaint();
    if (!m_thread)
        return;
    if (!m_thread->OpenPlayer(m_playerFile, m_preview->GetSafeHwnd(), rect, true))
        return; // the decoder has reported

    CTimeCode length;
    if (m_decoder)
        m_decoder->GetLength(length);
    m_duration.SetText(TimeText(length));
    {
        // A shorter clip can pull the slider's value down, from 500 to 300 for a clip of 300
        // frames, and that change should not be signalled. A negative length is taken as 0.
        const QSignalBlocker block(m_slider);
        m_slider->setRange(0, std::max(0, length.GetFrames()));
    }
    if (CMainFrame* frame = Frame())
        frame->UpdateTitle(m_playerFile.c_str());
}

void CPanelViewer::OnPlayerClose()
{
    // Also runs from OnNewOutputStream and closeEvent, when a clip may not be open, so the
    // displays and title are reset in every case.
    m_elapsed.SetText("00:00:00:00");
    m_duration.SetText("00:00:00:00");
    if (CMainFrame* frame = Frame())
        frame->UpdateTitle(nullptr);
    if (m_thread)
        m_thread->ClosePlayer();
}

void CPanelViewer::OnPlayerSetup()
{
    // The dialog works on copies of the four values. They are written back only on acceptance, so
    // cancelling leaves them all unchanged.
    CPlayerSetupDlg dialog(this);
    dialog.m_forwardJump = m_forwardJump;
    dialog.m_forwardStep = m_forwardStep;
    dialog.m_reverseJump = m_reverseJump;
    dialog.m_reverseStep = m_reverseStep;
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_forwardJump = dialog.m_forwardJump;
    m_forwardStep = dialog.m_forwardStep;
    m_reverseJump = dialog.m_reverseJump;
    m_reverseStep = dialog.m_reverseStep;
}

void CPanelViewer::OnNewOutputStream()
{
    // The clip is closed whether or not the encoder window exists; only the request for a new
    // output depends on that window.
    OnPlayerClose();
    // The file dialog's owner; the frame has no message window of its own, so the panel stands
    // in for it.
    if (HasEncoderWindow())
        win::PostMessage(m_encoderWnd, WM_ENCODER_NEW_OUTPUT, 0,
                         static_cast<win::LPARAM>(GetSafeHwnd()));
}

void CPanelViewer::OnPreviewEnabled()
{
    if (!HasEncoderWindow())
        return;
    // Flipped only after the window test, so the check mark does not change when there is nobody
    // to tell. The message carries the new state; no answer is awaited, so the mark shows what was
    // last asked for.
    m_previewChecked = !m_previewChecked;
    win::PostMessage(m_encoderWnd, WM_ENCODER_SET_PREVIEW, m_previewChecked ? 8 : 0,
                     static_cast<win::LPARAM>(GetSafeHwnd()));
}

void CPanelViewer::OnFileOutputEnabled()
{
    if (!HasEncoderWindow())
        return;
    // Flipped before posting, because both the message and the check mark use the new value.
    m_fileOutputChecked = !m_fileOutputChecked;
    win::PostMessage(m_encoderWnd, WM_ENCODER_SET_FILE_OUTPUT, m_fileOutputChecked ? 8 : 0,
                     static_cast<win::LPARAM>(GetSafeHwnd()));
}

void CPanelViewer::OnRecord()
{
    // The record mode list does not exist until OnInitialUpdate has run.
    if (!m_thread || !HasEncoderWindow() || !m_recordMode)
        return;
    const int mode = m_recordMode->currentData().toInt();
    // Override cursors form a stack, so each set needs its own restore. The ECL case takes this
    // one off for its message box and puts one back, which keeps the restore after the switch
    // matched.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    switch (mode) {
    case ENCTYPE_MANUAL:
        m_thread->StartEncode(ENCTYPE_MANUAL);
        break;
    case ENCTYPE_VTR: {
        // The tape-deck panel gives its marks to its current deck and answers with the deck.
        const win::HWND tapedeck = PanelWindow(PanelKind::Tapedeck);
        // SendMessage waits, so the marks are applied before the deck's address comes back. A
        // missing panel and an answer of 0 both give null, and then no encode is started.
        const auto* deck = reinterpret_cast<const VTR*>(
            tapedeck ? win::SendMessage(tapedeck, WM_TAPEDECK_APPLY_MARKS) : 0);
        if (deck)
            m_thread->StartEncode(ENCTYPE_VTR, deck);
        break;
    }
    case ENCTYPE_ECL: {
        // The engine reads the list from its file, so only a list that was written may start.
        IEclPanelLink* ecl = EclPanel();
        // The order matters: the list is saved first and its file name is asked for only after a
        // successful save. A list without a name is refused like one that could not be written.
        if (!ecl || !ecl->SaveAndCloseEcl() || ecl->GetEclFileName().empty()) {
            QApplication::restoreOverrideCursor();
            win::MessageBox(kEclNotSavedText, "Kivostream Pro", win::MB_OK | win::MB_ICONWARNING);
            QApplication::setOverrideCursor(Qt::WaitCursor);
            break;
        }
        m_thread->StartEncode(ENCTYPE_ECL, ecl->GetEclFileName());
        break;
    }
    default:
        break;
    }
    QApplication::restoreOverrideCursor();
    // Starting an encode can change which commands are allowed, so they are updated now.
    if (CMainFrame* frame = Frame())
        frame->UpdateCommandUI();
}

void CPanelViewer::OnLoadBitmap()
{
    win::FileDialogRequest request;
    request.open = true;
    request.title = "Open dib file for display";
    request.defaultExtension = "dib";
    request.initialPath = "*.dib";
    request.filter = "*.dib|*.dib||";
    if (const auto chosen = win::ShowFileDialog(request))
        m_preview->LoadDib(QString::fromStdString(*chosen));
}

void CPanelViewer::OnSliderMoved(int position)
{
    // The slider's range is set in frames, so its position is the frame number itself.
    if (m_decoder)
        m_decoder->SeekToFrame(position);
}

// --- timer, preview host, close --------------------------------------------------------------

void CPanelViewer::UpdateFromTimer()
{
    UpdatePlayerPosition();
    UpdatePlayerState();
}

void CPanelViewer::UpdatePlayerPosition()
{
    // Outside player mode the elapsed display belongs to the encoder thread, which was given its
    // handle. Writing here would overwrite the encode's time.
    if (!m_thread || !m_decoder || !m_thread->IsPlayerMode())
        return;
    CTimeCode scratch;
    const int frames = m_decoder->GetPosition(scratch);
    // The time is built again from the frame count so that its mode follows the decoder's
    // standard: at 25 frames per second, 50 frames are two seconds. The value returned in scratch
    // is not used.
    const CTimeCode position(frames, m_decoder->IsPal() ? TIMECODE_MODE_25 : TIMECODE_MODE_DEFAULT);
    m_elapsed.SetText(TimeText(position));
    if (m_slider)
        m_slider->setValue(frames);
}

void CPanelViewer::UpdatePlayerState()
{
    if (!m_thread || !m_decoder || !m_thread->IsPlayerMode())
        return;
    // These numbers differ from the board decoder's State values: there 2 is stopped and 3 is
    // playing, here 2 shows PAUSED and 3 shows PLAYING. Do not pass one for the other.
    switch (m_decoder->GetFilterState()) {
    case 1:
        m_status.SetText(Padded("STOPPED"));
        break;
    case 2:
        m_status.SetText(Padded("PAUSED"));
        break;
    case 3:
        m_status.SetText(Padded("PLAYING"));
        break;
    default:
        break; // the board reports none: the display keeps the encoder's last text
    }
}

void CPanelViewer::SetVideoWindow(QWidget* window)
{
    if (!window || !m_decoder)
        return;
    const QRect rect(window->mapToGlobal(QPoint(0, 0)), window->size());
    // A decoder that draws in the video window gets that widget's native handle, which winId
    // creates if needed; otherwise the preview's handle is passed. The rectangle comes from the
    // given widget in both cases.
    const win::HWND target = m_decoder->DrawsInVideoWindow()
                                 ? static_cast<win::HWND>(window->winId())
                                 : m_preview->GetSafeHwnd();
    m_decoder->SetVideoWindow(target, rect);
}

int CPanelViewer::RefreshVideo()
{
    // Answers 0 when there is no thread or decoder to ask, and 1 once the request was passed on.
    if (!m_thread || !m_decoder)
        return 0;
    m_decoder->RefreshVideo();
    return 1;
}

void CPanelViewer::EndEncoderThread()
{
    // closeEvent and the destructor both come here; the second call finds no thread and returns.
    if (!m_thread)
        return;
    // Ended through the thread object, so this works even when the encoder window never
    // reported itself; the object goes once its thread has ended.
    m_thread->EndThread();
    // The encoder goes with the thread object; nothing may ask it anything afterwards.
    if (IEclPanelLink* ecl = EclPanel())
        ecl->SetEncoder(nullptr);
    // Cleared before the thread object, which owns the decoder manager, is destroyed. A release
    // timer still waiting finds m_thread null and does nothing.
    m_decoder = nullptr;
    m_thread.reset();
    m_encoderWnd = 0;
    g_hEncoderWnd.store(0);
    g_pRegisteredEncoder.store(nullptr);
}

void CPanelViewer::closeEvent(QCloseEvent* event)
{
    // The clip is closed first because ClosePlayer goes through the thread object, which the next
    // call destroys.
    OnPlayerClose();
    EndEncoderThread();
    CPanel::closeEvent(event);
}
