/*
 * Declares a page that holds its settings twice, in widgets and in plain numbers, so that the
 * record and encoder functions can work on the numbers without reading widgets.
 */
#pragma once
// The "Audio" page: audio mode, sample rate, left and right gain, attenuation.

#include "src/ecl_views/PageEcl.h"

#include <vector>

class CSpinButton;

class CPageAudio : public CPageEcl {
public:
    // The control ids also tell the page which control an event came from, so they must differ
    // from each other.
    enum : int {
        kTemplateId = 208,
        IDC_LEFT_SPIN = 1143, IDC_RIGHT_SPIN = 1144,
        IDC_ATTEN_AUTO = 1145, IDC_ATTEN_NONE = 1146, IDC_ATTEN_4DB = 1147,
        IDC_STEREO = 1148, IDC_JOINT = 1149, IDC_SINGLE = 1150, IDC_DUAL = 1151,
        IDC_32K = 1152, IDC_44K = 1153, IDC_48K = 1154,
        IDC_LEFT_GAIN = 1155, IDC_RIGHT_GAIN = 1156,
    };

    // The caption of the page's tab.
    static constexpr const char* kTitle = "Audio";

    explicit CPageAudio(QWidget* parent = nullptr);

    bool DoDataExchange(bool save) override;
    void SetDefaults() override;
    void PageToRecord(ECLRECORD* record) override;
    void RecordToPage(const ECLRECORD* record) override;
    void EnableControls(const ECLRECORD* record) override;
    void ApplyToEncoder() override;

private:
    std::vector<QAbstractButton*> m_mode;
    std::vector<QAbstractButton*> m_rate;
    std::vector<QAbstractButton*> m_attenuation;
    QLineEdit* m_leftEdit;
    QLineEdit* m_rightEdit;
    CSpinButton* m_leftSpin;
    CSpinButton* m_rightSpin;

    // Attenuation, mode and sample rate are indexes into their choices; the gains are the numbers
    // themselves. The starting values match SetDefaults.
    int m_nAttenuation = 0;
    int m_nLeftGain = 0;
    int m_nRightGain = 0;
    int m_nMode = 0;
    int m_nSampleRate = 2;
};
