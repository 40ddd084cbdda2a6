#pragma once

#include "src/params/EclDataType.h"

#include <string>
#include <string_view>

// A transport-stream packet identifier, typed in decimal or as hexadecimal
// after "0x", kept within 16..8190.
class CPid : public CEclDataType {
public:
    static constexpr int kMinimum = 16;
    static constexpr int kMaximum = 8190;

    CPid() = default;

    // Reads, clamps, stores and returns the PID.
    virtual int ParsePid(std::string_view text);
    // The text's PID, clamped, as "0x" and lower-case hexadecimal digits.
    virtual std::string FormatPidHex(std::string_view text);

    int* GetValue(int* out) const override { return out; }
    std::string GetText() const override { return {}; }

    static int ReadPid(std::string_view text);
};

// The three PIDs: sent only for a transport stream.
class CPidType : public CPid {
public:
    int SetValue(int value)
    {
        m_nValue = value;
        return m_nValue;
    }
    int* GetValue(int* out) const override;
    std::string GetText() const override;
    static bool IsApplicable(const ECLRECORD* record);
    static std::optional<bool> EnableControl(IParamControl* control, const ECLRECORD* record);
};

class CProgramPid : public CPidType {};
class CVideoPid : public CPidType {};
class CAudioPid : public CPidType {};
