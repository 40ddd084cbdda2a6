#pragma once
// The program's side of a grid window: one member per grid message, each a synchronous message
// to the grid. Without a window every member answers -2 and sends nothing.

#include "platform/grid/DataTblDefs.h"
#include "platform/win/WinTypes.h"

#include <cstdint>
#include <string>

class QWidget;

class CDataTbl {
public:
    // The first DataTblLoadLib result of the process, and its copy.
    static std::int16_t s_nLibHandle;
    static std::int16_t s_nLibHandleCopy;
    // The start-up call; later calls keep the first result.
    static std::int16_t LoadLib();

    CDataTbl();
    virtual ~CDataTbl();
    CDataTbl(const CDataTbl&) = delete;
    CDataTbl& operator=(const CDataTbl&) = delete;

    // Creates the grid window of the class named in the Windows profile (section "DataTbl", key
    // "ClassName32", default "DataTbl32") inside parent; notifications go to notify as WM_COMMAND
    // with control id `id`. False leaves the object without a window.
    bool Create(std::uint32_t style, int left, int top, int right, int bottom, QWidget* parent,
                win::HWND notify, int id);
    // The class name Create uses.
    static std::string GridClassName();
    void DestroyWindow();
    win::HWND GetSafeHwnd() const { return m_hWnd; }
    QWidget* GetWidget() const;
    // Keyboard focus to the grid; whether the focus is in the grid or nowhere.
    void SetFocus() const;
    bool IsFocusInGridOrNowhere() const;

    win::LRESULT SendTblMessage(win::UINT message, win::WPARAM wParam = 0, win::LPARAM lParam = 0) const;

    void Reset() const;
    void SetStyle(std::uint32_t style) const;
    int GetColumnCount() const;
    void SetColumnCount(int count) const;
    int GetColumnFlags(int column) const;
    int GetColumnType(int column) const;
    int GetColumnWidth(int column) const;
    // 0 when the title was copied; the buffer holds at least 64 characters.
    int GetColumnTitle(int column, char* buffer) const;
    int GetColumnId(int column) const;
    int FindColumn(const char* title) const;
    int GetRowCount() const;
    int GetTopRow() const;
    void SetTopRow(int row) const;
    int GetCurRow() const;
    int GetCurColumn() const;
    void SetCurCell(int column, int row) const;
    int GetPosRow() const;
    int GetPosColumn() const;
    void SetPosCell(int column, int row) const;
    win::LRESULT GetRowData(void* packedRow) const;
    win::LRESULT SetRowData(const void* packedRow) const;
    win::LRESULT InsertRow(const void* packedRow) const;
    win::LRESULT DeleteRow() const;
    // The buffer holds at least 257 characters.
    win::LRESULT GetCellText(char* buffer) const;
    win::LRESULT SetCellText(const char* text) const;
    void SelectRow(int row) const;
    void SelectAll() const;
    int GetSelCount() const;
    void GetSelItems(int* rows) const;
    void PrepareDelete() const;
    int GetNotifyRow() const;
    int GetNotifyColumn() const;
    int GetNotifyKind() const;
    int SetEditMode(int mode) const;
    void SetDefaultColors(const grid::TBLCOLORS& colors) const;
    void SetRowColors(const grid::TBLCOLORS& colors) const;
    void SetColumnColors(const grid::TBLCOLORS& colors) const;
    void SetColumnInfo(int column, const grid::ECLCOLUMNINFO& info) const;
    void SetNotifyResult(int result) const;
    void SetCellFrame(grid::COLORREF color) const;

protected:
    // For a grid window made elsewhere (the caller keeps destroying it).
    void Attach(win::HWND hwnd) { m_hWnd = hwnd; m_bOwned = false; }

    win::HWND m_hWnd = 0;
    bool m_bOwned = false;
};
