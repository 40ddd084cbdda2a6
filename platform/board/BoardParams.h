#pragma once
// Every parameter the host sets, with the board's defaults, and the answers to every get.
// The multiplex rate and the video rate derive from each other through the audio rate, as the
// bit-rate mode says: mode 1 gives the video rate (mux = video + audio), mode 0 the mux rate
// (video = mux - audio). Not thread-safe; the instance guards it.

#include "platform/driver/EncoderProtocol.h"

#include <cstdint>
#include <map>

namespace board {

class BoardParams {
public:
    BoardParams();

    void Set(std::uint16_t id, std::int32_t value);
    std::int32_t Get(std::uint16_t id) const;
    void SetVideoAdjust(const VideoAdjustBlock& block);
    VideoAdjustBlock GetVideoAdjust() const { return m_adjust; }

    std::int32_t VideoBitrate() const;
    std::int32_t MuxBitrate() const;

    static constexpr std::int32_t kCapabilities = -1; // every bit set

private:
    std::map<std::uint16_t, std::int32_t> m_values;
    VideoAdjustBlock m_adjust;
};

} // namespace board
