/*
 * Turns typed text into a PID within kMinimum..kMaximum and ties the PID controls to the transport
 * multiplexer. ParsePid and FormatPidHex both go through ReadPid, so a stored and a displayed PID
 * follow the same reading; only ParsePid changes the object.
 */
#include "src/params/PidTypes.h"

#include "src/params/ParamRules.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int CPid::ReadPid(std::string_view text)
{
    // Only a lower-case "0x" selects base 16: "0x20" gives 32, while "20" gives 20.
    const bool hex = text.size() >= 2 && text[0] == '0' && text[1] == 'x';
    const std::string digits(hex ? text.substr(2) : text);
    // strtol saturates instead of overflowing; the clamp below does the rest.
    const long value = std::strtol(digits.c_str(), nullptr, hex ? 16 : 10);
    // Text without leading digits reads as 0 and so becomes 16; "9000" becomes 8190.
    return static_cast<int>(std::clamp<long>(value, kMinimum, kMaximum));
}

int CPid::ParsePid(std::string_view text)
{
    try {
        m_nValue = ReadPid(text);
    } catch (...) {
        // Copying the digits into a string can throw; the value then falls to the lower limit.
        m_nValue = kMinimum;
    }
    return m_nValue;
}

std::string CPid::FormatPidHex(std::string_view text)
{
    char formatted[16];
    std::snprintf(formatted, sizeof formatted, "0x%x", static_cast<unsigned>(ReadPid(text)));
    return formatted;
}

int* CPidType::GetValue(int* out) const
{
    if (out != nullptr)
        *out = m_nValue;
    return out;
}

std::string CPidType::GetText() const
{
    return std::to_string(m_nValue);
}

bool CPidType::IsApplicable(const ECLRECORD* record)
{
    return Applicable([&] { return ParamRules::TransportApplies(record); });
}

std::optional<bool> CPidType::EnableControl(IParamControl* control, const ECLRECORD* record)
{
    return ApplyEnable(control, [&] { return ParamRules::Transport(record); });
}
