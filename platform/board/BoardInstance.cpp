/*
 * Turns one open instance's driver messages into work on its parameter store and its current
 * pipeline, and posts notifications back to the host's window. Control hands out the transport
 * commands; Record builds a pipeline from the stored parameters, and later commands act on that
 * pipeline until another Record replaces it. The pipeline is given m_queue, from which the host
 * fetches through NextBuffer without taking m_mutex. That mutex guards the parameters, the
 * pipeline pointer and the refused-stop flag.
 */
#include "platform/board/BoardInstance.h"

#include "platform/board/BoardErrors.h"
#include "platform/driver/EncoderParamIds.h"


namespace board {

BoardInstance::BoardInstance(std::int32_t id, std::uint64_t notifyWindow, PostFn post)
    : m_id(id), m_window(notifyWindow), m_post(post),
      m_queue([this] { Post(ENC_NOTIFY_DATA_READY); })
{
    // The queue is built before the test settings are read, so its log path and limit are set
    // afterwards; a limit of zero or less leaves the queue's own.
    m_test.ReadEnvironment();
    m_queue.SetLog(m_test.logPath);
    if (m_test.memoryLimit > 0)
        m_queue.SetLimit(m_test.memoryLimit);
}

BoardInstance::~BoardInstance()
{
    std::unique_ptr<BoardPipeline> pipeline;
    {
        std::lock_guard lock(m_mutex);
        // Moved out under the lock but destroyed after it is released. The pipeline's callbacks
        // use this object, so its members must still be alive while it winds down.
        pipeline = std::move(m_pipeline);
    }
    pipeline.reset(); // joins the worker before the queue goes
}

void BoardInstance::Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (m_post)
        m_post(m_window, message, wParam, lParam);
}

// The caller holds m_mutex. No pipeline counts as stopped. After a refused stop, recording and
// paused both read as flushing, so Record, Resume, Pause and Cue answer kErrBadState; a pipeline
// that stops by itself shows its real state again.
std::uint16_t BoardInstance::StateLocked() const
{
    const std::uint16_t state = m_pipeline ? m_pipeline->State() : ENC_DRIVER_STOPPED;
    if (m_stopRefused && (state == ENC_DRIVER_RECORDING || state == ENC_DRIVER_PAUSED))
        return ENC_DRIVER_FLUSHING;
    return state;
}

std::int32_t BoardInstance::Query(std::uint16_t subCode, std::intptr_t answer)
{
    if (!answer)
        return kErrBadAddress;
    std::lock_guard lock(m_mutex);
    // The answer's width depends on the query: 16 bits for the state, 32 for the time code. A
    // finished pipeline is kept until the next Record, so it still answers here.
    switch (subCode) {
    case ENC_QUERY_STATE:
        *reinterpret_cast<std::uint16_t*>(answer) = StateLocked();
        return 0;
    case ENC_QUERY_TIMECODE:
        *reinterpret_cast<std::uint32_t*>(answer) = m_pipeline ? m_pipeline->Timecode() : 0;
        return 0;
    default:
        return kErrBadParam;
    }
}

std::int32_t BoardInstance::SetParam(std::uint16_t id, std::intptr_t value)
{
    if (m_test.Refuse("setparam"))
        return kErrRefused;
    std::lock_guard lock(m_mutex);
    // For the adjustment block `value` is an address, for the other ids the number itself, cut to
    // 32 bits. Apart from the picture adjustments, a change is read only by the next Cue or
    // Record.
    if (id == ENC_PARAM_VIDEO_ADJUST_BLOCK) {
        if (!value)
            return kErrBadAddress;
        m_params.SetVideoAdjust(*reinterpret_cast<const VideoAdjustBlock*>(value));
    } else {
        m_params.Set(id, static_cast<std::int32_t>(value));
    }
    // The picture adjustments act on a running encode at once.
    if (m_pipeline)
        m_pipeline->SetAdjust(PictureAdjustOf(m_params));
    return 0;
}

std::int32_t BoardInstance::GetParam(std::uint16_t id, std::intptr_t answer)
{
    if (!answer)
        return kErrBadAddress;
    if (m_test.Refuse("getparam"))
        return kErrRefused;
    std::lock_guard lock(m_mutex);
    // The caller's memory must hold a whole VideoAdjustBlock for this id and 32 bits for the
    // others.
    if (id == ENC_PARAM_VIDEO_ADJUST_BLOCK)
        *reinterpret_cast<VideoAdjustBlock*>(answer) = m_params.GetVideoAdjust();
    else
        *reinterpret_cast<std::int32_t*>(answer) = m_params.Get(id);
    return 0;
}

std::int32_t BoardInstance::SegmentOf(const EncoderStartBlock* block, const EncodeSettings& s,
                                      std::optional<Segment>* out) const
{
    // Cleared first, so a null block succeeds with no segment and a bad one leaves none behind.
    out->reset();
    if (!block)
        return 0;
    Segment seg;
    seg.start = FramesFromPacked(block->startTimecode, s.timecode);
    seg.markIn = FramesFromPacked(block->markIn, s.timecode);
    seg.markOut = FramesFromPacked(block->markOut, s.timecode);
    seg.stopAtEnd = block->stopAtMarkOut != 0;
    // Mark Out must lie after the later of start and Mark In: with start 100 and Mark In 250, a
    // Mark Out of 250 is refused and 251 accepted. A negative Mark Out fails the same test, as
    // both others are at least 0 by then.
    if (seg.start < 0 || seg.markIn < 0 || seg.markOut <= std::max(seg.start, seg.markIn))
        return kErrBadStartBlock;
    *out = seg;
    return 0;
}

