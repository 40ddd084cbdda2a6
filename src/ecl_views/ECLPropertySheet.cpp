#include "src/ecl_views/ECLPropertySheet.h"

#include "src/controls/CmdUI.h"
#include "src/ecl/ECLTable.h"
#include "src/ecl_views/EclParameterPages.h"
#include "src/ecl_views/PageEcl.h"
#include "src/ecl_views/TablePage.h"
#include "src/encoder/Encoder.h"
#include "src/params/Registrations.h"

#include "platform/grid/DataTblDefs.h"

#include <QProxyStyle>
#include <QShowEvent>
#include <QTabBar>
#include <QTimer>

#include <algorithm>

namespace {

// Tabs with half the usual space beside their text, so that all of them fit the sheet's width left
// of the panel's row counter.
class CompactTabStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        return metric == PM_TabBarTabHSpace ? value / 2 : value;
    }
};

} // namespace

CECLPropertySheet::CECLPropertySheet(QWidget* parent) : CECLPropertySheet(parent, std::vector<CPageEcl*>())
{
    // Building the ten pages' controls is most of what the panel costs at start-up, and none of
    // them shows before its tab is chosen: each tab holds an empty stand-in until the sheet has
    // first been drawn (see paintEvent) or a page is needed.
    m_pagesMade = false;
    m_reverting = true;
    for (const ParameterPageMaker& maker : ParameterPageMakers())
        addTab(new QWidget, QString::fromLatin1(maker.title));
    m_reverting = false;
}

CECLPropertySheet::CECLPropertySheet(QWidget* parent, std::vector<CPageEcl*> pages)
    : QTabWidget(parent), m_pages(std::move(pages))
{
    setObjectName(QStringLiteral("eclSheet"));
    setWindowTitle(QStringLiteral("Properties"));
    // The panel gives the sheet little room: a small font lets eleven tabs and the parameter
    // pages' controls fit it whole. The table keeps the panel's font.
    tabBar()->setFont(PageFont());
    auto* tabStyle = new CompactTabStyle;
    tabStyle->setParent(this);
    tabBar()->setStyle(tabStyle);
    m_tablePage = new CTablePage;
    addTab(m_tablePage, m_tablePage->windowTitle());
    // However many parameter pages there are, they follow the table in the order given.
    for (CPageEcl* page : m_pages) {
        page->setFont(PageFont());
        addTab(page, page->Title());
    }
    setCurrentIndex(0);
    connect(this, &QTabWidget::currentChanged, this, [this](int index) { OnCurrentChanged(index); });
}

QFont CECLPropertySheet::PageFont() const
{
    QFont small = font();
    small.setPointSize(kFontPointSize);
    return small;
}

void CECLPropertySheet::MakePages()
{
    if (m_pagesMade)
        return;
    m_pagesMade = true;
    const int current = currentIndex();
    m_reverting = true;
    const std::vector<ParameterPageMaker>& makers = ParameterPageMakers();
    for (std::size_t i = 0; i < makers.size(); ++i) {
        CPageEcl* page = makers[i].make();
        page->setFont(PageFont());
        if (m_tableSet)
            page->SetTable(GetTable());
        m_pages.push_back(page);
        const int index = static_cast<int>(i) + 1;
        QWidget* standIn = widget(index);
        removeTab(index);
        insertTab(index, page, page->Title());
        delete standIn;
    }
    setCurrentIndex(current);
    m_reverting = false;
}

const std::vector<CPageEcl*>& CECLPropertySheet::ParameterPages()
{
    MakePages();
    return m_pages;
}

CECLPropertySheet::~CECLPropertySheet()
{
    // The pages go in reverse order; a page that is destroyed stores nothing any more.
    disconnect(this, nullptr, this, nullptr);
    for (auto it = m_pages.rbegin(); it != m_pages.rend(); ++it)
        delete *it;
    m_pages.clear();
    delete m_tablePage;
    m_tablePage = nullptr;
}

bool CECLPropertySheet::Create()
{
    return m_tablePage->Create();
}

CECLTable* CECLPropertySheet::GetTable() const
{
    return m_tablePage ? m_tablePage->GetTable() : nullptr;
}

CPageEcl* CECLPropertySheet::ActiveParameterPage() const
{
    const int index = currentIndex();
    if (index <= 0 || index > static_cast<int>(m_pages.size()))
        return nullptr;
    return m_pages[static_cast<std::size_t>(index - 1)];
}

void CECLPropertySheet::OnCurrentChanged(int index)
{
    if (m_reverting)
        return;
    MakePages();
    const int previous = m_current;
    if (previous > 0 && previous <= static_cast<int>(m_pages.size())) {
        // A page whose values cannot be read keeps the sheet on itself.
        if (!m_pages[static_cast<std::size_t>(previous - 1)]->OnKillActive()) {
            m_reverting = true;
            setCurrentIndex(previous);
            m_reverting = false;
            return;
        }
    }
    m_current = index;
    if (CPageEcl* page = ActiveParameterPage())
        page->OnSetActive();
}

