#pragma once
// The decoder board's SDK: the rtd* calls, their argument shapes and their signed 16-bit results
// (negative for an error; rtdPrintErr gives the text of the last one). One board, number 0.
//
// This stand-in decodes with FFmpeg and shows the picture on a monitor window of its own, as the
// board's video output does. It plays files (source 1) or buffers handed over one by one
// (source 0, the live preview). "Board busy" (rtdInitBoard answers 1) means another holder has
// the board's lock file: $KIVOSTREAM_DECODER_LOCK, else kivostream-decoder0.lock in
// $XDG_RUNTIME_DIR or /tmp.
//
// Tests link the SDK in (kiv_platform_decoder); the program reaches it in the library it loads
// at the first call (kiv_platform_decoder_loader, RtdModule.h).

#include <cstddef>
#include <cstdint>

using RTDRESULT = std::int16_t;

// Errors (negative results).
constexpr RTDRESULT RTD_OK = 0;
constexpr RTDRESULT RTD_BOARD_BUSY = 1;       // rtdInitBoard only
constexpr RTDRESULT RTD_ERR_NOT_INIT = -1;    // rtdInitSystem has not been called
constexpr RTDRESULT RTD_ERR_NO_BOARD = -2;    // no such board, or the board is not initialised
constexpr RTDRESULT RTD_ERR_PARAM = -3;       // an argument out of range
constexpr RTDRESULT RTD_ERR_FILE = -4;        // the file cannot be read
constexpr RTDRESULT RTD_ERR_FORMAT = -5;      // not an MPEG stream the board plays
constexpr RTDRESULT RTD_ERR_STATE = -6;       // the call does not fit the board's state
constexpr RTDRESULT RTD_ERR_LOCK = -7;        // the board's lock file cannot be used
constexpr RTDRESULT RTD_ERR_NO_LIBRARY = -8;  // the SDK's library (kivdecoder.so) cannot be loaded

// Targets of rtdSetParams / rtdGetParams.
constexpr std::int16_t RTD_BOARD0 = 0;
constexpr std::int16_t RTD_SYSTEM = 0x100;

// Parameters. System target:
constexpr std::int16_t RTD_SYS_IRQ = 0x24;          // -1: any
constexpr std::int16_t RTD_SYS_SOURCE = 7;          // 1 file, 0 memory buffers
constexpr std::int16_t RTD_SYS_SYNC = 0x6001;       // audio/video sync on (1) or off
constexpr std::int16_t RTD_SYS_LOOP = 0x100D;       // loop at end (only 0 is supported)
// Board target:
constexpr std::int16_t RTD_BRD_STOP = 6;            // action: stop and close the stream
constexpr std::int16_t RTD_BRD_PLAY_MODE = 12;      // 3: normal speed
constexpr std::int16_t RTD_BRD_POSITION_FRAMES = 14; // get: frames since the start
constexpr std::int16_t RTD_BRD_POSITION_TIME = 15;  // get: hours<<24 | min<<16 | sec<<8 | frames
constexpr std::int16_t RTD_BRD_BIT_BUFFER = 0x17;   // decoder bit buffer in bytes (kept, not used)
constexpr std::int16_t RTD_BRD_VIDEO_ID = 0x4001;   // video stream id, or PID of a transport
constexpr std::int16_t RTD_BRD_AUDIO_ID = 0x4002;   // audio stream id, or PID of a transport
constexpr std::int16_t RTD_BRD_OUTPUT = 0x6003;     // video output: 0 composite

// Board standards and stream types given to rtdInitBoard.
constexpr std::int16_t RTD_STD_NTSC = 13;
constexpr std::int16_t RTD_STD_PAL = 5;
constexpr std::int16_t RTD_STD_PAL_M = 9;
constexpr std::int16_t RTD_STREAM_VIDEO = 0;   // video elementary stream
constexpr std::int16_t RTD_STREAM_SYSTEM = 1;  // MPEG-1 system, Video CD, MPEG-2 program
constexpr std::int16_t RTD_STREAM_TRANSPORT = 2;
constexpr std::int16_t RTD_STREAM_AUDIO = 4;   // audio elementary stream

// rtdPlay positions (frames), besides frame numbers from 0.
constexpr std::int32_t RTD_POS_CURRENT = 0x7FFFFFFE;
constexpr std::int32_t RTD_POS_END = 0x7FFFFFFF;

