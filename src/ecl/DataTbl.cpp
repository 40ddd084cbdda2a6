/*
 * Translates member calls into grid messages and their answers back into plain values. All of them
 * pass through SendTblMessage, which is where a missing window is caught. Columns and small
 * settings usually travel in wParam, rows and pointers in lParam. The members are const because
 * they change the grid's state and not this object's, so the grid remains the sole holder of rows,
 * position and selection.
 */
#include "src/ecl/DataTbl.h"

#include "platform/win/Window.h"

// Zero stands for no result yet; LoadLib fills both values together.
std::int16_t CDataTbl::s_nLibHandle = 0;
std::int16_t CDataTbl::s_nLibHandleCopy = 0;

CDataTbl::CDataTbl()
{
    // Constructing an object loads the library but makes no window: m_hWnd stays 0 until Create or
    // Attach.
    LoadLib();
}

win::LRESULT CDataTbl::SendTblMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) const
{
    // Callers of counts and row getters must expect this negative answer, and output buffers are
    // then left untouched.
    if (m_hWnd == 0)
        return grid::kNoWindow;
    return grid::SendGridMessage(m_hWnd, message, wParam, lParam);
}

namespace {
win::WPARAM Column(int column)
{
    // Columns travel as 16-bit values.
    return static_cast<win::WPARAM>(static_cast<std::uint16_t>(column));
}
win::LPARAM Ptr(const void* p)
{
    // The address alone is sent, without a length, so the caller's memory must be large enough for
    // what the grid writes and must live until the call returns.
    return reinterpret_cast<win::LPARAM>(p);
}
int Int(win::LRESULT r)
{
    return static_cast<int>(r);
}
} // namespace

using namespace grid;

