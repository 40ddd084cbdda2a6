#pragma once
// Time codes of the board's video format: frame counts, packed SMPTE words (hours in the top
// byte, frames in the lowest, each binary) and text, through libavutil's time-code helpers.

#include <cstdint>
#include <string>

extern "C" {
#include <libavutil/rational.h>
}

namespace board {

struct TimecodeFormat {
    AVRational rate{30000, 1001};
    bool dropFrame = false;
};

// The frame number of a packed SMPTE value; -1 when its fields are out of range.
std::int64_t FramesFromPacked(std::uint32_t packed, const TimecodeFormat& format);
std::uint32_t PackedFromFrames(std::int64_t frames, const TimecodeFormat& format);
// "hh:mm:ss:ff" (";ff" for drop-frame), wrapping at 24 hours.
std::string TextFromFrames(std::int64_t frames, const TimecodeFormat& format);

} // namespace board
