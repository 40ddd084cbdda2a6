// The entry of kivactivemovie.so: the calls of the GStreamer player, the module's only exported
// symbol.

#include "platform/activemovie/GraphModule.h"
#include "platform/activemovie/GstPipeline.h"

extern "C" [[gnu::visibility("default")]] const am::detail::GraphCalls* KivActiveMovieCalls()
{
    static const am::detail::GraphCalls calls{
        [](am::HRESULT* hr) -> std::shared_ptr<am::detail::Pipeline> {
            return am::detail::GstPipeline::Create(hr);
        },
        &am::GetRendererStats,
        &am::ResetRendererStats,
    };
    return &calls;
}