void CDataTbl::Reset() const { SendTblMessage(TBLM_RESET); }
void CDataTbl::SetStyle(std::uint32_t style) const { SendTblMessage(TBLM_SETSTYLE, 0, static_cast<win::LPARAM>(style)); }
int CDataTbl::GetColumnCount() const { return Int(SendTblMessage(TBLM_GETCOLUMNCOUNT)); }
// Unlike a column index, the count is not cut to 16 bits.
void CDataTbl::SetColumnCount(int count) const { SendTblMessage(TBLM_SETCOLUMNCOUNT, static_cast<win::WPARAM>(count)); }
int CDataTbl::GetColumnFlags(int column) const { return Int(SendTblMessage(TBLM_GETCOLUMNFLAGS, Column(column))); }
int CDataTbl::GetColumnType(int column) const { return Int(SendTblMessage(TBLM_GETCOLUMNTYPE, Column(column))); }
int CDataTbl::GetColumnWidth(int column) const { return Int(SendTblMessage(TBLM_GETCOLUMNWIDTH, Column(column))); }
int CDataTbl::GetColumnTitle(int column, char* buffer) const { return Int(SendTblMessage(TBLM_GETCOLUMNTITLE, Column(column), Ptr(buffer))); }
int CDataTbl::GetColumnId(int column) const { return Int(SendTblMessage(TBLM_GETCOLUMNID, Column(column))); }
int CDataTbl::FindColumn(const char* title) const { return Int(SendTblMessage(TBLM_FINDCOLUMN, 0, Ptr(title))); }
int CDataTbl::GetRowCount() const { return Int(SendTblMessage(TBLM_GETROWCOUNT)); }
int CDataTbl::GetTopRow() const { return Int(SendTblMessage(TBLM_GETTOPROW)); }
void CDataTbl::SetTopRow(int row) const { SendTblMessage(TBLM_SETTOPROW, 0, row); }
int CDataTbl::GetCurRow() const { return Int(SendTblMessage(TBLM_GETCURROW)); }
int CDataTbl::GetCurColumn() const { return Int(SendTblMessage(TBLM_GETCURCOLUMN)); }
// The column goes in wParam and the row in lParam, so a row keeps its full signed value while the
// column is cut to 16 bits.
void CDataTbl::SetCurCell(int column, int row) const { SendTblMessage(TBLM_SETCURCELL, Column(column), row); }
int CDataTbl::GetPosRow() const { return Int(SendTblMessage(TBLM_GETPOSROW)); }
int CDataTbl::GetPosColumn() const { return Int(SendTblMessage(TBLM_GETPOSCOLUMN)); }
void CDataTbl::SetPosCell(int column, int row) const { SendTblMessage(TBLM_SETPOSCELL, Column(column), row); }
// No row number goes with the row data messages: which row is meant depends on the grid's own
// state, not on this call.
win::LRESULT CDataTbl::GetRowData(void* packedRow) const { return SendTblMessage(TBLM_GETROWDATA, 0, Ptr(packedRow)); }
win::LRESULT CDataTbl::SetRowData(const void* packedRow) const { return SendTblMessage(TBLM_SETROWDATA, 0, Ptr(packedRow)); }
win::LRESULT CDataTbl::InsertRow(const void* packedRow) const { return SendTblMessage(TBLM_INSERTROW, 0, Ptr(packedRow)); }
// This too names no row, so the grid's state must be right before the call.
win::LRESULT CDataTbl::DeleteRow() const { return SendTblMessage(TBLM_DELETEROW); }
// The cell is not named either; the message carries nothing but the buffer.
win::LRESULT CDataTbl::GetCellText(char* buffer) const { return SendTblMessage(TBLM_GETCELLTEXT, 0, Ptr(buffer)); }
win::LRESULT CDataTbl::SetCellText(const char* text) const { return SendTblMessage(TBLM_SETCELLTEXT, 0, Ptr(text)); }
void CDataTbl::SelectRow(int row) const { SendTblMessage(TBLM_SELECTROW, 1, row); }
void CDataTbl::SelectAll() const { SendTblMessage(TBLM_SELECTALL); }
int CDataTbl::GetSelCount() const { return Int(SendTblMessage(TBLM_GETSELCOUNT)); }
// The array's capacity is not sent, so the caller has to provide enough room beforehand.
void CDataTbl::GetSelItems(int* rows) const { SendTblMessage(TBLM_GETSELITEMS, 0, Ptr(rows)); }
void CDataTbl::PrepareDelete() const { SendTblMessage(TBLM_PREPAREDELETE); }
int CDataTbl::GetNotifyRow() const { return Int(SendTblMessage(TBLM_GETNOTIFYROW)); }
int CDataTbl::GetNotifyColumn() const { return Int(SendTblMessage(TBLM_GETNOTIFYCOLUMN)); }
int CDataTbl::GetNotifyKind() const { return Int(SendTblMessage(TBLM_GETNOTIFYKIND)); }
int CDataTbl::SetEditMode(int mode) const { return Int(SendTblMessage(TBLM_EDITMODE, static_cast<win::WPARAM>(mode))); }
void CDataTbl::SetDefaultColors(const TBLCOLORS& colors) const { SendTblMessage(TBLM_SETDEFAULTCOLORS, 0, Ptr(&colors)); }
void CDataTbl::SetRowColors(const TBLCOLORS& colors) const { SendTblMessage(TBLM_SETROWCOLORS, 0, Ptr(&colors)); }
void CDataTbl::SetColumnColors(const TBLCOLORS& colors) const { SendTblMessage(TBLM_SETCOLUMNCOLORS, 0, Ptr(&colors)); }
void CDataTbl::SetColumnInfo(int column, const ECLCOLUMNINFO& info) const { SendTblMessage(TBLM_SETCOLUMNINFO, Column(column), Ptr(&info)); }
void CDataTbl::SetNotifyResult(int result) const { SendTblMessage(TBLM_SETNOTIFYRESULT, 0, result); }
void CDataTbl::SetCellFrame(COLORREF color) const
{
    // A local is enough here because the message is synchronous: the grid handles it before the
    // frame goes out of scope.
    const TBLCELLFRAME frame{0, 2, static_cast<std::int32_t>(color)};
    SendTblMessage(TBLM_SETCELLFRAME, 0, Ptr(&frame));
}
