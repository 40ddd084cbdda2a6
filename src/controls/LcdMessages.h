#pragma once
// The encoder's messages to the LED displays. The encoder window sends or posts them to a
// display's handle (CLcd::GetSafeHwnd); a text travels by value in the message's payload.

#include "platform/win/WinTypes.h"

// wParam: the frame count to show (mode 0, the application-wide SMPTE mode).
inline constexpr win::UINT WM_ENCODER_TIMECODE = 0x40A;
// payload: the state text as std::string.
inline constexpr win::UINT WM_ENCODER_STATE_TEXT = 0x40B;
// Meant for the viewer panel; a display accepts and ignores them.
inline constexpr win::UINT WM_ENCODER_FILE_NAME = 0x40C;
inline constexpr win::UINT WM_ENCODER_DISK_SPACE = 0x40D;
