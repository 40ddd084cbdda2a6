#pragma once
// The "Comments" page: the current row's free-text comment in one multi-line edit.

#include "src/ecl_views/PageEcl.h"

class QPlainTextEdit;

class CPageComments : public CPageEcl {
public:
    enum : int { kTemplateId = 214, IDC_COMMENTS = 1217 };
    // The comment field holds 255 characters and its terminator; the edit takes one more, which
    // the store drops.
    static constexpr int kMaxChars = 256;

    // The caption of the page's tab.
    static constexpr const char* kTitle = "Comments";

    explicit CPageComments(QWidget* parent = nullptr);

    bool DoDataExchange(bool save) override;
    void SetDefaults() override;
    void PageToRecord(ECLRECORD* record) override;
    void RecordToPage(const ECLRECORD* record) override;
    void EnableControls(const ECLRECORD* record) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* m_edit;
    QString m_strComments;
};
