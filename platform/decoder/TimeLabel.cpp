/*
 * Turns a running frame count into a time-code label and packs labels into 32-bit words.
 * LabelFrames first renumbers the count for drop-frame, so the same plain divisions then serve
 * both kinds of labelling.
 */
#include "platform/decoder/TimeLabel.h"

namespace decoder {

std::int32_t TimeLabel::Packed() const
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(hours & 0xFF) << 24) |
                                     (static_cast<std::uint32_t>(minutes) << 16) |
                                     (static_cast<std::uint32_t>(seconds) << 8) |
                                     static_cast<std::uint32_t>(frames));
}

TimeLabel LabelFrames(std::int64_t frames, int nominalRate, bool dropFrame)
{
    if (frames < 0) frames = 0;
    if (nominalRate <= 0) nominalRate = 30;
    if (dropFrame && nominalRate == 30) {
        // Labels 00 and 01 are skipped at every minute but each tenth: 17982 frames in ten
        // minutes, 1798 in each minute after the first.
        const std::int64_t tens = frames / 17982;
        const std::int64_t rest = frames % 17982;
        // Count 1799 gains nothing and reads 00:00:59:29; count 1800 gains 2 and reads
        // 00:01:00:02, so labels 00 and 01 are passed over. Count 17982 gains 18 and reads
        // 00:10:00:00.
        frames += 18 * tens + (rest < 2 ? 0 : 2 * ((rest - 2) / 1798));
    }
    TimeLabel label;
    label.frames = static_cast<int>(frames % nominalRate);
    const std::int64_t totalSeconds = frames / nominalRate;
    label.seconds = static_cast<int>(totalSeconds % 60);
    label.minutes = static_cast<int>(totalSeconds / 60 % 60);
    label.hours = static_cast<int>(totalSeconds / 3600 % 256);
    return label;
}

} // namespace decoder