std::int32_t BoardInstance::Cue()
{
    // Cueing proves that the current parameters can be encoded.
    EncodeSettings s;
    std::lock_guard lock(m_mutex);
    if (StateLocked() != ENC_DRIVER_STOPPED)
        return kErrBadState;
    if (const std::int32_t r = MakeEncodeSettings(m_params, &s); r < 0)
        return r;
    // The probe closes its encoders on return, so cueing leaves nothing open and the state stays
    // stopped. Its time code is only a placeholder, since no frame is encoded.
    BoardEncoder probe;
    if (probe.Open(s, "00:00:00:00") < 0)
        return kErrBadParam;
    return 0;
}

std::int32_t BoardInstance::Record(const EncoderStartBlock* block)
{
    // Declared outside the locked block so that the previous pipeline is destroyed only after
    // m_mutex is released, on the early returns too.
    std::unique_ptr<BoardPipeline> finished;
    std::int32_t result = 0;
    {
        std::lock_guard lock(m_mutex);
        const std::uint16_t state = StateLocked();
        if (state == ENC_DRIVER_PAUSED) {
            std::optional<Segment> seg;
            // Time codes are converted with the settings the paused encode was started with, as
            // the parameters may have changed since.
            if ((result = SegmentOf(block, m_running, &seg)) < 0)
                return result;
            result = m_pipeline->Resume(seg);
        } else if (state == ENC_DRIVER_STOPPED) {
            EncodeSettings s;
            if ((result = MakeEncodeSettings(m_params, &s)) < 0)
                return result;
            std::optional<Segment> seg;
            if ((result = SegmentOf(block, s, &seg)) < 0)
                return result;
            finished = std::move(m_pipeline);
            BoardPipeline::Events events;
            // These callbacks use only Post and m_queue, never m_mutex, so the pipeline can raise
            // them while a command holds that lock. Keep it so.
            events.transport = [this](std::uintptr_t t) { Post(ENC_NOTIFY_TRANSPORT, t); };
            events.status = [this] { Post(ENC_NOTIFY_STATUS); };
            events.error = [this](std::int32_t code, bool complete) {
                // An aborted stream is not written on: what still waits of it goes, unless the
                // stream was ended properly.
                if (!complete)
                    m_queue.DiscardWaiting();
                Post(ENC_NOTIFY_ERROR, 0, code);
            };
            BoardPipeline::Options options{m_test.unpaced, m_test.errorAfterBuffers};
            auto pipeline = std::make_unique<BoardPipeline>(s, m_queue, options, events);
            if ((result = pipeline->Start(seg)) < 0)
                return result;
            // Stored only once Start has succeeded; after a failed start there is no pipeline and
            // the instance reads as stopped.
            m_running = s;
            m_pipeline = std::move(pipeline);
            m_stopRefused = false;
        } else {
            return kErrBadState;
        }
    }
    Post(ENC_NOTIFY_TRANSPORT, ENC_TRANSPORT_STARTED);
    return result;
}

std::int32_t BoardInstance::Control(std::uint16_t subCode, const EncoderStartBlock* block)
{
    switch (subCode) {
    case ENC_CTL_RECORD:
        return m_test.Refuse("record") ? kErrRefused : Record(block);
    case ENC_CTL_RESUME: {
        if (m_test.Refuse("resume"))
            return kErrRefused;
        std::int32_t r;
        {
            // The lock ends with this block, so the host's post function is not called with
            // m_mutex held. Pause does the same.
            std::lock_guard lock(m_mutex);
            if (StateLocked() != ENC_DRIVER_PAUSED)
                return kErrBadState;
            r = m_pipeline->Resume(std::nullopt);
        }
        if (r == 0)
            Post(ENC_NOTIFY_TRANSPORT, ENC_TRANSPORT_STARTED);
        return r;
    }
    case ENC_CTL_PAUSE: {
        if (m_test.Refuse("pause"))
            return kErrRefused;
        std::int32_t r;
        bool changed = false;
        {
            std::lock_guard lock(m_mutex);
            const std::uint16_t state = StateLocked();
            // Pausing twice succeeds, but without a second notification.
            if (state == ENC_DRIVER_PAUSED)
                return 0;
            if (state != ENC_DRIVER_RECORDING)
                return kErrBadState;
            r = m_pipeline->Pause();
            changed = r == 0;
        }
        if (changed)
            Post(ENC_NOTIFY_TRANSPORT, ENC_TRANSPORT_PAUSED);
        return r;
    }
    case ENC_CTL_CUE:
        return m_test.Refuse("cue") ? kErrRefused : Cue();
    case ENC_CTL_STOP: {
        std::lock_guard lock(m_mutex);
        // Reads the pipeline's own state rather than StateLocked, which would show a refused stop
        // as flushing. A later stop can thus still get through and clear the flag.
        const std::uint16_t state = m_pipeline ? m_pipeline->State() : ENC_DRIVER_STOPPED;
        if (state == ENC_DRIVER_STOPPED)
            return 0;
        if (m_test.Refuse("stop")) {
            m_stopRefused = true;
            return kErrRefused;
        }
        m_stopRefused = false;
        return m_pipeline->Stop();
    }
    case ENC_CTL_STOPPED_ACK:
        return 0;
    default:
        return kErrBadParam;
    }
}

} // namespace board
