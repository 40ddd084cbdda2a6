#pragma once
// The software board's error codes (negative driver results) and their texts.

#include <cstdint>

namespace board {

constexpr std::int32_t kErrGeneral = -1;
constexpr std::int32_t kErrBadInstance = -2;
constexpr std::int32_t kErrBadState = -3;
constexpr std::int32_t kErrBadParam = -4;
constexpr std::int32_t kErrRefused = -5;       // refused on purpose by a test setting
constexpr std::int32_t kErrEncodeFailed = -6;
constexpr std::int32_t kErrFlushing = -7;      // a stop is still being flushed
constexpr std::int32_t kErrNoNotify = -8;      // the host offers no way to post notifications
constexpr std::int32_t kErrBadAddress = -9;
constexpr std::int32_t kErrBadStartBlock = -10;
constexpr std::int32_t kErrInjected = -11;     // a driver error raised by a test setting
constexpr std::int32_t kErrOverflow = -12;     // the host left the buffers unfetched too long

inline const char* ErrorText(std::int32_t code)
{
    switch (code) {
    case kErrBadInstance: return "no such encoder instance";
    case kErrBadState: return "command not allowed in the current state";
    case kErrBadParam: return "parameter value not usable";
    case kErrRefused: return "command refused";
    case kErrEncodeFailed: return "encoding failed";
    case kErrFlushing: return "stop still being flushed";
    case kErrNoNotify: return "host cannot receive notifications";
    case kErrBadAddress: return "missing address";
    case kErrBadStartBlock: return "start block with Mark Out not after its start";
    case kErrInjected: return "encoder fault";
    case kErrOverflow: return "buffer memory full: encoded data was not fetched in time";
    default: return "encoder error";
    }
}

} // namespace board
