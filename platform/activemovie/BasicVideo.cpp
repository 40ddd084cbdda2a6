/*
 * Forwards picture queries to the shared pipeline and returns its codes unchanged, so an object
 * obtained earlier gets E_NOINTERFACE once the video renderer is removed.
 */
#include "platform/activemovie/BasicVideo.h"

#include "platform/activemovie/Pipeline.h"

namespace am {

BasicVideo::BasicVideo(std::shared_ptr<detail::Pipeline> pipeline) : m_pipeline(std::move(pipeline)) {}

HRESULT BasicVideo::GetAvgTimePerFrame(double* seconds) { return m_pipeline->AvgTimePerFrame(seconds); }

HRESULT BasicVideo::GetSourceSize(int* width, int* height)
{
    return m_pipeline->SourceSize(width, height);
}

HRESULT BasicVideo::GetCurrentImage(std::int32_t* size, std::uint8_t* image)
{
    return m_pipeline->CurrentImage(size, image);
}

} // namespace am
