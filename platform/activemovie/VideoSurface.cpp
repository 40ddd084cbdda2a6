/*
 * Paints the newest picture of the VideoSink on the GUI thread. Arrivals come as posted events
 * that only request a repaint; paintEvent then fetches whatever picture is latest, so several
 * arrivals may end in one paint.
 */
#include "platform/activemovie/VideoSurface.h"

#include "platform/activemovie/VideoSink.h"

#include <QEvent>
#include <QImage>
#include <QPainter>

#include <gst/video/video.h>

namespace am::detail {

void CountShown();

int VideoSurface::NewPictureEvent()
{
    // Registered once, at the first call, which may come from either thread; initialising a local
    // static is thread-safe.
    static const int type = QEvent::registerEventType();
    return type;
}

VideoSurface::VideoSurface(QWidget* owner, std::shared_ptr<VideoSink> sink)
    : QWidget(owner), m_sink(std::move(sink))
{
    // Qt may skip clearing the background because paintEvent covers the whole rectangle, with a
    // picture or with black.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    m_sink->Attach(this);
}

VideoSurface::~VideoSurface()
{
    m_sink->Detach(this);
}

bool VideoSurface::event(QEvent* e)
{
    if (e->type() == NewPictureEvent()) {
        update();
        return true;
    }
    return QWidget::event(e);
}

void VideoSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    GstSample* sample = m_sink->Latest();
    const std::uint64_t serial = m_sink->Serial();
    GstVideoInfo info;
    GstVideoFrame frame;
    GstCaps* caps = sample ? gst_sample_get_caps(sample) : nullptr;
    GstBuffer* buffer = sample ? gst_sample_get_buffer(sample) : nullptr;
    if (caps && buffer && gst_video_info_from_caps(&info, caps) &&
        gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
        // The image wraps the mapped memory without copying it, so it must be drawn before the
        // unmap.
        const QImage image(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                           GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                           GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB32);
        painter.drawImage(rect(), image);
        gst_video_frame_unmap(&frame);
        // Repaints of the same picture, after a resize for example, are not counted again.
        if (serial != m_shownSerial) {
            m_shownSerial = serial;
            CountShown();
        }
    } else {
        painter.fillRect(rect(), Qt::black);
    }
    if (sample) gst_sample_unref(sample);
}

} // namespace am::detail
