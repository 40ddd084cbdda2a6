#pragma once
// The encoder as the viewer panel registers it when the encoder window announces itself: its
// window, to which the colour page posts its picture adjustments, and its object. Cleared when
// the encoder thread ends. Read from any thread.

#include "platform/win/WinTypes.h"

#include <atomic>

class CEncoder;

inline std::atomic<win::HWND> g_hEncoderWnd{0};
inline std::atomic<CEncoder*> g_pRegisteredEncoder{nullptr};
