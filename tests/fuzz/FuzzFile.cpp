/*
 * Both functions settle their path once, on the first call, so the returned references stay valid
 * until exit; a failed create or write aborts.
 */
#include "tests/fuzz/FuzzFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fuzz {

const std::string& ScratchFolder()
{
    static const std::string folder = [] {
        std::string pattern = std::filesystem::temp_directory_path() / "kivfuzz.XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        // The atexit handler cannot capture, so it reads a static. Constructed before the handler
        // is registered, the string is destroyed only after the handler has run.
        static std::string removeAtExit = pattern;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removeAtExit, ec);
        });
        return pattern;
    }();
    return folder;
}

const std::string& WriteInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = ScratchFolder() + "/input";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        std::abort();
    return path;
}

} // namespace fuzz
