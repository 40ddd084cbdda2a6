// The entry of kivdecoder.so: the table of the SDK's calls, the module's only exported symbol.

#include "platform/decoder/RtdModule.h"

extern "C" [[gnu::visibility("default")]] const decoder::RtdCalls* KivDecoderCalls()
{
    static const decoder::RtdCalls calls{
        &rtdInitSystem, &rtdFreeSystem, &rtdInitBoard, &rtdFreeBoard, &rtdSetParams,
        &rtdGetParams,  &rtdFileInfo,   &rtdFreeInfoBuf, &rtdOpen,    &rtdPlay,
        &rtdPlayBuf,    &rtdPause,      &rtdPrintErr,
    };
    return &calls;
}
