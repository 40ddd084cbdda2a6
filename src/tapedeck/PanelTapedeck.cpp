/*
 * Drives the tape-deck console from three sides: operator commands, messages from the link, and a
 * periodic timer call. StartVLan opens a link that reports to the panel's message window; when the
 * models are complete, BuildVtrList makes the decks and picks m_current, the deck that transport,
 * marks and shuttle act on and that may be null. UpdateFromTimer polls that deck for the displays,
 * restarts the loop and sends a delayed second node query. CloseVLan has to run before StartVLan,
 * and it clears m_current together with the decks it points into.
 */
#include "src/tapedeck/PanelTapedeck.h"

#include "src/app/MainFrame.h"
#include "src/controls/Slider.h"
#include "src/ecl/EclEngineMessages.h"
#include "src/ecl_views/PanelECL.h"
#include "src/encoder/Encoder.h"
#include "src/encoder/EncoderRegistrations.h"
#include "src/encoder/EncoderThread.h"
#include "src/encoder/EncodingFlags.h"
#include "src/params/DefaultTimeCodeMode.h"
#include "src/params/Registrations.h"
#include "src/player/PanelViewer.h"
#include "src/tapedeck/TapedeckMessages.h"
#include "src/tapedeck/TapedeckRules.h"
#include "src/tapedeck/TapedeckSetupDlg.h"
#include "src/tapedeck/TapedeckToolBar.h"
#include "src/tapedeck/VlanSetupDlg.h"
#include "src/vlan/VLanKeyboard.h"
#include "src/vlan/VLanManager.h"
#include "src/vlan/VLanMessages.h"
#include "src/vlan/VTR.h"

#include "platform/win/DebugOutput.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Profile.h"
#include "platform/win/Tick.h"

#include <QAction>
#include <QComboBox>
#include <QHideEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>

#include <cstdio>

namespace {

// The same text serves as the deck's list entry and as its profile section, so changing it would
// cut decks off from their stored settings. Node 3 gives VTR3, and OnVtrSelChange reads the number
// back from the fourth character on.
std::string VtrItemText(int node)
{
    return "VTR" + std::to_string(node);
}

} // namespace

// The message window exists from here on, but no link reports to it until InitPanel. The shuttle,
// buttons and deck list are made in OnInitialUpdate, so their pointers are null until then.
CPanelTapedeck::CPanelTapedeck(QWidget* parent)
    : CPanel(parent),
      m_window(std::make_unique<win::Window>([this](const win::Message& m) { return OnMessage(m); }))
{
    SetPanelSize(kWidth, kHeight);
    BuildToolBar();
    RegisterCommands();
}

CPanelTapedeck::~CPanelTapedeck()
{
    // The base widget deletes the child controls only after this body, so CloseVLan can still
    // clear the deck list.
    CloseVLan();
}

// --- creation --------------------------------------------------------------------------------

void CPanelTapedeck::BuildToolBar()
{
    m_toolBar = BuildPanelToolBar(QStringLiteral("transportToolBar"), 16, QStringLiteral("tapedeck"),
                                  TapedeckToolBarButtons(), TapedeckButtonIcon,
                                  QRect(120, 80, 600, 50));
}

