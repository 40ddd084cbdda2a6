/*
 * Passes volume and balance straight to the shared pipeline, which checks the ranges and keeps the
 * values, so BasicAudio objects on one pipeline read the same settings.
 */
#include "platform/activemovie/BasicAudio.h"

#include "platform/activemovie/Pipeline.h"

namespace am {

BasicAudio::BasicAudio(std::shared_ptr<detail::Pipeline> pipeline) : m_pipeline(std::move(pipeline)) {}

HRESULT BasicAudio::SetVolume(std::int32_t volume) { return m_pipeline->SetVolume(volume); }
HRESULT BasicAudio::GetVolume(std::int32_t* volume) { return m_pipeline->GetVolume(volume); }
HRESULT BasicAudio::SetBalance(std::int32_t balance) { return m_pipeline->SetBalance(balance); }
HRESULT BasicAudio::GetBalance(std::int32_t* balance) { return m_pipeline->GetBalance(balance); }

} // namespace am
