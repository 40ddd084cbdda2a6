/*
 * Plays one file through a GStreamer playbin and answers the graph's interfaces. Create builds the
 * playbin with its renderers; RenderFile prerolls it to paused and measures start, duration and
 * seek limits, on which the later calls rely. Streaming threads report the end and errors through
 * OnBusMessage into a BusState guarded by its mutex; Settle reads its error flag and GetEvent
 * takes its events. State changes and seeks finish in the background, so code that needs their
 * outcome calls Settle. SetPosition steps picture by picture where a plain seek falls short.
 */
#include "platform/activemovie/GstPipeline.h"

#include "platform/activemovie/VideoSink.h"

#include <QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include <thread>

#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcGraph, "kiv.activemovie")

namespace am::detail {

namespace {

constexpr DWORD kDefaultRenderWaitMs = 10000;
// Settle waits in slices this long, so an error reported meanwhile is noticed within about 20 ms
// instead of at the full timeout.
constexpr GstClockTime kSettleSlice = 20 * GST_MSECOND;

// gst_init_check reports a failure instead of ending the process, and the stored result makes
// later calls fail alike.
bool InitGStreamer()
{
    // Once per process; GStreamer is never deinitialised.
    static const bool ok = gst_init_check(nullptr, nullptr, nullptr);
    return ok;
}

// Builds the sound chain as one bin. The elements named volume and balance are fetched by those
// names, so the description and the lookups must agree. Both come back with a reference of their
// own, which the destructor releases.
GstElement* MakeAudioRenderer(GstElement** volume, GstElement** panorama)
{
    GError* error = nullptr;
    GstElement* bin = gst_parse_bin_from_description(
        "audioconvert ! audiopanorama name=balance ! volume name=volume ! audioconvert ! "
        "audioresample ! autoaudiosink",
        TRUE, &error);
    if (!bin) {
        if (error) g_error_free(error);
        return nullptr;
    }
    // A new element carries a floating reference; sinking it makes this code an owner beside the
    // playbin.
    gst_object_ref_sink(bin);
    gst_object_set_name(GST_OBJECT(bin), kAudioRendererName);
    *volume = gst_bin_get_by_name(GST_BIN(bin), "volume");
    *panorama = gst_bin_get_by_name(GST_BIN(bin), "balance");
    return bin;
}

// Stands in for a removed renderer: the stream keeps its timing, nothing is shown or heard.
GstElement* MakeNullRenderer()
{
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (sink) g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

// Searches nested bins too, because playbin creates its demultiplexers and decoders inside bins of
// its own.
bool Contains(GstElement* bin, const char* factoryName)
{
    bool found = false;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        GstElementFactory* f = gst_element_get_factory(GST_ELEMENT(g_value_get_object(&item)));
        // An element may have no factory, hence the null test before the name is compared.
        found = f && g_strcmp0(GST_OBJECT_NAME(f), factoryName) == 0;
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

} // namespace

// Milliseconds, read from the environment at each call. Text that is not a number, zero and
// negative values fall back to the default: "500" gives 500, "abc" gives 10000.
DWORD GstPipeline::RenderWaitMs()
{
    if (const char* v = std::getenv("KIVOSTREAM_GRAPH_WAIT_MS")) {
        const long ms = std::strtol(v, nullptr, 10);
        if (ms > 0) return static_cast<DWORD>(ms);
    }
    return kDefaultRenderWaitMs;
}

// *hr holds E_FAIL until the last step, so the early returns need not set it. A half-built
// pipeline is cleaned up by the destructor, which allows for null members.
std::shared_ptr<GstPipeline> GstPipeline::Create(HRESULT* hr)
{
    *hr = E_FAIL;
    if (!InitGStreamer()) return nullptr;
    std::shared_ptr<GstPipeline> p(new GstPipeline);
    p->m_playbin = gst_element_factory_make("playbin", "graph");
    if (!p->m_playbin) return nullptr;
    gst_object_ref_sink(p->m_playbin);
    p->m_video = VideoSink::Create();
    p->m_audioBin = MakeAudioRenderer(&p->m_volume, &p->m_panorama);
    if (!p->m_video || !p->m_audioBin || !p->m_volume || !p->m_panorama) return nullptr;
    // Setting the flags replaces playbin's defaults, so subtitles are not drawn.
    constexpr guint kPlayVideo = 0x1, kPlayAudio = 0x2;
    g_object_set(p->m_playbin, "flags", kPlayVideo | kPlayAudio, "video-sink", p->m_video->Bin(),
                 "audio-sink", p->m_audioBin, nullptr);
    GstBus* bus = gst_element_get_bus(p->m_playbin);
    // The bus gets its own shared_ptr on the heap, freed by the lambda when the handler goes. A
    // streaming thread can thus still report into BusState while the pipeline is being destroyed.
    gst_bus_set_sync_handler(bus, &GstPipeline::OnBusMessage, new std::shared_ptr<BusState>(p->m_bus),
                             [](gpointer state) { delete static_cast<std::shared_ptr<BusState>*>(state); });
    gst_object_unref(bus);
    *hr = S_OK;
    return p;
}

GstPipeline::~GstPipeline()
{
    if (m_video) m_video->Shutdown();
    // Copies the pointers instead of capturing this, since a detached thread may run it after the
    // object is gone.
    auto release = [playbin = m_playbin, audio = m_audioBin, volume = m_volume,
                    panorama = m_panorama, video = m_video] {
        if (playbin) {
            // An element must reach the null state before its last reference is dropped.
            gst_element_set_state(playbin, GST_STATE_NULL);
            gst_object_unref(playbin);
        }
        if (volume) gst_object_unref(volume);
        if (panorama) gst_object_unref(panorama);
        if (audio) gst_object_unref(audio);
        // The video renderer, whose callbacks the streams call, goes last.
        (void)video;
    };
    // After a timed-out wait the change to the null state may block on a stuck read, so it runs on
    // a detached thread and the caller is not held up.
    if (m_stalled)
        std::thread(std::move(release)).detach();
    else
        release();
}

// Runs on the thread that posts the message, often a streaming thread, so it touches nothing but
// the BusState, under its mutex.
GstBusSyncReply GstPipeline::OnBusMessage(GstBus*, GstMessage* message, gpointer data)
{
    BusState& state = **static_cast<std::shared_ptr<BusState>*>(data);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS: {
        std::lock_guard lock(state.mutex);
        state.events.push_back(EC_COMPLETE);
        state.eventReady.notify_all();
        break;
    }
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(message, &error, &debug);
        qCWarning(lcGraph) << "graph error:" << (error ? error->message : "") << (debug ? debug : "");
        if (error) g_error_free(error);
        g_free(debug);
        // Locked only after the logging, so a waiting GetEvent is not delayed by it. The flag is
        // for Settle, the event for GetEvent; one can be cleared without losing the other.
        std::lock_guard lock(state.mutex);
        state.error = true;
        state.events.push_back(EC_ERRORABORT);
        state.eventReady.notify_all();
        break;
    }
    default: break;
    }
    // Nobody reads the bus itself: what matters is taken here.
    return GST_BUS_DROP;
}

bool GstPipeline::ErrorSeen() const
{
    std::lock_guard lock(m_bus->mutex);
    return m_bus->error;
}

// Waits until the last state change or seek is complete. Returns E_FAIL on an error and
// VFW_S_STATE_INTERMEDIATE on a timeout; the latter is a success code, so callers that need the
// picture compare with S_OK.
HRESULT GstPipeline::Settle(DWORD timeoutMs)
{
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (ErrorSeen()) return E_FAIL;
        const GstStateChangeReturn r = gst_element_get_state(m_playbin, nullptr, nullptr, kSettleSlice);
        if (r == GST_STATE_CHANGE_FAILURE) return E_FAIL;
        // An error can arrive while the state is being reached, hence the second look.
        if (r != GST_STATE_CHANGE_ASYNC) return ErrorSeen() ? E_FAIL : S_OK;
        // Tested after the wait, so a timeout of 0 still allows one slice. INFINITE is no real
        // duration and skips the deadline.
        if (timeoutMs != INFINITE && clock::now() >= deadline) {
            m_stalled = true;
            return VFW_S_STATE_INTERMEDIATE;
        }
    }
}

