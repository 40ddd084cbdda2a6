/*
 * Plays one file or live input on a thread of its own. Control calls only change state under
 * m_mutex and wake the thread, which acts on it in Loop. Step reads a packet, Decode turns it into
 * pictures, FramePosition numbers them, WaitUntilDue holds each until its time, and Shown records
 * it and applies the stop frame. Seek decodes without pacing and shows a single picture. Live
 * bytes come from the BufferQueue through ReadLive, so destruction must close the queue before it
 * can join the thread.
 */
#include "platform/decoder/Playback.h"

#include "platform/decoder/BufferQueue.h"
#include "platform/decoder/LastError.h"

#include <algorithm>

namespace decoder {

namespace {

constexpr int kLiveIoBufferSize = 32 * 1024;
// A late frame more than this behind its time restarts the clock instead of racing to catch up.
constexpr auto kMaxLateness = std::chrono::milliseconds(500);
constexpr auto kLiveDelay = std::chrono::milliseconds(500);
// Seeks land this far before the target, so decoding starts at a key picture before it.
constexpr double kSeekLeadSeconds = 2.0;

const char* LiveFormatName(int streamType)
{
    switch (streamType) {
    case RTD_STREAM_VIDEO: return "mpegvideo";
    case RTD_STREAM_SYSTEM: return "mpeg";
    case RTD_STREAM_TRANSPORT: return "mpegts";
    case RTD_STREAM_AUDIO: return "mp3";
    default: return nullptr;
    }
}

bool Selected(const AVStream* st, AVMediaType type, int streamType, int id)
{
    const auto codec = st->codecpar->codec_id;
    if (st->codecpar->codec_type != type) return false;
    if (type == AVMEDIA_TYPE_VIDEO && codec != AV_CODEC_ID_MPEG1VIDEO &&
        codec != AV_CODEC_ID_MPEG2VIDEO)
        return false;
    if (type == AVMEDIA_TYPE_AUDIO && codec != AV_CODEC_ID_MP1 && codec != AV_CODEC_ID_MP2 &&
        codec != AV_CODEC_ID_MP3)
        return false;
    switch (streamType) {
    // FFmpeg's id 0x1E0 and a selected 0xE0 agree in the low byte. Transport streams are compared
    // by the whole PID.
    case RTD_STREAM_SYSTEM: return (st->id & 0xFF) == (id & 0xFF);
    case RTD_STREAM_TRANSPORT: return st->id == id;
    default: return true; // an elementary stream has one stream
    }
}

} // namespace

Playback::Playback(const StreamSelection& selection, std::shared_ptr<BufferQueue> queue)
    : m_selection(selection), m_queue(std::move(queue)), m_frame(av_frame_alloc())
{
}

RTDRESULT Playback::OpenFile(const std::string& path, const FileFacts& facts,
                             const StreamSelection& selection, std::unique_ptr<Playback>& out)
{
    // Until the end the object belongs to this function, so a failure destroys it and leaves out
    // as it was.
    std::unique_ptr<Playback> p(new Playback(selection, nullptr));
    p->m_facts = facts;
    AVFormatContext* raw = nullptr;
    if (int err = avformat_open_input(&raw, path.c_str(), nullptr, nullptr); err < 0)
        return Fail(RTD_ERR_FILE, "rtdOpen: cannot open " + path + ": " + AvErrorText(err));
    p->m_fmt.reset(raw);
    if (int err = avformat_find_stream_info(raw, nullptr); err < 0)
        return Fail(RTD_ERR_FORMAT, "rtdOpen: cannot read " + path + ": " + AvErrorText(err));
    p->FindStreams();
    if (p->m_videoIndex >= 0 && !p->OpenVideoDecoder())
        return Fail(RTD_ERR_FORMAT, "rtdOpen: cannot decode the video of " + path);
    p->m_countFrames = facts.fileType == RTD_FILE_VIDEO;
    p->m_rate = CountRate(facts);
    const int timing = p->m_videoIndex >= 0 ? p->m_videoIndex : p->m_audioIndex;
    // This may be unset; the first time stamp met then becomes position 0.
    if (timing >= 0) p->m_startPts = raw->streams[timing]->start_time;
    // The thread starts last, when the fields set above no longer need a lock.
    p->Start();
    out = std::move(p);
    return RTD_OK;
}

std::unique_ptr<Playback> Playback::OpenLive(std::shared_ptr<BufferQueue> queue,
                                             const StreamSelection& selection)
{
    std::unique_ptr<Playback> p(new Playback(selection, std::move(queue)));
    // Set before the thread exists, so no lock is needed. The input itself is opened on the
    // thread, because probing blocks until buffers arrive.
    p->m_running = true;
    p->Start();
    return p;
}

Playback::~Playback()
{
    {
        // The thread may be waiting on m_wake or inside the queue's Read, so both are released
        // before the join. Decoder and demultiplexer are freed only once it has ended.
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_queue) m_queue->Close();
    if (m_thread.joinable()) m_thread.join();
    m_codec.reset();
    m_fmt.reset();
    if (m_io) {
        // FFmpeg does not free a custom I/O context with the format, and it may have replaced the
        // buffer, so the current one is freed here, after m_fmt is gone.
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
}

void Playback::Start()
{
    m_thread = std::thread([this] { Loop(); });
}

// Resumes from the current position. Once the end was reached this alone does not start reading
// again; a MoveTo has to clear m_atEnd first.
void Playback::Run()
{
    {
        std::lock_guard lock(m_mutex);
        m_running = true;
    }
    m_wake.notify_all();
}

// The wake-up ends a wait for the next picture's time, so that picture is kept back until Run.
void Playback::Hold()
{
    {
        std::lock_guard lock(m_mutex);
        m_running = false;
    }
    m_wake.notify_all();
}

bool Playback::IsRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

// Only notes the request, which works while held too. A second call before the thread gets to the
// first replaces its target.
void Playback::MoveTo(std::int64_t frame)
{
    {
        std::lock_guard lock(m_mutex);
        m_seekPending = true;
        m_seekTarget = frame;
    }
    m_wake.notify_all();
}

// A negative frame means no stop. Nothing needs waking, as Shown reads the value after each
// picture.
void Playback::SetStopFrame(std::int64_t frame)
{
    std::lock_guard lock(m_mutex);
    m_stopFrame = frame;
}

int Playback::ReadLive(void* opaque, std::uint8_t* buf, int size)
{
    auto* queue = static_cast<BufferQueue*>(opaque);
    const std::size_t n = queue->Read(buf, static_cast<std::size_t>(size));
    // Read returns 0 only once the queue is closed, and FFmpeg expects the end as AVERROR_EOF
    // rather than 0.
    return n == 0 ? AVERROR_EOF : static_cast<int>(n);
}

bool Playback::OpenLiveInput()
{
    const AVInputFormat* format = av_find_input_format(LiveFormatName(m_selection.streamType));
    if (!format) return false;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kLiveIoBufferSize));
    m_io = avio_alloc_context(buffer, kLiveIoBufferSize, 0, m_queue.get(), &Playback::ReadLive,
                              nullptr, nullptr);
    if (!m_io) {
        av_free(buffer);
        return false;
    }
    m_io->seekable = 0;
    AVFormatContext* raw = avformat_alloc_context();
    raw->pb = m_io;
    // Tells FFmpeg to leave m_io alone when the format is closed; the destructor frees it.
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* options = nullptr;
    // Little probing: pictures should appear as soon as the stream starts.
    av_dict_set(&options, "probesize", "32768", 0);
    const int err = avformat_open_input(&raw, nullptr, format, &options);
    av_dict_free(&options);
    if (err < 0) return false; // raw is freed by avformat_open_input
    m_fmt.reset(raw);
    m_countFrames = m_selection.streamType == RTD_STREAM_VIDEO;
    return true;
}

