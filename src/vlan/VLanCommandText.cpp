/*
 * Builds V-LAN command text by appending a decimal number or a time code's bare digits to a
 * prefix, with a separator between them unless it is 0.
 */
#include "src/vlan/VLanCommandText.h"

#include <cctype>

std::string FormatVLanCommand(std::string_view text, char separator, int number) {
    std::string out(text);
    if (separator != 0)
        out += separator;
    out += std::to_string(number);
    return out;
}

std::string AppendTimecodeDigits(std::string_view text, char separator, const CTimeCode& tc) {
    std::string out(text);
    if (separator != 0)
        out += separator;
    char formatted[32] = {};
    tc.Format(formatted, 0, 13);
    const std::string_view shown(formatted);
    if (!shown.empty() && shown[0] == '-')
        out += '-';
    const auto first = shown.find_first_of("123456789");
    // All digits are zero, so a single 0 stands for the whole time code.
    if (first == std::string_view::npos) {
        out += '0';
        return out;
    }
    for (char c : shown.substr(first))
        if (std::isdigit(static_cast<unsigned char>(c)))
            out += c;
    return out;
}