// Goes to paused and waits until the sinks hold their first data. The timeout keeps its own code
// because RenderFile must not touch a pipeline that may be stuck.
HRESULT GstPipeline::Preroll()
{
    if (gst_element_set_state(m_playbin, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        return VFW_E_CANNOT_RENDER;
    const HRESULT hr = Settle(RenderWaitMs());
    if (hr == VFW_S_STATE_INTERMEDIATE) return VFW_E_TIMEOUT;
    return Failed(hr) ? VFW_E_CANNOT_RENDER : S_OK;
}

// Finds the duration by running the parsed but undecoded file to its end, unsynchronised and so as
// fast as it can be read. The stream time reached at the end is the result, or -1 on an error or
// timeout. Blocks the caller for up to RenderWaitMs.
double GstPipeline::ScanDuration(const std::string& path)
{
    GstElement* scan = gst_parse_launch("filesrc name=file ! parsebin ! fakesink name=end sync=false", nullptr);
    if (!scan) return -1;
    gst_object_ref_sink(scan);
    GstElement* file = gst_bin_get_by_name(GST_BIN(scan), "file");
    g_object_set(file, "location", path.c_str(), nullptr);
    gst_object_unref(file);
    double seconds = -1;
    GstBus* bus = gst_element_get_bus(scan);
    if (gst_element_set_state(scan, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
        GstMessage* m = gst_bus_timed_pop_filtered(
            bus, static_cast<GstClockTime>(RenderWaitMs()) * GST_MSECOND,
            static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        gint64 ns = 0;
        if (m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS &&
            gst_element_query_position(scan, GST_FORMAT_TIME, &ns) && ns > 0)
            seconds = static_cast<double>(ns) / GST_SECOND;
        if (m) gst_message_unref(m);
    }
    gst_object_unref(bus);
    gst_element_set_state(scan, GST_STATE_NULL);
    gst_object_unref(scan);
    return seconds;
}

HRESULT GstPipeline::RenderFile(const std::string& path)
{
    if (m_rendered) return E_UNEXPECTED;
    if (path.empty()) return E_INVALIDARG;
    {
        // Drops what an earlier failed attempt left behind; an old error flag would make Settle
        // fail at once.
        std::lock_guard lock(m_bus->mutex);
        m_bus->error = false;
        m_bus->events.clear();
    }
    struct stat st {};
    // Tested here because a missing file would otherwise surface as a general pipeline error.
    if (::stat(path.c_str(), &st) != 0) return VFW_E_NOT_FOUND;
    if (S_ISDIR(st.st_mode)) return VFW_E_CANNOT_RENDER;
    gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
    if (!uri) return E_INVALIDARG;
    g_object_set(m_playbin, "uri", uri, nullptr);
    g_free(uri);
    const HRESULT hr = Preroll();
    // A pipeline that timed out may be stuck in a read: it is left for the destructor.
    if (hr == VFW_E_CANNOT_RENDER) gst_element_set_state(m_playbin, GST_STATE_NULL);
    if (Failed(hr)) return hr;
    // The stream counts are known only once the preroll has finished.
    gint videos = 0, audios = 0;
    g_object_get(m_playbin, "n-video", &videos, "n-audio", &audios, nullptr);
    if (videos <= 0 && audios <= 0) {
        gst_element_set_state(m_playbin, GST_STATE_NULL);
        return VFW_E_CANNOT_RENDER;
    }
    m_hasVideo = videos > 0;
    m_hasAudio = audios > 0;
    // Such files can land late after a seek, so SetPosition aims earlier and steps forward.
    m_leadSeeks = Contains(m_playbin, "mpegpsdemux");
    // Stream time of the first picture or sound. Callers count from 0, so Position subtracts it
    // and SetPosition adds it.
    gint64 start = 0;
    m_startNs = gst_element_query_position(m_playbin, GST_FORMAT_TIME, &start) && start > 0 ? start : 0;
    gint64 ns = 0;
    // Without a reported duration the file is scanned. Otherwise, in a stream that starts late,
    // the duration also serves as the highest seekable stream time: start 1 s and duration 10 s
    // give a limit of 10 s, though the last pictures lie near 11 s.
    if (!gst_element_query_duration(m_playbin, GST_FORMAT_TIME, &ns) || ns <= 0)
        m_scannedDuration = ScanDuration(path);
    else if (m_startNs > 0)
        m_seekLimitNs = ns;
    // The program-stream demultiplexer delivers pictures reliably to about half the lead of the
    // first picture past its clock-reference span; stepping further can run into the end of what
    // it delivers, after which its decoder has to recover.
    if (m_leadSeeks && m_seekLimitNs > 0) m_tailLimitNs = m_seekLimitNs + m_startNs / 2;
    m_rendered = true;
    m_state = State_Stopped;
    return S_OK;
}

HRESULT GstPipeline::RemoveRenderer(bool video)
{
    if (!m_rendered) return E_UNEXPECTED;
    bool& present = video ? m_hasVideo : m_hasAudio;
    if (!present) return VFW_E_NOT_FOUND;
    // Made before the graph is touched, so a failure here leaves it as it was.
    GstElement* stand_in = MakeNullRenderer();
    if (!stand_in) return E_FAIL;
    // The renderers can only be exchanged below the paused state.
    if (gst_element_set_state(m_playbin, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        // Sinking the floating reference and dropping it frees the unused element.
        gst_object_unref(gst_object_ref_sink(stand_in));
        return E_FAIL;
    }
    g_object_set(m_playbin, video ? "video-sink" : "audio-sink", stand_in, nullptr);
    // Cleared before the preroll, so the renderer counts as removed even if that fails.
    present = false;
    return Preroll();
}

namespace {
// S_FALSE means accepted but still under way; it counts as success, and GetState can wait for the
// end of the change.
HRESULT ChangeResult(GstStateChangeReturn r)
{
    if (r == GST_STATE_CHANGE_FAILURE) return E_FAIL;
    return r == GST_STATE_CHANGE_ASYNC ? S_FALSE : S_OK;
}
} // namespace

HRESULT GstPipeline::Run()
{
    if (!m_rendered) return E_UNEXPECTED;
    const HRESULT hr = ChangeResult(gst_element_set_state(m_playbin, GST_STATE_PLAYING));
    if (Succeeded(hr)) m_state = State_Running;
    return hr;
}

HRESULT GstPipeline::Pause()
{
    if (!m_rendered) return E_UNEXPECTED;
    const HRESULT hr = ChangeResult(gst_element_set_state(m_playbin, GST_STATE_PAUSED));
    if (Succeeded(hr)) m_state = State_Paused;
    return hr;
}

// Differs from Pause only in the state recorded; the position is not moved back to the start.
HRESULT GstPipeline::Stop()
{
    if (!m_rendered) return E_UNEXPECTED;
    // Stays prerolled: a stopped graph still seeks and shows its picture.
    const HRESULT hr = ChangeResult(gst_element_set_state(m_playbin, GST_STATE_PAUSED));
    if (Succeeded(hr)) m_state = State_Stopped;
    return hr;
}

HRESULT GstPipeline::GetState(DWORD timeoutMs, FilterState* state)
{
    if (!state) return E_POINTER;
    if (!m_rendered) {
        *state = State_Stopped;
        return S_OK;
    }
    // *state is the state last asked for; the returned code tells whether it has been reached.
    const HRESULT hr = Settle(timeoutMs);
    *state = m_state;
    return hr;
}

HRESULT GstPipeline::Duration(double* seconds)
{
    if (!seconds) return E_POINTER;
    if (!m_rendered) return E_UNEXPECTED;
    // A scanned duration is exact; the parser's later estimate is not.
    if (m_scannedDuration >= 0) {
        *seconds = m_scannedDuration;
        return S_OK;
    }
    gint64 ns = 0;
    if (gst_element_query_duration(m_playbin, GST_FORMAT_TIME, &ns) && ns > 0) {
        *seconds = static_cast<double>(ns) / GST_SECOND;
        return S_OK;
    }
    return E_FAIL;
}

HRESULT GstPipeline::Position(double* seconds)
{
    if (!seconds) return E_POINTER;
    if (!m_rendered) return E_UNEXPECTED;
    gint64 ns = 0;
    // Not running, the position is the picture on show.
    const bool shown = m_state != State_Running && HasVideo() && m_video->LatestStreamTime(&ns);
    // Falls back to the pipeline's own position when no picture is at hand. With a start of 0.5 s,
    // a stream time of 1.5 s is reported as 1.0.
    if (!shown && (!gst_element_query_position(m_playbin, GST_FORMAT_TIME, &ns) || ns < 0))
        return E_FAIL;
    *seconds = static_cast<double>(std::max<gint64>(0, ns - m_startNs)) / GST_SECOND;
    return S_OK;
}

// Turns seconds from the start into stream time, caps it at the last picture and then picks a way
// to get there: a plain seek when running or without a fixed frame rate, a seek with a wait when
// paused within reach, and SeekAndStep otherwise.
HRESULT GstPipeline::SetPosition(double seconds)
{
    if (!m_rendered) return E_UNEXPECTED;
    // Infinity or NaN has no integer value to round to.
    if (!std::isfinite(seconds)) return E_INVALIDARG;
    GstQuery* query = gst_query_new_seeking(GST_FORMAT_TIME);
    gboolean seekable = FALSE;
    if (gst_element_query(m_playbin, query))
        gst_query_parse_seeking(query, nullptr, &seekable, nullptr, nullptr);
    gst_query_unref(query);
    if (!seekable) return E_NOTIMPL;
    // Negative times count as the start. With a start of 0.5 s, 2.5 s becomes 3000000000 ns.
    gint64 ns =
        m_startNs + (seconds <= 0 ? 0 : static_cast<gint64>(std::llround(seconds * GST_SECOND)));
    gint64 frameNs = 0;
    if (!FrameTiming(&frameNs)) return Seek(ns);
    // A picture short of the limit: a seek to the limit itself may find no picture to show.
    const gint64 reach = m_seekLimitNs >= 0 ? m_seekLimitNs - frameNs : G_MAXINT64;
    // Past the last picture a seek would show none: the end is the last picture.
    double duration = 0;
    // At 25 pictures a second, a 10 s stream starting at 0 has its last picture at 9.96 s.
    if (Succeeded(Duration(&duration)) && duration > 0)
        ns = std::min(ns, m_startNs + static_cast<gint64>(std::llround(duration * GST_SECOND)) - frameNs);
    if (m_state == State_Running) return Seek(std::min(ns, reach));
    if (!m_leadSeeks && ns <= reach) {
        // Paused or stopped, the position is the picture on show: wait for the new one.
        const HRESULT hr = Seek(ns);
        if (Succeeded(hr)) Settle(RenderWaitMs());
        return hr;
    }
    // Paused or stopped: aim before the picture (well before it where seeks land late), then
    // step forward to it. The program-stream demultiplexer may deliver nothing near the end:
    // what it could not reach is not aimed at again, the furthest picture it showed stands in.
    const gint64 lowest = m_leadSeeks ? 0 : m_startNs;
    // When the first pass fails, the second aims no further than the furthest picture shown so
    // far. The lowered m_tailLimitNs is kept for later calls. The loop gives up if there is no
    // such picture or it was already the limit.
    for (int pass = 0; pass < 2; ++pass) {
        if (m_tailLimitNs >= 0) ns = std::min(ns, m_tailLimitNs);
        if (SeekAndStep(ns, frameNs, lowest, reach)) return S_OK;
        if (m_furthestNs <= lowest || m_tailLimitNs == m_furthestNs) break;
        m_tailLimitNs = m_furthestNs;
    }
    // Last resort: a plain seek within the allowed range, whose own result is returned whatever
    // the wait brings.
    const HRESULT hr = Seek(std::clamp<gint64>(ns, lowest, reach));
    Settle(RenderWaitMs());
    return hr;
}

// Seeks at or before ns, then steps forward to the picture there. False means that a seek, wait or
// step failed or no picture was at hand. lowest and reach bound where a seek may aim.
bool GstPipeline::SeekAndStep(gint64 ns, gint64 frameNs, gint64 lowest, gint64 reach)
{
    constexpr gint64 kLead = GST_SECOND;
    gint64 aimed = std::clamp<gint64>(ns - (m_leadSeeks ? kLead : 0), lowest, reach);
    gint64 shown = 0;
    for (int attempt = 0;; ++attempt) {
        if (Failed(Seek(aimed))) return false;
        if (Settle(RenderWaitMs()) != S_OK || !m_video->LatestStreamTime(&shown)) return false;
        // Half a frame of tolerance counts as on target. A later picture means aiming earlier by
        // the overshoot plus the lead: for 10 s, aimed at 9 s and shown 10.5 s, the next aim is
        // 7.5 s. At most four seeks are made.
        if (shown <= ns + frameNs / 2 || aimed == lowest || attempt == 3) break;
        aimed = std::clamp<gint64>(aimed - (shown - ns) - kLead, lowest, reach);
    }
    // A flushing step shows the picture after the ones it skips, or with some demultiplexers the
    // last one skipped: skip one short, then make up what is still missing.
    for (int round = 0; round < 2; ++round) {
        // Half a frame is added to round to the nearest picture. At 40 ms a frame, with 2000 ms
        // wanted and 1200 ms shown, 820 / 40 gives 20, so round 0 skips 19. If that shows 1960 ms,
        // 60 / 40 asks for 1 more; if 2000 ms, 20 / 40 gives 0.
        const gint64 missing = (ns - shown + frameNs / 2) / frameNs;
        if (missing <= 0) break;
        const guint64 skip = static_cast<guint64>(round == 0 && missing > 1 ? missing - 1 : missing);
        if (!gst_element_send_event(m_playbin,
                                    gst_event_new_step(GST_FORMAT_BUFFERS, skip, 1.0, TRUE, FALSE)))
            return false;
        if (Settle(RenderWaitMs()) != S_OK || !m_video->LatestStreamTime(&shown)) return false;
    }
    m_furthestNs = std::max(m_furthestNs, shown);
    return true;
}

// Length of one picture, or false without video or a fixed rate. 30000/1001 pictures a second give
// 33366666 ns; the scaling function avoids overflow in the product.
bool GstPipeline::FrameTiming(gint64* frameNs) const
{
    int num = 0, den = 0;
    if (!HasVideo() || Failed(m_video->Format(nullptr, nullptr, &num, &den)) || num <= 0 || den <= 0)
        return false;
    *frameNs = static_cast<gint64>(gst_util_uint64_scale(GST_SECOND, den, num));
    return true;
}

// Takes stream time, with the start already added, and returns before the new picture is there.
// ACCURATE asks for the exact time instead of the nearest key frame.
HRESULT GstPipeline::Seek(gint64 streamNs)
{
    // A flushing seek restarts the streams that an error stopped.
    {
        // Left set, an old error would make the next Settle fail. Its queued event stays for
        // GetEvent.
        std::lock_guard lock(m_bus->mutex);
        m_bus->error = false;
    }
    const bool ok = gst_element_seek_simple(
        m_playbin, GST_FORMAT_TIME,
        static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), streamNs);
    return ok ? S_OK : E_FAIL;
}

HRESULT GstPipeline::AvgTimePerFrame(double* seconds) const
{
    if (!seconds) return E_POINTER;
    if (!HasVideo()) return E_NOINTERFACE;
    // The rate is a fraction, so its inverse is the time: 25/1 gives 0.04 s.
    int num = 0, den = 0;
    if (Failed(m_video->Format(nullptr, nullptr, &num, &den)) || num <= 0 || den <= 0)
        return E_FAIL;
    *seconds = static_cast<double>(den) / num;
    return S_OK;
}

HRESULT GstPipeline::SourceSize(int* width, int* height) const
{
    if (!HasVideo()) return E_NOINTERFACE;
    return m_video->Format(width, height, nullptr, nullptr);
}

HRESULT GstPipeline::CurrentImage(std::int32_t* size, std::uint8_t* image) const
{
    if (!HasVideo()) return E_NOINTERFACE;
    return m_video->Image(size, image);
}

HRESULT GstPipeline::SetVolume(std::int32_t volume)
{
    if (!HasAudio()) return E_NOINTERFACE;
    if (volume < -10000 || volume > 0) return E_INVALIDARG;
    // Hundredths of a decibel; the bottom of the range is silence.
    const double linear = volume <= -10000 ? 0.0 : std::pow(10.0, volume / 2000.0);
    g_object_set(m_volume, "volume", linear, nullptr);
    m_volumeValue = volume;
    return S_OK;
}

// Returns the value as it was set; working back from the element's factor would round, and silence
// has no logarithm.
HRESULT GstPipeline::GetVolume(std::int32_t* volume) const
{
    if (!volume) return E_POINTER;
    if (!HasAudio()) return E_NOINTERFACE;
    *volume = m_volumeValue;
    return S_OK;
}

HRESULT GstPipeline::SetBalance(std::int32_t balance)
{
    if (!HasAudio()) return E_NOINTERFACE;
    if (balance < -10000 || balance > 10000) return E_INVALIDARG;
    // The element takes -1 to 1, so -2500 becomes -0.25.
    g_object_set(m_panorama, "panorama", static_cast<gfloat>(balance / 10000.0), nullptr);
    m_balanceValue = balance;
    return S_OK;
}

HRESULT GstPipeline::GetBalance(std::int32_t* balance) const
{
    if (!balance) return E_POINTER;
    if (!HasAudio()) return E_NOINTERFACE;
    *balance = m_balanceValue;
    return S_OK;
}

// Takes the oldest event off the queue, so each event reaches one caller only. A timeout of 0 just
// looks; E_ABORT means nothing came in time.
HRESULT GstPipeline::GetEvent(std::int32_t* code, DWORD timeoutMs)
{
    if (!code) return E_POINTER;
    BusState& state = *m_bus;
    std::unique_lock lock(state.mutex);
    // Tested under the lock at each wake-up, as a wait can end without an event.
    const auto ready = [&state] { return !state.events.empty(); };
    if (timeoutMs == INFINITE)
        state.eventReady.wait(lock, ready);
    else if (!state.eventReady.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready))
        return E_ABORT;
    *code = state.events.front();
    state.events.pop_front();
    return S_OK;
}

RendererWindow GstPipeline::GetVideoWindow() const
{
    return m_video->GetWindow();
}

// Needs no HasVideo check: m_video stays with the pipeline after its renderer is removed.
void GstPipeline::SetVideoWindow(const RendererWindow& window)
{
    m_video->SetWindow(window);
}

} // namespace am::detail
