/*
 * Turns steady-clock time into whole milliseconds, dropping any fraction, and blocks the calling
 * thread for a given count.
 */
#include "platform/win/Tick.h"

#include <chrono>
#include <thread>

namespace win {

std::uint64_t GetTickCount64() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void Sleep(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

} // namespace win
