#pragma once
// The media filter graph for one file: render it, find and remove its renderers, and obtain the
// interfaces that control it. An interface keeps the graph alive while it is held.
//
// Result codes as in AmTypes.h: negative for a failure.

#include "platform/activemovie/AmTypes.h"

#include <memory>
#include <string>

namespace am {

namespace detail { class Pipeline; }
class BaseFilter;
class MediaControl;
class MediaPosition;
class MediaEvent;
class BasicVideo;
class BasicAudio;

class GraphBuilder {
public:
    // E_MOD_NOT_FOUND when the graph's library (kivactivemovie.so) cannot be loaded, the reason
    // logged; E_FAIL when the media framework or its player elements are not installed.
    static HRESULT Create(std::shared_ptr<GraphBuilder>* out);

    // Builds the graph for the file and prerolls it, so a file that cannot be played fails here:
    // VFW_E_NOT_FOUND (no such file), VFW_E_CANNOT_RENDER (no stream that can be played),
    // VFW_E_TIMEOUT (the file did not deliver within the render wait). One file per graph.
    // Afterwards the graph is stopped at the start.
    HRESULT RenderFile(const std::string& path);

    // kVideoRendererName or kAudioRendererName; VFW_E_NOT_FOUND when the file has no such
    // stream or the renderer was removed.
    HRESULT FindFilterByName(const std::string& name, std::shared_ptr<BaseFilter>* out);
    // The stream keeps playing in time, unseen or unheard.
    HRESULT RemoveFilter(const std::shared_ptr<BaseFilter>& filter);

    // E_UNEXPECTED before a file is rendered; E_NOINTERFACE for basic video without a video
    // renderer and basic audio without an audio renderer.
    HRESULT QueryMediaControl(std::shared_ptr<MediaControl>* out);
    HRESULT QueryMediaPosition(std::shared_ptr<MediaPosition>* out);
    HRESULT QueryMediaEvent(std::shared_ptr<MediaEvent>* out);
    HRESULT QueryBasicVideo(std::shared_ptr<BasicVideo>* out);
    HRESULT QueryBasicAudio(std::shared_ptr<BasicAudio>* out);

private:
    explicit GraphBuilder(std::shared_ptr<detail::Pipeline> pipeline);
    std::shared_ptr<detail::Pipeline> m_pipeline;
};

} // namespace am
