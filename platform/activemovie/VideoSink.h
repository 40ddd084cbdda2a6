#pragma once
// The graph's "Video Renderer": decoded pictures arrive on the streaming thread, the latest is
// kept for painting and for grabs, and a child widget of the owner window paints it. Without a
// QApplication (or without an owner) nothing is painted: pictures are still received and kept,
// so a headless process plays, seeks and grabs like one with a display.
//
// The window's properties may be set from any thread; widgets are only touched on the GUI thread.

#include "platform/activemovie/Pipeline.h"

#include <QPointer>

#include <gst/gst.h>

#include <cstdint>
#include <memory>
#include <mutex>

namespace am::detail {

class VideoSurface;

class VideoSink : public std::enable_shared_from_this<VideoSink> {
public:
    // nullptr when the elements cannot be made.
    static std::shared_ptr<VideoSink> Create();
    ~VideoSink();
    VideoSink(const VideoSink&) = delete;
    VideoSink& operator=(const VideoSink&) = delete;

    // The bin handed to the pipeline; this object keeps a reference of its own.
    GstElement* Bin() const { return m_bin; }

    // Of the negotiated pictures; E_FAIL before the first one.
    HRESULT Format(int* width, int* height, int* fpsNum, int* fpsDen) const;
    // The latest picture as a packed device-independent bitmap (40-byte info header, 24-bit,
    // bottom-up rows padded to 4 bytes). With image null only *size is set; otherwise *size must
    // hold at least the picture's size.
    HRESULT Image(std::int32_t* size, std::uint8_t* image) const;
    // The latest picture, referenced; nullptr when none. The caller unrefs it.
    GstSample* Latest() const;
    std::uint64_t Serial() const;
    // The stream time of the latest picture: what is on show, whatever a seek asked for.
    bool LatestStreamTime(gint64* ns) const;

    // Window properties.
    using Window = RendererWindow;
    Window GetWindow() const;
    void SetWindow(const Window& w);
    // Ends painting: the widget goes (on the GUI thread), the window properties are cleared.
    void Shutdown();

    // Called by the widget.
    void Attach(VideoSurface* surface);
    void Detach(VideoSurface* surface);

private:
    VideoSink() = default;
    static GstFlowReturn OnPreroll(GstElement* sink, gpointer self);
    static GstFlowReturn OnSample(GstElement* sink, gpointer self);
    void Keep(GstSample* sample);
    void Apply(); // GUI thread

    GstElement* m_bin = nullptr;
    GstElement* m_appsink = nullptr;

    mutable std::mutex m_mutex;
    GstSample* m_latest = nullptr;
    std::uint64_t m_serial = 0;
    Window m_window;
    VideoSurface* m_surface = nullptr; // attached widget, GUI thread owns it
    QPointer<VideoSurface> m_surfaceGuard; // GUI thread only
};

} // namespace am::detail