// File type codes of the file-information block.
enum : std::int32_t {
    RTD_FILE_VIDEO = 0,      // video elementary stream
    RTD_FILE_AUDIO = 1,      // audio elementary stream
    RTD_FILE_SYSTEM = 2,     // MPEG-1 system stream
    RTD_FILE_VCD = 3,        // Video CD (MPEG-1 system in 2324-byte packs)
    RTD_FILE_PROGRAM = 4,    // MPEG-2 program stream
    RTD_FILE_TRANSPORT = 5,  // MPEG-2 transport stream
};

// The stream records keep their byte layout; a missing stream's record is all zero.
struct RTD_VIDEO_INFO {
    std::uint16_t streamId;      // 0x00: stream id (0xE0..0xEF), 0 when there is no video
    std::uint16_t reserved0[15];
    float frameRate;             // 0x20: exactly 29.97f, 25.0f, 23.976f, or the rate as it is
    std::uint8_t reserved1[0x70 - 0x24];
    std::uint16_t dropFrame;     // 0x70: 1 when the GOP time codes are drop-frame
    std::uint16_t reserved2;
    std::uint16_t hours;         // 0x74..0x7A: duration
    std::uint16_t minutes;
    std::uint16_t seconds;
    std::uint16_t frames;
    std::uint8_t reserved3[4];
    std::int32_t pid;            // 0x80: PID in a transport stream, else 0
};
static_assert(offsetof(RTD_VIDEO_INFO, frameRate) == 0x20);
static_assert(offsetof(RTD_VIDEO_INFO, dropFrame) == 0x70);
static_assert(offsetof(RTD_VIDEO_INFO, hours) == 0x74);
static_assert(offsetof(RTD_VIDEO_INFO, frames) == 0x7A);
static_assert(offsetof(RTD_VIDEO_INFO, pid) == 0x80);

struct RTD_AUDIO_INFO {
    std::uint16_t streamId;      // 0x00: stream id (0xC0..0xDF), 0 when there is no audio
    std::uint8_t reserved0[0x40 - 2];
    std::int32_t pid;            // 0x40: PID in a transport stream, else 0
};
static_assert(offsetof(RTD_AUDIO_INFO, pid) == 0x40);

// Carries pointers, so it has named fields rather than the board's 32-bit layout. Both records
// always exist.
struct RTD_FILE_INFO {
    std::int32_t fileType;       // RTD_FILE_*
    RTD_VIDEO_INFO* video;
    RTD_AUDIO_INFO* audio;
};

RTDRESULT rtdInitSystem(std::int16_t mode, std::int16_t reserved1, std::int16_t reserved2);
RTDRESULT rtdFreeSystem();
// rtdInitBoard answers 1 when another holder has the board.
RTDRESULT rtdInitBoard(std::int16_t board, std::int16_t bufferCount, std::int16_t standard,
                       std::int16_t streamType, std::int16_t outputs);
RTDRESULT rtdFreeBoard(std::int16_t board);
RTDRESULT rtdSetParams(std::int16_t target, std::int16_t param, std::int32_t value);
RTDRESULT rtdGetParams(std::int16_t target, std::int16_t param, std::int32_t* value);
// Sets *info to a new block, freed with rtdFreeInfoBuf.
RTDRESULT rtdFileInfo(const char* path, RTD_FILE_INFO** info);
RTDRESULT rtdFreeInfoBuf(RTD_FILE_INFO* info);
RTDRESULT rtdOpen(std::int16_t board, const char* path, std::int16_t mode);
// Plays from a frame (or RTD_POS_CURRENT: resume where it stands) to a frame (or RTD_POS_END).
// A start frame given on a paused or stopped board moves there and keeps the board still. On a
// board set to memory buffers it starts decoding them.
RTDRESULT rtdPlay(std::int16_t board, std::int32_t from, std::int32_t to, std::int16_t mode);
// Copies the buffer at once and never blocks; when the input queue is full the oldest buffer is
// dropped.
RTDRESULT rtdPlayBuf(std::int16_t board, const void* data, std::int32_t length);
RTDRESULT rtdPause(std::int16_t board);
// Writes the text of the last error, terminated and cut to size; returns its length.
RTDRESULT rtdPrintErr(char* buffer, std::int16_t size);
