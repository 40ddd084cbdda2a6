#pragma once
// Messages the tape-deck panel serves to the other panels, and the edit keyboard's forward to the
// ECL panel. The panels find each other's message window through the main frame: each panel
// publishes it as the Qt property "messageWindow" (a win::HWND as quintptr).

#include "platform/win/WinTypes.h"

// Sent to the tape-deck panel (on its own thread): the Mark In and Mark Out displays go to the
// current deck as its in and out points. The result is the current deck (a VTR*) or 0; it is
// valid only on the user-interface thread and only until control returns to its event loop.
constexpr win::UINT WM_TAPEDECK_APPLY_MARKS = 0x470;

// Posted by the tape-deck panel to the ECL panel for edit-keyboard keys 1 to 10 (wParam): the
// property sheet's colour-group and filter steps.
constexpr win::UINT WM_ECL_KEYBOARD_KEY = 0x471;

// The property by which a panel publishes its message window.
inline constexpr char kMessageWindowProperty[] = "messageWindow";
