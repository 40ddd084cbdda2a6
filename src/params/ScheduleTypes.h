#pragma once

#include "src/params/EclEnumType.h"
#include "src/params/NameTable.h"

#include <ctime>
#include <string>

// A clip's Time On or Time Off: seconds since 1970 UTC, shown and parsed in
// local time as "MM-DD-YYYY HH:MM:SS". A date the run-time library cannot
// represent is kept as the invalid value -1, whose text is empty.
class CScheduleTimeType : public CEclDataType {
public:
    static constexpr std::time_t kInvalid = -1;

    CScheduleTimeType();
    explicit CScheduleTimeType(std::string_view text);

    // Never refuses: pieces without digits read as 0, then clamp and roll over.
    int SetFromString(std::string_view text);
    std::string GetText() const override;
    // A date-time has no integer value: writes 1.
    int* GetValue(int* out) const override;

    std::time_t GetTime() const { return m_time; }
    void SetTime(std::time_t time) { m_time = time; }
    CScheduleTimeType& operator=(const CScheduleTimeType& other);
    CScheduleTimeType(const CScheduleTimeType& other) = default;

    // The Source page's month list, day and year edits and "HH:MM:SS" edit.
    void SetFromParts(std::string_view monthName, int day, int year, std::string_view timeText);
    // The reverse; the invalid value gives the first representable day.
    void GetParts(std::string& monthName, int& day, int& year, std::string& timeText) const;
    int GetDaysInMonth() const;

    static std::optional<bool> EnableTimeOnControl(IParamControl* control, const ECLRECORD* record);
    // Also governs the elapsed-time controls.
    static std::optional<bool> EnableTimeOffControl(IParamControl* control, const ECLRECORD* record);

    // The date-time of local year, month, day and clock, rolling over values
    // beyond their field as mktime does; kInvalid when it cannot be represented.
    static std::time_t MakeLocal(int year, int month, int day, int hour, int minute, int second);

private:
    std::time_t m_time;
};

// The elapsed schedule time: "days HH:MM:SS".
class CScheduleDurationType : public CEclDataType {
public:
    CScheduleDurationType() = default;
    // The span second minus first.
    CScheduleDurationType(std::time_t first, std::time_t second);

    std::string GetText() const override;
    // Nothing reads a duration as a number: out is left unchanged.
    int* GetValue(int* out) const override { return out; }
    std::int64_t GetSeconds() const { return m_seconds; }

private:
    std::int64_t m_seconds = 0;
};

// The clip deck's time-code standard.
class CSmpteModeType : public CEclEnumType<CSmpteModeType> {
public:
    static constexpr NameTable<3> kNames{{"SMPTE 25", "SMPTE 30", "SMPTE 30 DROP"}};
    static constexpr int kDefault = 0;
    static constexpr int kFallback = 0;
    static std::string_view Field(const ECLRECORD& r) { return RecordText(r.szSmpteMode); }

    CSmpteModeType() = default;
    explicit CSmpteModeType(const ECLRECORD* record) { SetFromRecord(record); }

    // Stored as given; reads are checked.
    void SetValue(int index) { m_nValue = index; }
    // CTimeCode modes 0 and 1 give "SMPTE 30", 2 "SMPTE 30 DROP", others "SMPTE 25".
    void SetFromTimeCodeMode(int mode);
    int GetTimeCodeMode() const;

    // Video format, drop frame and set-up pedestal to suit the record's mode.
    static void ApplySmpteDefaults(ECLRECORD* record);
    // Enabled while no encode is active, "APPEND" clips included.
    static std::optional<bool> EnableControl(IParamControl* control, const ECLRECORD* record);
};

// How a clip is started.
class CEncodeModeType : public CEclEnumType<CEncodeModeType> {
public:
    static constexpr NameTable<3> kNames{{"Scheduler & VTR", "Scheduler Only", "VTR Only"}};
    static constexpr int kDefault = 0;
    static constexpr int kFallback = 0;
    static std::string_view Field(const ECLRECORD& r) { return RecordText(r.szEncodeMode); }

    CEncodeModeType() = default;
    explicit CEncodeModeType(const ECLRECORD* record) { SetFromRecord(record); }

    void SetValue(int index) { m_nValue = index; }
    static std::optional<bool> EnableControl(IParamControl* control, const ECLRECORD* record);
};
