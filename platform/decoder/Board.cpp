/*
 * Carries out the rtd calls on the one board of the process, keeping its state and at most one
 * playing stream. A caller initialises the system, then the board, which takes a lock that other
 * users of the board find busy. After that the source setting picks the path: Open and Play for a
 * file, or Play and then PlayBuffer for memory buffers passed through a shared queue. Each call
 * holds m_mutex while it reads or changes the state, and stopping or freeing ends in StopStream.
 */
#include "platform/decoder/Board.h"

#include "platform/decoder/BufferQueue.h"
#include "platform/decoder/LastError.h"
#include "platform/decoder/Playback.h"
#include "platform/decoder/TimeLabel.h"

#include <set>

extern "C" {
#include <libavutil/log.h>
}

namespace decoder {

namespace {

// About ten seconds of a high-rate stream.
constexpr std::size_t kLiveQueueBytes = 8u << 20;

using Key = std::pair<std::int16_t, std::int16_t>;

// The settings each target takes, with the values they accept.
bool ValidSetting(std::int16_t target, std::int16_t param, std::int32_t value)
{
    // Any target other than the system is judged as the board, so SetParam has to turn unknown
    // targets away before it asks.
    if (target == RTD_SYSTEM) {
        switch (param) {
        case RTD_SYS_IRQ: return true;
        case RTD_SYS_SOURCE:
        case RTD_SYS_SYNC: return value == 0 || value == 1;
        // Looping can be set to off and to nothing else.
        case RTD_SYS_LOOP: return value == 0;
        default: return false;
        }
    }
    switch (param) {
    // Stop is an action, so its value does not matter; SetParam carries it out and stores nothing.
    case RTD_BRD_STOP: return true;
    case RTD_BRD_PLAY_MODE: return value >= 1 && value <= 3;
    case RTD_BRD_BIT_BUFFER: return value > 0;
    case RTD_BRD_VIDEO_ID:
    // The bound is the 13-bit range of a transport stream PID, which also covers stream ids such
    // as the default 0xE0.
    case RTD_BRD_AUDIO_ID: return value >= 0 && value <= 0x1FFF;
    case RTD_BRD_OUTPUT: return value >= 0 && value <= 2;
    default: return false;
    }
}

bool FileFitsStreamType(std::int32_t fileType, std::int16_t streamType)
{
    switch (fileType) {
    case RTD_FILE_VIDEO: return streamType == RTD_STREAM_VIDEO;
    case RTD_FILE_AUDIO: return streamType == RTD_STREAM_AUDIO;
    case RTD_FILE_TRANSPORT: return streamType == RTD_STREAM_TRANSPORT;
    // File types without a case of their own count as system streams.
    default: return streamType == RTD_STREAM_SYSTEM;
    }
}

} // namespace

Board& Board::Instance()
{
    // Built on the first call, which the language makes thread-safe, and destroyed at exit, when
    // the destructor stops a stream still playing.
    static Board board;
    return board;
}

// The log level is global to the process, so it also silences other users of FFmpeg in it.
Board::Board()
{
    // FFmpeg would print the board's ordinary work on stderr (a live stream joined between two
    // pictures decodes nothing until the next sequence header); the rtd calls report the
    // failures that matter themselves.
    av_log_set_level(AV_LOG_FATAL);
}

Board::~Board()
{
    StopStream();
}

// Reads the flags without locking, so callers must hold m_mutex. The tests run from the system to
// the board, so the error names the first step left out.
RTDRESULT Board::CheckBoard(const char* call, std::int16_t board) const
{
    if (!m_system) return Fail(RTD_ERR_NOT_INIT, std::string(call) + ": the system is not initialised");
    if (board != RTD_BOARD0) return Fail(RTD_ERR_NO_BOARD, std::string(call) + ": no board " + std::to_string(board));
    if (!m_board) return Fail(RTD_ERR_NO_BOARD, std::string(call) + ": the board is not initialised");
    return RTD_OK;
}

// Settings never stored are absent from the map, and each caller names its own default; Open and
// Play pass 1 for the source, which means files.
std::int32_t Board::Param(std::int16_t target, std::int16_t param, std::int32_t fallback) const
{
    const auto it = m_params.find(Key{target, param});
    return it == m_params.end() ? fallback : it->second;
}

// Needs m_mutex held, except in the destructor. The queue is closed but kept, so its count of
// dropped buffers can still be read after the stop. Clearing m_playWhenOpened makes a stop also
// cancel a Play that was waiting for a file.
void Board::StopStream()
{
    m_stream.reset();
    if (m_queue) m_queue->Close();
    m_playWhenOpened = false;
}

RTDRESULT Board::InitSystem()
{
    std::lock_guard lock(m_mutex);
    m_system = true;
    return RTD_OK;
}

// Works in any state, even before InitSystem. The settings go too, so the next initialisation
// starts from the defaults, whereas FreeBoard keeps them.
RTDRESULT Board::FreeSystem()
{
    std::lock_guard lock(m_mutex);
    StopStream();
    m_lock.Release();
    m_board = false;
    m_system = false;
    m_params.clear();
    return RTD_OK;
}

RTDRESULT Board::InitBoard(std::int16_t board, std::int16_t standard, std::int16_t streamType)
{
    std::lock_guard lock(m_mutex);
    if (!m_system) return Fail(RTD_ERR_NOT_INIT, "rtdInitBoard: the system is not initialised");
    if (board != RTD_BOARD0) return Fail(RTD_ERR_NO_BOARD, "rtdInitBoard: no board " + std::to_string(board));
    if (m_board) return Fail(RTD_ERR_STATE, "rtdInitBoard: the board is initialised already");
    if (standard != RTD_STD_NTSC && standard != RTD_STD_PAL && standard != RTD_STD_PAL_M)
        return Fail(RTD_ERR_PARAM, "rtdInitBoard: unknown video standard " + std::to_string(standard));
    if (streamType != RTD_STREAM_VIDEO && streamType != RTD_STREAM_SYSTEM &&
        streamType != RTD_STREAM_TRANSPORT && streamType != RTD_STREAM_AUDIO)
        return Fail(RTD_ERR_PARAM, "rtdInitBoard: unknown stream type " + std::to_string(streamType));
    std::string error;
    // The lock is taken after every argument has been checked, so no refusal above leaves it held.
    // The board counts as initialised only once it is acquired.
    switch (m_lock.Acquire(error)) {
    case BoardLock::Result::Busy: return Fail(RTD_BOARD_BUSY, "rtdInitBoard: the board is busy");
    case BoardLock::Result::Failed: return Fail(RTD_ERR_LOCK, "rtdInitBoard: " + error);
    case BoardLock::Result::Acquired: break;
    }
    m_board = true;
    m_standard = standard;
    m_streamType = streamType;
    return RTD_OK;
}

// Freeing a board that was not initialised succeeds as well; just the board number is checked.
RTDRESULT Board::FreeBoard(std::int16_t board)
{
    std::lock_guard lock(m_mutex);
    if (board != RTD_BOARD0) return Fail(RTD_ERR_NO_BOARD, "rtdFreeBoard: no board " + std::to_string(board));
    StopStream();
    m_lock.Release();
    m_board = false;
    return RTD_OK;
}

RTDRESULT Board::SetParam(std::int16_t target, std::int16_t param, std::int32_t value)
{
    std::lock_guard lock(m_mutex);
    if (!m_system) return Fail(RTD_ERR_NOT_INIT, "rtdSetParams: the system is not initialised");
    if (target != RTD_SYSTEM && target != RTD_BOARD0)
        return Fail(RTD_ERR_NO_BOARD, "rtdSetParams: no target " + std::to_string(target));
    if (!ValidSetting(target, param, value))
        return Fail(RTD_ERR_PARAM, "rtdSetParams: parameter " + std::to_string(param) +
                                       " does not take the value " + std::to_string(value));
    // Stop needs an initialised board. The other settings need only the system, so they can be
    // stored ahead of InitBoard.
    if (target == RTD_BOARD0 && param == RTD_BRD_STOP) {
        if (RTDRESULT r = CheckBoard("rtdSetParams", target); r < 0) return r;
        StopStream();
        return RTD_OK;
    }
    // Storing does not touch a running stream: the video and audio ids are read when Open or Play
    // creates the next one.
    m_params[Key{target, param}] = value;
    return RTD_OK;
}

RTDRESULT Board::GetParam(std::int16_t target, std::int16_t param, std::int32_t* value)
{
    std::lock_guard lock(m_mutex);
    if (!value) return Fail(RTD_ERR_PARAM, "rtdGetParams: no place for the value");
    if (!m_system) return Fail(RTD_ERR_NOT_INIT, "rtdGetParams: the system is not initialised");
    // The positions are not in m_params but computed from the stream, so they are answered before
    // the table of stored settings is consulted.
    if (param == RTD_BRD_POSITION_FRAMES || param == RTD_BRD_POSITION_TIME) {
        if (RTDRESULT r = CheckBoard("rtdGetParams", target); r < 0) return r;
        if (!m_stream) {
            // Stopped: the stream was closed and plays again from its start.
            *value = 0;
            return RTD_OK;
        }
        if (!m_stream->IsFile())
            return Fail(RTD_ERR_STATE, "rtdGetParams: the board plays memory buffers, not a file");
        // The same frame count serves both parameters: returned as it is, or turned into a packed
        // time label with the rate and drop-frame flag that Open kept in m_facts.
        const std::int64_t frames = m_stream->Position();
        *value = param == RTD_BRD_POSITION_FRAMES
                     ? static_cast<std::int32_t>(frames)
                     : LabelFrames(frames, NominalRate(m_facts), m_facts.dropFrame).Packed();
        return RTD_OK;
    }
    // Built once, on first use. It tells a known setting that was never stored, which reads as 0,
    // from an unknown one, which is an error. Stop is left out because it has no value to read.
    static const std::set<Key> readable = {
        {RTD_SYSTEM, RTD_SYS_IRQ},        {RTD_SYSTEM, RTD_SYS_SOURCE},
        {RTD_SYSTEM, RTD_SYS_SYNC},       {RTD_SYSTEM, RTD_SYS_LOOP},
        {RTD_BOARD0, RTD_BRD_PLAY_MODE},  {RTD_BOARD0, RTD_BRD_BIT_BUFFER},
        {RTD_BOARD0, RTD_BRD_VIDEO_ID},   {RTD_BOARD0, RTD_BRD_AUDIO_ID},
        {RTD_BOARD0, RTD_BRD_OUTPUT}};
    if (!readable.count(Key{target, param}))
        return Fail(RTD_ERR_PARAM, "rtdGetParams: no parameter " + std::to_string(param) +
                                       " on target " + std::to_string(target));
    *value = Param(target, param, 0);
    return RTD_OK;
}

RTDRESULT Board::FileInfo(const char* path, RTD_FILE_INFO** info)
{
    {
        // The lock covers just this test. The probe below uses no board state, so a slow file does
        // not hold up the other calls.
        std::lock_guard lock(m_mutex);
        if (!m_system) return Fail(RTD_ERR_NOT_INIT, "rtdFileInfo: the system is not initialised");
    }
    if (!info) return Fail(RTD_ERR_PARAM, "rtdFileInfo: no place for the block");
    FileFacts facts;
    if (RTDRESULT r = ProbeFile(path, facts); r < 0) return r;
    *info = MakeInfoBlock(facts);
    return RTD_OK;
}

RTDRESULT Board::Open(std::int16_t board, const char* path)
{
    std::lock_guard lock(m_mutex);
    if (RTDRESULT r = CheckBoard("rtdOpen", board); r < 0) return r;
    if (Param(RTD_SYSTEM, RTD_SYS_SOURCE, 1) != 1)
        return Fail(RTD_ERR_STATE, "rtdOpen: the board is set up for memory buffers");
    FileFacts facts;
    if (RTDRESULT r = ProbeFile(path, facts); r < 0) return r;
    // Probing and this check come before StopStream, so an unsuitable file leaves the current
    // stream playing and a waiting Play in force.
    if (!FileFitsStreamType(facts.fileType, m_streamType))
        return Fail(RTD_ERR_FORMAT, std::string("rtdOpen: ") + path +
                                        " does not fit the board's stream type " +
                                        std::to_string(m_streamType));
    // Read before StopStream, which clears the flag.
    const bool play = m_playWhenOpened;
    StopStream();
    StreamSelection selection;
    selection.streamType = m_streamType;
    selection.videoId = Param(RTD_BOARD0, RTD_BRD_VIDEO_ID, 0xE0);
    selection.audioId = Param(RTD_BOARD0, RTD_BRD_AUDIO_ID, 0xC0);
    std::unique_ptr<Playback> stream;
    // The old stream is already gone here, so when this fails the board stays stopped and the
    // waiting Play is forgotten.
    if (RTDRESULT r = Playback::OpenFile(path, facts, selection, stream); r < 0) return r;
    // Kept for GetParam, which labels positions with this file's rate.
    m_facts = facts;
    m_stream = std::move(stream);
    if (play) m_stream->Run();
    return RTD_OK;
}

RTDRESULT Board::Play(std::int16_t board, std::int32_t from, std::int32_t to)
{
    std::lock_guard lock(m_mutex);
    if (RTDRESULT r = CheckBoard("rtdPlay", board); r < 0) return r;
    if (from < 0 || to < 0) return Fail(RTD_ERR_PARAM, "rtdPlay: negative frame");
    // With memory buffers the frame range has no effect. The first Play creates the queue and the
    // stream; a later one, such as after Pause, runs the same stream on and keeps what is queued.
    if (Param(RTD_SYSTEM, RTD_SYS_SOURCE, 1) == 0) {
        if (!m_stream) {
            StreamSelection selection;
            selection.streamType = m_streamType;
            selection.videoId = Param(RTD_BOARD0, RTD_BRD_VIDEO_ID, 0xE0);
            selection.audioId = Param(RTD_BOARD0, RTD_BRD_AUDIO_ID, 0xC0);
            // Shared because both sides need it: PlayBuffer pushes into it here while the playback
            // reads from it. Each new live stream gets a fresh queue.
            m_queue = std::make_shared<BufferQueue>(kLiveQueueBytes);
            m_stream = Playback::OpenLive(m_queue, selection);
        }
        m_stream->Run();
        return RTD_OK;
    }
    // Just the wish to play is remembered, not the frame range.
    if (!m_stream) {
        // The file opened next starts playing at once.
        m_playWhenOpened = true;
        return RTD_OK;
    }
    // Set before the stream is started or moved, so playback cannot run past the stop frame before
    // it is known.
    m_stream->SetStopFrame(to == RTD_POS_END ? Playback::kEnd : to);
    if (from == RTD_POS_CURRENT)
        m_stream->Run();
    else
        m_stream->MoveTo(from == RTD_POS_END ? Playback::kEnd : from);
    return RTD_OK;
}

RTDRESULT Board::PlayBuffer(std::int16_t board, const void* data, std::int32_t length)
{
    std::lock_guard lock(m_mutex);
    if (RTDRESULT r = CheckBoard("rtdPlayBuf", board); r < 0) return r;
    if (!data || length <= 0) return Fail(RTD_ERR_PARAM, "rtdPlayBuf: no data");
    // Play has to come first, as it creates the live stream and its queue. A file stream is
    // refused even if a queue from earlier live playback still exists.
    if (!m_stream || m_stream->IsFile() || !m_queue)
        return Fail(RTD_ERR_STATE, "rtdPlayBuf: the board is not playing memory buffers");
    // Success means the data was handed to the queue, not that it will be played; losses show up
    // in DroppedBuffers.
    m_queue->Push(data, static_cast<std::size_t>(length));
    return RTD_OK;
}

RTDRESULT Board::Pause(std::int16_t board)
{
    std::lock_guard lock(m_mutex);
    if (RTDRESULT r = CheckBoard("rtdPause", board); r < 0) return r;
    // The stream stays open while held, so Play can run it on; after a stop there is nothing to
    // hold, which is an error.
    if (!m_stream) return Fail(RTD_ERR_STATE, "rtdPause: nothing is playing");
    m_stream->Hold();
    return RTD_OK;
}

std::uint64_t Board::DroppedBuffers() const
{
    std::lock_guard lock(m_mutex);
    // Counts for the latest live queue, even after its stream has stopped; 0 when there has been
    // none.
    return m_queue ? m_queue->DroppedBuffers() : 0;
}

} // namespace decoder
