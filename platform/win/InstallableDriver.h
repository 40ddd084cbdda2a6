#pragma once
// Installable drivers: a shared library opened by file name and driven through its exported
// `DriverProc` entry with pointer-sized arguments and results.
//
// Opening sends DRV_LOAD, DRV_ENABLE and DRV_OPEN; DRV_OPEN's non-zero result is the driver id
// handed back with every later message. Closing sends DRV_CLOSE (with the caller's arguments),
// DRV_DISABLE and DRV_FREE, then unloads the library.

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <string>

namespace win {

struct DriverConnection;
using HDRVR = DriverConnection*;

constexpr UINT DRV_LOAD = 0x0001;
constexpr UINT DRV_ENABLE = 0x0002;
constexpr UINT DRV_OPEN = 0x0003;
constexpr UINT DRV_CLOSE = 0x0004;
constexpr UINT DRV_DISABLE = 0x0005;
constexpr UINT DRV_FREE = 0x0006;

// The entry every driver exports as "DriverProc".
extern "C" {
using DriverProcFn = std::intptr_t (*)(std::uintptr_t driverId, void* hdrvr, std::uint32_t msg,
                                       std::intptr_t lParam1, std::intptr_t lParam2);
}
constexpr const char* DRIVER_PROC_ENTRY = "DriverProc";

// Loads the driver file and opens it; null when the file cannot be loaded, has no DriverProc, or
// refuses DRV_LOAD, DRV_ENABLE or DRV_OPEN. The reason goes to the debug output.
HDRVR OpenDriver(const std::string& fileName, const std::string& sectionName,
                 std::intptr_t lParam2);
// The driver's answer; 0 for a null handle.
std::intptr_t SendDriverMessage(HDRVR hdrvr, UINT msg, std::intptr_t lParam1,
                                std::intptr_t lParam2);
// Closes and unloads the driver; the handle is invalid afterwards. Returns DRV_CLOSE's answer.
std::intptr_t CloseDriver(HDRVR hdrvr, std::intptr_t lParam1, std::intptr_t lParam2);
// Another entry of the driver's library (its companion entries), or null.
void* GetDriverEntry(HDRVR hdrvr, const char* name);

} // namespace win
