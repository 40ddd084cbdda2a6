// A driver library whose every message goes to the scripted fake driver of the test program
// that loads it (the program exports the two entries below).

#include "platform/win/InstallableDriver.h"
#include "platform/driver/EncoderProtocol.h"

#include <dlfcn.h>

namespace {

using ProcFn = std::intptr_t (*)(std::uint32_t, std::intptr_t, std::intptr_t);
ProcFn g_proc = nullptr;
QbxReleaseBufferFn g_release = nullptr;

} // namespace

extern "C" __attribute__((visibility("default"))) std::intptr_t
DriverProc(std::uintptr_t, void*, std::uint32_t msg, std::intptr_t lParam1, std::intptr_t lParam2)
{
    if (msg == win::DRV_LOAD) {
        g_proc = reinterpret_cast<ProcFn>(dlsym(RTLD_DEFAULT, "KivFakeDriverProc"));
        g_release = reinterpret_cast<QbxReleaseBufferFn>(dlsym(RTLD_DEFAULT, "KivFakeReleaseBuffer"));
        return g_proc && g_release ? 1 : 0;
    }
    if (!g_proc)
        return 0;
    switch (msg) {
    case win::DRV_ENABLE:
    case win::DRV_OPEN:
    case win::DRV_DISABLE:
    case win::DRV_FREE:
        return 1;
    default:
        return g_proc(msg, lParam1, lParam2);
    }
}

extern "C" __attribute__((visibility("default"))) int QBX_ReleaseBuffer(DriverBufferDesc* desc)
{
    return g_release ? g_release(desc) : 0;
}
