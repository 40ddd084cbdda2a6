#pragma once
// "Properties": the tabbed part of the ECL panel. Its first page holds the clip table's grid; the
// parameter pages after it show and edit the current row's record. The sheet moves between rows,
// tells every page which row to load, and passes the panel's and the edit keyboard's requests to
// the table or the active page.

#include <QFont>
#include <QTabWidget>

#include <vector>

class CCmdUI;
class CECLTable;
class CEncoder;
class CPageEcl;
class CTablePage;
class VTR;

class CECLPropertySheet : public QTabWidget {
public:
    // Where the sheet sits in its parent whenever it is shown.
    static constexpr int kLeft = 0;
    static constexpr int kTop = 12;
    // The font size of the tabs and the parameter pages.
    static constexpr int kFontPointSize = 7;

    // The parameter pages are those ParameterPageMakers makes. Their tabs are there at once; the
    // pages themselves are made just after the sheet is first drawn, or when one is first needed.
    explicit CECLPropertySheet(QWidget* parent = nullptr);
    // With the given parameter pages, in tab order; the sheet owns them.
    CECLPropertySheet(QWidget* parent, std::vector<CPageEcl*> pages);
    ~CECLPropertySheet() override;

    // Makes the table page's table; false when the grid could not be made.
    bool Create();

    CTablePage* TablePage() const { return m_tablePage; }
    CECLTable* GetTable() const;
    // Makes the parameter pages first if they are not made yet.
    const std::vector<CPageEcl*>& ParameterPages();
    // The active page when it is a parameter page, else null.
    CPageEcl* ActiveParameterPage() const;

    void SetTable();
    void OnGotoFirstRow();
    void OnGotoPreviousRow();
    void OnGotoNextRow();
    void OnGotoLastRow();
    void OnUpdateGotoRow(CCmdUI& ui) const;
    void LoadRowInAllPages(int row);
    void ApplyActivePageToEncoder();
    void UpdateActivePage();
    void IncrementColorGroup(int group);
    void DecrementColorGroup(int group);
    void IncrementFilter(int filter);
    void DecrementFilter(int filter);
    void ApplyVtrSettings(const VTR* deck);
    void SetEncoder(CEncoder* encoder);
    void ShowEncodingRow(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    enum class Move { First, Previous, Next, Last };
    void GotoRow(Move move);
    // The grid moves itself from its position row.
    void MoveGrid(Move move) const;
    void OnCurrentChanged(int index);
    QFont PageFont() const;
    // Puts the made pages in place of their tabs' stand-ins; once.
    void MakePages();

    CTablePage* m_tablePage = nullptr;
    std::vector<CPageEcl*> m_pages;
    bool m_pagesMade = true;
    bool m_pagesQueued = false;
    bool m_tableSet = false;
    int m_current = 0;
    bool m_reverting = false;
};
