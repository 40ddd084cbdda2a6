#pragma once
// What the board learns of an MPEG file before it plays it: its multiplex form, its streams, its
// frame rate, drop-frame flag and duration.

#include "platform/decoder/Rtd.h"

extern "C" {
#include <libavutil/rational.h>
}

#include <cstdint>

namespace decoder {

struct FileFacts {
    std::int32_t fileType = RTD_FILE_VIDEO;
    bool hasVideo = false;
    bool hasAudio = false;
    int videoId = 0;   // stream id (0xE0..), 0 without video
    int audioId = 0;   // stream id (0xC0..), 0 without audio
    int videoPid = 0;  // transport streams only
    int audioPid = 0;
    AVRational rate{0, 1}; // video frame rate; 0/1 without video
    bool dropFrame = false;
    std::int64_t durationFrames = 0; // at the count rate
};

// The rate frames are counted at: the video's, or 30 per second for a file without video.
AVRational CountRate(const FileFacts& facts);
// 25, 30, 24, ...: the frames of a second in a time-code label.
int NominalRate(const FileFacts& facts);
// Exactly 29.97f, 25.0f or 23.976f for those rates; the rate as it is otherwise.
float ExactFrameRate(AVRational rate);

// On failure the code is returned with the text kept for rtdPrintErr.
RTDRESULT ProbeFile(const char* path, FileFacts& facts);

// A new block for rtdFileInfo; both records always exist.
RTD_FILE_INFO* MakeInfoBlock(const FileFacts& facts);
void FreeInfoBlock(RTD_FILE_INFO* info);

} // namespace decoder
