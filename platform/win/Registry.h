#pragma once
// Read-only registry values, kept in a system file in INI form: the section is the key path with
// its hive, e.g. "[HKEY_LOCAL_MACHINE\SOFTWARE\Velquor\Tavorinex]", the keys are value names.
// The file is $KIVOSTREAM_REGISTRY when set, else /etc/kivostream/registry.ini.

#include <optional>
#include <string>

namespace win {

std::string RegistryFilePath();
// The text of the value, or nothing when the key or the value is missing.
std::optional<std::string> RegQueryString(const std::string& hive, const std::string& keyPath,
                                          const std::string& valueName);

constexpr const char* HKEY_LOCAL_MACHINE = "HKEY_LOCAL_MACHINE";

} // namespace win
