// The software board's exported entries: DriverProc, the installable-driver entry that takes
// every driver message, and QBX_ReleaseBuffer, which takes back a delivered buffer.

#include "platform/board/BoardErrors.h"
#include "platform/board/BoardInstance.h"
#include "platform/win/InstallableDriver.h"
#include "platform/driver/EncoderParamIds.h"
#include "platform/driver/EncoderProtocol.h"

extern "C" {
#include <libavutil/log.h>
}

#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace {

constexpr std::intptr_t kBoardVersion = 600;

std::mutex g_mutex;
std::map<std::int32_t, std::shared_ptr<board::BoardInstance>> g_instances;
std::int32_t g_nextId = 1;
board::PostFn g_post = nullptr;

std::shared_ptr<board::BoardInstance> Find(std::int32_t idLow16)
{
    std::lock_guard lock(g_mutex);
    for (auto& [id, inst] : g_instances)
        if ((id & 0xFFFF) == (idLow16 & 0xFFFF))
            return inst;
    return nullptr;
}

std::intptr_t OpenInstance(std::intptr_t blockAddress)
{
    if (!blockAddress)
        return board::kErrBadAddress;
    if (!g_post)
        return board::kErrNoNotify;
    const auto* block = reinterpret_cast<const EncoderOpenBlock*>(blockAddress);
    std::lock_guard lock(g_mutex);
    const std::int32_t id = g_nextId;
    g_nextId = g_nextId >= 0x7FFF ? 1 : g_nextId + 1;
    auto inst = std::make_shared<board::BoardInstance>(id, block->notifyWindow, g_post);
    if (inst->TestSettings().Refuse("open"))
        return board::kErrRefused;
    g_instances[id] = std::move(inst);
    return id;
}

void CloseInstance(std::int32_t id)
{
    std::shared_ptr<board::BoardInstance> inst;
    {
        std::lock_guard lock(g_mutex);
        auto it = g_instances.find(id);
        if (it == g_instances.end())
            return;
        inst = std::move(it->second);
        g_instances.erase(it);
    }
    inst.reset(); // stops its encode outside the registry's lock
}

void CloseAll()
{
    std::map<std::int32_t, std::shared_ptr<board::BoardInstance>> all;
    {
        std::lock_guard lock(g_mutex);
        all.swap(g_instances);
    }
}

std::intptr_t InstanceMessage(std::uint32_t msg, std::intptr_t p1, std::intptr_t p2)
{
    const auto inst = Find(msg == ENC_DRV_NEXT_BUFFER || msg == ENC_DRV_CALL_BACK
                               ? static_cast<std::int32_t>(p1)
                               : UnpackInstance(p1));
    if (!inst)
        return msg == ENC_DRV_NEXT_BUFFER ? 0 : board::kErrBadInstance;
    switch (msg) {
    case ENC_DRV_QUERY:
        return inst->Query(UnpackCode(p1), p2);
    case ENC_DRV_CONTROL:
        return inst->Control(UnpackCode(p1), reinterpret_cast<const EncoderStartBlock*>(p2));
    case ENC_DRV_SET_PARAM:
        return inst->SetParam(UnpackCode(p1), p2);
    case ENC_DRV_GET_PARAM:
        return inst->GetParam(UnpackCode(p1), p2);
    case ENC_DRV_NEXT_BUFFER:
        return reinterpret_cast<std::intptr_t>(inst->NextBuffer());
    case ENC_DRV_CALL_BACK:
        return 0;
    default:
        return board::kErrBadParam;
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) std::intptr_t
DriverProc(std::uintptr_t driverId, void* hdrvr, std::uint32_t msg, std::intptr_t lParam1,
           std::intptr_t lParam2)
{
    (void)driverId;
    (void)hdrvr;
    try {
        switch (msg) {
        case win::DRV_LOAD:
            // The host's entry for posting notifications; without it the board cannot notify,
            // and instances are refused.
            g_post = reinterpret_cast<board::PostFn>(dlsym(RTLD_DEFAULT, "KivPostMessage"));
            // The libraries' chatter (which font the time code is drawn in) is not the
            // operator's business; their errors still show. A quieter level set by the host stays.
            if (av_log_get_level() > AV_LOG_ERROR)
                av_log_set_level(AV_LOG_ERROR);
            return 1;
        case win::DRV_ENABLE:
        case win::DRV_OPEN:
        case win::DRV_DISABLE:
            return 1;
        case win::DRV_CLOSE:
            CloseInstance(static_cast<std::int32_t>(lParam1));
            return 1;
        case win::DRV_FREE:
            CloseAll();
            return 1;
        case ENC_DRV_OPEN_INSTANCE:
            return OpenInstance(lParam2);
        case ENC_DRV_GET_VERSION:
            return kBoardVersion;
        case ENC_DRV_BOARD_COMMAND:
            return 0; // the software board has nothing to set up
        case ENC_DRV_REPORT_ERROR:
            std::fprintf(stderr, "kivboard: error %ld: %s\n", static_cast<long>(lParam1),
                         board::ErrorText(static_cast<std::int32_t>(lParam1)));
            return 0;
        default:
            return InstanceMessage(msg, lParam1, lParam2);
        }
    } catch (...) {
        return board::kErrGeneral;
    }
}

extern "C" __attribute__((visibility("default"))) int QBX_ReleaseBuffer(DriverBufferDesc* desc)
{
    if (!desc)
        return 0;
    {
        // The queues never call back into the registry, so their locks nest inside its lock.
        std::lock_guard lock(g_mutex);
        for (auto& [id, inst] : g_instances)
            if (inst->Queue().Release(desc))
                return 1;
    }
    std::fprintf(stderr, "kivboard: release of a buffer that is not out\n");
    return 0;
}
