// The rtd* calls of the program: each loads the decoder board's library on first use and
// forwards to it. The library is looked for where the encoder board's driver is: beside the
// program, then in the installed layout's ../lib/kivostream/. When it cannot be loaded, every
// call fails with RTD_ERR_NO_LIBRARY and rtdPrintErr says which file and why, so the program
// goes on without playback.

#include "platform/decoder/RtdModule.h"
#include "platform/win/ProgramModule.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

using decoder::RtdCalls;

namespace {

using Module = win::ModuleTable<RtdCalls>; // table is null when the library did not load

Module Load()
{
    // Never closed: the board and its monitor window live until the program ends.
    return win::LoadModuleTable<RtdCalls>(win::ProgramModulePath(decoder::kModuleFileName),
                                          decoder::kModuleEntry, "The decoder board's library");
}

const Module& Loaded()
{
    static Module module;
    static std::once_flag once;
    std::call_once(once, [] { module = Load(); });
    return module;
}

template <class Fn, class... Args>
RTDRESULT Forward(Fn RtdCalls::*call, Args... args)
{
    const Module& module = Loaded();
    if (!module.table) return RTD_ERR_NO_LIBRARY;
    return (module.table->*call)(args...);
}

} // namespace

RTDRESULT rtdInitSystem(std::int16_t mode, std::int16_t reserved1, std::int16_t reserved2)
{
    return Forward(&RtdCalls::initSystem, mode, reserved1, reserved2);
}

RTDRESULT rtdFreeSystem()
{
    return Forward(&RtdCalls::freeSystem);
}

RTDRESULT rtdInitBoard(std::int16_t board, std::int16_t bufferCount, std::int16_t standard,
                       std::int16_t streamType, std::int16_t outputs)
{
    return Forward(&RtdCalls::initBoard, board, bufferCount, standard, streamType, outputs);
}

RTDRESULT rtdFreeBoard(std::int16_t board)
{
    return Forward(&RtdCalls::freeBoard, board);
}

RTDRESULT rtdSetParams(std::int16_t target, std::int16_t param, std::int32_t value)
{
    return Forward(&RtdCalls::setParams, target, param, value);
}

RTDRESULT rtdGetParams(std::int16_t target, std::int16_t param, std::int32_t* value)
{
    return Forward(&RtdCalls::getParams, target, param, value);
}

RTDRESULT rtdFileInfo(const char* path, RTD_FILE_INFO** info)
{
    return Forward(&RtdCalls::fileInfo, path, info);
}

RTDRESULT rtdFreeInfoBuf(RTD_FILE_INFO* info)
{
    return Forward(&RtdCalls::freeInfoBuf, info);
}

RTDRESULT rtdOpen(std::int16_t board, const char* path, std::int16_t mode)
{
    return Forward(&RtdCalls::open, board, path, mode);
}

RTDRESULT rtdPlay(std::int16_t board, std::int32_t from, std::int32_t to, std::int16_t mode)
{
    return Forward(&RtdCalls::play, board, from, to, mode);
}

RTDRESULT rtdPlayBuf(std::int16_t board, const void* data, std::int32_t length)
{
    return Forward(&RtdCalls::playBuf, board, data, length);
}

RTDRESULT rtdPause(std::int16_t board)
{
    return Forward(&RtdCalls::pause, board);
}

RTDRESULT rtdPrintErr(char* buffer, std::int16_t size)
{
    const Module& module = Loaded();
    if (module.table) return module.table->printErr(buffer, size);
    if (!buffer || size <= 0) return RTD_ERR_PARAM;
    const std::size_t n = std::min(module.error.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, module.error.data(), n);
    buffer[n] = '\0';
    return static_cast<RTDRESULT>(n);
}
