#pragma once
// Multiplexes the encoded packets with libavformat into the form the multiplexer parameter
// names, writing through custom I/O into the buffer queue: one output for the multiplexed and
// single elementary forms, two (video on stream 0, audio on stream 1) for A/V Split.

#include "platform/board/EncodeSettings.h"

#include <cstdint>

struct AVFormatContext;
struct AVIOContext;
struct AVPacket;

namespace board {

class BoardEncoder;
class BufferQueue;

class BoardMuxer {
public:
    BoardMuxer() = default;
    ~BoardMuxer();
    BoardMuxer(const BoardMuxer&) = delete;
    BoardMuxer& operator=(const BoardMuxer&) = delete;

    // Sets up the outputs for the encoders' streams and writes the headers. 0 or AVERROR.
    int Open(const EncodeSettings& settings, const BoardEncoder& encoder, BufferQueue& queue);
    int Write(AVPacket* packet, bool video);
    // Writes the trailers, the end code of a program stream, and pushes out every byte the
    // muxers still hold.
    int Finish(const EncodeSettings& settings);
    // Pushes out what the I/O layer holds, without ending the stream.
    void FlushIo();

private:
    struct Output {
        AVFormatContext* format = nullptr;
        AVIOContext* io = nullptr;
        BufferQueue* queue = nullptr;
        std::uint32_t index = 0;
        int videoStream = -1;
        int audioStream = -1;
        bool headerWritten = false;
    };
    static int WriteIo(void* opaque, std::uint8_t* data, int size);
    int OpenOutput(Output& out, const char* muxer, const EncodeSettings& s,
                   const BoardEncoder& encoder, bool withVideo, bool withAudio);
    void CloseOutput(Output& out);

    Output m_out[2];
    int m_outputs = 0;
    const BoardEncoder* m_encoder = nullptr;
};

} // namespace board
