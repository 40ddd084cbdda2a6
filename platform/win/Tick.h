#pragma once
// Monotonic milliseconds and sleeping.

#include "platform/win/WinTypes.h"

#include <cstdint>

namespace win {

// Milliseconds on a monotonic clock; never wraps.
std::uint64_t GetTickCount64();
void Sleep(DWORD ms);

} // namespace win
