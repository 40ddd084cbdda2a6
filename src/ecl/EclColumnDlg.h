#pragma once
// "Displayed ECL Columns": which of the clip table's columns are shown, in which order. Only the
// two lists change until OK or Default, which rebuild the table's layout (the rows stay).

#include <QDialog>

#include <string>
#include <vector>

class CECLTable;
class QListWidget;
class QPushButton;

class CEclColumnDlg : public QDialog {
public:
    static constexpr int IDD = 203;

    explicit CEclColumnDlg(CECLTable* table, QWidget* parent = nullptr);

    // Fills the lists from the table's columns.
    void OnInitDialog();
    void OnMoveToShown();    // "&>"
    void OnMoveToHidden();   // "&<"
    void OnAllToShown();     // ">>"
    void OnAllToHidden();    // "<<"
    void OnUp();
    void OnDown();
    void OnDefault();
    void OnOK();

    std::vector<std::string> ShownTitles() const;
    std::vector<std::string> HiddenTitles() const;
    QListWidget* HiddenList() const { return m_hidden; }
    QListWidget* ShownList() const { return m_shown; }
    QPushButton* Button(int id) const;

private:
    void Apply();

    CECLTable* m_table;
    QListWidget* m_hidden;
    QListWidget* m_shown;
    std::vector<std::pair<int, QPushButton*>> m_buttons;
};
