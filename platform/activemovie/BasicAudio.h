#pragma once
// Volume in hundredths of a decibel (-10000 silent .. 0 full) and balance (-10000 left ..
// 10000 right); E_INVALIDARG outside those ranges.

#include "platform/activemovie/AmTypes.h"

#include <cstdint>
#include <memory>

namespace am {

namespace detail { class Pipeline; }

class BasicAudio {
public:
    explicit BasicAudio(std::shared_ptr<detail::Pipeline> pipeline);
    HRESULT SetVolume(std::int32_t volume);
    HRESULT GetVolume(std::int32_t* volume);
    HRESULT SetBalance(std::int32_t balance);
    HRESULT GetBalance(std::int32_t* balance);

private:
    std::shared_ptr<detail::Pipeline> m_pipeline;
};

} // namespace am
