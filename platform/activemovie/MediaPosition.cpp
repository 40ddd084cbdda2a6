/*
 * Passes position calls in seconds straight to the shared pipeline, returning its result
 * unchanged; pointers and ranges are not checked at this level.
 */
#include "platform/activemovie/MediaPosition.h"

#include "platform/activemovie/Pipeline.h"

namespace am {

MediaPosition::MediaPosition(std::shared_ptr<detail::Pipeline> pipeline) : m_pipeline(std::move(pipeline)) {}

HRESULT MediaPosition::GetDuration(double* seconds) { return m_pipeline->Duration(seconds); }
HRESULT MediaPosition::GetCurrentPosition(double* seconds) { return m_pipeline->Position(seconds); }
HRESULT MediaPosition::SetCurrentPosition(double seconds) { return m_pipeline->SetPosition(seconds); }

} // namespace am