void CPanelTapedeck::OnInitialUpdate()
{
    // A second call would create the displays and controls again, so everything below runs once.
    if (!m_firstUpdate)
        return;
    m_firstUpdate = false;
    for (CLcdSmpte* mark : {&m_markIn, &m_markOut}) {
        mark->SetFont(12, 17, 3, 3, 32, 90, "LED7SEG");
        mark->SetLayout(1, 11, true, 1, 2, true, ":.,", "A-Z;&");
        mark->SetRowText(0, 0, "00:00:00:00");
    }
    m_markIn.Create(this, 290, 7, IDC_MARK_IN);
    m_markOut.Create(this, 490, 7, IDC_MARK_OUT);
    m_currentTc.SetFont(12, 17, 3, 3, 32, 91, "LED7SEG");
    m_currentTc.SetLayout(1, 11, true, 1, 2, false, ":;.,", "A-Z&");
    m_currentTc.SetRowText(0, 0, "00:00:00.00");
    m_currentTc.Create(this, 80, 7, IDC_CURRENT);
    m_status.SetFont(16, 20, 3, 3, 32, 158, "LED5X7");
    m_status.SetLayout(1, 12, true, 1, 2, false, nullptr, nullptr);
    m_status.SetRowText(0, 0, "OFF LINE");
    m_status.Create(this, 20, 40, IDC_STATUS);

    m_shuttle = new CSlider(this);
    m_shuttle->Create(this, 250, 45, IDC_SHUTTLE, "SCALE", "SLIDER", true);
    connect(m_shuttle, &CSlider::hScroll, this, &CPanelTapedeck::OnShuttle);

    m_in = new QPushButton(QStringLiteral("In"), this);
    m_in->setObjectName(QStringLiteral("inButton"));
    // A QRect built from two corner points includes both, so the button is 281 - 250 + 1 = 32 by
    // 32 - 7 + 1 = 26 pixels.
    m_in->setGeometry(QRect(QPoint(250, 7), QPoint(281, 32)));
    connect(m_in, &QPushButton::clicked, this, [this] { OnMarkIn(); });
    m_in->show();
    m_out = new QPushButton(QStringLiteral("Out"), this);
    m_out->setObjectName(QStringLiteral("outButton"));
    m_out->setGeometry(QRect(QPoint(450, 7), QPoint(481, 32)));
    connect(m_out, &QPushButton::clicked, this, [this] { OnMarkOut(); });
    m_out->show();

    m_vtrList = new QComboBox(this);
    m_vtrList->setObjectName(QStringLiteral("vtrList"));
    m_vtrList->setGeometry(32, 85, 65, m_vtrList->sizeHint().height());
    // The activated signal comes from the operator's choice only, so setCurrentIndex in
    // SelectListItem does not lead back into OnVtrSelChange.
    connect(m_vtrList, &QComboBox::activated, this, [this] { OnVtrSelChange(); });
    m_vtrList->show();

    // Actions whose data is zero carry no command id and are left out; without a main frame
    // nothing is tracked.
    if (CMainFrame* frame = Frame())
        for (QAction* action : m_toolBar->actions())
            if (const res::Id id = action->data().toUInt())
                frame->Router().TrackAction(id, action);
}

void CPanelTapedeck::InitPanel()
{
    // The ECL panel's "Apply VTR Settings" takes the marks to this panel's current deck; the
    // ECL panel may outlive this one, which its hand-over then finds gone.
    if (CPanelECL* ecl = EclPanel())
        ecl->SetMarksToVtr([self = QPointer<CPanelTapedeck>(this)]() -> const VTR* {
            return self ? self->ApplyMarksToVtr() : nullptr;
        });
    OpenVLan();
}

