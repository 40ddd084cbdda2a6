/*
 * Runs one encode on a worker thread. Each turn of the worker's loop stands for one frame time of
 * the deck: a picture and the tone up to its end go from the source through the encoders to the
 * multiplexer, or the time passes unencoded before Mark In. The control methods change the state
 * under m_mutex and wake the worker, which does the encoding, the flushing and the ending of the
 * stream. The worker lets go of the mutex while it encodes, flushes or calls an event, so the
 * control methods can get in meanwhile. Start has to come first, since it opens the parts the
 * worker uses and launches it.
 */
#include "platform/board/BoardPipeline.h"

#include "platform/board/BoardErrors.h"
#include "platform/board/BufferQueue.h"
#include "platform/driver/EncoderProtocol.h"

#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
}

namespace board {

namespace {

// Flush's answer when the buffer memory overflowed.
constexpr int kOverflow = FFERRTAG('K', 'O', 'V', 'F');

void LogAvError(const char* what, int err)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, text, sizeof text);
    std::fprintf(stderr, "kivboard: %s: %s\n", what, text);
}

} // namespace

BoardPipeline::BoardPipeline(const EncodeSettings& settings, BufferQueue& queue, Options options,
                             Events events)
    : m_settings(settings), m_queue(queue), m_options(options), m_events(std::move(events)),
      m_adjust(settings.adjust)
{
}

// Joins the worker, so it must not run on the worker itself, which rules out destroying the
// pipeline from inside an event callback.
BoardPipeline::~BoardPipeline()
{
    {
        std::lock_guard lock(m_mutex);
        // Abort is tested before a stop request, so a worker that sees it leaves without flushing.
        // A frame or flush already under way is finished first.
        m_abort = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

// Checks the segment before it changes any member, so a refused one leaves the current run as it
// was. With start 100, Mark In 130 and Mark Out 200, 30 deck frames pass and encoding begins at
// 130. With start 150 the Mark In is already behind, m_skip is cut from -20 to 0 and encoding
// begins at 150. Without a segment the deck count simply goes on.
std::int32_t BoardPipeline::BeginSegmentLocked(const std::optional<Segment>& segment)
{
    if (!segment)
        return 0;
    const std::int64_t first = std::max(segment->start, segment->markIn);
    if (segment->start < 0 || segment->markIn < 0 || segment->markOut <= first)
        return kErrBadStartBlock;
    m_segment = segment;
    m_deckFrame = segment->start;
    m_skip = segment->markIn - segment->start;
    if (m_skip < 0)
        m_skip = 0;
    m_sourceStale = true;
    return 0;
}

// Starts the pacing afresh. Without this after a pause, the rest would count as lateness and the
// worker would rush through frames to catch up.
void BoardPipeline::ResetClockLocked()
{
    m_clockBase = Clock::now();
    m_clockFrames = 0;
}

// Works once per object, because the worker stays joinable until the destructor. The order of
// opening matters: the tone source needs the encoder's audio frame size, and the multiplexer is
// built from the opened encoders and writes to the queue.
std::int32_t BoardPipeline::Start(const std::optional<Segment>& segment)
{
    std::lock_guard lock(m_mutex);
    if (m_worker.joinable())
        return kErrBadState;
    if (const std::int32_t r = BeginSegmentLocked(segment); r < 0)
        return r;
    // The stream's opening time code is that of the first frame really encoded, so deck frames
    // passed over before Mark In are not counted in it.
    const std::int64_t firstFrame = segment ? std::max(segment->start, segment->markIn) : 0;
    m_queue.BeginStream();
    int ret = m_encoder.Open(m_settings, TextFromFrames(firstFrame, m_settings.timecode));
    if (ret < 0) {
        LogAvError("cannot open the encoders", ret);
        return kErrBadParam;
    }
    if (m_settings.hasAudio && (ret = m_source.OpenAudio(m_settings, m_encoder.AudioFrameSize())) < 0) {
        LogAvError("cannot build the tone source", ret);
        return kErrEncodeFailed;
    }
    if ((ret = m_muxer.Open(m_settings, m_encoder, m_queue)) < 0) {
        LogAvError("cannot open the multiplexer", ret);
        return kErrBadParam;
    }
    m_state = ENC_DRIVER_RECORDING;
    ResetClockLocked();
    // The mutex is still held here, so the worker cannot enter its loop before Start has returned.
    m_worker = std::thread(&BoardPipeline::Run, this);
    return 0;
}

std::int32_t BoardPipeline::Pause()
{
    {
        std::unique_lock lock(m_mutex);
        if (m_state == ENC_DRIVER_PAUSED)
            return 0;
        if (m_state != ENC_DRIVER_RECORDING)
            return kErrBadState;
        m_state = ENC_DRIVER_PAUSED;
        // Asks the worker for one flush in this pause; once that is done, its wait condition lets
        // it sleep.
        m_pauseFlushed = false;
        // The frame in hand is finished; none follows once the pause is answered.
        m_frameDone.wait(lock, [&] { return !m_inFrame; });
    }
    m_wake.notify_all();
    return 0;
}

std::int32_t BoardPipeline::Resume(const std::optional<Segment>& segment)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_state != ENC_DRIVER_PAUSED)
            return kErrBadState;
        if (const std::int32_t r = BeginSegmentLocked(segment); r < 0)
            return r;
        // BeginSegmentLocked leaves m_segment alone when given none, so the old Mark Out is
        // dropped here; otherwise it could still end the resumed recording.
        if (!segment)
            m_segment.reset();
        m_state = ENC_DRIVER_RECORDING;
        ResetClockLocked();
    }
    m_wake.notify_all();
    return 0;
}

