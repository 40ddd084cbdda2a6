#pragma once
// The decoder board's SDK as the program meets it: a library loaded at run time
// (kivdecoder.so), whose one entry hands out the table of the rtd* calls. The program loads it
// at its first rtd* call (RtdLoader.cpp), so the decoding libraries beneath it come in only when
// playback or the preview needs them, not while the program starts.

#include "platform/decoder/Rtd.h"

namespace decoder {

struct RtdCalls {
    decltype(&::rtdInitSystem) initSystem;
    decltype(&::rtdFreeSystem) freeSystem;
    decltype(&::rtdInitBoard) initBoard;
    decltype(&::rtdFreeBoard) freeBoard;
    decltype(&::rtdSetParams) setParams;
    decltype(&::rtdGetParams) getParams;
    decltype(&::rtdFileInfo) fileInfo;
    decltype(&::rtdFreeInfoBuf) freeInfoBuf;
    decltype(&::rtdOpen) open;
    decltype(&::rtdPlay) play;
    decltype(&::rtdPlayBuf) playBuf;
    decltype(&::rtdPause) pause;
    decltype(&::rtdPrintErr) printErr;
};

inline constexpr char kModuleFileName[] = "kivdecoder.so";
// extern "C" const RtdCalls* KivDecoderCalls(void): the module's only exported symbol.
inline constexpr char kModuleEntry[] = "KivDecoderCalls";

} // namespace decoder