void CPanelTapedeck::RegisterCommands()
{
    using namespace res;
    // The update callback also refreshes the In and Out buttons, shuttle, deck list and mark
    // displays, which have no command update of their own here.
    const auto transport = [this](CCmdUI& ui) {
        ui.Enable(TransportEnabled());
        ApplyTransportEnable();
    };
    // Setup is closed for the whole of an ECL batch, whereas the transport closes only while an
    // encoder is registered as well.
    const auto setup = [](CCmdUI& ui) { ui.Enable(!IsEclBatchActive()); };
    OnCommand(ID_VTR_SETUP, [this] { OnVtrSetup(); });
    OnUpdate(ID_VTR_SETUP, setup);
    OnCommand(ID_VLAN_SETUP, [this] { OnVLanSetup(); });
    OnUpdate(ID_VLAN_SETUP, setup);

    struct Entry {
        res::Id id;
        std::function<void()> run;
    };
    // The handlers test m_current when they run, not when they are registered, so the table stays
    // valid as decks come and go. The Stop command also ends the loop; otherwise a later pause at
    // or past Mark Out would start the range again.
    const Entry entries[] = {
        {ID_EJECT_TAPE, [this] { Transport(&VTR::Eject); }},
        {ID_FAST_FORWARD, [this] { Transport(&VTR::FastForward); }},
        {ID_REWIND, [this] { Transport(&VTR::Rewind); }},
        {ID_SHUTTLE_FORWARD, [this] { if (m_current) m_current->Shuttle(9); }},
        {ID_SHUTTLE_REVERSE, [this] { if (m_current) m_current->Shuttle(-9); }},
        {ID_PLAY_VTR, [this] { Transport(&VTR::Play); }},
        {ID_PAUSE_VTR, [this] { Transport(&VTR::Pause); }},
        {ID_STOP_VTR, [this] { Transport(&VTR::Stop); m_loop = false; }},
        {ID_VTR_STEP_FORWARD, [this] { Transport(&VTR::StepForward); }},
        {ID_VTR_STEP_REVERSE, [this] { Transport(&VTR::StepReverse); }},
        {ID_SEEK_MARK_IN, [this] { SeekMark(m_markIn); }},
        {ID_SEEK_MARK_OUT, [this] { SeekMark(m_markOut); }},
        {ID_LOOP_VTR, [this] { PlayBetweenMarks(); }},
    };
    for (const Entry& entry : entries) {
        OnCommand(entry.id, entry.run);
        OnUpdate(entry.id, transport);
    }
}

// --- the link --------------------------------------------------------------------------------

void CPanelTapedeck::OpenVLan()
{
    CloseVLan();
    const int port = tapedeck::PortFromProfile(win::GetProfileInt(kVlanSection, "COMPORT", 2));
    // The profile holds baud while the panel holds hundreds of baud: 9600 becomes 96 here, and
    // StartVLan multiplies it by 100 before checking it again.
    const int speed = tapedeck::SpeedFromProfile(win::GetProfileInt(kVlanSection, "BAUDRATE", 9600));
    StartVLan(port, speed);
}

// Takes the speed in hundreds of baud. The old link must already be closed, since assigning m_link
// here would destroy it while the keyboard and the encoder thread could still refer to it.
void CPanelTapedeck::StartVLan(int port, int speed)
{
    port = tapedeck::PortFromProfile(port);
    speed = tapedeck::SpeedFromProfile(speed * 100);
    // These fields rearm the second node query for the new link: it waits for the identified
    // message and is then sent once.
    m_identified = false;
    m_qvPending = true;
    m_identifiedAt = 0;
    m_loopStartedAt = 0;
    m_port = port;
    m_speed = speed;
    m_link = std::make_unique<VLanManager>(port, speed, GetSafeHwnd());
    RegisterVtrNodeList(&m_nodeList);
    // The checked values are written back even if the port fails to open, so a stored port of 7 is
    // replaced by 2.
    win::WriteProfileInt(kVlanSection, "BAUDRATE", speed * 100);
    win::WriteProfileInt(kVlanSection, "COMPORT", port);
    // The link object is kept even when its port is not open. A later success clears the flag, so
    // the next failure is reported again.
    if (!m_link->IsOpen()) {
        // Said once; the panel stays usable and the status keeps "OFF LINE".
        if (!m_portFailureReported) {
            m_portFailureReported = true;
            char text[96];
            std::snprintf(text, sizeof text, "The V-LAN port COM%d could not be opened.", port);
            win::MessageBox(text, "Kivostream Pro", win::MB_OK | win::MB_ICONWARNING);
        }
    } else {
        m_portFailureReported = false;
    }
}

