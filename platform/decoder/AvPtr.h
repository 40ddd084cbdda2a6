/*
 * Ties FFmpeg objects to unique_ptr so that leaving a scope releases them with the matching libav
 * call.
 */
#pragma once
// Owning pointers for FFmpeg objects, and FFmpeg's error text.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>
#include <string>

namespace decoder {

// For opened inputs: avformat_close_input also closes the file. It nulls the pointer it is given,
// here just the by-value parameter.
struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

inline std::string AvErrorText(int err)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // The result can be ignored, as av_strerror writes a generic text for codes it does not know.
    av_strerror(err, text, sizeof text);
    return text;
}

} // namespace decoder
