#pragma once
// What one encode needs, derived from the parameters when a recording starts from stopped:
// picture size and rate of the video format, MPEG type, window, rate control, GOP structure,
// audio, multiplex form and PIDs.

#include "platform/board/BoardTimecode.h"

#include <cstdint>
#include <string>

namespace board {

class BoardParams;

// The sixteen picture adjustments, -128..127 each (0 leaves the picture alone).
struct PictureAdjust {
    int brightness = 0, contrast = 0, saturation = 0, hue = 0;
    int y = 0, u = 0, v = 0;                 // level offsets of the three planes
    int pedestal[3] = {}, gain[3] = {}, gamma[3] = {}; // red, green, blue

    bool operator==(const PictureAdjust&) const = default;
};

struct EncodeSettings {
    std::int32_t muxType = 0;
    bool mpeg2 = false;
    bool hasVideo = true;
    bool hasAudio = true;

    // The generated input picture, and the window of it that is encoded.
    int inputWidth = 352, inputHeight = 240;
    int windowX = 0, windowY = 0, width = 352, height = 240;
    AVRational frameRate{30000, 1001};
    TimecodeFormat timecode;
    bool squarePixels = false;

    std::int64_t videoBitrate = 1150000;
    bool variableBitrate = false;
    std::int64_t peakBitrate = 0;
    int vbvSize = 327680;    // bits
    int vbvInitial = 327680; // bits
    int gopSize = 15;
    int referenceDistance = 3;
    bool closedGops = false;
    bool sceneDetection = false;
    int sequenceHeaderInterval = 1; // a sequence header on every n-th GOP

    int sampleRate = 44100;
    int audioMode = 0; // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
    std::int64_t audioBitrate = 192000;

    int programPid = 0x100, videoPid = 0x101, audioPid = 0x102;

    // Bytes per packet of the system and program stream muxers (each with its pack header where
    // one is due); 0 leaves the muxer's own.
    int packetSize = 0;

    PictureAdjust adjust;

    // The libavformat muxer of each output stream ("mpeg", "vob", "mpegts", "vcd", the raw
    // elementary muxers); the second only for A/V Split.
    std::string muxer[2];
    int outputStreams = 1;
};

constexpr int kMinPacketSize = 256;
constexpr int kMaxPacketSize = 65535;

// The settings of the current parameters, or a negative board error when they cannot be encoded.
std::int32_t MakeEncodeSettings(const BoardParams& params, EncodeSettings* out);
PictureAdjust PictureAdjustOf(const BoardParams& params);

} // namespace board
