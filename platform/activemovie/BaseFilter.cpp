/*
 * Pairs a renderer's name with the shared pipeline, so the video renderer can hand out a window on
 * it.
 */
#include "platform/activemovie/BaseFilter.h"

#include "platform/activemovie/Pipeline.h"
#include "platform/activemovie/VideoWindow.h"

namespace am {

BaseFilter::BaseFilter(std::shared_ptr<detail::Pipeline> pipeline, std::string name)
    : m_pipeline(std::move(pipeline)), m_name(std::move(name))
{
}

HRESULT BaseFilter::QueryVideoWindow(std::shared_ptr<VideoWindow>* out)
{
    if (!out) return E_POINTER;
    if (m_name != kVideoRendererName) return E_NOINTERFACE;
    // Asked at each call, since the renderer can be removed later.
    if (!m_pipeline->HasVideo()) return VFW_E_NOT_FOUND;
    *out = std::make_shared<VideoWindow>(m_pipeline);
    return S_OK;
}

} // namespace am
