/*
 * Converts between frame counts, a packed word of four byte-wide fields, and text such as
 * 00:01:00,02. The free functions do the arithmetic, while CSmpteTime holds one value in all three
 * forms: SetFrames starts from the count, SetString from the text, and both rebuild the text from
 * the packed word last. The same rate and drop flag must be used in both directions, or the count
 * changes.
 */
#include "src/params/SmpteTime.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// A dropped minute has 1800 - 2 = 1798 frames. Ten minutes have 1800 + 9 * 1798 = 17982, since the
// first skips nothing, and an hour has 6 * 17982 = 107892.
constexpr int kDropHour = 107892;
constexpr int kDropTenMinutes = 17982;
constexpr int kDropMinute = 1798;

std::uint32_t Pack(std::uint64_t hours, std::uint64_t minutes, std::uint64_t seconds,
                   std::uint64_t frames)
{
    // A field above 255 keeps only its low eight bits, so 256 hours pack as 0.
    return static_cast<std::uint32_t>(((hours & 0xFF) << 24) | ((minutes & 0xFF) << 16)
                                      | ((seconds & 0xFF) << 8) | (frames & 0xFF));
}

unsigned Hours(std::uint32_t packed) { return (packed >> 24) & 0xFF; }
unsigned Minutes(std::uint32_t packed) { return (packed >> 16) & 0xFF; }
unsigned Seconds(std::uint32_t packed) { return (packed >> 8) & 0xFF; }
unsigned Frames(std::uint32_t packed) { return packed & 0xFF; }

// Reads an unsigned decimal number and steps over it; saturates rather than
// overflowing. No digits read as 0.
std::uint64_t ReadNumber(const char*& p)
{
    constexpr std::uint64_t kCap = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min(kCap, value * 10 + static_cast<unsigned>(*p - '0'));
    return value;
}

// The format must take exactly four unsigned values. Each is at most 255, so with three separators
// the text has at most 15 characters.
std::string PackedText(std::uint32_t packed, const char* format)
{
    char text[32];
    std::snprintf(text, sizeof text, format, Hours(packed), Minutes(packed), Seconds(packed),
                  Frames(packed));
    return text;
}

} // namespace

std::uint32_t FramesToSmpte(int frames, int fps, int drop)
{
    if (frames < 0 || fps <= 0)
        return 0;

    if (fps == 30 && drop) {
        const int hours = frames / kDropHour;
        int rest = frames % kDropHour;
        const int tens = rest / kDropTenMinutes;
        rest %= kDropTenMinutes;
        if (rest < 1800)
            return Pack(hours, tens * 10, rest / 30, rest % 30);
        // Later minutes begin at label 02, hence the shift by two: rest 1800 gives minute 1798 /
        // 1798 = 1 and label 0 + 2, which is 00:01:00,02.
        const int minutes = tens * 10 + (rest - 2) / kDropMinute;
        const int inMinute = (rest - 2) % kDropMinute + 2;
        return Pack(hours, minutes, inMinute / 30, inMinute % 30);
    }

    const int allSeconds = frames / fps;
    const int allMinutes = allSeconds / 60;
    return Pack(allMinutes / 60, allMinutes % 60, allSeconds % 60, frames % fps);
}

int SmpteToFrames(std::uint32_t packed, int fps, int drop)
{
    std::int64_t frames;
    if (fps == 30 && drop) {
        // No shift is needed on the way back: 00:01:00,02 gives 1798 + 2 = 1800.
        const std::int64_t minutes = Minutes(packed);
        frames = std::int64_t{Hours(packed)} * kDropHour + (minutes / 10) * kDropTenMinutes
                 + (minutes % 10) * kDropMinute + std::int64_t{Seconds(packed)} * 30
                 + Frames(packed);
    } else {
        frames = ((std::int64_t{Hours(packed)} * 60 + Minutes(packed)) * 60 + Seconds(packed))
                     * fps
                 + Frames(packed);
    }
    return static_cast<int>(std::clamp<std::int64_t>(frames, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

std::uint32_t SmpteFromString(const char* text)
{
    if (text == nullptr)
        return 0;

    std::uint64_t hours = 0, minutes = 0, seconds = 0, frames = 0;
    const char* p = text;
    // For "05:10.12" the 5 is first read as seconds, then moves to minutes when 10 arrives; the
    // point ends the loop and 12 becomes the frames.
    for (int count = 1; count <= 3; ++count) {
        // The last number read is the seconds, the ones before it move up.
        hours = minutes;
        minutes = seconds;
        seconds = ReadNumber(p);

        if (*p == '.' || *p == ',' || count == 3) {
            if (*p != '\0') {
                ++p;  // any one character before the frames
                frames = ReadNumber(p);
            }
            break;
        }
        if (*p != ':')
            break;
        ++p;
    }

    // Seconds must carry before minutes: "90" becomes 00:01:30. Frames do not carry, because the
    // rate is unknown here.
    minutes += seconds / 60;
    seconds %= 60;
    hours += minutes / 60;
    minutes %= 60;
    return Pack(hours, minutes, seconds, frames);
}

std::string SmpteToString(std::uint32_t packed, int drop)
{
    return PackedText(packed, drop ? "%02u:%02u:%02u,%02u" : "%02u:%02u:%02u.%02u");
}

std::string FormatSmpte(std::uint32_t packed, int drop)
{
    return SmpteToString(packed, drop);
}

std::string FramesToSmpteDigits(int frames, int fps, int drop)
{
    return PackedText(FramesToSmpte(frames, fps, drop), "%02u%02u%02u%02u");
}

CSmpteTime::CSmpteTime(int type)
{
    struct TypeInfo {
        int fps;
        int drop;
    };
    static constexpr TypeInfo kTypes[] = {{30, 0}, {30, 1}, {25, 0}, {24, 0}, {24, 1}};
    m_nType = (type >= 0 && type < 5) ? type : 0;
    m_nFps = kTypes[m_nType].fps;
    m_bDrop = kTypes[m_nType].drop;
    // Needs the rate and flag set above.
    SetFrames(0);
}

int CSmpteTime::SetFrames(int frames)
{
    // A negative count is kept here although the packed word and text become zero.
    m_nFrames = frames;
    m_nPacked = FramesToSmpte(frames, m_nFps, m_bDrop);
    m_szText = SmpteToString(m_nPacked, m_bDrop);
    return frames;
}

void CSmpteTime::SetString(const char* text)
{
    m_nPacked = SmpteFromString(text);
    m_nFrames = SmpteToFrames(m_nPacked, m_nFps, m_bDrop);
    m_szText = SmpteToString(m_nPacked, m_bDrop);  // keep all three forms in step
}