void CPanelTapedeck::CloseVLan()
{
    // The encoder thread lets go of the link and the recorder before either goes.
    if (m_link)
        if (CEncoderThread* thread = EncoderThread()) {
            thread->SetVLanManager(nullptr);
            thread->SetRecorderVtr(nullptr);
        }
    // The keyboard was built on a raw pointer to the link, so it goes before the link does.
    m_keyboard.reset();
    m_recorder.reset();
    if (m_link) {
        m_link.reset();
        RegisterVtrNodeList(nullptr);
    }
    for (auto& deck : m_decks)
        deck.reset();
    // m_current points into m_decks, so it is cleared along with them, and no loop can go on
    // without a deck.
    m_current = nullptr;
    m_loop = false;
    if (m_vtrList)
        m_vtrList->clear();
    m_status.SetText("OFF LINE");
}

// Runs on each models-complete message, which can come again after the second node query, so it
// has to replace decks already made. A node that no longer reports type 1 is skipped and keeps the
// deck in its slot.
void CPanelTapedeck::BuildVtrList()
{
    if (!m_link)
        return;
    m_recorder.reset();
    m_recorder = std::make_unique<VTR>(VLanManager::kRecorderNode);
    m_recorder->SetIndex(VLanManager::kRecorderNode);
    m_recorder->SetRole(5);
    if (CEncoderThread* thread = EncoderThread()) {
        thread->SetRecorderVtr(m_recorder.get());
        thread->SetVLanManager(m_link.get());
    }
    // Only nodes of type 1 get a deck, and node n sits in slot n - 1.
    for (int n = 1; n <= VLanManager::kRecorderNode; ++n) {
        if (m_link->GetNodeType(n) != 1)
            continue;
        auto& slot = m_decks[static_cast<std::size_t>(n - 1)];
        if (slot) {
            if (m_current == slot.get())
                m_loop = false;
            slot.reset();
            m_current = nullptr;
            // Without this the addItem below would leave two entries for the node.
            RemoveListItem(n);
        }
        slot = std::make_unique<VTR>(n);
        VTR* deck = slot.get();
        deck->SetIndex(n);
        const std::string item = VtrItemText(n);
        if (m_vtrList) {
            m_vtrList->addItem(QString::fromStdString(item));
            // The order is that of text, so VTR10 comes before VTR2; this is why entries are
            // looked up by text and not by position.
            m_vtrList->model()->sort(0);
        }
        // Settings come from the section named like the list entry; the last argument applies when
        // a key is absent.
        deck->SetSmpteMode(win::GetProfileInt(item, "SMPTE MODE", 0));
        deck->SetPostroll(CTimeCode(win::GetProfileInt(item, "POSTROLL", 30), 0));
        deck->SetPreroll(CTimeCode(win::GetProfileInt(item, "PREROLL", 30), 0));
        deck->SetSeekAccuracy(win::GetProfileInt(item, "SEEK ACCURACY", 0));
        deck->SetForwardStep(win::GetProfileInt(item, "FORWARD STEP", 1));
        deck->SetReverseStep(win::GetProfileInt(item, "REVERSE STEP", 1));
        // An empty name is not passed on, and a longer one is cut to its first eight characters.
        const std::string name = win::GetProfileString(item, "VTR NAME", "");
        if (!name.empty())
            deck->SetName(name.substr(0, 8));
        // With no deck current, the one just made takes over, and the list and the default time
        // code mode follow it.
        if (!m_current) {
            m_current = deck;
            SelectListItem(n);
            SetDefaultTimeCodeMode(deck->GetSmpteMode());
        }
    }
}

// Gives null both for a node outside 1 to 31 and for an empty slot, so callers need one test for
// either case.
VTR* CPanelTapedeck::Deck(int node) const
{
    return node >= 1 && node <= kDeckSlots ? m_decks[static_cast<std::size_t>(node - 1)].get()
                                           : nullptr;
}

// Moves the list only and leaves m_current to the caller. By default findText compares whole
// texts, so VTR1 does not pick VTR10.
void CPanelTapedeck::SelectListItem(int node)
{
    if (!m_vtrList)
        return;
    const int index = m_vtrList->findText(QString::fromStdString(VtrItemText(node)));
    if (index >= 0)
        m_vtrList->setCurrentIndex(index);
}