// Only requests the end and returns at once. The state stays at flushing until the worker has
// drained the encoders, and a second call in that time gets kErrFlushing. It works from a pause
// too, as the worker's wait also looks for the request.
std::int32_t BoardPipeline::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_state == ENC_DRIVER_FLUSHING)
            return kErrFlushing;
        if (m_state == ENC_DRIVER_STOPPED)
            return 0;
        m_state = ENC_DRIVER_FLUSHING;
        m_stopRequested = true;
    }
    m_wake.notify_all();
    return 0;
}

std::uint16_t BoardPipeline::State() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

std::uint32_t BoardPipeline::Timecode() const
{
    std::lock_guard lock(m_mutex);
    return PackedFromFrames(m_lastFrame, m_settings.timecode);
}

// The worker picks the values up before its next encoded frame, so of several calls between two
// frames the last one counts.
void BoardPipeline::SetAdjust(const PictureAdjust& adjust)
{
    std::lock_guard lock(m_mutex);
    m_adjust = adjust;
    m_adjustPending = true;
}

// The flag is set before the closing event is sent, so this can be true while that callback is
// still to come or running.
bool BoardPipeline::Finished() const
{
    std::lock_guard lock(m_mutex);
    return m_finished;
}

bool BoardPipeline::InterruptedLocked() const
{
    return m_abort || m_stopRequested || m_state != ENC_DRIVER_RECORDING;
}

// Runs without m_mutex, on the source, the encoders, the multiplexer and the worker's own
// counters.
int BoardPipeline::EncodeFrame()
{
    const auto sink = [this](AVPacket* p, bool video) { return m_muxer.Write(p, video); };
    if (m_settings.hasVideo) {
        AVFrame* frame = m_source.NextVideo();
        if (!frame)
            return AVERROR(EIO);
        // Time stamps count encoded frames, not deck frames, so a pause or a jump in the deck's
        // time code leaves no gap in the stream.
        frame->pts = m_videoFrames;
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        const int ret = m_encoder.EncodeVideo(frame, sink);
        av_frame_free(&frame);
        if (ret < 0)
            return ret;
    }
    // Counted even without video, as the amount of audio due is worked out from it.
    ++m_videoFrames;
    if (m_settings.hasAudio) {
        // The tone keeps pace with the pictures: every sample up to the end of this frame.
        const std::int64_t due =
            av_rescale_q(m_videoFrames, av_inv_q(m_settings.frameRate), {1, m_settings.sampleRate});
        // At 25 frames and 48000 samples a second, 1920 samples are due after the first frame.
        // With audio frames of 1152 samples, two are made (2304); two more bring the second
        // frame's 3840 up to 4608, and the third frame needs one, for exactly 5760. Counting from
        // the total keeps rounding from adding up.
        while (m_audioSamples < due) {
            AVFrame* frame = m_source.NextAudio();
            if (!frame)
                return AVERROR(EIO);
            frame->pts = m_audioSamples;
            m_audioSamples += frame->nb_samples;
            const int ret = m_encoder.EncodeAudio(frame, sink);
            av_frame_free(&frame);
            if (ret < 0)
                return ret;
        }
    }
    return 0;
}

// Goes through every step even after an error, and reports the first one, unless the queue
// overflowed, which outranks them. The encoders are drained before the multiplexer finishes, so
// their last packets come ahead of the stream's end.
int BoardPipeline::Flush()
{
    const auto sink = [this](AVPacket* p, bool video) { return m_muxer.Write(p, video); };
    int ret = m_encoder.EncodeVideo(nullptr, sink);
    const int audio = m_encoder.EncodeAudio(nullptr, sink);
    if (ret >= 0)
        ret = audio;
    const int trailer = m_muxer.Finish(m_settings);
    if (ret >= 0)
        ret = trailer;
    m_queue.Flush();
    return m_queue.Overflowed() ? kOverflow : ret;
}

