// The program's side of the graph's player: kivactivemovie.so is loaded when the first graph is
// made and its pipelines are handed out from then on. The library is looked for where the
// encoder board's driver is: beside the program, then in the installed layout's
// ../lib/kivostream/. When it cannot be loaded, every graph fails with E_MOD_NOT_FOUND and the
// log says which file and why; the player reports the failed graph and the program goes on.

#include "platform/activemovie/GraphModule.h"
#include "platform/activemovie/Pipeline.h"
#include "platform/win/ProgramModule.h"

#include <QLoggingCategory>
#include <QString>

#include <atomic>
#include <mutex>
#include <string>

namespace am {

namespace {

Q_LOGGING_CATEGORY(lcGraphLoad, "kiv.activemovie")

using Module = win::ModuleTable<detail::GraphCalls>; // table is null when the library did not load

// Set once the library is loaded: the renderer's counters are read without loading it.
std::atomic<const detail::GraphCalls*> g_loaded{nullptr};

Module Load()
{
    // Never closed: pipelines released in the background and the renderers' widgets may outlive
    // any graph the program holds.
    return win::LoadModuleTable<detail::GraphCalls>(win::ProgramModulePath(detail::kModuleFileName),
                                                    detail::kModuleEntry, "The media player's library");
}

const Module& Loaded()
{
    static Module module;
    static std::once_flag once;
    std::call_once(once, [] {
        module = Load();
        g_loaded = module.table;
    });
    return module;
}

} // namespace

namespace detail {

std::shared_ptr<Pipeline> Pipeline::Create(HRESULT* hr)
{
    const Module& module = Loaded();
    if (!module.table) {
        *hr = E_MOD_NOT_FOUND;
        qCWarning(lcGraphLoad).noquote() << QString::fromStdString(module.error);
        return nullptr;
    }
    return module.table->createPipeline(hr);
}

} // namespace detail

RendererStats GetRendererStats()
{
    const detail::GraphCalls* calls = g_loaded;
    return calls ? calls->rendererStats() : RendererStats{};
}

void ResetRendererStats()
{
    if (const detail::GraphCalls* calls = g_loaded) calls->resetRendererStats();
}

} // namespace am
