#pragma once
// Thread messages of the encoder thread, and what it tells the ECL panel about encodes.

#include "platform/win/WinTypes.h"

constexpr win::UINT WM_ENCTHREAD_STOP = 0x402;
constexpr win::UINT WM_ENCTHREAD_PAUSE = 0x403;
constexpr win::UINT WM_ENCTHREAD_START_ECL = 0x41A;   // payload: the .ecl path (std::string)
constexpr win::UINT WM_ENCTHREAD_STOP_ECL = 0x41B;
constexpr win::UINT WM_ENCTHREAD_START_MANUAL = 0x41C;
constexpr win::UINT WM_ENCTHREAD_START_VTR = 0x41D;   // lParam: the deck's node

constexpr win::UINT WM_ENCODING_STARTED = 0x41E;
constexpr win::UINT WM_ENCODING_STOPPED = 0x41F;

// The record modes of the viewer panel's list, and the type of an encode start.
enum EncodeType : int { ENCTYPE_MANUAL = 0, ENCTYPE_VTR = 1, ENCTYPE_ECL = 2 };
