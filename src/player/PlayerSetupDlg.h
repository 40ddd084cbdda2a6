#pragma once
// "MPEG Player Setup": the four frame counts of the player's step and jump buttons. The caller
// fills the members before exec() and reads them back after OK; OK with a value that is not a
// whole number from 0 to 2147483647 says so and keeps the dialog open.

#include <QDialog>

class QLineEdit;

class CPlayerSetupDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 181;
    static constexpr int IDC_REVERSE_JUMP = 1031;
    static constexpr int IDC_FORWARD_JUMP = 1035;
    static constexpr int IDC_FORWARD_STEP = 1037;
    static constexpr int IDC_REVERSE_STEP = 1038;
    static constexpr int IDC_HELP = 1079;

    explicit CPlayerSetupDlg(QWidget* parent = nullptr);

    // The control of a dialog id (edits, OK 1, Cancel 2, Help); nullptr for another id.
    QWidget* GetDlgItem(int id) const;

    // Edits from the members, or (save) the members from the edits after checking every edit;
    // false, with the operator told and the edit focused, at the first edit that fails.
    bool DoDataExchange(bool save);

    int m_forwardJump = 0;
    int m_forwardStep = 0;
    int m_reverseJump = 0;
    int m_reverseStep = 0;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* Edit(int id) const;
};
