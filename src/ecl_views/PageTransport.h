#pragma once
// The "Transport" page: the three PIDs, shown and typed in hexadecimal, the padding packets and
// the PAT/PMT interval.

#include "src/ecl_views/PageEcl.h"

class CSpinButton;

class CPageTransport : public CPageEcl {
public:
    enum : int {
        kTemplateId = 212,
        IDC_PROGRAM_PID = 1210, IDC_VIDEO_PID = 1215, IDC_AUDIO_PID = 1216,
        IDC_PROGRAM_SPIN = 1243, IDC_VIDEO_SPIN = 1244, IDC_AUDIO_SPIN = 1245,
        IDC_PADDING = 1246, IDC_PAT_PMT = 1310,
    };

    // The caption of the page's tab.
    static constexpr const char* kTitle = "Transport";

    explicit CPageTransport(QWidget* parent = nullptr);

    bool DoDataExchange(bool save) override;
    void SetDefaults() override;
    void PageToRecord(ECLRECORD* record) override;
    void RecordToPage(const ECLRECORD* record) override;
    void EnableControls(const ECLRECORD* record) override;
    void ApplyToEncoder() override;

    // "0x" and the PID, held to the PID range, in lower-case hexadecimal.
    static QString FormatPidText(int pid);

protected:
    void OnPageCommand(int code, int controlId) override;

private:
    QLineEdit* PidEdit(int controlId) const;

    QLineEdit* m_padding;
    QLineEdit* m_audio;
    QLineEdit* m_program;
    QLineEdit* m_video;
    QLineEdit* m_patPmt;
    CSpinButton* m_audioSpin;
    CSpinButton* m_programSpin;
    CSpinButton* m_videoSpin;

    int m_nPadding = 0;
    QString m_strAudioPid;
    QString m_strProgramPid;
    QString m_strVideoPid;
    int m_nPatPmt = 0;
};
