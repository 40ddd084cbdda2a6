#pragma once
// Frame counts as time-code labels: hours, minutes, seconds, frames at a nominal rate (25, 30,
// ...), drop-frame labelling for 30 when asked.

#include <cstdint>

namespace decoder {

struct TimeLabel {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int frames = 0;

    // hours << 24 | minutes << 16 | seconds << 8 | frames
    std::int32_t Packed() const;
};

// Negative counts give 0; hours wrap at 256 so the packed form stays in its byte.
TimeLabel LabelFrames(std::int64_t frames, int nominalRate, bool dropFrame);

} // namespace decoder
