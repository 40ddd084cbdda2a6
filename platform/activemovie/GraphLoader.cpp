// The program's side of the graph's player: kivactivemovie.so is loaded when the first graph is
// made and its pipelines are handed out from then on. The library is looked for where the
// encoder board's driver is: beside the program, then in the installed layout's
// ../lib/kivostream/. When it cannot be loaded, every graph fails with E_MOD_NOT_FOUND and the
// log says which file and why; the player reports the failed graph and the program goes on.

#include "platform/activemovie/GraphModule.h"
#include "platform/activemovie/Pipeline.h"

#include <QLoggingCategory>
#include <QString>

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace am {

namespace {

Q_LOGGING_CATEGORY(lcGraphLoad, "kiv.activemovie")

struct Module {
    const detail::GraphCalls* calls = nullptr;
    std::string error; // why calls is NULL
};

// Set once the library is loaded: the renderer's counters are read without loading it.
std::atomic<const detail::GraphCalls*> g_loaded{nullptr};

fs::path ProgramFolder()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path(ec) : exe.parent_path();
}

std::string ModulePath()
{
    const fs::path folder = ProgramFolder();
    const fs::path candidates[] = {
        folder / detail::kModuleFileName,
        folder / ".." / "lib" / "kivostream" / detail::kModuleFileName};
    std::error_code ec;
    for (const fs::path& c : candidates)
        if (fs::exists(c, ec)) return c.lexically_normal().string();
    return candidates[0].string();
}

std::string LastDlError()
{
    const char* why = dlerror();
    return why ? why : "unknown reason";
}

Module Load()
{
    Module module;
    const std::string path = ModulePath();
    const std::string what = "The media player's library " + path;
    // Never closed: pipelines released in the background and the renderers' widgets may outlive
    // any graph the program holds.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        module.error = what + " cannot be loaded: " + LastDlError();
        return module;
    }
    auto entry = reinterpret_cast<detail::ModuleEntry>(dlsym(library, detail::kModuleEntry));
    if (!entry) {
        module.error = what + " has no entry " + detail::kModuleEntry + ": " + LastDlError();
        dlclose(library);
        return module;
    }
    module.calls = entry();
    if (!module.calls) {
        module.error = what + " gives no calls";
        dlclose(library);
    }
    return module;
}

const Module& Loaded()
{
    static Module module;
    static std::once_flag once;
    std::call_once(once, [] {
        module = Load();
        g_loaded = module.calls;
    });
    return module;
}

} // namespace

namespace detail {

std::shared_ptr<Pipeline> Pipeline::Create(HRESULT* hr)
{
    const Module& module = Loaded();
    if (!module.calls) {
        *hr = E_MOD_NOT_FOUND;
        qCWarning(lcGraphLoad).noquote() << QString::fromStdString(module.error);
        return nullptr;
    }
    return module.calls->createPipeline(hr);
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