// May be called again as streams appear: an index already found is kept.
void Playback::FindStreams()
{
    for (unsigned i = 0; i < m_fmt->nb_streams; ++i) {
        AVStream* st = m_fmt->streams[i];
        // A live stream joined between two sequence headers leaves the demultiplexer's probe
        // without a codec for the video; the board feeds MPEG-1 or MPEG-2 video only, and the
        // MPEG-2 decoder takes both.
        if (m_queue && st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            st->codecpar->codec_id == AV_CODEC_ID_NONE)
            st->codecpar->codec_id = AV_CODEC_ID_MPEG2VIDEO;
        if (m_videoIndex < 0 &&
            Selected(st, AVMEDIA_TYPE_VIDEO, m_selection.streamType, m_selection.videoId))
            m_videoIndex = static_cast<int>(i);
        if (m_audioIndex < 0 &&
            Selected(st, AVMEDIA_TYPE_AUDIO, m_selection.streamType, m_selection.audioId))
            m_audioIndex = static_cast<int>(i);
    }
    if (m_selection.streamType == RTD_STREAM_AUDIO) m_videoIndex = -1;
}

bool Playback::OpenVideoDecoder()
{
    const AVStream* st = m_fmt->streams[m_videoIndex];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return false;
    CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), st->codecpar) < 0) return false;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return false;
    m_codec = std::move(ctx);
    // A file keeps the rate from its probe, so positions agree with the probed duration. A live
    // stream takes its own rate if it has one.
    if (IsFile()) return true;
    const AVRational rate = st->r_frame_rate.num > 0 ? st->r_frame_rate : st->avg_frame_rate;
    if (rate.num > 0) m_rate = rate;
    return true;
}

