#pragma once

#include <cstdint>

// The pause after a successful cue in ECLRECORD::ApplyToEncoder, so that the
// board settles in "CUED". Replaceable so that tests need not wait; returns
// the previous function. nullptr restores the real sleep.
using CueSettleWait = void (*)(std::uint32_t milliseconds);
CueSettleWait SetCueSettleWait(CueSettleWait wait);

inline constexpr std::uint32_t kCueSettleMilliseconds = 1000;
