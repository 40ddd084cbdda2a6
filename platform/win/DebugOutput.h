#pragma once
// Debugger output: goes to stderr through the "kiv.debug" logging category.

#include <string>

namespace win {

void OutputDebugString(const std::string& text);

} // namespace win
