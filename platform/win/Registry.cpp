/*
 * Looks up registry values in an INI file that is loaded again for each query.
 */
#include "platform/win/Registry.h"

#include "platform/win/IniFile.h"

#include <cstdlib>

namespace win {

std::string RegistryFilePath() {
    const char* v = std::getenv("KIVOSTREAM_REGISTRY");
    // A variable set to an empty string counts as unset.
    return (v && *v) ? std::string(v) : std::string("/etc/kivostream/registry.ini");
}

std::optional<std::string> RegQueryString(const std::string& hive, const std::string& keyPath,
                                          const std::string& valueName) {
    return IniFile::Load(RegistryFilePath()).Get(hive + "\\" + keyPath, valueName);
}

} // namespace win
