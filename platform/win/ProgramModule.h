#pragma once
// The program's own libraries (the boards' and the media player's): where they are, and loading
// one for its table of calls.

#include <filesystem>
#include <string>

namespace win {

// The folder the running program is in; the working folder when that cannot be read.
std::filesystem::path ProgramFolder();

// `fileName` beside the program, else in the installed layout (bin/ and lib/kivostream/); the
// first of those when neither exists.
std::string ProgramModulePath(const std::string& fileName, const std::filesystem::path& programFolder = ProgramFolder());

template <class Table>
struct ModuleTable {
    const Table* table = nullptr;
    std::string error; // why table is null
};

struct ModuleEntry {
    void* library = nullptr;
    void* entry = nullptr;
    std::string error; // why entry is null
};
// Loads the library at `path` and finds its entry `entryName`; `what` names it in the error.
ModuleEntry OpenModuleEntry(const std::string& path, const char* entryName, const std::string& what);
void CloseModule(void* library);

// Loads the library at `path` for good and asks its entry `entryName` (no arguments, returns a
// pointer to its table). `what` names the library in the error.
template <class Table>
ModuleTable<Table> LoadModuleTable(const std::string& path, const char* entryName, const std::string& what)
{
    ModuleTable<Table> module;
    ModuleEntry opened = OpenModuleEntry(path, entryName, what);
    if (!opened.entry) {
        module.error = std::move(opened.error);
        return module;
    }
    module.table = reinterpret_cast<const Table* (*)()>(opened.entry)();
    if (!module.table) {
        module.error = what + " " + path + " gives no calls";
        CloseModule(opened.library);
    }
    return module;
}

} // namespace win
