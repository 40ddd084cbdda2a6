#pragma once
// The "Events" page: forcing an I-frame and a sequence header.

#include "src/ecl_views/PageEcl.h"

class QCheckBox;

class CPageEvents : public CPageEcl {
public:
    enum : int { kTemplateId = 211, IDC_FORCE_SEQUENCE_HEADER = 1208, IDC_FORCE_IFRAME = 1209 };

    // The caption of the page's tab.
    static constexpr const char* kTitle = "Events";

    explicit CPageEvents(QWidget* parent = nullptr);

    bool DoDataExchange(bool save) override;
    void SetDefaults() override;
    void PageToRecord(ECLRECORD* record) override;
    void RecordToPage(const ECLRECORD* record) override;
    void EnableControls(const ECLRECORD* record) override;
    void ApplyToEncoder() override;

private:
    QCheckBox* m_sequenceHeader;
    QCheckBox* m_iFrame;
    int m_bForceIFrame = 0;
    int m_bForceSequenceHeader = 0;
};
