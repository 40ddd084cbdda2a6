#pragma once
// The board behind the rtd* calls: the SDK's system state, the board's settings, its lock and
// the stream it plays. Every call is serialised by one mutex.

#include "platform/decoder/BoardLock.h"
#include "platform/decoder/FileProbe.h"
#include "platform/decoder/Rtd.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace decoder {

class BufferQueue;
class Playback;

class Board {
public:
    static Board& Instance();
    ~Board();

    RTDRESULT InitSystem();
    RTDRESULT FreeSystem();
    RTDRESULT InitBoard(std::int16_t board, std::int16_t standard, std::int16_t streamType);
    RTDRESULT FreeBoard(std::int16_t board);
    RTDRESULT SetParam(std::int16_t target, std::int16_t param, std::int32_t value);
    RTDRESULT GetParam(std::int16_t target, std::int16_t param, std::int32_t* value);
    RTDRESULT FileInfo(const char* path, RTD_FILE_INFO** info);
    RTDRESULT Open(std::int16_t board, const char* path);
    RTDRESULT Play(std::int16_t board, std::int32_t from, std::int32_t to);
    RTDRESULT PlayBuffer(std::int16_t board, const void* data, std::int32_t length);
    RTDRESULT Pause(std::int16_t board);

    // Buffers of the live input dropped because the decoding fell behind, since the last start.
    std::uint64_t DroppedBuffers() const;

private:
    Board();
    RTDRESULT CheckBoard(const char* call, std::int16_t board) const;
    std::int32_t Param(std::int16_t target, std::int16_t param, std::int32_t fallback) const;
    void StopStream();

    mutable std::mutex m_mutex;
    bool m_system = false;
    bool m_board = false;
    std::int16_t m_standard = RTD_STD_NTSC;
    std::int16_t m_streamType = RTD_STREAM_SYSTEM;
    std::map<std::pair<std::int16_t, std::int16_t>, std::int32_t> m_params;
    BoardLock m_lock;
    FileFacts m_facts;                  // of the open file
    std::unique_ptr<Playback> m_stream; // the file or the live input playing
    std::shared_ptr<BufferQueue> m_queue;
    bool m_playWhenOpened = false;      // rtdPlay came before rtdOpen
};

} // namespace decoder