void Playback::Loop()
{
    if (m_queue && !OpenLiveInput()) return;
    PacketPtr pkt(av_packet_alloc());
    for (;;) {
        std::int64_t target = 0;
        bool seek = false;
        {
            std::unique_lock lock(m_mutex);
            // A seek is served even while held or at the end; reading goes on only when running
            // and not at the end.
            m_wake.wait(lock, [this] { return m_quit || m_seekPending || (m_running && !m_atEnd); });
            if (m_quit) return;
            if (m_seekPending) {
                seek = true;
                target = m_seekTarget;
                m_seekPending = false;
            }
        }
        if (seek) {
            Seek(target);
            continue;
        }
        if (!Step(pkt.get())) {
            // A null packet makes the decoder give out the pictures it still holds back for
            // reordering. It takes no more packets until Seek flushes it.
            if (m_codec) Decode(nullptr);
            std::lock_guard lock(m_mutex);
            if (!m_seekPending) m_atEnd = true;
        }
    }
}

// False means only that no packet could be read. An interrupted Decode still gives true, and Loop
// then sees the quit or seek itself.
bool Playback::Step(AVPacket* pkt)
{
    if (av_read_frame(m_fmt.get(), pkt) < 0) return false;
    if (m_queue && m_videoIndex < 0 && m_selection.streamType != RTD_STREAM_AUDIO) {
        // Streams of a live program or transport stream appear as their packets do.
        FindStreams();
        // Clearing the index after a failure makes the next packet try again.
        if (m_videoIndex >= 0 && !OpenVideoDecoder()) m_videoIndex = -1;
    }
    if (pkt->stream_index == m_videoIndex && m_codec) {
        Decode(pkt);
    } else if (m_videoIndex < 0 && pkt->stream_index == m_audioIndex && IsFile()) {
        // No picture: the time stamps of the sound still move the position.
        const std::int64_t position = PacketPosition(pkt);
        if (WaitUntilDue(position)) Shown(position);
    }
    av_packet_unref(pkt);
    return true;
}

