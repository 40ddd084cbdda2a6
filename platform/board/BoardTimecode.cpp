/*
 * Converts time codes between packed words, frame counts and text, leaving the drop-frame
 * arithmetic to libavutil. Packing a frame count goes by way of the text form, which is parsed
 * back into its fields.
 */
#include "platform/board/BoardTimecode.h"

#include <cstdio>

extern "C" {
#include <libavutil/timecode.h>
}

namespace board {

namespace {

int Flags(const TimecodeFormat& format)
{
    return AV_TIMECODE_FLAG_24HOURSMAX | (format.dropFrame ? AV_TIMECODE_FLAG_DROPFRAME : 0);
}

} // namespace

std::int64_t FramesFromPacked(std::uint32_t packed, const TimecodeFormat& format)
{
    const int hh = static_cast<int>((packed >> 24) & 0xFF);
    const int mm = static_cast<int>((packed >> 16) & 0xFF);
    const int ss = static_cast<int>((packed >> 8) & 0xFF);
    const int ff = static_cast<int>(packed & 0xFF);
    AVTimecode tc{};
    if (av_timecode_init_from_components(&tc, format.rate, Flags(format), hh, mm, ss, ff,
                                         nullptr) < 0)
        return -1;
    // The frame field is checked after the init because its bound is the nominal rate found there:
    // at 30000/1001 that is 30, so 29 passes and 30 gives -1.
    if (hh > 23 || mm > 59 || ss > 59 || ff >= static_cast<int>(tc.fps))
        return -1;
    // At 25 frames a second, 00:00:01:05 gives 30.
    return tc.start;
}

std::string TextFromFrames(std::int64_t frames, const TimecodeFormat& format)
{
    AVTimecode tc{};
    if (av_timecode_init(&tc, format.rate, Flags(format), 0, nullptr) < 0)
        return "00:00:00:00";
    char buf[AV_TIMECODE_STR_SIZE];
    av_timecode_make_string(&tc, buf, static_cast<int>(frames < 0 ? 0 : frames));
    return buf;
}

std::uint32_t PackedFromFrames(std::int64_t frames, const TimecodeFormat& format)
{
    int hh = 0, mm = 0, ss = 0, ff = 0;
    // Reading the separator as any character accepts both ":" and the ";" of drop-frame: frame
    // 1800 reads 00:01:00;02 and packs to 0x00010002.
    char sep = ':';
    if (std::sscanf(TextFromFrames(frames, format).c_str(), "%d:%d:%d%c%d", &hh, &mm, &ss, &sep,
                    &ff) != 5)
        return 0;
    return static_cast<std::uint32_t>(hh) << 24 | static_cast<std::uint32_t>(mm) << 16 |
           static_cast<std::uint32_t>(ss) << 8 | static_cast<std::uint32_t>(ff);
}

} // namespace board
