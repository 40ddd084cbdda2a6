/*
 * Keeps the mode in one process-wide atomic, so threads share it without a lock and later calls
 * see the change.
 */
#include "src/params/DefaultTimeCodeMode.h"

#include <atomic>
#include <cstdint>

namespace {
std::atomic<std::int32_t> g_nDefaultTimeCodeMode{1};
}

void SetDefaultTimeCodeMode(int mode)
{
    g_nDefaultTimeCodeMode.store(mode);
}

int GetDefaultTimeCodeMode()
{
    return g_nDefaultTimeCodeMode.load();
}

int GetDefaultFrameRate()
{
    return GetDefaultTimeCodeMode() == 3 ? 25 : 30;
}
