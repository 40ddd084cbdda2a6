#pragma once
// Run, pause and stop the graph, and read its state. A change may complete in the background
// (S_FALSE); GetState waits for it at most timeoutMs (INFINITE waits without bound) and answers
// VFW_S_STATE_INTERMEDIATE when the time ran out, E_FAIL when the change failed or playback
// stopped on an error. Stop keeps the position: the caller sets it.

#include "platform/activemovie/AmTypes.h"

#include <memory>

namespace am {

namespace detail { class Pipeline; }

class MediaControl {
public:
    explicit MediaControl(std::shared_ptr<detail::Pipeline> pipeline);
    HRESULT Run();
    HRESULT Pause();
    HRESULT Stop();
    // *state is a FilterState.
    HRESULT GetState(DWORD timeoutMs, std::int32_t* state);

private:
    std::shared_ptr<detail::Pipeline> m_pipeline;
};

} // namespace am
