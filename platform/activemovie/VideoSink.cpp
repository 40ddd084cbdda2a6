/*
 * Receives decoded pictures from an appsink and keeps the newest one for painting and grabbing.
 * The streaming thread comes in through the appsink callbacks and Keep, which swaps the sample
 * under m_mutex and posts an event to the attached widget. Readers take their own reference
 * through Latest, so they work on a picture without holding the lock. Window changes go the other
 * way: SetWindow stores them under the same lock and Apply carries them out on the GUI thread,
 * creating, moving or deleting the widget.
 */
#include "platform/activemovie/VideoSink.h"

#include "platform/activemovie/RendererStats.h"
#include "platform/activemovie/VideoSurface.h"

#include <QApplication>
#include <QThread>

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <atomic>
#include <cstring>
#include <functional>

namespace am {

namespace {
// Atomic because the streaming thread counts deliveries while the GUI thread counts paints.
std::atomic<std::uint64_t> g_delivered{0};
std::atomic<std::uint64_t> g_shown{0};

constexpr std::int32_t kInfoHeaderSize = 40;
// Larger pictures than this are not MPEG pictures: refuse them rather than allocate.
constexpr std::int64_t kMaxImageBytes = 256LL * 1024 * 1024;

// Writes the low byte first whatever the host's byte order, as bitmap headers require: 24 becomes
// 18 00 in hex.
void PutU16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutU32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

bool HaveGui()
{
    // The cast also fails for a plain QCoreApplication or QGuiApplication, neither of which can
    // host widgets.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// Widgets are touched on the GUI thread only; from another thread the work is queued there.
void OnGuiThread(std::function<void()> work)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without a GUI the work is dropped, not kept for later.
    if (!app || !HaveGui()) return;
    if (QThread::currentThread() == app->thread())
        work();
    else
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

} // namespace

RendererStats GetRendererStats()
{
    // Two separate loads: a picture arriving in between can make the pair differ by a moment.
    return {g_delivered.load(), g_shown.load()};
}

void ResetRendererStats()
{
    g_delivered = 0;
    g_shown = 0;
}

namespace detail {

void CountShown()
{
    ++g_shown;
}

std::shared_ptr<VideoSink> VideoSink::Create()
{
    GError* error = nullptr;
    // BGRx gives four bytes a pixel in one plane, which Image and the widget both rely on. TRUE
    // exposes the unlinked converter input as a pad of the bin, so the bin can be used as a single
    // sink.
    GstElement* bin = gst_parse_bin_from_description(
        "videoconvert ! appsink name=picture caps=video/x-raw,format=BGRx sync=true "
        "max-buffers=1 enable-last-sample=false",
        TRUE, &error);
    if (!bin) {
        if (error) g_error_free(error);
        return nullptr;
    }
    std::shared_ptr<VideoSink> sink(new VideoSink);
    // Turns the floating reference into one this object owns, so the bin outlives its removal from
    // a pipeline.
    sink->m_bin = GST_ELEMENT(gst_object_ref_sink(bin));
    gst_object_set_name(GST_OBJECT(bin), kVideoRendererName);
    // The lookup returns a new reference, which the destructor gives back.
    sink->m_appsink = gst_bin_get_by_name(GST_BIN(bin), "picture");
    GstAppSinkCallbacks callbacks = {};
    callbacks.new_preroll = [](GstAppSink* s, gpointer self) { return OnPreroll(GST_ELEMENT(s), self); };
    callbacks.new_sample = [](GstAppSink* s, gpointer self) { return OnSample(GST_ELEMENT(s), self); };
    // The pipeline (and with it the appsink) goes before this object: see Pipeline's destructor.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink->m_appsink), &callbacks, sink.get(), nullptr);
    return sink;
}

VideoSink::~VideoSink()
{
    if (m_latest) gst_sample_unref(m_latest);
    if (m_appsink) gst_object_unref(m_appsink);
    if (m_bin) gst_object_unref(m_bin);
}

// Reports OK even when no sample could be pulled, so a missing picture does not end the stream.
GstFlowReturn VideoSink::OnPreroll(GstElement* sink, gpointer self)
{
    GstSample* sample = gst_app_sink_pull_preroll(GST_APP_SINK(sink));
    if (sample) static_cast<VideoSink*>(self)->Keep(sample);
    return GST_FLOW_OK;
}

GstFlowReturn VideoSink::OnSample(GstElement* sink, gpointer self)
{
    GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
    if (sample) static_cast<VideoSink*>(self)->Keep(sample);
    return GST_FLOW_OK;
}

// Takes over the caller's reference: the sample is either stored or released here.
void VideoSink::Keep(GstSample* sample)
{
    GstSample* old = nullptr;
    {
        std::lock_guard lock(m_mutex);
        // A playing pipeline hands the prerolled picture to both callbacks: count it once.
        if (m_latest && gst_sample_get_buffer(m_latest) == gst_sample_get_buffer(sample)) {
            gst_sample_unref(sample);
            return;
        }
        old = m_latest;
        m_latest = sample;
        ++m_serial;
        ++g_delivered;
        // The widget clears this pointer under the lock before it goes, so the event never
        // reaches a deleted widget.
        if (m_surface) QCoreApplication::postEvent(m_surface, new QEvent(QEvent::Type(VideoSurface::NewPictureEvent())));
    }
    // Released outside the lock, so freeing a picture does not hold up readers.
    if (old) gst_sample_unref(old);
}

// Reads the caps of the latest sample, so it follows a change of format in mid-stream. Each null
// output is skipped.
HRESULT VideoSink::Format(int* width, int* height, int* fpsNum, int* fpsDen) const
{
    GstSample* sample = Latest();
    if (!sample) return E_FAIL;
    GstVideoInfo info;
    const bool ok = gst_sample_get_caps(sample) && gst_video_info_from_caps(&info, gst_sample_get_caps(sample));
    gst_sample_unref(sample);
    if (!ok) return E_FAIL;
    if (width) *width = GST_VIDEO_INFO_WIDTH(&info);
    if (height) *height = GST_VIDEO_INFO_HEIGHT(&info);
    if (fpsNum) *fpsNum = GST_VIDEO_INFO_FPS_N(&info);
    if (fpsDen) *fpsDen = GST_VIDEO_INFO_FPS_D(&info);
    return S_OK;
}

// A caller first passes a null image to learn the size, then calls again with a buffer. A picture
// of another size may arrive in between, so the second call checks *size again.
HRESULT VideoSink::Image(std::int32_t* size, std::uint8_t* image) const
{
    if (!size) return E_POINTER;
    GstSample* sample = Latest();
    if (!sample) return E_UNEXPECTED;
    HRESULT hr = S_OK;
    GstVideoInfo info;
    GstVideoFrame frame;
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)) {
        gst_sample_unref(sample);
        return E_FAIL;
    }
    const int width = GST_VIDEO_INFO_WIDTH(&info);
    const int height = GST_VIDEO_INFO_HEIGHT(&info);
    // Rounds a row up to a multiple of 4: 353 pixels take 1059 bytes, stored as 1060. The 64-bit
    // arithmetic keeps large dimensions from overflowing before the limit is tested.
    const std::int64_t stride = (static_cast<std::int64_t>(width) * 3 + 3) & ~std::int64_t{3};
    const std::int64_t total = kInfoHeaderSize + stride * height;
    if (width <= 0 || height <= 0 || total > kMaxImageBytes) {
        hr = E_FAIL;
    } else if (!image) {
        *size = static_cast<std::int32_t>(total);
    } else if (*size < total) {
        hr = E_INVALIDARG;
    } else if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
        hr = E_FAIL;
    } else {
        // Clears the header fields not set below and the padding at the end of each row.
        std::memset(image, 0, static_cast<std::size_t>(total));
        PutU32(image + 0, kInfoHeaderSize);
        PutU32(image + 4, static_cast<std::uint32_t>(width));
        PutU32(image + 8, static_cast<std::uint32_t>(height)); // positive: bottom-up
        PutU16(image + 12, 1);
        PutU16(image + 14, 24);
        PutU32(image + 16, 0); // uncompressed
        PutU32(image + 20, static_cast<std::uint32_t>(stride * height));
        const auto* src = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
        const int srcStride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* in = src + static_cast<std::int64_t>(srcStride) * y;
            // Turns the picture upside down: with 288 rows, source row 0 goes to output row 287.
            std::uint8_t* out = image + kInfoHeaderSize + stride * (height - 1 - y);
            for (int x = 0; x < width; ++x) {
                // Blue, green and red keep their order; the fourth source byte is dropped.
                out[3 * x + 0] = in[4 * x + 0];
                out[3 * x + 1] = in[4 * x + 1];
                out[3 * x + 2] = in[4 * x + 2];
            }
        }
        gst_video_frame_unmap(&frame);
        *size = static_cast<std::int32_t>(total);
    }
    gst_sample_unref(sample);
    return hr;
}

