#pragma once
// The text of the SDK's last error, for rtdPrintErr.

#include "platform/decoder/Rtd.h"

#include <string>

namespace decoder {

// Keeps the text and returns the code, so a call can end with `return Fail(code, text)`.
RTDRESULT Fail(RTDRESULT code, std::string text);
std::string LastErrorText();

} // namespace decoder
