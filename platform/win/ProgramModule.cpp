/*
 * Finds the program's own libraries relative to the running executable and loads them, reporting
 * failures as text in the result instead of throwing them. A ModuleEntry with a null entry has a
 * null library as well, so its caller has nothing to close.
 */
#include "platform/win/ProgramModule.h"

#include <dlfcn.h>
#include <system_error>

namespace fs = std::filesystem;

namespace win {

namespace {

std::string LastDlError()
{
    // Reading dlerror also clears it, so the message is fetched once, straight after the call that
    // failed.
    const char* why = dlerror();
    return why ? why : "unknown reason";
}

} // namespace

fs::path ProgramFolder()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path(ec) : exe.parent_path();
}

std::string ProgramModulePath(const std::string& fileName, const fs::path& programFolder)
{
    // For the folder /opt/k/bin the second candidate normalises to /opt/k/lib/kivostream plus the
    // file name.
    const fs::path candidates[] = {programFolder / fileName,
                                   programFolder / ".." / "lib" / "kivostream" / fileName};
    std::error_code ec;
    for (const fs::path& c : candidates)
        if (fs::exists(c, ec)) return c.lexically_normal().string();
    return candidates[0].string();
}

ModuleEntry OpenModuleEntry(const std::string& path, const char* entryName, const std::string& what)
{
    ModuleEntry module;
    const std::string named = what + " " + path;
    module.library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module.library) {
        module.error = named + " cannot be loaded: " + LastDlError();
        return module;
    }
    module.entry = dlsym(module.library, entryName);
    if (!module.entry) {
        // The reason is read before the library is closed, because dlclose may replace the pending
        // dlerror text.
        module.error = named + " has no entry " + entryName + ": " + LastDlError();
        CloseModule(module.library);
        module.library = nullptr;
    }
    return module;
}

void CloseModule(void* library)
{
    if (library) dlclose(library);
}

} // namespace win
