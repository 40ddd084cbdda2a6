#pragma once
// The "Filters" page: spatial filters and temporal options. The encoder's horizontal and vertical
// filters follow the page: every load or commit and every filter spin step sends them at once.

#include "src/ecl_views/PageEcl.h"

#include "platform/win/Window.h"
#include "src/params/ParamControls.h"

class CSpinButton;
class QCheckBox;

class CPageFilters : public CPageEcl {
public:
    enum : int {
        kTemplateId = 204,
        IDC_HORZ_FILTER = 1135, IDC_VERT_FILTER = 1136, IDC_DETELECINE = 1139, IDC_EXT_DELAY = 1197,
        IDC_ALT_DCT = 1216, IDC_VERT_SPIN = 1235, IDC_HORZ_SPIN = 1236, IDC_EXT_DELAY_SPIN = 1238,
        IDC_SCENE_DETECT = 1255, IDC_CONCEALMENT = 1318, IDC_FADE_DETECT = 1319,
    };
    static constexpr int kMaxHorizontal = 6;
    static constexpr int kMaxVertical = 2;

    // The caption of the page's tab.
    static constexpr const char* kTitle = "Filters";

    explicit CPageFilters(QWidget* parent = nullptr);

    bool DoDataExchange(bool save) override;
    void SetDefaults() override;
    void PageToRecord(ECLRECORD* record) override;
    void RecordToPage(const ECLRECORD* record) override;
    void EnableControls(const ECLRECORD* record) override;
    void ApplyToEncoder() override;

    // The window the encoder window answers its filter messages to.
    win::HWND Handle() const { return m_window.Handle(); }

private:
    win::LRESULT OnMessage(const win::Message& message);
    void OnFilterSpin(SpinDeltaNotification& step, bool horizontal);
    // Sends both filters, each held to its range.
    void SendFilters();

    QLineEdit* m_horizontal;
    QLineEdit* m_vertical;
    QLineEdit* m_extDelay;
    CSpinButton* m_horizontalSpin;
    CSpinButton* m_verticalSpin;
    CSpinButton* m_extDelaySpin;
    QCheckBox* m_altDct;
    QCheckBox* m_detelecine;
    QCheckBox* m_sceneDetect;
    QCheckBox* m_fadeDetect;
    QCheckBox* m_concealment;
    win::Window m_window;

    int m_bAltDct = 0;
    int m_bDetelecine = 0;
    int m_nHorizontal = 0;
    int m_nVertical = 0;
    int m_nExtDelay = 30;
    int m_bSceneDetect = 0;
    int m_bFadeDetect = 0;
    int m_bConcealment = 0;
};
