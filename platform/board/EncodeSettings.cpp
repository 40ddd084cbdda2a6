/*
 * Translates the board's parameters into the settings of one encode, refusing combinations that
 * cannot be encoded. The multiplex form comes first, since it decides the MPEG type, the muxers
 * and which streams exist; the video format then sets the rate and picture height, from which the
 * window is checked. Rate control, audio, PIDs and packet size follow, and the picture adjustments
 * are copied last.
 */
#include "platform/board/EncodeSettings.h"

#include "platform/board/BoardErrors.h"
#include "platform/board/BoardParams.h"
#include "platform/driver/EncoderParamIds.h"

namespace board {

PictureAdjust PictureAdjustOf(const BoardParams& params)
{
    const VideoAdjustBlock b = params.GetVideoAdjust();
    PictureAdjust a;
    a.brightness = b.value[VideoAdjustBlock::Brightness];
    a.contrast = b.value[VideoAdjustBlock::Contrast];
    a.saturation = b.value[VideoAdjustBlock::Saturation];
    a.hue = b.value[VideoAdjustBlock::Hue];
    a.y = b.value[VideoAdjustBlock::YLevel];
    a.u = b.value[VideoAdjustBlock::ULevel];
    a.v = b.value[VideoAdjustBlock::VLevel];
    for (int c = 0; c < 3; ++c) {
        // The colours lie three entries apart in the block, so c = 1 reads value[RedPedestal + 3]
        // for green. This relies on pedestal, gain and gamma being grouped by colour in the enum.
        a.pedestal[c] = b.value[VideoAdjustBlock::RedPedestal + 3 * c];
        a.gain[c] = b.value[VideoAdjustBlock::RedGain + 3 * c];
        a.gamma[c] = b.value[VideoAdjustBlock::RedGamma + 3 * c];
    }
    return a;
}

std::int32_t MakeEncodeSettings(const BoardParams& p, EncodeSettings* out)
{
    // Built in a local and copied out at the very end, so a refusal leaves the caller's settings
    // untouched.
    EncodeSettings s;
    s.muxType = p.Get(ENC_PARAM_MULTIPLEXER_TYPE);
    // A program stream is MPEG-2 whatever the MPEG type parameter says.
    s.mpeg2 = p.Get(ENC_PARAM_MPEG_TYPE) == 1 || s.muxType == ENC_MUX_PROGRAM;
    const char* videoMuxer = s.mpeg2 ? "mpeg2video" : "mpeg1video";
    switch (s.muxType) {
    case ENC_MUX_SYSTEM: s.muxer[0] = s.mpeg2 ? "vob" : "mpeg"; break;
    case ENC_MUX_PROGRAM: s.muxer[0] = "vob"; break;
    case ENC_MUX_VIDEO_CD: s.muxer[0] = "vcd"; break;
    case ENC_MUX_TRANSPORT: s.muxer[0] = "mpegts"; break;
    // The one form with two outputs: the video goes to the first muxer and the audio to the
    // second.
    case ENC_MUX_AV_SPLIT:
        s.muxer[0] = videoMuxer;
        s.muxer[1] = "mp2";
        s.outputStreams = 2;
        break;
    case ENC_MUX_VIDEO_ONLY: s.muxer[0] = videoMuxer; s.hasAudio = false; break;
    case ENC_MUX_AUDIO_ONLY: s.muxer[0] = "mp2"; s.hasVideo = false; break;
    default: return kErrBadParam;
    }

    const int format = p.Get(ENC_PARAM_VIDEO_FORMAT);
    const bool pal = format == ENC_FORMAT_PAL;
    switch (format) {
    case ENC_FORMAT_NTSC:
    case ENC_FORMAT_PAL_M: s.frameRate = {30000, 1001}; break;
    case ENC_FORMAT_NTSC_FILM: s.frameRate = {24000, 1001}; break;
    case ENC_FORMAT_PAL: s.frameRate = {25, 1}; break;
    default: return kErrBadParam;
    }
    s.timecode.rate = s.frameRate;
    // Drop-frame counting is kept for 30000/1001 alone; with the film rate or PAL the parameter is
    // ignored.
    s.timecode.dropFrame = p.Get(ENC_PARAM_DROP_FRAME_TIMECODE) != 0 && s.frameRate.num == 30000;

    if (s.mpeg2) {
        s.inputWidth = p.Get(ENC_PARAM_MPEG2_HORIZONTAL_RESOLUTION);
        s.inputHeight = pal ? 576 : 480;
        // The width must be whole macroblocks of 16 pixels: 720 and 704 pass, 700 is refused. The
        // window parameters are not read for MPEG-2, so the offsets stay 0.
        if (s.inputWidth < 64 || s.inputWidth > 720 || s.inputWidth % 16 != 0)
            return kErrBadParam;
        s.width = s.inputWidth;
        s.height = s.inputHeight;
    } else {
        // MPEG 1 encodes a window of the source input format picture.
        s.inputWidth = 352;
        s.inputHeight = pal ? 288 : 240;
        const int w = p.Get(ENC_PARAM_WINDOW_HORZ_SIZE);
        const int h = p.Get(ENC_PARAM_WINDOW_VERT_SIZE);
        s.windowX = p.Get(ENC_PARAM_WINDOW_HORZ_OFFSET);
        s.windowY = p.Get(ENC_PARAM_WINDOW_VERT_OFFSET);
        // A size of 0 takes the rest of the picture: an offset of 32 leaves 352 - 32 = 320. The
        // checks below run on the resulting size, so an offset of 340 is refused because 12 is
        // under the minimum of 16.
        s.width = w == 0 ? s.inputWidth - s.windowX : w;
        s.height = h == 0 ? s.inputHeight - s.windowY : h;
        if (s.windowX < 0 || s.windowY < 0 || s.width < 16 || s.height < 16 ||
            s.windowX + s.width > s.inputWidth || s.windowY + s.height > s.inputHeight ||
            s.width % 2 != 0 || s.height % 2 != 0)
            return kErrBadParam;
    }
    s.squarePixels = p.Get(ENC_PARAM_ASPECT_SQUARE) == 1;

    s.videoBitrate = p.VideoBitrate();
    s.variableBitrate = p.Get(ENC_PARAM_VIDEO_BITRATE_TYPE) != 0;
    s.peakBitrate = p.Get(ENC_PARAM_PEAK_VIDEO_BITRATE);
    s.vbvSize = p.Get(ENC_PARAM_VBV_SIZE);
    s.vbvInitial = p.Get(ENC_PARAM_VBV_INITIAL);
    s.gopSize = p.Get(ENC_PARAM_GOP_SIZE);
    s.referenceDistance = p.Get(ENC_PARAM_REFERENCE_DISTANCE);
    s.closedGops = p.Get(ENC_PARAM_ALL_GOPS_CLOSED) != 0;
    s.sceneDetection = p.Get(ENC_PARAM_AUTO_SCENE_DETECTION) != 0;
    s.sequenceHeaderInterval = p.Get(ENC_PARAM_SEQUENCE_HEADER_INTERVAL);
    // An audio-only encode may carry any video bit rate, but the GOP and VBV checks below hold for
    // it too.
    if (s.hasVideo && (s.videoBitrate < 32000 || s.videoBitrate > 60000000))
        return kErrBadParam;
    // The reference distance must fit inside the GOP: 3 passes with a GOP of 15 and is refused
    // with a GOP of 2.
    if (s.gopSize < 1 || s.referenceDistance < 1 || s.referenceDistance > 8 ||
        s.referenceDistance > s.gopSize || s.vbvSize <= 0 || s.vbvInitial < 0)
        return kErrBadParam;
    // An interval of 0 or less is raised to 1, a header on every GOP, where other bad values are
    // refused.
    if (s.sequenceHeaderInterval < 1)
        s.sequenceHeaderInterval = 1;

    s.sampleRate = p.Get(ENC_PARAM_AUDIO_SAMPLE_RATE);
    s.audioMode = p.Get(ENC_PARAM_AUDIO_MODE);
    s.audioBitrate = p.Get(ENC_PARAM_AUDIO_BITRATE);
    // The sample rate and mode are checked even when the multiplex form has no audio.
    if (s.sampleRate != 32000 && s.sampleRate != 44100 && s.sampleRate != 48000)
        return kErrBadParam;
    if (s.audioMode < 0 || s.audioMode > 3)
        return kErrBadParam;

    s.programPid = p.Get(ENC_PARAM_PROGRAM_PID);
    s.videoPid = p.Get(ENC_PARAM_VIDEO_PID);
    s.audioPid = p.Get(ENC_PARAM_AUDIO_PID);
    // The PIDs are copied for every form but checked just for the transport stream, so elsewhere
    // leftover values do not block an encode.
    if (s.muxType == ENC_MUX_TRANSPORT) {
        // The program map needs a PID that the multiplexer accepts; the elementary streams any
        // PID outside the reserved tables, all three distinct.
        const auto ok = [](int pid) { return pid >= 0x10 && pid <= 0x1FFE; };
        if (s.programPid < 32 || s.programPid > 8186 || !ok(s.videoPid) || !ok(s.audioPid) ||
            s.videoPid == s.audioPid || s.videoPid == s.programPid || s.audioPid == s.programPid)
            return kErrBadParam;
    }
    // Selected by muxer name, so an MPEG-1 system stream, MPEG-2 in the system form and a program
    // stream all take it, while Video CD keeps 0. A size of 256 passes and 255 is refused.
    if (s.muxer[0] == "mpeg" || s.muxer[0] == "vob") {
        // A PES packet's length is a 16-bit field.
        s.packetSize = p.Get(ENC_PARAM_PACKET_SIZE);
        if (s.packetSize != 0 && (s.packetSize < kMinPacketSize || s.packetSize > kMaxPacketSize))
            return kErrBadParam;
    }
    s.adjust = PictureAdjustOf(p);
    *out = s;
    return 0;
}

} // namespace board
