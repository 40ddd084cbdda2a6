// Fuzz target: the decoder board's file information on arbitrary files. Any file gives either an
// error and no block, or a block whose records describe an MPEG file: a known file type, stream
// ids in their ranges, a frame rate that is a number, and a duration label within its fields' ranges.
#include "platform/decoder/Rtd.h"
#include "tests/fuzz/FuzzFile.h"

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    av_log_set_level(AV_LOG_QUIET);
    if (rtdInitSystem(0, 0, 0) != RTD_OK)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = fuzz::WriteInput(data, size);
    RTD_FILE_INFO* info = nullptr;
    const RTDRESULT result = rtdFileInfo(path.c_str(), &info);
    if (result != RTD_OK) {
        if (result > 0 || info != nullptr)
            std::abort();
        return 0;
    }
    if (!info || !info->video || !info->audio || info->fileType < RTD_FILE_VIDEO
        || info->fileType > RTD_FILE_TRANSPORT)
        std::abort();
    const RTD_VIDEO_INFO& v = *info->video;
    const RTD_AUDIO_INFO& a = *info->audio;
    if (v.streamId == 0 && a.streamId == 0)
        std::abort();
    // A rate the file does not give is 0.
    if (v.streamId != 0 && (v.streamId < 0xE0 || v.streamId > 0xEF || !std::isfinite(v.frameRate)
                            || v.frameRate < 0))
        std::abort();
    if (a.streamId != 0 && (a.streamId < 0xC0 || a.streamId > 0xDF))
        std::abort();
    // Frames count at the video's rate, or 30 a second without one.
    const long nominal = v.streamId != 0 && v.frameRate > 0 ? std::lround(v.frameRate) : 30;
    if (v.minutes > 59 || v.seconds > 59 || v.frames >= std::max(1L, nominal))
        std::abort();
    rtdFreeInfoBuf(info);
    return 0;
}
