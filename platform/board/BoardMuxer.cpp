/*
 * Carries encoded packets through libavformat and appends the resulting bytes to the buffer queue.
 * Open builds the outputs and writes their headers, Write routes each packet to the output holding
 * its stream, and Finish ends the streams. The encoder and queue are kept by pointer, so both must
 * outlive the calls made here. Finish must get the same settings as Open, because it chooses the
 * ending by muxer name.
 */
#include "platform/board/BoardMuxer.h"

#include "platform/board/BoardEncoder.h"
#include "platform/board/BufferQueue.h"
#include "platform/driver/EncoderProtocol.h"

#include <cstring>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

namespace board {

namespace {

constexpr int kIoBufferSize = 32 * 1024;

// A Video CD track is read at 75 sectors a second, 2324 bytes of each a pack; the pack headers
// carry 2352 bytes x 75 x 8 (1,411,200 bit/s), the rate of the whole sector.
constexpr int kVcdPackSize = 2324;
constexpr int kVcdMuxRate = 1411200;
// The SCR starts 0.44 s ahead of the first decode, as a Video CD player expects.
constexpr int kVcdPreloadUs = 440000;

} // namespace

BoardMuxer::~BoardMuxer()
{
    for (auto& o : m_out)
        CloseOutput(o);
}

// Also clears up after an Open that failed halfway, as each part is checked and set to null. It
// writes no trailer and drops what the I/O buffer still holds, so Finish has to come first for a
// complete stream.
void BoardMuxer::CloseOutput(Output& o)
{
    if (o.format) {
        avformat_free_context(o.format);
        o.format = nullptr;
    }
    if (o.io) {
        // Freed through the context, because libavformat may have replaced the buffer it was
        // given.
        av_freep(&o.io->buffer);
        avio_context_free(&o.io);
    }
}

int BoardMuxer::WriteIo(void* opaque, std::uint8_t* data, int size)
{
    auto* o = static_cast<Output*>(opaque);
    // The whole size is always reported as written, so libavformat sees no short write.
    o->queue->Append(o->index, data, static_cast<std::size_t>(size));
    return size;
}

int BoardMuxer::OpenOutput(Output& o, const char* muxer, const EncodeSettings& s,
                           const BoardEncoder& encoder, bool withVideo, bool withAudio)
{
    int ret = avformat_alloc_output_context2(&o.format, nullptr, muxer, nullptr);
    if (ret < 0)
        return ret;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    if (!buffer)
        return AVERROR(ENOMEM);
    // The address of `o` goes to WriteIo as its opaque pointer, so an Output must stay in place;
    // m_out is a plain member array and the class cannot be copied.
    o.io = avio_alloc_context(buffer, kIoBufferSize, 1, &o, nullptr, &BoardMuxer::WriteIo,
                              nullptr);
    if (!o.io) {
        // The buffer belongs to the I/O context only once that exists, so here it is freed by
        // hand.
        av_free(buffer);
        return AVERROR(ENOMEM);
    }
    // Bytes already in the queue cannot be rewritten, so the muxer must not seek back to patch its
    // headers.
    o.io->seekable = 0;
    o.format->pb = o.io;
    o.format->flags |= AVFMT_FLAG_CUSTOM_IO;

    // Returns the new stream's index, or a negative AVERROR.
    const auto addStream = [&](AVCodecContext* ctx, int pid) -> int {
        AVStream* st = avformat_new_stream(o.format, nullptr);
        if (!st)
            return AVERROR(ENOMEM);
        if (const int r = avcodec_parameters_from_context(st->codecpar, ctx); r < 0)
            return r;
        // Only a hint: writing the header may change the stream's time base, which is why Write
        // rescales every packet.
        st->time_base = ctx->time_base;
        // The rate-control properties (buffer size, peak rate) go into the system headers.
        for (int i = 0; i < ctx->nb_coded_side_data; ++i) {
            const AVPacketSideData& sd = ctx->coded_side_data[i];
            if (std::uint8_t* d = av_stream_new_side_data(st, sd.type, sd.size))
                std::memcpy(d, sd.data, sd.size);
        }
        if (s.muxType == ENC_MUX_TRANSPORT)
            st->id = pid; // the transport multiplexer takes a stream's id as its PID
        return st->index;
    };
    // An encoder that is not open adds no stream; the index stays -1 and Write passes this output
    // over.
    if (withVideo && encoder.Video())
        o.videoStream = ret = addStream(encoder.Video(), s.videoPid);
    if (ret < 0)
        return ret;
    if (withAudio && encoder.Audio())
        o.audioStream = ret = addStream(encoder.Audio(), s.audioPid);
    if (ret < 0)
        return ret;

    AVDictionary* options = nullptr;
    if (s.muxType == ENC_MUX_TRANSPORT)
        av_dict_set_int(&options, "mpegts_pmt_start_pid", s.programPid, 0);
    if (std::strcmp(muxer, "vcd") == 0) {
        o.format->packet_size = kVcdPackSize;
        av_dict_set_int(&options, "muxrate", kVcdMuxRate, 0);
        av_dict_set_int(&options, "preload", kVcdPreloadUs, 0);
    } else if (s.packetSize > 0 && (std::strcmp(muxer, "mpeg") == 0 || std::strcmp(muxer, "vob") == 0)) {
        o.format->packet_size = s.packetSize;
    }
    ret = avformat_write_header(o.format, &options);
    // libavformat leaves the options it did not use in the dictionary, so it is freed whether or
    // not the header was written.
    av_dict_free(&options);
    if (ret < 0)
        return ret;
    o.headerWritten = true;
    return 0;
}

int BoardMuxer::Open(const EncodeSettings& s, const BoardEncoder& encoder, BufferQueue& queue)
{
    m_encoder = &encoder;
    m_outputs = s.outputStreams;
    for (int i = 0; i < m_outputs; ++i) {
        m_out[i].queue = &queue;
        m_out[i].index = static_cast<std::uint32_t>(i);
    }
    // In the split form each output gets one kind of stream, so a packet matches just one of them.
    if (m_outputs == 2) {
        if (const int ret = OpenOutput(m_out[0], s.muxer[0].c_str(), s, encoder, true, false);
            ret < 0)
            return ret;
        return OpenOutput(m_out[1], s.muxer[1].c_str(), s, encoder, false, true);
    }
    return OpenOutput(m_out[0], s.muxer[0].c_str(), s, encoder, true, true);
}

int BoardMuxer::Write(AVPacket* packet, bool video)
{
    for (int i = 0; i < m_outputs; ++i) {
        Output& o = m_out[i];
        const int stream = video ? o.videoStream : o.audioStream;
        if (stream < 0)
            continue;
        AVCodecContext* ctx = video ? m_encoder->Video() : m_encoder->Audio();
        packet->stream_index = stream;
        // For example, timestamp 2 in a 1001/30000 time base becomes 6006 in a 1/90000 one.
        av_packet_rescale_ts(packet, ctx->time_base, o.format->streams[stream]->time_base);
        // Takes over the packet's reference even on failure, leaving the caller's packet blank. It
        // may hold data back to interleave the streams by time.
        return av_interleaved_write_frame(o.format, packet);
    }
    return 0;
}

int BoardMuxer::Finish(const EncodeSettings& s)
{
    int result = 0;
    for (int i = 0; i < m_outputs; ++i) {
        Output& o = m_out[i];
        if (!o.headerWritten)
            continue;
        // One output's failure does not keep the other from being ended; the first error is the
        // one returned.
        const int ret = av_write_trailer(o.format);
        if (ret < 0 && result == 0)
            result = ret;
        // A trailer may be written only once per header, so a second Finish passes this output
        // over.
        o.headerWritten = false;
        // libavformat leaves out the end code; a system or program stream ends with it. (A Video
        // CD stream keeps its whole sectors and does without.)
        if (ret >= 0 && (s.muxer[i] == "mpeg" || s.muxer[i] == "vob"))
            avio_wb32(o.io, 0x000001B9);
        // The end code was written after the trailer and may still sit in the I/O buffer.
        avio_flush(o.io);
    }
    return result;
}

// Packets that libavformat holds for interleaving stay there; only bytes already multiplexed move
// on to the queue.
void BoardMuxer::FlushIo()
{
    for (int i = 0; i < m_outputs; ++i)
        if (m_out[i].io)
            avio_flush(m_out[i].io);
}

} // namespace board
