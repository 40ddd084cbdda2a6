#pragma once
// The media filter graph's player as the program meets it: a library loaded at run time
// (kivactivemovie.so), whose one entry hands out the calls below. The program loads it when it
// makes its first graph (GraphLoader.cpp), so GStreamer and the libraries beneath it come in only
// when a file is played through the graph, not while the program starts.

#include "platform/activemovie/AmTypes.h"
#include "platform/activemovie/RendererStats.h"

#include <memory>

namespace am::detail {

class Pipeline;

struct GraphCalls {
    std::shared_ptr<Pipeline> (*createPipeline)(HRESULT* hr);
    RendererStats (*rendererStats)();
    void (*resetRendererStats)();
};

inline constexpr char kModuleFileName[] = "kivactivemovie.so";
// extern "C" const GraphCalls* KivActiveMovieCalls(void): the module's only exported symbol.
inline constexpr char kModuleEntry[] = "KivActiveMovieCalls";

} // namespace am::detail
