#pragma once
// Duration and current position in seconds. Setting the position seeks to the exact picture (a
// paused graph shows it once GetState reports the pause again); E_NOTIMPL when the file cannot
// be sought.

#include "platform/activemovie/AmTypes.h"

#include <memory>

namespace am {

namespace detail { class Pipeline; }

class MediaPosition {
public:
    explicit MediaPosition(std::shared_ptr<detail::Pipeline> pipeline);
    HRESULT GetDuration(double* seconds);
    HRESULT GetCurrentPosition(double* seconds);
    HRESULT SetCurrentPosition(double seconds);

private:
    std::shared_ptr<detail::Pipeline> m_pipeline;
};

} // namespace am
