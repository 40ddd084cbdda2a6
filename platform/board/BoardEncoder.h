#pragma once
// The board's encoders: MPEG-1 or MPEG-2 video and MPEG-1 Layer II audio through libavcodec,
// set from the encode settings (rate control, GOP structure, aspect, audio mode).

#include "platform/board/EncodeSettings.h"

#include <cstdint>
#include <functional>
#include <string>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace board {

class BoardEncoder {
public:
    // Receives each encoded packet: `video` tells which encoder made it. Non-negative to go on.
    using PacketSink = std::function<int(AVPacket* packet, bool video)>;

    BoardEncoder() = default;
    ~BoardEncoder();
    BoardEncoder(const BoardEncoder&) = delete;
    BoardEncoder& operator=(const BoardEncoder&) = delete;

    // Opens the encoders the settings need; the GOP headers' time codes start at
    // `startTimecode`. 0 or a negative AVERROR.
    int Open(const EncodeSettings& settings, const std::string& startTimecode);

    AVCodecContext* Video() const { return m_video; }
    AVCodecContext* Audio() const { return m_audio; }
    int AudioFrameSize() const;

    // Encodes one frame (null flushes that encoder), handing the packets to the sink.
    int EncodeVideo(AVFrame* frame, const PacketSink& sink);
    int EncodeAudio(AVFrame* frame, const PacketSink& sink);

private:
    int Drain(AVCodecContext* ctx, bool video, const PacketSink& sink);
    // Drops the sequence header before a GOP that is not on the interval.
    void ThinSequenceHeaders(AVPacket* packet);

    AVCodecContext* m_video = nullptr;
    AVCodecContext* m_audio = nullptr;
    AVPacket* m_packet = nullptr;
    int m_sequenceHeaderInterval = 1;
    std::int64_t m_gopIndex = -1;
};

} // namespace board
