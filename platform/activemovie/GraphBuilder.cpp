/*
 * Makes the pipeline for one file and hands out small objects that control it. Each object holds
 * the same shared pipeline, so a change made through one is seen by the others, and the pipeline
 * lives until the last holder lets go. RenderFile has to succeed before Hand gives out an
 * interface.
 */
#include "platform/activemovie/GraphBuilder.h"

#include "platform/activemovie/BaseFilter.h"
#include "platform/activemovie/BasicAudio.h"
#include "platform/activemovie/BasicVideo.h"
#include "platform/activemovie/MediaControl.h"
#include "platform/activemovie/MediaEvent.h"
#include "platform/activemovie/MediaPosition.h"
#include "platform/activemovie/Pipeline.h"

namespace am {

HRESULT GraphBuilder::Create(std::shared_ptr<GraphBuilder>* out)
{
    if (!out) return E_POINTER;
    HRESULT hr = E_FAIL;
    std::shared_ptr<detail::Pipeline> pipeline = detail::Pipeline::Create(&hr);
    if (!pipeline) return hr;
    // The constructor is private and out of reach for make_shared, hence the plain new.
    out->reset(new GraphBuilder(std::move(pipeline)));
    return S_OK;
}

GraphBuilder::GraphBuilder(std::shared_ptr<detail::Pipeline> pipeline)
    : m_pipeline(std::move(pipeline))
{
}

HRESULT GraphBuilder::RenderFile(const std::string& path)
{
    return m_pipeline->RenderFile(path);
}

HRESULT GraphBuilder::FindFilterByName(const std::string& name, std::shared_ptr<BaseFilter>* out)
{
    if (!out) return E_POINTER;
    const bool present = (name == kVideoRendererName && m_pipeline->HasVideo()) ||
                         (name == kAudioRendererName && m_pipeline->HasAudio());
    if (!present) return VFW_E_NOT_FOUND;
    *out = std::make_shared<BaseFilter>(m_pipeline, name);
    return S_OK;
}

HRESULT GraphBuilder::RemoveFilter(const std::shared_ptr<BaseFilter>& filter)
{
    if (!filter) return E_POINTER;
    // A filter from another graph can bear the same name; comparing pipelines keeps it from
    // removing this graph's renderer.
    if (filter->m_pipeline != m_pipeline) return VFW_E_NOT_FOUND;
    if (filter->Name() == kVideoRendererName) return m_pipeline->RemoveRenderer(true);
    if (filter->Name() == kAudioRendererName) return m_pipeline->RemoveRenderer(false);
    return VFW_E_NOT_FOUND;
}

namespace {
// The order of the checks decides the code: before rendering the answer is E_UNEXPECTED, even
// where the renderer is absent too. On failure *out is left as it was.
template <class I>
HRESULT Hand(const std::shared_ptr<detail::Pipeline>& p, bool available, std::shared_ptr<I>* out)
{
    if (!out) return E_POINTER;
    if (!p->Rendered()) return E_UNEXPECTED;
    if (!available) return E_NOINTERFACE;
    *out = std::make_shared<I>(p);
    return S_OK;
}
} // namespace

HRESULT GraphBuilder::QueryMediaControl(std::shared_ptr<MediaControl>* out)
{
    return Hand(m_pipeline, true, out);
}

HRESULT GraphBuilder::QueryMediaPosition(std::shared_ptr<MediaPosition>* out)
{
    return Hand(m_pipeline, true, out);
}

HRESULT GraphBuilder::QueryMediaEvent(std::shared_ptr<MediaEvent>* out)
{
    return Hand(m_pipeline, true, out);
}

HRESULT GraphBuilder::QueryBasicVideo(std::shared_ptr<BasicVideo>* out)
{
    return Hand(m_pipeline, m_pipeline->HasVideo(), out);
}

HRESULT GraphBuilder::QueryBasicAudio(std::shared_ptr<BasicAudio>* out)
{
    return Hand(m_pipeline, m_pipeline->HasAudio(), out);
}

} // namespace am