void CPanelTapedeck::RemoveListItem(int node)
{
    if (!m_vtrList)
        return;
    const int index = m_vtrList->findText(QString::fromStdString(VtrItemText(node)));
    if (index >= 0)
        m_vtrList->removeItem(index);
}

// --- messages --------------------------------------------------------------------------------

win::LRESULT CPanelTapedeck::OnMessage(const win::Message& msg)
{
    // An exception must not escape into the window's message dispatch, so a failure is answered
    // with 0, like an unhandled message.
    try {
        switch (msg.message) {
        case WM_VLAN_STATE:
            if (msg.wParam == VLAN_STATE_IDENTIFIED) {
                m_identified = true;
                // Starts the wait for the second node query in UpdateFromTimer.
                m_identifiedAt = win::GetTickCount64();
            } else if (msg.wParam == VLAN_STATE_MODELS_COMPLETE) {
                BuildVtrList();
                // One keyboard is made per link and it survives a rebuilt deck list; CloseVLan
                // drops it.
                if (!m_keyboard && m_link)
                    m_keyboard = std::make_unique<VLanKeyboard>(m_link.get(), GetSafeHwnd());
            }
            return 1;
        case WM_VLAN_KEYBOARD:
            // The second command follows only when the first reports success.
            if (m_keyboard && m_keyboard->SendKJ('J', 0, 0))
                m_keyboard->SendKS('S', 0, 0);
            return 1;
        case WM_VLAN_KEY:
            OnKey(static_cast<int>(msg.wParam));
            return 1;
        case WM_VLAN_KNOB:
            OnKnob(msg.wParam);
            return 1;
        // These are acknowledged without action; the displays are fed by polling the deck from the
        // timer instead.
        case WM_VLAN_COMM_ERROR:
        case WM_VLAN_NODE_CHANGED:
        case WM_VLAN_JOG:
        case WM_VLAN_RECEIVED:
        case WM_VLAN_SENT:
        case WM_VLAN_TIMECODE:
            return 1;
        case WM_TAPEDECK_GET_VTRS: {
            // The pointer form of any_cast gives null for a payload of another type, where the
            // reference form would throw.
            const auto* table = std::any_cast<std::shared_ptr<EclDeckTable>>(&msg.payload);
            if (!table || !*table)
                return 0;
            // Empty slots are handed over as null. The panel keeps ownership, so the pointers hold
            // only as long as the decks do.
            for (int k = 0; k < kDeckSlots; ++k)
                (*table)->decks[static_cast<std::size_t>(k)] = m_decks[static_cast<std::size_t>(k)].get();
            return 1;
        }
        case WM_TAPEDECK_SET_MARKS: {
            // The numbers are read in the current deck's SMPTE mode, so without a deck the marks
            // stay as they are and the answer is 0.
            if (!m_current)
                return 0;
            const int mode = m_current->GetSmpteMode();
            ShowTimecode(m_markIn, CTimeCode(static_cast<int>(msg.wParam), mode));
            ShowTimecode(m_markOut, CTimeCode(static_cast<int>(msg.lParam), mode));
            return 1;
        }
        case WM_TAPEDECK_SELECT_VTR: {
            const int node = static_cast<int>(msg.wParam);
            SelectListItem(node);
            // An empty slot in range leaves no current deck, while a node out of range keeps the
            // old one. Unlike OnVtrSelChange, this touches neither the default time code mode nor
            // the link's record node.
            if (node >= 1 && node <= kDeckSlots)
                m_current = Deck(node);
            return 1;
        }
        case WM_TAPEDECK_APPLY_MARKS:
            return reinterpret_cast<win::LRESULT>(ApplyMarksToVtr());
        default:
            return 0;
        }
    } catch (...) {
        return 0;
    }
}

