#pragma once
// The tape-deck panel, middle of the main frame's stack: the operator's console for the decks on
// the V-LAN. It owns the link, the deck objects it makes for the decks the link reports, the
// recorder deck on node 30 and the edit keyboard object. It shows the current deck's time code
// and status, keeps Mark In and Mark Out, drives the deck from its commands, toolbar, shuttle,
// deck list and buttons, loops between the marks, answers the edit keyboard, and serves the ECL
// engine its deck table, marks and deck selection.
//
// Lifetime: the link and the decks are used by the encoder thread's ECL engine and sequencer too,
// which hold decks as node numbers and look them up in the current link under its lock. Before
// the link closes the encoder thread is handed no link and no recorder, and the link is never
// closed or reopened while an encode runs.

#include "src/controls/Lcd.h"
#include "src/controls/LcdSmpte.h"
#include "src/controls/Panel.h"
#include "src/params/TimeCode.h"
#include "src/tapedeck/VLanNodeList.h"

#include "platform/win/Window.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CEncoderThread;
class CMainFrame;
class CPanelECL;
class CSlider;
class QComboBox;
class QPushButton;
class QToolBar;
class VLanKeyboard;
class VLanManager;
class VTR;

class CPanelTapedeck : public CPanel {
    Q_OBJECT
    Q_PROPERTY(quintptr messageWindow READ MessageWindow CONSTANT)
public:
    static constexpr int kWidth = 730;
    static constexpr int kHeight = 130;
    static constexpr int IDC_MARK_IN = 106;
    static constexpr int IDC_STATUS = 107;
    static constexpr int IDC_SHUTTLE = 108;
    static constexpr int IDC_MARK_OUT = 117;
    static constexpr int IDC_CURRENT = 118;
    static constexpr int IDC_IN = 143;
    static constexpr int IDC_OUT = 144;
    static constexpr int IDC_VTR_LIST = 145;
    static constexpr int IDC_TOOLBAR = 59392;
    static constexpr int kDeckSlots = 31;
    static constexpr std::uint64_t kSecondQvMs = 3000;
    static constexpr std::uint64_t kLoopRestartMs = 3000;
    static constexpr const char* kVlanSection = "VLAN SECTION";
    static constexpr const char* kBusyText =
        "The V-LAN link cannot be set up while an encode runs.\nStop the encode first.";

    explicit CPanelTapedeck(QWidget* parent = nullptr);
    ~CPanelTapedeck() override;

    void OnInitialUpdate() override;
    void InitPanel() override;
    void UpdateFromTimer() override;

    void OpenVLan();
    void StartVLan(int port, int speed);
    void CloseVLan();
    // The marks to the current deck; the current deck or null.
    VTR* ApplyMarksToVtr();

    // Handlers a test drives as the operator's controls would.
    void OnVtrSelChange();
    void OnShuttle(int code, int position);
    void OnMarkIn();
    void OnMarkOut();
    void PlayBetweenMarks();
    void OnVtrSetup();
    void OnVLanSetup();

    // Parts a test looks at.
    quintptr MessageWindow() const { return static_cast<quintptr>(m_window->Handle()); }
    win::HWND GetSafeHwnd() const { return m_window->Handle(); }
    VLanManager* Link() const { return m_link.get(); }
    VTR* CurrentVtr() const { return m_current; }
    VTR* Deck(int node) const;
    VTR* RecorderVtr() const { return m_recorder.get(); }
    VLanKeyboard* Keyboard() const { return m_keyboard.get(); }
    int Port() const { return m_port; }
    int Speed() const { return m_speed; }
    bool IsLooping() const { return m_loop; }
    bool TransportEnabled() const;
    QComboBox* VtrList() const { return m_vtrList; }
    QToolBar* TransportToolBar() const { return m_toolBar; }
    CSlider* ShuttleSlider() const { return m_shuttle; }
    QPushButton* InButton() const { return m_in; }
    QPushButton* OutButton() const { return m_out; }
    CLcdSmpte& MarkInDisplay() { return m_markIn; }
    CLcdSmpte& MarkOutDisplay() { return m_markOut; }
    CLcdSmpte& CurrentDisplay() { return m_currentTc; }
    CLcd& StatusDisplay() { return m_status; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    win::LRESULT OnMessage(const win::Message& msg);
    void BuildToolBar();
    void RegisterCommands();
    void BuildVtrList();
    void Transport(int (VTR::*command)());
    void SeekMark(CLcdSmpte& display);
    void OnKey(int key);
    void OnKnob(win::WPARAM value);
    void ApplyTransportEnable();
    void ShowTimecode(CLcd& display, const CTimeCode& tc);
    void ShowVtrStatus(int code);
    void SelectListItem(int node);
    void RemoveListItem(int node);
    CMainFrame* Frame() const;
    CEncoderThread* EncoderThread() const;
    CPanelECL* EclPanel() const;

    std::unique_ptr<win::Window> m_window; // first: the link reports to it until it goes
    QToolBar* m_toolBar = nullptr;
    bool m_qvPending = true;
    std::array<std::unique_ptr<VTR>, kDeckSlots> m_decks;
    std::unique_ptr<VLanKeyboard> m_keyboard;
    bool m_identified = false;
    bool m_firstUpdate = true;
    std::uint64_t m_identifiedAt = 0;
    std::uint64_t m_loopStartedAt = 0;
    CLcdSmpte m_markIn;
    CLcdSmpte m_markOut;
    CLcdSmpte m_currentTc;
    CLcd m_status;
    CSlider* m_shuttle = nullptr;
    VTR* m_current = nullptr;
    std::unique_ptr<VTR> m_recorder;
    std::unique_ptr<VLanManager> m_link;
    int m_port = 2;
    int m_speed = 96;
    bool m_loop = false;
    QPushButton* m_in = nullptr;
    QPushButton* m_out = nullptr;
    QComboBox* m_vtrList = nullptr;
    VLanNodeList m_nodeList;
    bool m_portFailureReported = false;
    bool m_transportEnabled = true;
};
