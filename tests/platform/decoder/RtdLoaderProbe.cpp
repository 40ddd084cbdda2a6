// Calls each rtd* function once through the loader and prints "<call> <result>" lines, then the
// error text: the program that the loader tests copy into folders of their own. Argument: an
// MPEG file for rtdFileInfo and rtdOpen.

#include "platform/decoder/Rtd.h"

#include <cstdio>

namespace {

void Print(const char* call, RTDRESULT result)
{
    std::printf("%s %d\n", call, result);
}

} // namespace

int main(int argc, char* argv[])
{
    const char* file = argc > 1 ? argv[1] : "";
    Print("rtdInitSystem", rtdInitSystem(1, 0, 0));
    RTD_FILE_INFO* info = nullptr;
    Print("rtdFileInfo", rtdFileInfo(file, &info));
    if (info) std::printf("fileType %d\n", info->fileType);
    Print("rtdFreeInfoBuf", rtdFreeInfoBuf(info));
    Print("rtdSetParams", rtdSetParams(RTD_SYSTEM, RTD_SYS_SOURCE, 1));
    std::int32_t value = 0;
    Print("rtdGetParams", rtdGetParams(RTD_SYSTEM, RTD_SYS_SOURCE, &value));
    // Before rtdInitBoard, so that a board that is there plays nothing.
    Print("rtdOpen", rtdOpen(RTD_BOARD0, file, 0));
    Print("rtdPlay", rtdPlay(RTD_BOARD0, RTD_POS_CURRENT, RTD_POS_END, 3));
    Print("rtdPause", rtdPause(RTD_BOARD0));
    const char data[4] = {};
    Print("rtdPlayBuf", rtdPlayBuf(RTD_BOARD0, data, sizeof data));
    Print("rtdInitBoard", rtdInitBoard(RTD_BOARD0, 200, RTD_STD_NTSC, RTD_STREAM_SYSTEM, 1));
    Print("rtdFreeBoard", rtdFreeBoard(RTD_BOARD0));
    Print("rtdFreeSystem", rtdFreeSystem());
    char text[1024] = {};
    Print("rtdPrintErr", rtdPrintErr(text, sizeof text));
    char cut[8] = {};
    Print("rtdPrintErrCut", rtdPrintErr(cut, sizeof cut));
    std::printf("cut %s\n", cut);
    std::printf("error %s\n", text);
    return 0;
}