VTR* CPanelTapedeck::ApplyMarksToVtr()
{
    if (!m_current)
        return nullptr;
    // Editing is ended before the texts are read, so the marks are not taken from an edit still
    // open.
    m_markIn.EndEditing();
    m_markOut.EndEditing();
    m_current->SetInPoint(CTimeCode(m_markIn.GetText().c_str(), 0));
    m_current->SetOutPoint(CTimeCode(m_markOut.GetText().c_str(), 0));
    return m_current;
}

// --- commands --------------------------------------------------------------------------------

void CPanelTapedeck::Transport(int (VTR::*command)())
{
    // Without a current deck the command is dropped; the deck's result is ignored either way.
    if (m_current)
        (m_current->*command)();
}

void CPanelTapedeck::SeekMark(CLcdSmpte& display)
{
    if (m_current)
        m_current->Goto(CTimeCode(display.GetText().c_str(), 0));
}

// Both marks take the same reading, so a new Mark In starts an empty range and no older Mark Out
// can lie before it.
void CPanelTapedeck::OnMarkIn()
{
    if (!m_current)
        return;
    const CTimeCode tc = m_current->GetTimeCode();
    ShowTimecode(m_markIn, tc);
    ShowTimecode(m_markOut, tc);
}

void CPanelTapedeck::OnMarkOut()
{
    if (m_current)
        ShowTimecode(m_markOut, m_current->GetTimeCode());
}

void CPanelTapedeck::PlayBetweenMarks()
{
    if (!m_current)
        return;
    const CTimeCode in(m_markIn.GetText().c_str(), 0);
    CTimeCode out(m_markOut.GetText().c_str(), 0);
    // The deck plays to three past Mark Out, while UpdateFromTimer compares with Mark Out itself,
    // so a deck that pauses up to three short of its target still counts as having finished the
    // range.
    out += 3;
    m_current->PlayRange(in, out);
    m_loop = true;
}

void CPanelTapedeck::OnVtrSelChange()
{
    if (!m_vtrList || m_vtrList->currentIndex() < 0)
        return;
    const std::string text = m_vtrList->currentText().toStdString();
    // The number follows the three letters, so VTR12 gives 12. Text without digits there gives 0,
    // which the range check rejects.
    const int node = text.size() > 3 ? std::atoi(text.c_str() + 3) : 0;
    if (node < 1 || node > kDeckSlots)
        return;
    m_current = Deck(node);
    if (m_current)
        SetDefaultTimeCodeMode(m_current->GetSmpteMode());
    // The link is told the node even when its slot holds no deck.
    if (m_link)
        m_link->SelectRecordNode(node);
}

void CPanelTapedeck::OnShuttle(int code, int position)
{
    // Only dragging the thumb drives the deck; other scroll codes are ignored.
    if (code != CSlider::SB_THUMBTRACK || !m_current)
        return;
    const tapedeck::ShuttleAction action = tapedeck::ShuttleForPosition(position);
    switch (action.kind) {
    case tapedeck::ShuttleAction::Rewind: m_current->Rewind(); break;
    case tapedeck::ShuttleAction::FastForward: m_current->FastForward(); break;
    case tapedeck::ShuttleAction::Shuttle: m_current->Shuttle(action.speed); break;
    }
}

// A knob byte of 200 reads as -56 and is clamped to -31, which goes to both the deck and the
// thumb.
void CPanelTapedeck::OnKnob(win::WPARAM value)
{
    if (!m_current)
        return;
    // The deck takes -31 to 31; the thumb shows what was sent.
    const int speed = std::clamp(tapedeck::KnobSpeed(value), -31, 31);
    m_current->VariableSpeed(speed);
    if (m_shuttle) {
        m_shuttle->SetRange(-31, 31);
        m_shuttle->SetPos(speed);
    }
}

