#pragma once
// A message box the decoder owes the operator, shown once the decoder switch's lock is released.

#include "platform/win/WinTypes.h"

#include <string>

struct DecoderReport {
    std::string text;
    std::string caption;
    win::UINT type = 0;
};