bool Playback::Decode(const AVPacket* pkt)
{
    if (avcodec_send_packet(m_codec.get(), pkt) < 0 && pkt) return true; // a damaged packet
    while (avcodec_receive_frame(m_codec.get(), m_frame.get()) >= 0) {
        const std::int64_t position = FramePosition(m_frame.get());
        // On a quit or seek the picture is dropped unshown, and the decoder's remaining ones are
        // left to the flush in Seek.
        if (!WaitUntilDue(position)) {
            av_frame_unref(m_frame.get());
            return false;
        }
        m_out.Show(m_frame.get());
        av_frame_unref(m_frame.get());
        // Comes after Show, so the stop frame is itself on the monitor before playing halts.
        Shown(position);
    }
    return true;
}

bool Playback::Interrupted()
{
    std::lock_guard lock(m_mutex);
    return m_quit || m_seekPending;
}

// Ties position m_posBase to time m_wallBase and derives the rest from the rate: at 25 frames per
// second with base 100, position 150 is due 2 seconds after the base time. True means show it now,
// false that a quit or seek came first.
bool Playback::WaitUntilDue(std::int64_t position)
{
    using clock = std::chrono::steady_clock;
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_quit || m_seekPending) return false;
        if (!m_running) {
            m_wake.wait(lock, [this] { return m_quit || m_seekPending || m_running; });
            // Time spent held must not count as lateness, so the clock starts anew at this
            // position.
            m_clockValid = false;
            continue;
        }
        const auto now = clock::now();
        if (!m_clockValid || position < m_posBase) {
            // A live stream arrives in bursts of buffers: its pictures are shown a little later
            // than they come, so they go out at their own pace rather than in heaps.
            m_wallBase = IsFile() ? now : now + kLiveDelay;
            m_posBase = position;
            m_clockValid = true;
        }
        const auto due = m_wallBase + std::chrono::duration_cast<clock::duration>(
                                          std::chrono::duration<double>(
                                              static_cast<double>(position - m_posBase) /
                                              av_q2d(m_rate)));
        if (now >= due) {
            // This picture is still shown at once; the next one sets the new base.
            if (now - due > kMaxLateness) m_clockValid = false;
            return true;
        }
        // Wakes early on a hold, quit or seek, and the loop then looks at the state afresh.
        m_wake.wait_until(lock, due, [this] { return m_quit || m_seekPending || !m_running; });
    }
}

void Playback::Shown(std::int64_t position)
{
    m_position = position;
    m_lastPosition = position;
    std::lock_guard lock(m_mutex);
    // At or beyond, because positions can skip the exact stop frame.
    if (m_stopFrame >= 0 && position >= m_stopFrame) m_running = false;
}

std::int64_t Playback::FramePosition(const AVFrame* frame)
{
    // Pictures come out in display order, so each is one on from the last at least: a picture
    // without a time stamp of its own, or with a guessed one, follows the one before.
    const std::int64_t next = m_lastPosition + 1;
    const std::int64_t ts = frame->pts;
    if (m_countFrames || ts == AV_NOPTS_VALUE) return next;
    if (m_startPts == AV_NOPTS_VALUE) m_startPts = ts;
    const AVRational tb = m_fmt->streams[m_videoIndex]->time_base;
    // At 25 frames per second and 90 kHz, 36000 ticks after the start is position 10. If the last
    // was 11, the result is 12.
    return std::max(next, av_rescale_q_rnd(ts - m_startPts, tb, av_inv_q(m_rate), AV_ROUND_NEAR_INF));
}

std::int64_t Playback::PacketPosition(const AVPacket* pkt)
{
    if (pkt->pts == AV_NOPTS_VALUE) return m_lastPosition + 1;
    if (m_startPts == AV_NOPTS_VALUE) m_startPts = pkt->pts;
    const AVRational tb = m_fmt->streams[pkt->stream_index]->time_base;
    // Unlike FramePosition this does not force an advance; it only keeps sound stamped before the
    // start from going below 0.
    return std::max<std::int64_t>(
        0, av_rescale_q_rnd(pkt->pts - m_startPts, tb, av_inv_q(m_rate), AV_ROUND_NEAR_INF));
}