// The reference is taken under the lock; otherwise Keep could release the sample first.
GstSample* VideoSink::Latest() const
{
    std::lock_guard lock(m_mutex);
    return m_latest ? gst_sample_ref(m_latest) : nullptr;
}

bool VideoSink::LatestStreamTime(gint64* ns) const
{
    GstSample* sample = Latest();
    if (!sample) return false;
    bool ok = false;
    const GstSegment* segment = gst_sample_get_segment(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (segment && buffer && GST_BUFFER_PTS_IS_VALID(buffer) && segment->format == GST_FORMAT_TIME) {
        // Buffer timestamps are relative to the segment; the conversion gives the position within
        // the stream, or NONE for a time outside the segment.
        const guint64 t = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
        if (t != GST_CLOCK_TIME_NONE) {
            *ns = static_cast<gint64>(t);
            ok = true;
        }
    }
    gst_sample_unref(sample);
    return ok;
}

std::uint64_t VideoSink::Serial() const
{
    std::lock_guard lock(m_mutex);
    return m_serial;
}

VideoSink::Window VideoSink::GetWindow() const
{
    std::lock_guard lock(m_mutex);
    return m_window;
}

// The lock is released before Apply can run, since Apply takes it again through GetWindow. The
// weak pointer lets queued work lapse once the renderer is gone.
void VideoSink::SetWindow(const Window& w)
{
    {
        std::lock_guard lock(m_mutex);
        m_window = w;
    }
    std::weak_ptr<VideoSink> weak = weak_from_this();
    OnGuiThread([weak] {
        if (auto self = weak.lock()) self->Apply();
    });
}

void VideoSink::Shutdown()
{
    {
        std::lock_guard lock(m_mutex);
        m_window = Window{};
    }
    // The widget holds a strong reference to this object and this object points back at the
    // widget, so deleting the widget breaks the tie. The captured pointer keeps the renderer alive
    // until that has run.
    std::shared_ptr<VideoSink> self = shared_from_this();
    OnGuiThread([self] { delete self->m_surfaceGuard.data(); });
}

void VideoSink::Apply()
{
    const Window w = GetWindow();
    // Finds only widgets of this process; any other handle counts as no owner and removes the
    // surface.
    QWidget* owner = w.owner ? QWidget::find(static_cast<WId>(w.owner)) : nullptr;
    if (!owner) {
        delete m_surfaceGuard.data();
        return;
    }
    if (!m_surfaceGuard) {
        // The constructor calls Attach, which locks m_mutex, so the lock must not be held here.
        m_surfaceGuard = new VideoSurface(owner, shared_from_this());
    } else if (m_surfaceGuard->parentWidget() != owner) {
        // Changing the parent hides a widget; setVisible below restores it.
        m_surfaceGuard->setParent(owner);
    }
    m_surfaceGuard->setGeometry(w.left, w.top, w.width, w.height);
    m_surfaceGuard->setVisible(w.visible && w.width > 0 && w.height > 0);
    if (m_surfaceGuard->isVisible()) m_surfaceGuard->update();
}

void VideoSink::Attach(VideoSurface* surface)
{
    std::lock_guard lock(m_mutex);
    m_surface = surface;
}

void VideoSink::Detach(VideoSurface* surface)
{
    std::lock_guard lock(m_mutex);
    // A widget that is no longer the attached one must not clear its successor's pointer.
    if (m_surface == surface) m_surface = nullptr;
}

} // namespace detail
} // namespace am
