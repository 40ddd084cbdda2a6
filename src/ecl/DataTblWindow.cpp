// The members of CDataTbl that need the grid library and the widgets it lives in.
#include "src/ecl/DataTbl.h"

#include "platform/win/Profile.h"

#include <QApplication>
#include <QWidget>

// Stores the first nonzero result in both statics but returns the result of the present call,
// which may differ from the stored one.
std::int16_t CDataTbl::LoadLib()
{
    const std::int16_t handle = grid::DataTblLoadLib();
    if (s_nLibHandle == 0) {
        s_nLibHandle = handle;
        s_nLibHandleCopy = handle;
    }
    return handle;
}

CDataTbl::~CDataTbl()
{
    DestroyWindow();
}

std::string CDataTbl::GridClassName()
{
    std::string name = win::GetWindowsProfileString("DataTbl", "ClassName32", "DataTbl32");
    // Longer profile entries are cut to their first 29 characters.
    if (name.size() > 29)
        name.resize(29);
    return name;
}

bool CDataTbl::Create(std::uint32_t style, int left, int top, int right, int bottom, QWidget* parent,
                      win::HWND notify, int id)
{
    // A second Create replaces the first window; an attached one is merely let go.
    DestroyWindow();
    // Edges become a size: left 10 and right 110 give a width of 100.
    m_hWnd = grid::CreateGridWindow(GridClassName(), style, left, top, right - left, bottom - top,
                                    parent, notify, id);
    m_bOwned = m_hWnd != 0;
    return m_hWnd != 0;
}

void CDataTbl::DestroyWindow()
{
    // A window taken over by Attach is forgotten here but left for its maker to destroy.
    if (m_hWnd != 0 && m_bOwned)
        grid::DestroyGridWindow(m_hWnd);
    m_hWnd = 0;
    m_bOwned = false;
}

QWidget* CDataTbl::GetWidget() const
{
    return m_hWnd != 0 ? grid::GridWidget(m_hWnd) : nullptr;
}

void CDataTbl::SetFocus() const
{
    if (QWidget* w = GetWidget())
        w->setFocus(Qt::OtherFocusReason);
}

bool CDataTbl::IsFocusInGridOrNowhere() const
{
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr)
        return true;
    // Focus in some other widget counts as false when there is no grid.
    QWidget* grid = GetWidget();
    return grid != nullptr && (focus == grid || grid->isAncestorOf(focus));
}
