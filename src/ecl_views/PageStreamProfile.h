#pragma once
// The "Stream" page: multiplexer, MPEG type, bit-rate type and the bit rates of each: system,
// video and audio for a constant rate; target system, audio, target and peak video and the
// minimum quantisation for a variable one.

#include "src/ecl_views/PageEcl.h"

#include <vector>

class CPageStreamProfile : public CPageEcl {
public:
    enum : int {
        kTemplateId = 205,
        IDC_MPEG1 = 1157, IDC_VARIABLE = 1168, IDC_AUDIO_ONLY = 1169, IDC_CONSTANT = 1170, IDC_SYSTEM_RATE = 1171,
        IDC_VIDEO_ONLY = 1172, IDC_VIDEO_RATE = 1173, IDC_TARGET_SYSTEM = 1174, IDC_SYSTEM = 1176,
        IDC_TRANSPORT = 1177, IDC_VIDEO_CD = 1178, IDC_AV_SPLIT = 1179, IDC_MPEG2 = 1180, IDC_PEAK_VIDEO = 1182,
        IDC_TARGET_VIDEO = 1184, IDC_MIN_QUANT = 1185, IDC_AUDIO_CONSTANT = 1186, IDC_AUDIO_VARIABLE = 1187,
    };

    // The caption of the page's tab.
    static constexpr const char* kTitle = "Stream";

    explicit CPageStreamProfile(QWidget* parent = nullptr);

    bool DoDataExchange(bool save) override;
    void SetDefaults() override;
    void PageToRecord(ECLRECORD* record) override;
    void RecordToPage(const ECLRECORD* record) override;
    void EnableControls(const ECLRECORD* record) override;
    void ApplyToEncoder() override;
    bool OnSetActive() override;

private:
    void FillConstantAudioList();

    QComboBox* m_audioConstant;
    QComboBox* m_audioVariable;
    QComboBox* m_minQuant;
    QLineEdit* m_systemRate;
    QLineEdit* m_videoRate;
    QLineEdit* m_targetSystem;
    QLineEdit* m_peakVideo;
    QLineEdit* m_targetVideo;
    std::vector<QAbstractButton*> m_rateType;
    std::vector<QAbstractButton*> m_mpegType;
    std::vector<QAbstractButton*> m_multiplexer;

    QString m_strAudioConstant;
    int m_nRateType = 0;
    int m_nSystemRate = 1360800;
    int m_nMpegType = 0;
    int m_nMultiplexer = 0;
    int m_nMinQuant = -1;
    int m_nVideoRate = 1150000;
    int m_nTargetVideo = 5000000;
    int m_nPeakVideo = 7000000;
    int m_nTargetSystem = 1360800;
    QString m_strAudioVariable;
};
