#pragma once
// What the tape-deck panel serves to the other panels beyond the ECL engine's messages. The viewer
// panel finds the tape-deck panel's message window through the main frame: the panel publishes it
// as the Qt property "messageWindow" (a win::HWND as quintptr).

#include "platform/win/WinTypes.h"

// Sent to the tape-deck panel (on its own thread): the Mark In and Mark Out displays go to the
// current deck as its in and out points. The result is the current deck (a VTR*) or 0; it is
// valid only on the user-interface thread and only until control returns to its event loop.
constexpr win::UINT WM_TAPEDECK_APPLY_MARKS = 0x470;

// The property by which a panel publishes its message window.
inline constexpr char kMessageWindowProperty[] = "messageWindow";
