/*
 * Sets up a widget that owns the clip table and a message window. The grid sends its notifications
 * to that window, and OnMessage passes them on to the table.
 */
#include "src/ecl_views/TablePage.h"

#include "src/ecl/ECLTable.h"

#include "platform/grid/DataTblDefs.h"

CTablePage::CTablePage(QWidget* parent)
    : QWidget(parent),
      m_window(std::make_unique<win::Window>([this](const win::Message& m) { return OnMessage(m); }))
{
    setWindowTitle(QStringLiteral("Table"));
}

CTablePage::~CTablePage()
{
    // Notifications still queued for the page find no table once it has gone.
    m_window.reset();
    // Explicit resets turn round the members' own order, which would destroy the table before the
    // window.
    m_table.reset();
}

bool CTablePage::Create()
{
    if (m_table)
        return true;
    auto table = std::make_unique<CECLTable>();
    if (!table->CreateGrid(this, m_window->Handle()))
        return false;
    // Stored only once its grid exists, so after a failure a later call tries again.
    m_table = std::move(table);
    return true;
}

win::LRESULT CTablePage::OnMessage(const win::Message& msg)
{
    if (msg.message == grid::WM_COMMAND && grid::CommandId(msg.wParam) == CECLTable::kControlId && m_table)
        m_table->OnGridNotify(grid::CommandCode(msg.wParam));
    return 0;
}
