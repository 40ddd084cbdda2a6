/*
 * Forwards each transport call to the shared pipeline, which holds all the playback state.
 */
#include "platform/activemovie/MediaControl.h"

#include "platform/activemovie/Pipeline.h"

namespace am {

MediaControl::MediaControl(std::shared_ptr<detail::Pipeline> pipeline) : m_pipeline(std::move(pipeline)) {}

HRESULT MediaControl::Run() { return m_pipeline->Run(); }
HRESULT MediaControl::Pause() { return m_pipeline->Pause(); }
HRESULT MediaControl::Stop() { return m_pipeline->Stop(); }

HRESULT MediaControl::GetState(DWORD timeoutMs, std::int32_t* state)
{
    if (!state) return E_POINTER;
    FilterState s = State_Stopped;
    // A local FilterState takes the answer, so *state is written even when the call fails.
    const HRESULT hr = m_pipeline->GetState(timeoutMs, &s);
    *state = s;
    return hr;
}

} // namespace am
