#pragma once
// One file's GStreamer pipeline behind the graph's interfaces: a playbin whose renderers are the
// graph's named filters. Built into kivactivemovie.so only; the program reaches it through
// Pipeline.h.

#include "platform/activemovie/Pipeline.h"

#include <gst/gst.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace am::detail {

class VideoSink;

class GstPipeline final : public Pipeline {
public:
    // nullptr with the reason in *hr when GStreamer or its elements are missing.
    static std::shared_ptr<GstPipeline> Create(HRESULT* hr);
    ~GstPipeline() override;

    HRESULT RenderFile(const std::string& path) override;
    bool Rendered() const override { return m_rendered; }
    bool HasVideo() const override { return m_rendered && m_hasVideo; }
    bool HasAudio() const override { return m_rendered && m_hasAudio; }
    HRESULT RemoveRenderer(bool video) override;

    HRESULT Run() override;
    HRESULT Pause() override;
    HRESULT Stop() override;
    HRESULT GetState(DWORD timeoutMs, FilterState* state) override;

    HRESULT Duration(double* seconds) override;
    HRESULT Position(double* seconds) override;
    HRESULT SetPosition(double seconds) override;

    HRESULT AvgTimePerFrame(double* seconds) const override;
    HRESULT SourceSize(int* width, int* height) const override;
    HRESULT CurrentImage(std::int32_t* size, std::uint8_t* image) const override;

    HRESULT SetVolume(std::int32_t volume) override;
    HRESULT GetVolume(std::int32_t* volume) const override;
    HRESULT SetBalance(std::int32_t balance) override;
    HRESULT GetBalance(std::int32_t* balance) const override;

    // The next EC_* event, waiting at most timeoutMs; E_ABORT when none came.
    HRESULT GetEvent(std::int32_t* code, DWORD timeoutMs) override;

    RendererWindow GetVideoWindow() const override;
    void SetVideoWindow(const RendererWindow& window) override;

    // How long a render may take to preroll; KIVOSTREAM_GRAPH_WAIT_MS overrides it.
    static DWORD RenderWaitMs();

private:
    GstPipeline() = default;
    static GstBusSyncReply OnBusMessage(GstBus* bus, GstMessage* message, gpointer self);
    // Waits for the pipeline to settle: S_OK, VFW_S_STATE_INTERMEDIATE when the time ran out,
    // E_FAIL on a failed change or an error.
    HRESULT Settle(DWORD timeoutMs);
    HRESULT Preroll();
    bool ErrorSeen() const;
    // For files whose duration the demultiplexer cannot tell (elementary streams): the file is
    // parsed once, without decoding, to its end. -1 when that fails.
    static double ScanDuration(const std::string& path);

    GstElement* m_playbin = nullptr;
    GstElement* m_audioBin = nullptr;
    GstElement* m_volume = nullptr;
    GstElement* m_panorama = nullptr;
    std::shared_ptr<VideoSink> m_video;

    bool m_rendered = false;
    bool m_hasVideo = false;
    bool m_hasAudio = false;
    FilterState m_state = State_Stopped;
    // Stream times start where the file's first picture is stamped; positions count from there.
    gint64 m_startNs = 0;
    // Where a seek can reach, in stream time: the program and transport demultiplexers clamp
    // seeks to their duration, which spans the clock references, and those start before the
    // first picture. Later pictures are reached by stepping from there.
    gint64 m_seekLimitNs = -1;
    HRESULT Seek(gint64 streamNs);
    // The program-stream demultiplexer lands a seek by the clock references, up to half a second
    // past the picture asked for: its seeks are aimed early and stepped forward.
    bool m_leadSeeks = false;
    gint64 m_furthestNs = 0;   // the furthest picture an exact seek has shown
    gint64 m_tailLimitNs = -1; // beyond this, exact seeks found nothing to show
    // Seeks at or before the picture and steps forward to it; false when that failed.
    bool SeekAndStep(gint64 ns, gint64 frameNs, gint64 lowest, gint64 reach);
    bool FrameTiming(gint64* frameNs) const;
    double m_scannedDuration = -1;
    std::int32_t m_volumeValue = 0;
    std::int32_t m_balanceValue = 0;

    // What the bus handler writes, on the streaming threads. Shared with the handler, so that a
    // pipeline released in the background never calls into a pipeline object that has gone.
    struct BusState {
        std::mutex mutex;
        std::condition_variable eventReady;
        bool error = false;
        std::deque<std::int32_t> events;
    };
    std::shared_ptr<BusState> m_bus = std::make_shared<BusState>();
    // A render that timed out may be stuck in a read that nothing interrupts: such a pipeline
    // is released on a thread of its own, so the caller is not held up.
    bool m_stalled = false;
};

} // namespace am::detail
