#include "src/params/TimeCode.h"

#include "src/params/DefaultTimeCodeMode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace {

// Frames per unit of each digit of HHMMSSFF; the frames' units digit weighs 1
// and the eighth column is not read.
constexpr std::int32_t kPlaceValues[3][8] = {
    {1080000, 108000, 18000, 1800, 300, 30, 10, 0},  // 30
    {1078920, 107892, 17982, 1798, 300, 30, 10, 0},  // 30 drop
    {900000, 90000, 15000, 1500, 250, 25, 10, 0},    // 25
};

enum { ROW_30 = 0, ROW_30_DROP = 1, ROW_25 = 2 };

// Longest text Parse accepts; the system's own texts are at most 15 characters.
constexpr std::size_t kParseMaxLength = 15;

int ResolveMode(int mode)
{
    return mode != 0 ? mode : GetDefaultTimeCodeMode();
}

int RowOfMode(int resolvedMode)
{
    switch (resolvedMode) {
    case TIMECODE_MODE_30_DROP: return ROW_30_DROP;
    case TIMECODE_MODE_25: return ROW_25;
    default: return ROW_30;
    }
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Builds the normal form "+HHMMSSFF" of text, reading two digits per field
// from the right. Characters left once four fields are filled are not examined.
bool BuildNormalForm(std::string_view text, int mode, char (&normal)[kTimeCodeNormalSize])
{
    if (text.empty() || text == "-")
        return false;

    const char* limits = mode == TIMECODE_MODE_25 ? "23595924" : "23595929";
    std::memcpy(normal, "+00000000", kTimeCodeNormalSize);

    std::size_t start = 0;
    if (text[0] == '-' || text[0] == '+') {
        normal[0] = text[0];
        start = 1;
    }

    // pos is one past the next character to take from the right.
    std::size_t pos = text.size();
    for (int field = 0; field < 4 && pos > start; ++field) {
        const std::size_t tensAt = 7 - 2 * field;  // frames first, hours last
        const std::size_t unitsAt = tensAt + 1;

        const char units = text[--pos];
        if (!IsDigit(units)) {
            if (IsTimeCodeSeparator(units))
                continue;  // an empty field stays 00
            return false;
        }
        normal[unitsAt] = units;

        if (pos == start)
            break;
        const char tens = text[--pos];
        if (IsTimeCodeSeparator(tens))
            continue;  // a single digit is the units digit
        const char tensLimit = limits[tensAt - 1];
        const char unitsLimit = limits[unitsAt - 1];
        if (!IsDigit(tens) || tens > tensLimit || (tens == tensLimit && units > unitsLimit))
            return false;
        normal[tensAt] = tens;

        if (pos > start && IsTimeCodeSeparator(text[pos - 1]))
            --pos;
    }
    return true;
}

} // namespace

CTimeCode::CTimeCode(int frames, int mode)
    : m_nFrames(frames), m_nMode(static_cast<std::int8_t>(mode))
{
}

CTimeCode::CTimeCode(const char* text, int mode)
    : m_nMode(static_cast<std::int8_t>(mode))
{
    Parse(text, mode);
}

char* CTimeCode::Format(char* out, int modeOverride, int width) const
{
    if (out == nullptr || width <= 0)
        return out;

    const int mode = ResolveMode(modeOverride != 0 ? modeOverride : m_nMode);
    const int row = RowOfMode(mode);
    const std::int32_t* place = kPlaceValues[row];

    char text[] = " 00:00:00:00";
    if (row == ROW_30_DROP)
        text[9] = ';';

    // 64-bit so that the most negative count has a magnitude.
    std::int64_t rest = m_nFrames;
    if (rest < 0) {
        text[0] = '-';
        rest = -rest;
    }
    const std::int64_t largestShowable = std::int64_t{100} * place[1] - 1;
    rest = std::min(rest, largestShowable);

    static constexpr int kDigitAt[7] = {1, 2, 4, 5, 7, 8, 10};
    for (int digit = 0; digit < 7; ++digit) {
        // Drop-frame: the first two labels of a minute other than each tenth
        // do not exist; shifting by two while counting minutes skips them.
        const int shift = (row == ROW_30_DROP && digit == 3) ? 2 : 0;
        std::int64_t count = 0;
        if (rest >= shift) {
            count = (rest - shift) / place[digit];
            rest -= count * place[digit];
        }
        text[kDigitAt[digit]] = static_cast<char>('0' + count);
    }
    text[11] = static_cast<char>('0' + rest);

    const int full = kTimeCodeTextSize - 1;
    const int shown = std::min(width - 1, full);
    std::memcpy(out, text + (full - shown), static_cast<std::size_t>(shown));
    out[shown] = '\0';
    return out;
}

int CTimeCode::Parse(const char* text, int mode)
{
    m_nFrames = 0;
    if (text == nullptr)
        return 0;

    char work[kParseMaxLength + 1] = {};
    const std::size_t length = strnlen(text, kParseMaxLength + 1);
    if (length > kParseMaxLength)
        return 0;
    std::memcpy(work, text, length);

    const int resolved = ResolveMode(mode);
    if (!NormalizeTimeCodeText(work, sizeof work, resolved))
        return 0;

    const int row = RowOfMode(resolved);
    // work is now "+HHMMSSFF".
    if (row == ROW_30_DROP && work[4] != '0' && work[5] == '0' && work[6] == '0' && work[7] == '0'
        && (work[8] == '0' || work[8] == '1'))
        work[8] = '2';  // a skipped label reads as the minute's first frame

    std::int32_t frames = work[8] - '0';
    for (int digit = 0; digit < 7; ++digit)
        frames += (work[1 + digit] - '0') * kPlaceValues[row][digit];
    if (work[0] == '-')
        frames = -frames;

    m_nFrames = frames;
    m_nMode = static_cast<std::int8_t>(mode);
    return 1;
}

CTimeCode operator-(const CTimeCode& left, const CTimeCode& right)
{
    CTimeCode result = left;
    result -= right.GetFrames();
    return result;
}

CTimeCode operator+(const CTimeCode& left, const CTimeCode& right)
{
    CTimeCode result = left;
    result += right;
    return result;
}

CTimeCode& operator+=(CTimeCode& value, int frames)
{
    value.SetFrames(static_cast<std::int32_t>(static_cast<std::uint32_t>(value.GetFrames())
                                              + static_cast<std::uint32_t>(frames)));
    return value;
}

CTimeCode& operator-=(CTimeCode& value, int frames)
{
    value.SetFrames(static_cast<std::int32_t>(static_cast<std::uint32_t>(value.GetFrames())
                                              - static_cast<std::uint32_t>(frames)));
    return value;
}

CTimeCode& operator+=(CTimeCode& value, const CTimeCode& other)
{
    return value += other.GetFrames();
}

namespace {
int NormalizeInPlace(char* text, std::string_view input, int mode)
{
    char normal[kTimeCodeNormalSize];
    if (!BuildNormalForm(input, mode, normal))
        return 0;
    std::memcpy(text, normal, kTimeCodeNormalSize);
    return 1;
}
} // namespace

int NormalizeTimeCodeText(char* text, int mode)
{
    if (text == nullptr)
        return 0;
    return NormalizeInPlace(text, text, mode);
}

int NormalizeTimeCodeText(char* text, std::size_t bufferSize, int mode)
{
    if (text == nullptr || bufferSize < kTimeCodeNormalSize)
        return 0;
    return NormalizeInPlace(text, std::string_view(text, strnlen(text, bufferSize)), mode);
}

bool IsTimeCodeSeparator(char c)
{
    return c == ',' || c == '.' || c == ':' || c == ';';
}
