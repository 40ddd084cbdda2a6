/*
 * Encodes raw frames to MPEG-1 or MPEG-2 video and Layer II audio and hands the packets to a
 * caller's sink. Open sets up the streams the settings ask for and must succeed before frames are
 * sent. Each encode call sends one frame and then drains every packet that is ready; a null frame
 * flushes the encoder at the end. Video packets pass through ThinSequenceHeaders on the way, which
 * removes some of the repeated sequence headers.
 */
#include "platform/board/BoardEncoder.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace board {

// The free functions accept null contexts, so an object whose Open failed half way is cleaned up
// here too.
BoardEncoder::~BoardEncoder()
{
    avcodec_free_context(&m_video);
    avcodec_free_context(&m_audio);
    av_packet_free(&m_packet);
}

int BoardEncoder::Open(const EncodeSettings& s, const std::string& startTimecode)
{
    m_packet = av_packet_alloc();
    if (!m_packet)
        return AVERROR(ENOMEM);
    m_sequenceHeaderInterval = s.sequenceHeaderInterval;

    if (s.hasVideo) {
        const AVCodec* codec =
            avcodec_find_encoder(s.mpeg2 ? AV_CODEC_ID_MPEG2VIDEO : AV_CODEC_ID_MPEG1VIDEO);
        if (!codec)
            return AVERROR_ENCODER_NOT_FOUND;
        m_video = avcodec_alloc_context3(codec);
        if (!m_video)
            return AVERROR(ENOMEM);
        AVCodecContext* c = m_video;
        c->width = s.width;
        c->height = s.height;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->framerate = s.frameRate;
        // One tick lasts one frame: 25/1 frames a second gives 1/25, so video timestamps count
        // frames.
        c->time_base = av_inv_q(s.frameRate);
        c->thread_count = 1;
        c->bit_rate = s.videoBitrate;
        c->rc_buffer_size = s.vbvSize;
        c->rc_initial_buffer_occupancy = std::min(s.vbvInitial, s.vbvSize);
        if (s.variableBitrate) {
            // A peak below the average rate is raised to it; the constant-rate branch pins both
            // limits to the bit rate instead.
            c->rc_max_rate = std::max(s.peakBitrate, s.videoBitrate);
        } else {
            c->rc_min_rate = s.videoBitrate;
            c->rc_max_rate = s.videoBitrate;
        }
        c->gop_size = s.gopSize;
        // A reference distance of 3 means two B-frames between reference pictures; 1 means none.
        c->max_b_frames = s.referenceDistance - 1;
        if (s.closedGops)
            c->flags |= AV_CODEC_FLAG_CLOSED_GOP;
        // GOPs of exactly the given length unless scene changes are to start new ones (which
        // the encoder cannot combine with closed GOPs).
        if (!s.sceneDetection || s.closedGops)
            av_opt_set_int(c->priv_data, "sc_threshold", 1000000000, 0);
        // Square pixels for "1:1", else pixels shaped to show the picture at 4:3.
        c->sample_aspect_ratio =
            s.squarePixels ? AVRational{1, 1} : av_d2q(4.0 * s.height / (3.0 * s.width), 255);
        // Private options such as this one must be set before avcodec_open2, which reads them.
        av_opt_set(c->priv_data, "timecode", startTimecode.c_str(), 0);
        if (s.timecode.dropFrame)
            av_opt_set_int(c->priv_data, "drop_frame_timecode", 1, 0);
        if (const int ret = avcodec_open2(c, codec, nullptr); ret < 0)
            return ret;
    }

    if (s.hasAudio) {
        // twolame knows every Layer II mode; the built-in encoder only stereo and mono.
        const AVCodec* codec = avcodec_find_encoder_by_name("libtwolame");
        const bool twolame = codec != nullptr;
        if (!codec)
            codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
        if (!codec)
            return AVERROR_ENCODER_NOT_FOUND;
        m_audio = avcodec_alloc_context3(codec);
        if (!m_audio)
            return AVERROR(ENOMEM);
        AVCodecContext* c = m_audio;
        c->sample_rate = s.sampleRate;
        c->sample_fmt = AV_SAMPLE_FMT_S16;
        // Mode 3 is mono; every other mode is encoded from two channels.
        av_channel_layout_default(&c->ch_layout, s.audioMode == 3 ? 1 : 2);
        c->bit_rate = s.audioBitrate;
        c->time_base = AVRational{1, s.sampleRate};
        if (twolame)
            av_opt_set_int(c->priv_data, "mode", s.audioMode, 0);
        if (const int ret = avcodec_open2(c, codec, nullptr); ret < 0)
            return ret;
    }
    return 0;
}

int BoardEncoder::AudioFrameSize() const
{
    // Uses 1152, the samples per channel in a Layer II frame, when no audio encoder is open or it
    // names no size.
    return m_audio && m_audio->frame_size > 0 ? m_audio->frame_size : 1152;
}

int BoardEncoder::EncodeVideo(AVFrame* frame, const PacketSink& sink)
{
    if (!m_video)
        return 0;
    const int ret = avcodec_send_frame(m_video, frame);
    // A second flush reports EOF, which is harmless; any other error goes back to the caller.
    if (ret < 0 && !(frame == nullptr && ret == AVERROR_EOF))
        return ret;
    return Drain(m_video, true, sink);
}

int BoardEncoder::EncodeAudio(AVFrame* frame, const PacketSink& sink)
{
    if (!m_audio)
        return 0;
    const int ret = avcodec_send_frame(m_audio, frame);
    if (ret < 0 && !(frame == nullptr && ret == AVERROR_EOF))
        return ret;
    return Drain(m_audio, false, sink);
}

int BoardEncoder::Drain(AVCodecContext* ctx, bool video, const PacketSink& sink)
{
    for (;;) {
        int ret = avcodec_receive_packet(ctx, m_packet);
        // EAGAIN means the encoder wants more input and EOF that it is fully flushed; both end the
        // loop normally.
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return 0;
        if (ret < 0)
            return ret;
        if (video)
            ThinSequenceHeaders(m_packet);
        ret = sink(m_packet, video);
        // The packet is released even when the sink failed, so a sink that keeps the data needs
        // its own reference.
        av_packet_unref(m_packet);
        if (ret < 0)
            return ret;
    }
}

void BoardEncoder::ThinSequenceHeaders(AVPacket* p)
{
    if (!(p->flags & AV_PKT_FLAG_KEY))
        return;
    // Counts key packets, each taken as the start of a GOP. With an interval of 3, the header
    // stays where the index is a multiple of 3 and is cut from the two in between.
    ++m_gopIndex;
    if (m_sequenceHeaderInterval <= 1 || m_gopIndex % m_sequenceHeaderInterval == 0)
        return;
    static const std::uint8_t kSequence[4] = {0, 0, 1, 0xB3};
    static const std::uint8_t kGop[4] = {0, 0, 1, 0xB8};
    if (p->size < 8 || std::memcmp(p->data, kSequence, 4) != 0)
        return;
    const std::uint8_t* end = p->data + p->size;
    const std::uint8_t* from = p->data + 4;
    // Everything before the GOP header goes, including any sequence extension that follows the
    // sequence header. Without a GOP header the packet is left whole.
    const std::uint8_t* gop = std::search(from, end, kGop, kGop + 4);
    if (gop == end)
        return;
    const int cut = static_cast<int>(gop - p->data);
    // The packet's data pointer may move within its buffer.
    p->data += cut;
    p->size -= cut;
}

} // namespace board
