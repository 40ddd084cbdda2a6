#pragma once
// The grid-control library's contract: its window messages, the column descriptor and colour
// block it exchanges, its notification codes, and its entry points. The clip table speaks only
// this; platform/grid answers it.

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <string>

class QWidget;

namespace grid {

using win::WM_USER;

// Messages to a grid window (sent, synchronous, on the grid's own thread). Column arguments are
// 16-bit values; "position" is the position cell (TBLM_SETPOSCELL). Results: a negative value is
// a failure (a column or row that does not exist, a null buffer) and changes nothing; the others
// are given beside each message. Row data and cell texts are UTF-8.
//   TBLM_RESET                 0; no rows afterwards, columns kept; current cell none, position
//                              (0, -2), highlights gone
//   TBLM_SETSTYLE              0 (the style is kept; no bit changes the grid's behaviour)
//   TBLM_GETCOLUMNCOUNT        the count
//   TBLM_SETCOLUMNCOUNT        0; new columns are 4-byte number columns without a title until
//                              TBLM_SETCOLUMNINFO defines them; -1 above kMaxColumns
//   TBLM_GETCOLUMNFLAGS/TYPE/ID the descriptor's value
//   TBLM_GETCOLUMNWIDTH        the width in pixels as the user left it (hidden: the last width)
//   TBLM_GETCOLUMNTITLE        0; lParam char[kMaxColumnString + 1] receives the title
//   TBLM_FINDCOLUMN            the index of the first column whose title equals lParam, or -1
//   TBLM_GETROWCOUNT           the count
//   TBLM_GETTOPROW             the first visible row (0 without rows)
//   TBLM_SETTOPROW             0 (scrolls as far as the rows allow)
//   TBLM_GETCURROW/GETCURCOLUMN the current cell's row/column, -1 when there is none
//   TBLM_SETCURCELL            0; -1 for a cell that does not exist
//   TBLM_GETPOSROW/GETPOSCOLUMN the position as set (-2 = append position)
//   TBLM_SETPOSCELL            0; any row is kept as given, the row messages check it
//   TBLM_GETROWDATA            the packed row's size in bytes (>= 0), copied into lParam
//   TBLM_SETROWDATA            the packed row's size in bytes, read from lParam
//   TBLM_INSERTROW             the new row's index; lParam null inserts a row of default texts;
//                              -1 when the position row is neither a row nor -2 (or the count)
//   TBLM_DELETEROW             the deleted row's index
//   TBLM_GETCELLTEXT           the text's length; lParam char[256] (the largest data size)
//                              receives the zero-terminated text (numbers in decimal)
//   TBLM_SETCELLTEXT           0; text cut to the data size; -1 for a number cell and a text that
//                              is not a decimal integer in the column's range
//   TBLM_SELECTROW             0; wParam 1 highlights lParam's row, 0 removes its highlight
//   TBLM_SELECTALL             0; removes every highlight
//   TBLM_GETSELCOUNT           the count
//   TBLM_GETSELITEMS           the count; lParam int[count] receives the rows, ascending
//   TBLM_PREPAREDELETE         0; an open in-place edit is left as by TBLM_EDITMODE 3
//   TBLM_GETNOTIFYROW/COLUMN/KIND the last notification's cell and kind
//   TBLM_EDITMODE              0: 1 while editing, else 0; 1: 1 when the editor opened on the
//                              current cell (refused, 0, on a read-only or hidden column or
//                              without a current cell); 3: 0, the edit is stored and ends
//   TBLM_SET*COLORS            0; lParam const TBLCOLORS*; row and column colours act on the
//                              position row / column; a row's colours go over a column's, and
//                              those over the grid's defaults, slot by slot
//   TBLM_SETCOLUMNINFO         0; -1 for a text size outside 1..256 or a packed row that would
//                              outgrow kMaxPackedRow
//   TBLM_SETNOTIFYRESULT       0; lParam is the answer to the query being notified
//   TBLM_SETCELLFRAME          0; lParam const TBLCELLFRAME* (the "two" is the frame's width)
enum : win::UINT {
    TBLM_RESET = 0x401,
    TBLM_SETSTYLE = 0x403,
    TBLM_GETCOLUMNCOUNT = 0x407,
    TBLM_SETCOLUMNCOUNT = 0x408,
    TBLM_GETCOLUMNFLAGS = 0x409,
    TBLM_GETCOLUMNTYPE = 0x40B,
    TBLM_GETCOLUMNWIDTH = 0x40F,
    TBLM_GETCOLUMNTITLE = 0x415,
    TBLM_GETCOLUMNID = 0x417,
    TBLM_FINDCOLUMN = 0x41B,
    TBLM_GETROWCOUNT = 0x41E,
    TBLM_GETTOPROW = 0x420,
    TBLM_SETTOPROW = 0x421,
    TBLM_GETCURROW = 0x424,
    TBLM_GETCURCOLUMN = 0x425,
    TBLM_SETCURCELL = 0x426,
    TBLM_GETPOSROW = 0x427,
    TBLM_GETPOSCOLUMN = 0x428,
    TBLM_SETPOSCELL = 0x429,
    TBLM_GETROWDATA = 0x42A,
    TBLM_SETROWDATA = 0x42B,
    TBLM_INSERTROW = 0x42C,
    TBLM_DELETEROW = 0x42D,
    TBLM_GETCELLTEXT = 0x435,
    TBLM_SETCELLTEXT = 0x436,
    TBLM_SELECTROW = 0x43B,
    TBLM_SELECTALL = 0x43D,
    TBLM_GETSELCOUNT = 0x43E,
    TBLM_GETSELITEMS = 0x43F,
    TBLM_PREPAREDELETE = 0x448,
    TBLM_GETNOTIFYROW = 0x453,
    TBLM_GETNOTIFYCOLUMN = 0x454,
    TBLM_GETNOTIFYKIND = 0x455,
    TBLM_EDITMODE = 0x45F,
    TBLM_SETDEFAULTCOLORS = 0x461,
    TBLM_SETROWCOLORS = 0x462,
    TBLM_SETCOLUMNCOLORS = 0x463,
    TBLM_SETCOLUMNINFO = 0x49E,
    TBLM_SETNOTIFYRESULT = 0x4AB,
    TBLM_SETCELLFRAME = 0x4C4,
};

// Notifications reach the parent as WM_COMMAND: wParam = id | code << 16, lParam = grid window.
constexpr win::UINT WM_COMMAND = 0x0111;
constexpr win::WPARAM MakeCommandParam(int id, int code)
{
    return static_cast<win::WPARAM>((static_cast<std::uint32_t>(code) & 0xFFFFu) << 16 |
                                    (static_cast<std::uint32_t>(id) & 0xFFFFu));
}
constexpr int CommandId(win::WPARAM wParam) { return static_cast<int>(wParam & 0xFFFFu); }
constexpr int CommandCode(win::WPARAM wParam) { return static_cast<int>((wParam >> 16) & 0xFFFFu); }

// Notification codes the grid raises, and the user actions that raise them. Before each, the
// notify cell (TBLM_GETNOTIFYROW/COLUMN) is the cell the action is about.
//   5   a plain left click on a cell of the row that was already current
//   11  a mouse press on a cell: kind 1 left button, 2 right button, 3 double-click; F2 and
//       Enter on the current cell raise it with kind 3 as well (both ask for editing)
//   12  an in-place edit ended (stored, or discarded with Escape)
//   15  a plain left click on a row header (the row becomes highlighted and current)
//   16  an in-place edit begins (TBLM_EDITMODE 1), before the editor opens
//   18  the current cell moved by an arrow, Page, Home or End key without Shift or Ctrl
//   20  an in-place edit stored a text that differs from the cell's old one (before 12)
//   28  a click or key moved the current cell to another row (after 5/11/15/18)
//   31  the user scrolled the rows (scroll bar or wheel)
//   35  a key the grid does not use itself (everything but the movement keys, F2 and Enter;
//       Shift+movement extends the highlight, Ctrl+movement moves without it)
//   45  query: may the in-place editor's text be stored? (answer 1 stores it)
//   46  query: may Escape discard the in-place edit? (answer 1 discards; else it stays open)
//   47  query: may the column width the user dragged be kept? (answer 1 keeps it)
//   51  the grid took the keyboard focus
// Queries start with the answer 0; only TBLM_SETNOTIFYRESULT 1 during the notification allows.
enum : int {
    TBLN_CURRENT_ROW_CLICKED = 5,   // highlight the current row, leave editing
    TBLN_CELL_MOUSE = 11,           // mouse action on a cell; kind from TBLM_GETNOTIFYKIND
    TBLN_EDIT_ENDED = 12,           // an in-place edit ended
    TBLN_ROW_HEADER = 15,           // highlight the current row
    TBLN_EDIT_BEGIN = 16,           // an in-place edit begins on the notified cell
    TBLN_KEY_MOVE = 18,             // highlight the current row
    TBLN_MODIFIED = 20,             // a cell's content was changed by the user
    TBLN_ROW_CHANGED = 28,          // the current row changed
    TBLN_SCROLL_MOVE = 31,          // highlight the current row
    TBLN_KEY = 35,                  // a key; TBLM_GETNOTIFYKIND gives its code (below)
    TBLN_QUERY_A = 45,              // answered with TBLM_SETNOTIFYRESULT 1
    TBLN_QUERY_B = 46,
    TBLN_QUERY_C = 47,
    TBLN_FOCUS = 51,                // the grid took the focus
};
constexpr int kNotifyKindEdit = 3; // TBLM_GETNOTIFYKIND: the action asks for editing the cell
// For TBLN_KEY, TBLM_GETNOTIFYKIND answers the key's upper-case character or Qt key code, with
// kNotifyKeyCtrl set when Ctrl was held ('V' | kNotifyKeyCtrl for Ctrl+V).
constexpr int kNotifyKeyCtrl = 0x10000000;

// Cell types and column flags.
constexpr std::int16_t kCellText = 135;
constexpr std::int16_t kCellNumber = 131;
constexpr std::uint16_t kColumnHidden = 0x20;
constexpr std::uint16_t kColumnReadOnly = 0x08;

// Row -2 as a position: the append position after the last row. Every message to a handle that
// is not a grid window answers -2.
constexpr int kAppendRow = -2;
constexpr win::LRESULT kNoWindow = -2;

// The default colour: a slot holding it shows the grid's normal colour.
using COLORREF = std::uint32_t;
constexpr COLORREF kDefaultColor = 0x676981;
struct TBLCOLORS {
    COLORREF color[4]; // 0 background, 1 text, 2 and 3 always kDefaultColor
};

// The column descriptor. The numeric fields keep the 44-byte descriptor's order; the five strings
// are pointers here (a 64-bit layout), each zero-terminated, at most 63 characters, or null.
struct ECLCOLUMNINFO {
    std::int16_t firstWord = 31;
    std::uint16_t flags = 0;
    std::int16_t type = 0;
    std::int16_t dataSize = 0;
    std::int16_t width = 0;
    std::int16_t reserved0 = 0;
    std::int32_t id = 0;
    std::int32_t reserved1 = 0;
    std::int32_t reserved2 = 0;
    const char* strings[5] = {nullptr, nullptr, nullptr, nullptr, nullptr}; // 1 and 2: title
};
constexpr int kMaxColumnString = 63;
// The largest packed row the grid builds (the caller's row buffer), and the most columns.
constexpr int kMaxPackedRow = 2384;
constexpr int kMaxColumns = kMaxPackedRow / 4;

// TBLM_SETCELLFRAME's block: {0, 2, colour}.
struct TBLCELLFRAME {
    std::int32_t zero = 0;
    std::int32_t two = 2;
    std::int32_t color = 0;
};

// Library entry points.
// Registers the grid window class under the name in section "DataTbl", key "ClassName32" of the
// Windows profile (default "DataTbl32"); returns the library's 16-bit handle (non-zero).
std::int16_t DataTblLoadLib();
// Creates a grid window of a registered class as a child widget of `parent` at `x, y, w, h`;
// its notifications go to `notify` as WM_COMMAND with control id `id`. 0 for an unknown class.
win::HWND CreateGridWindow(const std::string& className, std::uint32_t style, int x, int y,
                           int width, int height, QWidget* parent, win::HWND notify, int id);
// Destroys a grid window made by CreateGridWindow; false when the handle is not a grid.
bool DestroyGridWindow(win::HWND grid);
// The widget of a grid window (for layout, focus tests and screenshots); null when not a grid.
QWidget* GridWidget(win::HWND grid);
// Sends a message to a grid window and returns its result; kNoWindow (-2) without sending when
// the handle is not a grid window.
win::LRESULT SendGridMessage(win::HWND grid, win::UINT message, win::WPARAM wParam = 0,
                             win::LPARAM lParam = 0);

} // namespace grid
