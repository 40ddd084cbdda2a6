// Fuzz target: the private-profile (INI) reader. Whatever text it reads, the text it writes back
// reads as the same document; every key listed is found; a key written is read back from the
// rewritten text as written, matched without regard to letter case.
#include "platform/win/IniFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    win::IniFile ini = win::IniFile::Parse(text);
    const std::string written = ini.Text();
    if (win::IniFile::Parse(written).Text() != written)
        std::abort();

    // A section and key named from the input's first line, the way a caller names its own.
    const std::string first = text.substr(0, text.find('\n'));
    const std::string section = first.empty() ? "Settings" : first.substr(0, 8);
    for (const std::string& key : ini.Keys(section)) {
        if (!ini.Get(section, key))
            std::abort();
    }
    win::IniFile edited = ini;
    edited.Set("Fuzz Section", "Some Key", "a value");
    const auto back = win::IniFile::Parse(edited.Text()).Get("FUZZ section", "some KEY");
    if (!back || *back != "a value")
        std::abort();
    return 0;
}
