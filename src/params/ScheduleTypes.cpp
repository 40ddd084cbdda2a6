/*
 * Converts schedule times between seconds, text and separate date fields, formats the span between
 * two times, and maps time-code standards onto record fields. Text and page input both pass
 * through MakeLocal, which normalises the date or yields kInvalid; output goes back through
 * LocalParts, which filters that value out. The enable rules at the end of each type combine the
 * encode state with, for the two schedule times, the record's encode mode.
 */
#include "src/params/ScheduleTypes.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::array<std::string_view, 12> kMonths{"January", "February", "March",     "April",
                                                   "May",     "June",     "July",      "August",
                                                   "September", "October", "November", "December"};

// The piece of text at [position, position + length), read as atoi reads it.
int ReadPiece(std::string_view text, std::size_t position, std::size_t length)
{
    // substr throws when the position lies past the end, so a short text has its absent pieces
    // read as 0 instead.
    if (position >= text.size())
        return 0;
    const std::string piece(text.substr(position, length));
    return static_cast<int>(std::strtol(piece.c_str(), nullptr, 10));
}

// kInvalid must be caught here, because localtime_r would take -1 for a real moment, one second
// before 1970.
bool LocalParts(std::time_t time, std::tm& parts)
{
    return time != CScheduleTimeType::kInvalid && localtime_r(&time, &parts) != nullptr;
}

std::string Format(const std::tm& parts, const char* format)
{
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, format, &parts);
    return std::string(text, length);
}

} // namespace

// --- CScheduleTimeType

CScheduleTimeType::CScheduleTimeType() : m_time(std::time(nullptr))
{
}

// Starts from the invalid value, then SetFromString replaces it with the parsed time.
CScheduleTimeType::CScheduleTimeType(std::string_view text) : m_time(kInvalid)
{
    SetFromString(text);
}

std::time_t CScheduleTimeType::MakeLocal(int year, int month, int day, int hour, int minute, int second)
{
    std::tm parts{};
    // std::tm counts years from 1900 and months from 0, so March 2001 is stored as 101 and 2.
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // A negative flag lets mktime work out whether daylight saving applies on that date; 0 would
    // shift summer times by the daylight-saving offset.
    parts.tm_isdst = -1;
    const std::time_t time = std::mktime(&parts);
    // Before 1970 or past the signed 32-bit count cannot be represented.
    if (time < 0 || time > INT32_MAX)
        return kInvalid;
    return time;
}

int CScheduleTimeType::SetFromString(std::string_view text)
{
    // The pieces are taken by position, not by separator: month at 0, day at 3, year at 6, and the
    // clock at 11, 14 and 17.
    text = text.substr(0, 31);
    const int month = std::clamp(ReadPiece(text, 0, 2), 1, 12);
    const int day = std::clamp(ReadPiece(text, 3, 2), 1, 31);
    const int year = std::clamp(ReadPiece(text, 6, 4), 1970, 2037);
    // The clock pieces are not clamped, so hour 25 rolls into 01 of the next day, and "02-30-2001"
    // becomes 2 March. Text without digits means local midnight on 1 January 1970, which east of
    // Greenwich can fall before the epoch and give kInvalid.
    m_time = MakeLocal(year, month, day, ReadPiece(text, 11, 2), ReadPiece(text, 14, 2), ReadPiece(text, 17, 2));
    return 1;
}

std::string CScheduleTimeType::GetText() const
{
    std::tm parts{};
    if (!LocalParts(m_time, parts))
        return {};
    return Format(parts, "%m-%d-%Y %H:%M:%S");
}

int* CScheduleTimeType::GetValue(int* out) const
{
    if (out != nullptr)
        *out = 1;
    return out;
}

CScheduleTimeType& CScheduleTimeType::operator=(const CScheduleTimeType& other)
{
    m_time = other.m_time;
    return *this;
}

void CScheduleTimeType::SetFromParts(std::string_view monthName, int day, int year, std::string_view timeText)
{
    // A name that matches no entry exactly leaves January.
    int month = 1;
    for (std::size_t i = 0; i < kMonths.size(); ++i)
        if (kMonths[i] == monthName)
            month = static_cast<int>(i) + 1;
    // Ending at 2037 keeps the date below the signed 32-bit limit, which is reached in January
    // 2038.
    m_time = MakeLocal(std::clamp(year, 1970, 2037), month, std::clamp(day, 1, 31), ReadPiece(timeText, 0, 2),
                       ReadPiece(timeText, 3, 2), ReadPiece(timeText, 6, 2));
}

void CScheduleTimeType::GetParts(std::string& monthName, int& day, int& year, std::string& timeText) const
{
    std::tm parts{};
    // All four outputs are filled on this path too, so callers never see leftovers.
    if (!LocalParts(m_time, parts)) {
        monthName = std::string(kMonths[0]);
        day = 1;
        year = 1970;
        timeText = "00:00:00";
        return;
    }
    monthName = std::string(kMonths[static_cast<std::size_t>(std::clamp(parts.tm_mon, 0, 11))]);
    day = parts.tm_mday;
    year = parts.tm_year + 1900;
    timeText = Format(parts, "%H:%M:%S");
}

