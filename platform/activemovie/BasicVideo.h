#pragma once
// The video stream's picture: its size, its average time per frame and a grab of the picture
// last rendered.

#include "platform/activemovie/AmTypes.h"

#include <cstdint>
#include <memory>

namespace am {

namespace detail { class Pipeline; }

class BasicVideo {
public:
    explicit BasicVideo(std::shared_ptr<detail::Pipeline> pipeline);
    // Seconds; E_FAIL for a stream without a fixed rate.
    HRESULT GetAvgTimePerFrame(double* seconds);
    HRESULT GetSourceSize(int* width, int* height);
    // A packed device-independent bitmap: 40-byte info header, then 24-bit bottom-up rows, each
    // padded to 4 bytes. With image null, *size receives the size needed; otherwise *size is the
    // buffer's size (E_INVALIDARG when too small) and receives the size written. E_UNEXPECTED
    // before a picture was rendered.
    HRESULT GetCurrentImage(std::int32_t* size, std::uint8_t* image);

private:
    std::shared_ptr<detail::Pipeline> m_pipeline;
};

} // namespace am
