/*
 * Keeps the encoder parameters by id and answers reads of them. Picture values are read from the
 * adjustment block, so they agree whether set singly or as a block, and one of the two bit rates
 * is worked out from the other according to the bit rate mode. Values are stored without range
 * checks. There is no lock here; BoardInstance makes its calls under its own mutex.
 */
#include "platform/board/BoardParams.h"

#include "platform/driver/EncoderParamIds.h"

namespace board {

namespace {

// The picture values that live in the adjustment block.
int AdjustIndex(std::uint16_t id)
{
    // -1 marks an id that has no single slot in the block.
    switch (id) {
    case ENC_PARAM_BRIGHTNESS: return VideoAdjustBlock::Brightness;
    case ENC_PARAM_CONTRAST: return VideoAdjustBlock::Contrast;
    case ENC_PARAM_SATURATION: return VideoAdjustBlock::Saturation;
    case ENC_PARAM_HUE: return VideoAdjustBlock::Hue;
    case ENC_PARAM_Y_LEVEL: return VideoAdjustBlock::YLevel;
    case ENC_PARAM_U_LEVEL: return VideoAdjustBlock::ULevel;
    case ENC_PARAM_V_LEVEL: return VideoAdjustBlock::VLevel;
    default: return -1;
    }
}

// Gives the first of three neighbouring slots, which take the three bytes of one colour's word.
int ColorBase(std::uint16_t id)
{
    switch (id) {
    case ENC_PARAM_RED_ADJUST: return VideoAdjustBlock::RedPedestal;
    case ENC_PARAM_GREEN_ADJUST: return VideoAdjustBlock::GreenPedestal;
    case ENC_PARAM_BLUE_ADJUST: return VideoAdjustBlock::BluePedestal;
    default: return -1;
    }
}

} // namespace

BoardParams::BoardParams()
{
    // Both bit rates must be present, as the rate methods fetch them with at(), which throws on a
    // missing id. The defaults agree with each other: 1150000 video plus 192000 audio is 1342000.
    m_values = {
        {ENC_PARAM_MULTIPLEXER_TYPE, ENC_MUX_SYSTEM},
        {ENC_PARAM_BITRATE_MODE, 1},
        {ENC_PARAM_VIDEO_BITRATE, 1150000},
        {ENC_PARAM_MUX_BITRATE, 1342000},
        {ENC_PARAM_AUDIO_SAMPLE_RATE, 44100},
        {ENC_PARAM_AUDIO_BITRATE, 192000},
        {ENC_PARAM_AUDIO_MODE, 0},
        {ENC_PARAM_VIDEO_FORMAT, ENC_FORMAT_NTSC},
        {ENC_PARAM_MPEG_TYPE, 0},
        {ENC_PARAM_VIDEO_BITRATE_TYPE, 0},
        {ENC_PARAM_PEAK_VIDEO_BITRATE, 8000000},
        {ENC_PARAM_VBV_SIZE, 327680},
        {ENC_PARAM_VBV_INITIAL, 327680},
        {ENC_PARAM_GOP_SIZE, 15},
        {ENC_PARAM_IFRAME_DISTANCE, 15},
        {ENC_PARAM_REFERENCE_DISTANCE, 3},
        {ENC_PARAM_SEQUENCE_HEADER_INTERVAL, 1},
        {ENC_PARAM_MPEG2_HORIZONTAL_RESOLUTION, 720},
        // A window size of 0 takes the whole input picture.
        {ENC_PARAM_WINDOW_HORZ_SIZE, 0},
        {ENC_PARAM_WINDOW_VERT_SIZE, 0},
        {ENC_PARAM_PROGRAM_PID, 0x100},
        {ENC_PARAM_VIDEO_PID, 0x101},
        {ENC_PARAM_AUDIO_PID, 0x102},
        {ENC_PARAM_PACKET_SIZE, 2048},
    };
}

void BoardParams::Set(std::uint16_t id, std::int32_t value)
{
    if (id == ENC_PARAM_BITRATE_MODE) {
        // Keep both rates as they stand, so switching the mode alone changes neither.
        const std::int32_t video = VideoBitrate();
        // Both must be worked out before the new mode is stored below. Say mode 1 has video raised
        // to 2000000 with audio at 192000: the multiplex rate reads 2192000 while 1342000 is still
        // stored. Without this step, going to mode 0 would drop video to 1150000.
        const std::int32_t mux = MuxBitrate();
        m_values[ENC_PARAM_VIDEO_BITRATE] = video;
        m_values[ENC_PARAM_MUX_BITRATE] = mux;
    }
    if (const int i = AdjustIndex(id); i >= 0)
        m_adjust.value[i] = value;
    if (const int base = ColorBase(id); base >= 0)
        for (int b = 0; b < 3; ++b)
            m_adjust.value[base + b] = ColorWordByte(value, b);
    // Unknown ids are kept too and read back. A rate written while the mode derives it does not
    // show in Get, and the next write of the mode replaces it.
    m_values[id] = value;
}

std::int32_t BoardParams::Get(std::uint16_t id) const
{
    // The capabilities are a constant, so setting them has no effect on what is read.
    switch (id) {
    case ENC_PARAM_CAPABILITIES:
        return kCapabilities;
    case ENC_PARAM_VIDEO_BITRATE:
        return VideoBitrate();
    case ENC_PARAM_MUX_BITRATE:
        return MuxBitrate();
    default:
        break;
    }
    if (const int i = AdjustIndex(id); i >= 0)
        return m_adjust.value[i];
    if (const int base = ColorBase(id); base >= 0)
        return PackColorWord(m_adjust.value[base], m_adjust.value[base + 1],
                             m_adjust.value[base + 2]);
    const auto it = m_values.find(id);
    // An id that was never set reads as 0, the same as one set to 0.
    return it == m_values.end() ? 0 : it->second;
}

void BoardParams::SetVideoAdjust(const VideoAdjustBlock& block)
{
    // Replaces every picture value at once; single reads and colour words then follow the new
    // block.
    m_adjust = block;
}

// A nonzero mode fixes the video rate; mode 0 fixes the multiplex rate and leaves video what audio
// does not take, such as 1342000 - 192000 = 1150000. The stored rates are read straight from
// m_values, because Get on a rate id would call back into these methods.
std::int32_t BoardParams::VideoBitrate() const
{
    if (Get(ENC_PARAM_BITRATE_MODE) != 0)
        return m_values.at(ENC_PARAM_VIDEO_BITRATE);
    return m_values.at(ENC_PARAM_MUX_BITRATE) - Get(ENC_PARAM_AUDIO_BITRATE);
}

std::int32_t BoardParams::MuxBitrate() const
{
    // A plain sum of video and audio, with nothing added for pack and packet headers.
    if (Get(ENC_PARAM_BITRATE_MODE) != 0)
        return m_values.at(ENC_PARAM_VIDEO_BITRATE) + Get(ENC_PARAM_AUDIO_BITRATE);
    return m_values.at(ENC_PARAM_MUX_BITRATE);
}

} // namespace board