int CScheduleTimeType::GetDaysInMonth() const
{
    std::tm stored{};
    if (!LocalParts(m_time, stored))
        return 31;
    // Tries the longest month first and relies on the rollover in MakeLocal: 31 April comes back
    // as 1 May, whose month differs, so 30 is tried next and returned. If no candidate can be
    // represented, the result is 31.
    for (int d : {31, 30, 29, 28}) {
        const std::time_t candidate = MakeLocal(stored.tm_year + 1900, stored.tm_mon + 1, d, 0, 0, 0);
        std::tm parts{};
        if (LocalParts(candidate, parts) && parts.tm_mon == stored.tm_mon)
            return d;
    }
    return 31;
}

std::optional<bool> CScheduleTimeType::EnableTimeOnControl(IParamControl* control, const ECLRECORD* record)
{
    // The record test must come before the mode is read. "VTR Only" disables both schedule times,
    // and "Scheduler & VTR" enables Time On but not Time Off.
    return ApplyEnable(control, [&] {
        if (!CEclDataType::HasRecord(record))
            return false;
        const std::string_view mode = RecordText(record->szEncodeMode);
        return !EncodingActive() && (mode == "Scheduler & VTR" || mode == "Scheduler Only");
    });
}

std::optional<bool> CScheduleTimeType::EnableTimeOffControl(IParamControl* control, const ECLRECORD* record)
{
    return ApplyEnable(control, [&] {
        return CEclDataType::HasRecord(record) && !EncodingActive()
               && RecordText(record->szEncodeMode) == "Scheduler Only";
    });
}

// --- CScheduleDurationType

CScheduleDurationType::CScheduleDurationType(std::time_t first, std::time_t second)
    : m_seconds(static_cast<std::int64_t>(second) - static_cast<std::int64_t>(first))
{
}

std::string CScheduleDurationType::GetText() const
{
    // Integer division cuts toward zero. 93784 seconds split into 1 day, 2 hours, 3 minutes and 4
    // seconds, shown as "1 02:03:04"; -60 leaves 0 days and a clock of -60, which becomes 86340
    // and shows as "0 23:59:00".
    const std::int64_t s = m_seconds;
    const std::int64_t days = s / 86400;
    const std::int64_t hours = s / 3600 - days * 24;
    const std::int64_t minutes = s / 60 - (s / 3600) * 60;
    const std::int64_t seconds = s - (s / 60) * 60;
    // A negative remainder shows as the clock time that far before midnight.
    std::int64_t clock = (hours * 3600 + minutes * 60 + seconds) % 86400;
    if (clock < 0)
        clock += 86400;
    char text[40];
    std::snprintf(text, sizeof text, "%lld %02lld:%02lld:%02lld", static_cast<long long>(days),
                  static_cast<long long>(clock / 3600), static_cast<long long>(clock / 60 % 60),
                  static_cast<long long>(clock % 60));
    return text;
}

// --- CSmpteModeType

void CSmpteModeType::SetFromTimeCodeMode(int mode)
{
    // These values are indexes into kNames.
    m_nValue = (mode == 0 || mode == 1) ? 1 : mode == 2 ? 2 : 0;
}

int CSmpteModeType::GetTimeCodeMode() const
{
    // Not an exact inverse of SetFromTimeCodeMode: mode 0 is stored as index 1 and comes back as
    // 1, and index 0 comes back as 3.
    return m_nValue == 1 ? 1 : m_nValue == 2 ? 2 : 3;
}

void CSmpteModeType::ApplySmpteDefaults(ECLRECORD* record)
{
    if (record == nullptr)
        return;
    // This view points into the record itself. It stays usable below because only other fields are
    // written before it is compared again. A mode outside the three names leaves the record
    // unchanged.
    const std::string_view mode = RecordText(record->szSmpteMode);
    if (mode == "SMPTE 25") {
        SetRecordText(record->szVideoFormat, "PAL");
        record->nUseDropFrameTimecodes = 0;
        record->nRemoveSetupPedestal = 0;
    } else if (mode == "SMPTE 30" || mode == "SMPTE 30 DROP") {
        SetRecordText(record->szVideoFormat, "NTSC");
        record->nUseDropFrameTimecodes = mode == "SMPTE 30 DROP" ? 1 : 0;
        record->nRemoveSetupPedestal = 1;
    }
}

std::optional<bool> CSmpteModeType::EnableControl(IParamControl* control, const ECLRECORD*)
{
    return ApplyEnable(control, [] { return !EncodingActive(); });
}

// --- CEncodeModeType

std::optional<bool> CEncodeModeType::EnableControl(IParamControl* control, const ECLRECORD*)
{
    return ApplyEnable(control, [] { return !EncodingActive(); });
}
