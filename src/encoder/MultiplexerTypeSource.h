#pragma once
// What the output files ask of the encoder: its multiplexer type (parameter 0x0C, in any state).

#include "platform/win/WinTypes.h"

#include <cstdint>

class IMultiplexerTypeSource {
public:
    virtual ~IMultiplexerTypeSource() = default;
    // 0 and the type in *type, or a failure code (the answer is then not used).
    virtual win::HRESULT GetMultiplexerType(std::int32_t* type) = 0;
};