void CECLPropertySheet::SetTable()
{
    CECLTable* table = GetTable();
    if (!table)
        return;
    m_tableSet = true;
    for (CPageEcl* page : m_pages)
        page->SetTable(table);
}

void CECLPropertySheet::OnGotoFirstRow() { GotoRow(Move::First); }
void CECLPropertySheet::OnGotoPreviousRow() { GotoRow(Move::Previous); }
void CECLPropertySheet::OnGotoNextRow() { GotoRow(Move::Next); }
void CECLPropertySheet::OnGotoLastRow() { GotoRow(Move::Last); }

void CECLPropertySheet::OnUpdateGotoRow(CCmdUI& ui) const
{
    CECLTable* table = GetTable();
    ui.Enable(table && table->GetRowCountSafe() > 0);
}

void CECLPropertySheet::GotoRow(Move move)
{
    CECLTable* table = GetTable();
    if (!table || table->GetRowCountSafe() <= 0)
        return;
    if (ActiveParameterPage()) {
        for (CPageEcl* page : m_pages) {
            switch (move) {
            case Move::First: page->GoFirstRow(); break;
            case Move::Previous: page->GoPrevRow(); break;
            case Move::Next: page->GoNextRow(); break;
            case Move::Last: page->GoLastRow(); break;
            }
        }
        if (move == Move::Last)
            MoveGrid(Move::Last);
        return;
    }
    MoveGrid(move);
}

void CECLPropertySheet::MoveGrid(Move move) const
{
    CECLTable* table = GetTable();
    const int count = table->GetRowCountSafe();
    if (count <= 0)
        return;
    // The append position stands after the last row; no position counts as the first row.
    const int pos = table->GetPosRow();
    const int p = pos == grid::kAppendRow ? count : std::clamp(pos, 0, count);
    int row = p;
    switch (move) {
    case Move::First: row = 0; break;
    case Move::Previous: row = p > 0 ? p - 1 : p; break;
    case Move::Next: row = p < count - 1 ? p + 1 : p; break;
    case Move::Last: row = count - 1; break;
    }
    // Never a row that is not there.
    row = std::clamp(row, 0, count - 1);
    table->SelectAll();
    table->SelectRow(row);
    table->SetCurCell(0, row);
    table->SetPosCell(0, row);
}

void CECLPropertySheet::LoadRowInAllPages(int row)
{
    if (!GetTable())
        return;
    for (CPageEcl* page : m_pages)
        page->LoadRow(row);
}

void CECLPropertySheet::ApplyActivePageToEncoder()
{
    if (!GetTable())
        return;
    if (CPageEcl* page = ActiveParameterPage())
        page->ApplyToEncoder();
}

void CECLPropertySheet::UpdateActivePage()
{
    if (!GetTable())
        return;
    if (CPageEcl* page = ActiveParameterPage())
        page->RefreshRow();
}

void CECLPropertySheet::IncrementColorGroup(int group)
{
    if (CECLTable* table = GetTable()) {
        table->IncrementColorGroup(group);
        UpdateActivePage();
    }
}

void CECLPropertySheet::DecrementColorGroup(int group)
{
    if (CECLTable* table = GetTable()) {
        table->DecrementColorGroup(group);
        UpdateActivePage();
    }
}

void CECLPropertySheet::IncrementFilter(int filter)
{
    if (CECLTable* table = GetTable()) {
        table->IncrementFilter(filter);
        UpdateActivePage();
    }
}

void CECLPropertySheet::DecrementFilter(int filter)
{
    if (CECLTable* table = GetTable()) {
        table->DecrementFilter(filter);
        UpdateActivePage();
    }
}

void CECLPropertySheet::ApplyVtrSettings(const VTR* deck)
{
    CECLTable* table = GetTable();
    if (!table || !deck)
        return;
    table->SetFromVtr(deck);
    if (CPageEcl* page = ActiveParameterPage())
        page->RefreshRow();
}

void CECLPropertySheet::SetEncoder(CEncoder* encoder)
{
    if (!GetTable())
        return;
    RegisterPageEncoder(encoder);
    UpdateActivePage();
}

void CECLPropertySheet::ShowEncodingRow(int row)
{
    CECLTable* table = GetTable();
    if (!table)
        return;
    table->HighlightEncodingRow(row);
    if (CPageEcl* page = ActiveParameterPage())
        page->LoadRow(row);
}

void CECLPropertySheet::paintEvent(QPaintEvent* event)
{
    QTabWidget::paintEvent(event);
    // Once the window has been drawn, so the operator sees it before the pages are built.
    if (!m_pagesMade && !m_pagesQueued) {
        m_pagesQueued = true;
        QTimer::singleShot(0, this, [this] { MakePages(); });
    }
}

void CECLPropertySheet::showEvent(QShowEvent* event)
{
    QTabWidget::showEvent(event);
    move(kLeft, kTop);
}