void CPanelTapedeck::OnKey(int key)
{
    // The edit keyboard is ignored for the whole of a batch, its transport and mark keys included.
    if (IsEclBatchActive())
        return;
    if (key >= 1 && key <= 10) {
        // Keys 1 to 6: colour rows 0, 2, 1 down and up; 7 to 10: filters 1 and 0, down and up.
        static constexpr int kColourRow[] = {0, 0, 2, 2, 1, 1};
        // Odd keys lower and even keys raise: key 3 lowers colour row 2, key 8 raises filter 1.
        const bool down = key % 2 == 1;
        const int row = key <= 6 ? kColourRow[key - 1] : 0;
        const int filter = key <= 8 ? 1 : 0;
        if (CPanelECL* ecl = EclPanel()) {
            if (key <= 6)
                down ? ecl->DecrementColorGroup(row) : ecl->IncrementColorGroup(row);
            else
                down ? ecl->DecrementFilter(filter) : ecl->IncrementFilter(filter);
        }
        // The ECL panel and the registered encoder each get the same step, and either may be
        // absent.
        if (CEncoder* encoder = g_pRegisteredEncoder.load()) {
            if (key <= 6)
                down ? encoder->DecreaseColorRow(row) : encoder->IncreaseColorRow(row);
            else
                down ? encoder->DecreaseFilter(filter) : encoder->IncreaseFilter(filter);
        }
        return;
    }
    switch (key) {
    case 11: Transport(&VTR::Stop); break;
    case 12: Transport(&VTR::Play); break;
    case 13: Transport(&VTR::Pause); break;
    case 14: OnMarkIn(); break;
    case 15: OnMarkOut(); break;
    default: break;
    }
}

void CPanelTapedeck::OnVtrSetup()
{
    CTapedeckSetupDlg dialog(this);
    dialog.SetLink(m_link.get());
    // m_current is read after the dialog closes, because the dialog's event loop lets link
    // messages rebuild the decks meanwhile. The default mode is set again in case the setup
    // changed the deck's mode.
    if (dialog.exec() == QDialog::Accepted && m_current)
        SetDefaultTimeCodeMode(m_current->GetSmpteMode());
}

void CPanelTapedeck::OnVLanSetup()
{
    // Reopening the link under a running encode would pull its decks away.
    CEncoderThread* thread = EncoderThread();
    if (IsEncodingActive() || (thread && thread->IsBusy())) {
        win::MessageBox(kBusyText, "Kivostream Pro", win::MB_OK | win::MB_ICONWARNING);
        return;
    }
    CVlanSetupDlg dialog(this);
    dialog.SetPort(m_port);
    // The dialog works in hundreds of baud like m_speed, which is also the unit StartVLan expects
    // back.
    dialog.SetBaud(m_speed);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (IsEncodingActive())
        return; // an encode began while the dialog was open
    CloseVLan();
    StartVLan(dialog.GetPort(), dialog.GetBaud());
}

// --- timer and display -----------------------------------------------------------------------

bool CPanelTapedeck::TransportEnabled() const
{
    // False only when both conditions hold; a batch with no registered encoder leaves the
    // transport usable.
    return !(IsEclBatchActive() && g_pRegisteredEncoder.load() != nullptr);
}

// Called from the timer and from the transport commands' updates, so an unchanged state returns at
// once. Controls not yet created are skipped.
void CPanelTapedeck::ApplyTransportEnable()
{
    const bool on = TransportEnabled();
    if (on == m_transportEnabled && m_in)
        return;
    m_transportEnabled = on;
    for (QWidget* widget : {static_cast<QWidget*>(m_in), static_cast<QWidget*>(m_out),
                            static_cast<QWidget*>(m_shuttle), static_cast<QWidget*>(m_vtrList)})
        if (widget)
            widget->setEnabled(on);
    if (!on) {
        // Open edits are ended before the displays stop being editable.
        m_markIn.EndEditing();
        m_markOut.EndEditing();
    }
    m_markIn.SetEditable(on);
    m_markOut.SetEditable(on);
}