void Playback::Seek(std::int64_t target)
{
    if (!IsFile()) return;
    const std::int64_t last = std::max<std::int64_t>(0, m_facts.durationFrames - 1);
    // The last frame is the duration less one, or 0 when the duration is unknown, so every later
    // target ends up there.
    if (target == kEnd || target > last) target = last;
    const int timing = m_videoIndex >= 0 ? m_videoIndex : m_audioIndex;
    if (timing < 0) return;
    const AVRational tb = m_fmt->streams[timing]->time_base;
    const double leadFrames = kSeekLeadSeconds * av_q2d(m_rate);
    if (m_countFrames || target <= leadFrames || m_startPts == AV_NOPTS_VALUE) {
        // From the first byte: a raw stream has no time stamps to seek by.
        av_seek_frame(m_fmt.get(), -1, 0, AVSEEK_FLAG_BYTE);
    } else {
        // For target 300 at 25 frames per second the lead is 50 frames, so the seek aims at frame
        // 250, 10 seconds after the start. Passing ts as the upper limit too keeps the landing
        // point from lying after it.
        const std::int64_t ts =
            m_startPts + av_rescale_q(target - static_cast<std::int64_t>(leadFrames),
                                      av_inv_q(m_rate), tb);
        if (avformat_seek_file(m_fmt.get(), timing, INT64_MIN, ts, ts, 0) < 0)
            av_seek_frame(m_fmt.get(), -1, 0, AVSEEK_FLAG_BYTE);
    }
    // Old reference pictures must not mix with the new place, and a drained decoder accepts
    // packets again.
    if (m_codec) avcodec_flush_buffers(m_codec.get());
    // Otherwise FramePosition would number the pictures on from the old place, and a backward seek
    // would seem reached at once.
    m_lastPosition = -1;

    // Decode up to the target and show the picture there (or the last one before the end).
    PacketPtr pkt(av_packet_alloc());
    FramePtr held(av_frame_alloc());
    std::int64_t heldPosition = -1;
    bool reached = false;
    bool atEnd = false;
    // Each picture replaces the one held, so on reaching the target, or running out, held has the
    // newest.
    const auto take = [&] {
        while (!reached && avcodec_receive_frame(m_codec.get(), m_frame.get()) >= 0) {
            heldPosition = FramePosition(m_frame.get());
            m_lastPosition = heldPosition;
            av_frame_unref(held.get());
            av_frame_move_ref(held.get(), m_frame.get());
            reached = heldPosition >= target;
        }
    };
    // A newer seek or a quit ends the search early; what is held by then is still shown below.
    while (!reached && !Interrupted()) {
        if (av_read_frame(m_fmt.get(), pkt.get()) < 0) {
            if (m_codec) {
                avcodec_send_packet(m_codec.get(), nullptr);
                take();
            }
            atEnd = true;
            break;
        }
        if (pkt->stream_index == m_videoIndex && m_codec) {
            avcodec_send_packet(m_codec.get(), pkt.get());
            take();
        } else if (m_videoIndex < 0 && pkt->stream_index == timing) {
            heldPosition = PacketPosition(pkt.get());
            m_lastPosition = heldPosition;
            reached = heldPosition >= target;
        }
        av_packet_unref(pkt.get());
    }
    if (atEnd && m_codec) avcodec_flush_buffers(m_codec.get());
    // The width is 0 when no picture was decoded, as in a file with sound only.
    if (held->width > 0) m_out.Show(held.get());
    if (heldPosition >= 0) m_position = heldPosition;
    std::lock_guard lock(m_mutex);
    // Clears an earlier end so that playing can go on, or sets it if the file ran out before the
    // target.
    m_atEnd = atEnd;
    m_clockValid = false;
}

} // namespace decoder
