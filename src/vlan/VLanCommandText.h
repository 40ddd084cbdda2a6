#pragma once
// The text forms of V-LAN commands: decimal numbers and time codes as bare digits.

#include "src/params/TimeCode.h"

#include <string>
#include <string_view>

// "%s%i", or "%s%c%i" when the separator is not 0.
std::string FormatVLanCommand(std::string_view text, char separator, int number);
// The text, the separator when not 0, then the time code's digits without separators or leading
// zeros (01:00:00:00 gives 1000000, minus one second at 30 fps gives -100).
std::string AppendTimecodeDigits(std::string_view text, char separator, const CTimeCode& tc);