void CPanelTapedeck::UpdateFromTimer()
{
    const std::uint64_t now = win::GetTickCount64();
    if (CEncoderThread* thread = EncoderThread())
        thread->SetTapedeckVisible(isVisible());
    ApplyTransportEnable();
    // Sent once per link, more than 3000 ms after identification. It stands ahead of the deck
    // check below, so a link that has produced no deck is still asked again.
    if (m_identified && m_qvPending && m_link && now - m_identifiedAt > kSecondQvMs) {
        m_qvPending = false;
        m_link->QueryNodeTypes();
    }
    if (!m_current)
        return;
    const CTimeCode tc = m_current->GetTimeCode();
    ShowTimecode(m_currentTc, tc);
    m_current->RepeatSteps();
    const int status = m_current->GetStatus();
    ShowVtrStatus(status);
    // A restart needs a paused deck at or past Mark Out, so a pause inside the range stays a
    // pause. The 3000 ms gap keeps a deck that still reports the old pause from being restarted on
    // successive ticks.
    if (m_loop && status == VTR::kStatusPaused && now - m_loopStartedAt > kLoopRestartMs) {
        const CTimeCode out(m_markOut.GetText().c_str(), 0);
        if (!(tc < out)) {
            PlayBetweenMarks();
            m_loopStartedAt = now;
        }
    } else if (m_loop && status == 1) {
        // Status 1, shown as POWER OFF, ends the loop, so the deck does not start by itself when
        // it comes back.
        m_loop = false;
    }
}

void CPanelTapedeck::ShowTimecode(CLcd& display, const CTimeCode& tc)
{
    display.SetRowText(0, 0, tapedeck::DisplayText(tc));
}

void CPanelTapedeck::ShowVtrStatus(int code)
{
    m_status.SetRowText(0, 0, tapedeck::StatusDisplayText(code));
}

void CPanelTapedeck::paintEvent(QPaintEvent* event)
{
    CPanel::paintEvent(event);
    QPainter painter(this);
    const QPalette& pal = palette();
    const QString text = QStringLiteral("Current");
    // drawText takes the baseline, so adding the ascent to 12 puts the top of the text near y 12.
    const int x = 25, y = 12 + QFontMetrics(painter.font()).ascent();
    // Dark copies up and to the left and light ones down and to the right give the label relief;
    // the plain text is drawn last so that it stays on top.
    painter.setPen(pal.color(QPalette::Dark));
    painter.drawText(x - 1, y - 1, text);
    painter.drawText(x, y - 1, text);
    painter.setPen(pal.color(QPalette::Light));
    painter.drawText(x + 1, y + 1, text);
    painter.drawText(x, y + 1, text);
    painter.setPen(pal.color(QPalette::ButtonText));
    painter.drawText(x, y, text);
}

void CPanelTapedeck::hideEvent(QHideEvent* event)
{
    // Reported at once rather than at the next timer call.
    if (CEncoderThread* thread = EncoderThread())
        thread->SetTapedeckVisible(false);
    CPanel::hideEvent(event);
}

// --- lookups ---------------------------------------------------------------------------------

CMainFrame* CPanelTapedeck::Frame() const
{
    // Null when the top-level window is not the main frame; the lookups below then give null too,
    // so callers must test them.
    return qobject_cast<CMainFrame*>(window());
}

CEncoderThread* CPanelTapedeck::EncoderThread() const
{
    // Looked up afresh on each call and not stored, so the panel keeps no pointer that could
    // outlast the viewer.
    CMainFrame* frame = Frame();
    auto* viewer = frame ? qobject_cast<CPanelViewer*>(frame->Panel(PanelKind::Viewer)) : nullptr;
    return viewer ? viewer->EncoderThread() : nullptr;
}

CPanelECL* CPanelTapedeck::EclPanel() const
{
    CMainFrame* frame = Frame();
    return frame ? qobject_cast<CPanelECL*>(frame->Panel(PanelKind::Ecl)) : nullptr;
}
