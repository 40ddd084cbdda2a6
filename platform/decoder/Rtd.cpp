/*
 * Each call here is a thin forward to the shared Board::Instance(), whose result code goes back
 * unchanged. Parameters left unnamed are accepted but have no effect. Two calls bypass the Board:
 * rtdFreeInfoBuf releases an information block, and rtdPrintErr copies out the kept error text.
 */
#include "platform/decoder/Rtd.h"

#include "platform/decoder/Board.h"
#include "platform/decoder/FileProbe.h"
#include "platform/decoder/LastError.h"

#include <algorithm>
#include <cstring>

using decoder::Board;

RTDRESULT rtdInitSystem(std::int16_t, std::int16_t, std::int16_t)
{
    return Board::Instance().InitSystem();
}

RTDRESULT rtdFreeSystem()
{
    return Board::Instance().FreeSystem();
}

// The buffer count and the outputs are dropped; the other three arguments reach the Board.
RTDRESULT rtdInitBoard(std::int16_t board, std::int16_t, std::int16_t standard,
                       std::int16_t streamType, std::int16_t)
{
    return Board::Instance().InitBoard(board, standard, streamType);
}

RTDRESULT rtdFreeBoard(std::int16_t board)
{
    return Board::Instance().FreeBoard(board);
}

RTDRESULT rtdSetParams(std::int16_t target, std::int16_t param, std::int32_t value)
{
    return Board::Instance().SetParam(target, param, value);
}

RTDRESULT rtdGetParams(std::int16_t target, std::int16_t param, std::int32_t* value)
{
    return Board::Instance().GetParam(target, param, value);
}

RTDRESULT rtdFileInfo(const char* path, RTD_FILE_INFO** info)
{
    return Board::Instance().FileInfo(path, info);
}

RTDRESULT rtdFreeInfoBuf(RTD_FILE_INFO* info)
{
    // Unlike free(), a null block is reported as an error.
    if (!info) return decoder::Fail(RTD_ERR_PARAM, "rtdFreeInfoBuf: no block");
    decoder::FreeInfoBlock(info);
    return RTD_OK;
}

RTDRESULT rtdOpen(std::int16_t board, const char* path, std::int16_t)
{
    return Board::Instance().Open(board, path);
}

RTDRESULT rtdPlay(std::int16_t board, std::int32_t from, std::int32_t to, std::int16_t)
{
    return Board::Instance().Play(board, from, to);
}

RTDRESULT rtdPlayBuf(std::int16_t board, const void* data, std::int32_t length)
{
    return Board::Instance().PlayBuffer(board, data, length);
}

RTDRESULT rtdPause(std::int16_t board)
{
    return Board::Instance().Pause(board);
}

RTDRESULT rtdPrintErr(char* buffer, std::int16_t size)
{
    // Size 0 must stop here: size - 1 would turn into a huge unsigned limit and the copy could
    // overrun the buffer.
    if (!buffer || size <= 0) return RTD_ERR_PARAM;
    const std::string text = decoder::LastErrorText();
    // One byte stays free for the terminator: with size 8, a 20-character text gives n = 7 and the
    // zero lands in buffer[7].
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    // n is below size, so it fits the 16-bit result.
    return static_cast<RTDRESULT>(n);
}
