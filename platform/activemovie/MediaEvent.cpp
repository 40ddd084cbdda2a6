/*
 * Hands event waits to the shared pipeline; no event is queued here, and code goes on unchecked.
 */
#include "platform/activemovie/MediaEvent.h"

#include "platform/activemovie/Pipeline.h"

namespace am {

MediaEvent::MediaEvent(std::shared_ptr<detail::Pipeline> pipeline) : m_pipeline(std::move(pipeline)) {}

HRESULT MediaEvent::GetEvent(std::int32_t* code, DWORD timeoutMs)
{
    return m_pipeline->GetEvent(code, timeoutMs);
}

} // namespace am
