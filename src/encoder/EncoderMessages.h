#pragma once
// Window messages of the encoder window: the requests it handles and the reports it sends.
// Texts and blocks travel by value in the message payload (std::string, VideoAdjustBlock).

#include "platform/win/WinTypes.h"

// Handled by the encoder window.
constexpr win::UINT WM_ENCODER_CUE = 0x401;
constexpr win::UINT WM_ENCODER_STOP = 0x402;
constexpr win::UINT WM_ENCODER_PAUSE = 0x403;
constexpr win::UINT WM_ENCODER_RECORD = 0x404;
constexpr win::UINT WM_ENCODER_SETUP = 0x405;
constexpr win::UINT WM_ENCODER_BOARD_CMD3 = 0x406;
constexpr win::UINT WM_ENCODER_SET_PREVIEW = 0x407;    // wParam: on (non-zero) or off
constexpr win::UINT WM_ENCODER_NEW_OUTPUT = 0x408;     // lParam: owner of the file dialog
constexpr win::UINT WM_ENCODER_SET_FILE_OUTPUT = 0x409; // wParam: on (non-zero) or off
constexpr win::UINT WM_ENCODER_VIDEO_ADJUST = 0x40F;   // payload: VideoAdjustBlock
// Requests (wParam the filter value, lParam the window to answer) and their answers (wParam the
// value read back, lParam the encoder window).
constexpr win::UINT WM_ENCODER_VERT_FILTER = 0x410;
constexpr win::UINT WM_ENCODER_HORZ_FILTER = 0x411;

// Reports; lParam is the encoder window unless noted.
constexpr win::UINT WM_ENCODER_TIMECODE = 0x40A;   // wParam: frame count (0 clears)
constexpr win::UINT WM_ENCODER_STATE_TEXT = 0x40B; // payload: std::string, 16 characters
constexpr win::UINT WM_ENCODER_FILE_NAME = 0x40C;  // payload: std::string, empty any for none
constexpr win::UINT WM_ENCODER_DISK_SPACE = 0x40D; // wParam: free megabytes; lParam: 1 or 0
constexpr win::UINT WM_ENCODER_WINDOW = 0x40E;     // lParam: the encoder window
constexpr win::UINT WM_ENCODER_MUX_RATE = 0x412;   // wParam: multiplex bit rate
constexpr win::UINT WM_ENCODER_OBJECT = 0x415;     // lParam: the CEncoder
constexpr win::UINT WM_ENCODER_ABORTED = 0x420;    // no arguments
