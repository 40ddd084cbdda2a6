#pragma once
// The clocks of the ECL engine: the wall clock, read only to compare with a clip's Time On and
// Time Off, and the conversion of a wall-clock span into a wait on the monotonic clock. Tests and
// benchmarks replace it with a faster clock.

#include "platform/win/WinTypes.h"

#include <chrono>
#include <cstdint>

class IEclClock {
public:
    virtual ~IEclClock() = default;
    // Milliseconds since 1970 UTC.
    virtual std::int64_t WallMs() const = 0;
    // How long to wait, in milliseconds of the monotonic clock, for `wallMs` of wall time to pass
    // (never INFINITE: callers wait in slices).
    virtual win::DWORD WaitMsFor(std::int64_t wallMs) const = 0;
};

class CSystemEclClock : public IEclClock {
public:
    std::int64_t WallMs() const override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    win::DWORD WaitMsFor(std::int64_t wallMs) const override
    {
        if (wallMs <= 0)
            return 0;
        return wallMs >= kMaxWaitMs ? kMaxWaitMs : static_cast<win::DWORD>(wallMs);
    }

private:
    static constexpr win::DWORD kMaxWaitMs = 0x7FFFFFFF;
};
