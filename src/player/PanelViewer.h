#pragma once
// The viewer panel, top of the main frame's stack: the preview window, the five LED displays
// the encoder and the player write (Elapsed, Duration, Status, Mux Rate, MEM Free), the player's
// position slider, the record-mode list and the player toolbar. It owns the Encoder and Player
// commands and Record; it starts the encoder thread and refuses the application's close while an
// encode runs. Encoder commands go to the encoder window as posted messages or to the encoder
// thread object; player commands reach the decoder switch the thread object holds.

#include "src/controls/Lcd.h"
#include "src/controls/LcdSmpte.h"
#include "src/app/PanelKind.h"
#include "src/controls/Panel.h"
#include "src/encoder/BuiltInClipRecord.h"
#include "src/player/ViewerHost.h"

#include "platform/win/Window.h"

#include <QRect>

#include <memory>
#include <string>

class CDecoderManager;
class CEncoderThread;
class CMainFrame;
class IEclPanelLink;
class QComboBox;
class QSlider;
class QToolBar;
class Viewer;

class CPanelViewer : public CPanel, public ViewerHost {
    Q_OBJECT
public:
    static constexpr int kWidth = 730;
    static constexpr int kHeight = 200;
    static constexpr int IDC_PREVIEW = 105;
    static constexpr int IDC_ELAPSED = 110;
    static constexpr int IDC_DURATION = 111;
    static constexpr int IDC_STATUS = 112;
    static constexpr int IDC_MUX_RATE = 113;
    static constexpr int IDC_TOOLBAR = 139;
    static constexpr int IDC_MEM_FREE = 140;
    static constexpr int IDC_POSITION = 142;
    static constexpr int IDC_RECORD_MODE = 147;
    static constexpr res::Id ID_LOAD_BITMAP = 32841;
    static constexpr const char* kStillActiveText =
        "The encoder is still active.  Stop the encoder before\nexiting the application.";
    static constexpr const char* kThreadFailedText = "Failed to create encoder thread";
    static constexpr const char* kEclNotSavedText =
        "The clip list was not saved, so the batch cannot start.";

    explicit CPanelViewer(QWidget* parent = nullptr);
    ~CPanelViewer() override;

    void OnInitialUpdate() override;
    void InitPanel() override { CreateEncoderThread(); }
    void UpdateFromTimer() override;
    bool CanClose() override;

    void CreateEncoderThread();
    void UpdatePlayerPosition();
    void UpdatePlayerState();

    // ViewerHost.
    void SetVideoWindow(QWidget* window) override;
    int RefreshVideo() override;

    // Parts a test looks at.
    CEncoderThread* EncoderThread() const { return m_thread.get(); }
    win::HWND EncoderWindow() const { return m_encoderWnd; }
    win::HWND GetSafeHwnd() const { return m_window->Handle(); }
    Viewer* Preview() const { return m_preview; }
    QToolBar* PlayerToolBar() const { return m_toolBar; }
    QComboBox* RecordModeList() const { return m_recordMode; }
    QSlider* PositionSlider() const { return m_slider; }
    CLcd& StatusDisplay() { return m_status; }
    CLcd& MemFreeDisplay() { return m_memFree; }
    CLcd& MuxRateDisplay() { return m_muxRate; }
    CLcdSmpte& ElapsedDisplay() { return m_elapsed; }
    CLcdSmpte& DurationDisplay() { return m_duration; }
    const std::string& PlayerFile() const { return m_playerFile; }
    int ForwardJump() const { return m_forwardJump; }
    int ForwardStep() const { return m_forwardStep; }
    int ReverseJump() const { return m_reverseJump; }
    int ReverseStep() const { return m_reverseStep; }

    // The encoder window's reports.
    win::LRESULT OnEncoderWindow(win::HWND encoderWnd);
    win::LRESULT OnEncoderObject(win::LPARAM encoder);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildToolBar();
    void RegisterCommands();
    win::LRESULT OnMessage(const win::Message& msg);
    CMainFrame* Frame() const;
    IEclPanelLink* EclPanel() const;
    // The message window another panel publishes through the frame; 0 when there is none.
    win::HWND PanelWindow(PanelKind kind) const;
    bool HasEncoderWindow() const;
    bool IsEncoderBusy();
    void EndEncoderThread();
    // Lets the encoder thread make its encoder window; once.
    void ReleaseEncoderWindow();

    void OnPlayerOpen();
    void OnPlayerClose();
    void OnPlayerSetup();
    void OnNewOutputStream();
    void OnPreviewEnabled();
    void OnFileOutputEnabled();
    void OnRecord();
    void OnLoadBitmap();
    void OnSliderMoved(int position);

    Viewer* m_preview = nullptr;
    QToolBar* m_toolBar = nullptr;
    win::HWND m_encoderWnd = 0;
    CLcdSmpte m_elapsed;
    CLcd m_status;
    CLcd m_memFree;
    CLcdSmpte m_duration;
    CLcd m_muxRate;
    QSlider* m_slider = nullptr;
    QRect m_sliderRect{QPoint(220, 100), QPoint(669, 124)};
    std::unique_ptr<CEncoderThread> m_thread;
    // The encoder window waits for the panel's first drawing, or this long at most.
    static constexpr int kEncoderWindowFallbackMs = 500;
    bool m_encoderWindowHeld = false;
    CDecoderManager* m_decoder = nullptr; // held by the thread object
    std::string m_playerFile;
    QComboBox* m_recordMode = nullptr;
    int m_forwardJump = 30;
    int m_forwardStep = 1;
    int m_reverseJump = 30;
    int m_reverseStep = 1;

    // The check marks of Preview Enabled and File Output Enabled.
    bool m_previewChecked = false;
    bool m_fileOutputChecked = true;
    // Until the clip table exists, a manual encode applies the built-in default record.
    CBuiltInClipRecord m_builtInRecord;
    std::unique_ptr<win::Window> m_window;
};
