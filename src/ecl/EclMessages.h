#pragma once
// Messages the clip table posts.

#include "platform/win/WinTypes.h"

// To the notify window: wParam the current row from 1 (0 none), lParam the grid window.
constexpr win::UINT WM_ECL_ROW_CHANGED = 0x401;
