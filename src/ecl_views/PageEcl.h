#pragma once
// The base of the ECL property sheet's parameter pages. A page shows the record of the table's
// current row (a negative row: the no-selection record) in its controls; every committing control
// notification reads the page back into a copy of the record, runs the record check and, when the
// record changed, writes it back as one undoable step. Each page supplies the mapping, its enable
// rules, its member defaults and what it sends to the encoder.
//
// Controls report their notifications through the Watch* helpers, which turn Qt's signals and
// focus events into the notification codes below; a page handles its own notifications in
// OnPageCommand, which runs after the commit.

#include "src/params/EclRecord.h"

#include <QWidget>

class CECLTable;
class QAbstractButton;
class QComboBox;
class QLineEdit;

class CPageEcl : public QWidget {
public:
    // Control notification codes, as the pages' handlers see them.
    enum Notify : int {
        kButtonClicked = 0,   // a button was clicked
        kComboSelChange = 1,  // a combo box's selection changed
        kComboKillFocus = 4,  // a combo box lost the focus
        kComboDropDown = 7,   // a combo box's list drops down
        kEditKillFocus = 0x200,
        kEditChange = 0x300,  // an edit's text changed: commits nothing
    };

    explicit CPageEcl(int templateId, QWidget* parent = nullptr);
    ~CPageEcl() override;

    int TemplateId() const { return m_templateId; }

    // The page's caption on the sheet's tab.
    virtual QString Title() const { return windowTitle(); }

    // A control notification: commits the remembered row for the committing codes (unless a store
    // or load is under way), then hands the notification to the page's own handler.
    virtual void OnCommand(int code, int controlId);
    // Exchanges the page's members with its controls; save reads the controls. False when a
    // validation refused a value (the operator has been told).
    virtual bool DoDataExchange(bool save);
    // The sheet shows the page: loads the grid's current row.
    virtual bool OnSetActive();
    // The sheet leaves the page: false keeps it (the exchange refused); otherwise the remembered
    // row is stored, successfully or not.
    virtual bool OnKillActive();

    virtual void ApplyToEncoder() {}
    virtual void SetDefaults() {}
    virtual void RefreshRow();
    // Record into page; the result of the exchange towards the controls, 0 when inactive.
    virtual int LoadRow(int row);
    // Page into record, committed; 1 when stored or nothing changed, 0 when the store failed.
    virtual int StoreRow(int row);
    virtual void PageToRecord(ECLRECORD* /*record*/) {}
    // Every page ends it with EnableControls for the same record.
    virtual void RecordToPage(const ECLRECORD* /*record*/) {}
    virtual void EnableControls(const ECLRECORD* /*record*/) {}

    // A null table keeps the one already set.
    void SetTable(CECLTable* table);
    CECLTable* GetTable() const { return m_pTable; }
    int GetRow() const { return m_nRow; }
    bool IsActive() const { return m_bActive != 0; }

    void GoFirstRow();
    void GoNextRow();
    void GoPrevRow();
    void GoLastRow();

    // Runs the record check; when it refuses, the previous record is shown again before its message.
    int ValidateRecord(ECLRECORD* edited, const ECLRECORD* previous);

    // Before an integer edit is read: its text (at most 31 characters) parsed as atoi does and
    // written back with "%d", so the exchange always finds a number. Writing does nothing.
    static void NormalizeIntegerText(bool save, QLineEdit* edit);
    // The edit's text as atoi reads it ("12abc" 12, "" 0).
    static int IntegerText(const QLineEdit* edit);

    // The exchange in one direction: true reads the controls.
    bool UpdateData(bool save);

protected:
    // The page's own notification handler, run after the commit.
    virtual void OnPageCommand(int /*code*/, int /*controlId*/) {}

    // Connect a control's notifications to OnCommand under its id.
    void WatchEdit(QLineEdit* edit, int controlId);
    void WatchCombo(QComboBox* combo, int controlId);
    void WatchButton(QAbstractButton* button, int controlId);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WatchPopup(QWidget* popup, int controlId);
    void BringGridToRow(int row) const;
    int RowCount() const;

    CECLTable* m_pTable = nullptr;
    int m_nRow = 0;
    int m_bActive = 0;
    int m_bStoring = 0;
    int m_templateId = 0;
};