void BoardPipeline::Run()
{
    const auto period = std::chrono::duration<double>(av_q2d(av_inv_q(m_settings.frameRate)));
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] {
            return m_abort || m_stopRequested || m_state == ENC_DRIVER_RECORDING ||
                   (m_state == ENC_DRIVER_PAUSED && !m_pauseFlushed);
        });
        if (m_abort)
            return;
        if (m_stopRequested) {
            lock.unlock();
            const int ret = Flush();
            lock.lock();
            m_state = ENC_DRIVER_STOPPED;
            m_finished = true;
            lock.unlock();
            if (ret == kOverflow) {
                m_events.error(kErrOverflow, false);
            } else if (ret >= 0 && m_memoryFull) {
                m_events.error(kErrOverflow, true);
            } else if (ret < 0) {
                LogAvError("ending the stream failed", ret);
                m_events.error(kErrEncodeFailed, false);
            } else {
                m_events.transport(ENC_TRANSPORT_STOPPED);
            }
            return;
        }
        if (m_state == ENC_DRIVER_PAUSED) {
            // Hand the host what is encoded so far while the stream rests.
            lock.unlock();
            m_muxer.FlushIo();
            const bool kept = m_queue.Flush();
            lock.lock();
            m_pauseFlushed = true;
            if (!kept) {
                m_state = ENC_DRIVER_STOPPED;
                m_finished = true;
                lock.unlock();
                m_events.error(kErrOverflow, false);
                return;
            }
            continue;
        }

        // Recording: one frame time of the deck.
        bool encode = true;
        if (m_skip > 0) {
            // Unpaced, the wait for Mark In is jumped in one step. Paced, a skip of 30 at 25
            // frames a second takes 30 turns, or 1.2 seconds.
            if (m_options.unpaced) {
                m_deckFrame += m_skip;
                m_skip = 0;
            } else {
                --m_skip;
                ++m_deckFrame;
                encode = false;
            }
        }
        if (encode) {
            if (m_sourceStale) {
                m_sourceStale = false;
                // The source is opened with the newest adjustment, so a pending one needs no
                // second pass.
                m_adjustPending = false;
                if (const int ret = m_source.OpenVideo(m_settings, m_deckFrame, m_adjust);
                    m_settings.hasVideo && ret < 0) {
                    LogAvError("cannot build the test pattern", ret);
                    m_state = ENC_DRIVER_STOPPED;
                    m_finished = true;
                    lock.unlock();
                    m_events.error(kErrEncodeFailed, false);
                    return;
                }
            }
            if (m_adjustPending) {
                m_adjustPending = false;
                if (const int ret = m_source.Adjust(m_adjust, m_deckFrame);
                    m_settings.hasVideo && ret < 0) {
                    LogAvError("cannot adjust the test pattern", ret);
                    m_state = ENC_DRIVER_STOPPED;
                    m_finished = true;
                    lock.unlock();
                    m_events.error(kErrEncodeFailed, false);
                    return;
                }
            }
            const std::int64_t frame = m_deckFrame;
            m_inFrame = true;
            lock.unlock();
            int ret = EncodeFrame();
            // A negative limit turns this off; 0 trips after the first frame.
            const bool tripped = m_options.errorAfterBuffers >= 0 &&
                                 m_queue.QueuedCount() >=
                                     static_cast<std::uint64_t>(m_options.errorAfterBuffers);
            const bool overflowed = m_queue.Overflowed();
            lock.lock();
            m_inFrame = false;
            m_frameDone.notify_all();
            if (ret < 0 || tripped || overflowed) {
                if (ret < 0 && !overflowed)
                    LogAvError("encoding failed", ret);
                m_state = ENC_DRIVER_STOPPED;
                m_finished = true;
                lock.unlock();
                m_events.error(overflowed ? kErrOverflow
                                          : ret < 0 ? kErrEncodeFailed : kErrInjected,
                               false);
                return;
            }
            m_lastFrame = frame;
            ++m_deckFrame;
            if (m_queue.NearlyFull()) {
                // The host has stopped fetching: end the stream while the rest of the memory
                // still holds its end, so what the host fetches later is whole, then fail.
                m_memoryFull = true;
                m_state = ENC_DRIVER_FLUSHING;
                m_stopRequested = true;
                continue;
            }
            // Mark Out itself is not encoded: with Mark Out 200, the count reaches 200 once frame
            // 199 is done, and the run ends.
            if (m_segment && m_deckFrame >= m_segment->markOut) {
                const bool stop = m_segment->stopAtEnd;
                m_segment.reset();
                if (stop) {
                    m_state = ENC_DRIVER_FLUSHING;
                    m_stopRequested = true;
                    // Callbacks are made without the lock, because one that asked for State or
                    // Timecode would otherwise block on the mutex its own thread holds.
                    lock.unlock();
                    m_events.status();
                    lock.lock();
                } else {
                    m_state = ENC_DRIVER_PAUSED;
                    m_pauseFlushed = false;
                    lock.unlock();
                    m_events.transport(ENC_TRANSPORT_PAUSED);
                    lock.lock();
                }
                continue;
            }
        }
        ++m_clockFrames;
        if (!m_options.unpaced) {
            // Each deadline is reckoned from the clock's base, not from the last wake-up, so
            // delays do not add up: at 25 frames a second the 50th turn is due at 2 seconds,
            // however late the 49th was. A deadline already past returns at once.
            const auto due = m_clockBase + std::chrono::duration_cast<Clock::duration>(
                                               period * static_cast<double>(m_clockFrames));
            m_wake.wait_until(lock, due, [&] { return InterruptedLocked(); });
        }
    }
}

} // namespace board
