#pragma once
// Counters of the video renderer, process-wide: pictures that reached the renderer and pictures
// painted into an owner window. For benchmarks and tests that wait for a picture.

#include <cstdint>

namespace am {

struct RendererStats {
    std::uint64_t picturesDelivered = 0;
    std::uint64_t picturesShown = 0;
};

RendererStats GetRendererStats();
void ResetRendererStats();

} // namespace am
