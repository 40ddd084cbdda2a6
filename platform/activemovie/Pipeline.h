#pragma once
// One file's media pipeline as the graph's interfaces reach it. Internal to the media filter
// graph. The pipeline itself (GstPipeline, over GStreamer) lives in kivactivemovie.so, which is
// loaded when the first graph is made, so the media libraries are not among those the program
// starts with.
//
// Once rendered the pipeline is kept prerolled: stopped and paused differ only in the state the
// media control reports, so a stopped graph still seeks and still has a picture to grab. Every
// wait for a state change is bounded by the caller's time-out and ends early on a pipeline error.
//
// The control calls are made by one caller at a time (the player is serialised by the decoder
// switch); the streaming threads reach only the bus handler and the renderers.

#include "platform/activemovie/AmTypes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace am::detail {

// The video renderer's window properties (see VideoWindow.h).
struct RendererWindow {
    HWND owner = 0;
    std::int32_t style = WS_CHILD;
    bool backgroundPalette = false;
    int left = 0, top = 0, width = 0, height = 0;
    bool visible = false;
};

class Pipeline {
public:
    // Loads the pipeline's library at the first call. nullptr with the reason in *hr:
    // E_MOD_NOT_FOUND when the library cannot be loaded (why goes to the log), E_FAIL when
    // GStreamer or its elements are missing.
    static std::shared_ptr<Pipeline> Create(HRESULT* hr);
    virtual ~Pipeline() = default;

    virtual HRESULT RenderFile(const std::string& path) = 0;
    virtual bool Rendered() const = 0;
    virtual bool HasVideo() const = 0;
    virtual bool HasAudio() const = 0;
    virtual HRESULT RemoveRenderer(bool video) = 0;

    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT GetState(DWORD timeoutMs, FilterState* state) = 0;

    virtual HRESULT Duration(double* seconds) = 0;
    virtual HRESULT Position(double* seconds) = 0;
    virtual HRESULT SetPosition(double seconds) = 0;

    virtual HRESULT AvgTimePerFrame(double* seconds) const = 0;
    virtual HRESULT SourceSize(int* width, int* height) const = 0;
    virtual HRESULT CurrentImage(std::int32_t* size, std::uint8_t* image) const = 0;

    virtual HRESULT SetVolume(std::int32_t volume) = 0;
    virtual HRESULT GetVolume(std::int32_t* volume) const = 0;
    virtual HRESULT SetBalance(std::int32_t balance) = 0;
    virtual HRESULT GetBalance(std::int32_t* balance) const = 0;

    // The next EC_* event, waiting at most timeoutMs; E_ABORT when none came.
    virtual HRESULT GetEvent(std::int32_t* code, DWORD timeoutMs) = 0;

    // Of the video renderer; only while HasVideo(). May be set from any thread.
    virtual RendererWindow GetVideoWindow() const = 0;
    virtual void SetVideoWindow(const RendererWindow& window) = 0;

protected:
    Pipeline() = default;
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;
};

} // namespace am::detail
