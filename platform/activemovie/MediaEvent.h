#pragma once
// The graph's events (EC_COMPLETE at the end of the file, EC_ERRORABORT on an error), in order.

#include "platform/activemovie/AmTypes.h"

#include <memory>

namespace am {

namespace detail { class Pipeline; }

class MediaEvent {
public:
    explicit MediaEvent(std::shared_ptr<detail::Pipeline> pipeline);
    // E_ABORT when no event came within timeoutMs (0 polls).
    HRESULT GetEvent(std::int32_t* code, DWORD timeoutMs);

private:
    std::shared_ptr<detail::Pipeline> m_pipeline;
};

} // namespace am
