/*
 * Runs a driver library through its single exported procedure. Opening, talking to and closing a
 * driver all come down to messages sent through Call. The handle is the heap-allocated connection
 * itself, which belongs to the caller from a successful OpenDriver until CloseDriver deletes it.
 * When an opening stage answers 0, the stages already passed are undone in reverse order before
 * null is returned.
 */
#include "platform/win/InstallableDriver.h"

#include "platform/win/DebugOutput.h"

#include <dlfcn.h>

namespace win {

struct DriverConnection {
    void* library = nullptr;
    DriverProcFn proc = nullptr;
    // Stays 0 until DRV_OPEN has answered, so load, enable and the messages that undo a failed
    // opening all carry id 0.
    std::uintptr_t driverId = 0;
};

namespace {

// Hands the driver the connection's own address, the same pointer OpenDriver returns as the
// handle. The cast is needed because the entry takes a non-const void pointer.
std::intptr_t Call(const DriverConnection& c, UINT msg, std::intptr_t p1, std::intptr_t p2)
{
    return c.proc(c.driverId, const_cast<DriverConnection*>(&c), msg, p1, p2);
}

} // namespace

HDRVR OpenDriver(const std::string& fileName, const std::string& sectionName,
                 std::intptr_t lParam2)
{
    (void)sectionName; // drivers read no configuration section here
    void* library = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        OutputDebugString("OpenDriver: cannot load " + fileName + ": " + (why ? why : "?"));
        return nullptr;
    }
    auto proc = reinterpret_cast<DriverProcFn>(dlsym(library, DRIVER_PROC_ENTRY));
    if (!proc) {
        OutputDebugString("OpenDriver: " + fileName + " has no DriverProc entry");
        dlclose(library);
        return nullptr;
    }
    auto* c = new DriverConnection{library, proc, 0};
    if (Call(*c, DRV_LOAD, 0, 0) == 0) {
        OutputDebugString("OpenDriver: " + fileName + " refused to load");
        dlclose(library);
        delete c;
        return nullptr;
    }
    if (Call(*c, DRV_ENABLE, 0, 0) == 0) {
        OutputDebugString("OpenDriver: " + fileName + " refused to enable");
        Call(*c, DRV_FREE, 0, 0);
        dlclose(library);
        delete c;
        return nullptr;
    }
    const std::intptr_t id = Call(*c, DRV_OPEN, 0, lParam2);
    if (id == 0) {
        OutputDebugString("OpenDriver: " + fileName + " refused to open");
        // Load and enable both succeeded here, so both are undone, the later one first.
        Call(*c, DRV_DISABLE, 0, 0);
        Call(*c, DRV_FREE, 0, 0);
        dlclose(library);
        delete c;
        return nullptr;
    }
    c->driverId = static_cast<std::uintptr_t>(id);
    return c;
}

std::intptr_t SendDriverMessage(HDRVR hdrvr, UINT msg, std::intptr_t lParam1,
                                std::intptr_t lParam2)
{
    if (!hdrvr)
        return 0;
    return Call(*hdrvr, msg, lParam1, lParam2);
}

std::intptr_t CloseDriver(HDRVR hdrvr, std::intptr_t lParam1, std::intptr_t lParam2)
{
    if (!hdrvr)
        return 0;
    const std::intptr_t result = Call(*hdrvr, DRV_CLOSE, lParam1, lParam2);
    Call(*hdrvr, DRV_DISABLE, 0, 0);
    Call(*hdrvr, DRV_FREE, 0, 0);
    // Unloading has to come after the last message, because proc points into this library.
    // Pointers obtained from GetDriverEntry go stale here too.
    dlclose(hdrvr->library);
    delete hdrvr;
    return result;
}

void* GetDriverEntry(HDRVR hdrvr, const char* name)
{
    if (!hdrvr || !name)
        return nullptr;
    return dlsym(hdrvr->library, name);
}

} // namespace win
