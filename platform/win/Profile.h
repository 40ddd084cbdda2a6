#pragma once
// Profile files with private-profile semantics: "[Section]" and "key=value" lines; section and
// key names match case-insensitively and keep their inner blanks; values are kept as written.
// Every write goes to the file at once.
//
// The private profile is named after the executable with ".INI" and lives in the user's config
// folder ($KIVOSTREAM_CONFIG_DIR, else $XDG_CONFIG_HOME/kivostream, else ~/.config/kivostream);
// the Windows profile (WIN.INI) lives beside it.

#include <string>
#include <vector>

namespace win {

std::string ConfigFolder();
std::string PrivateProfilePath();
std::string WindowsProfilePath();
// The executable's base name used for the private profile, "kivostream" by default.
void SetApplicationName(const std::string& name);

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& file);
int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& file);
// An empty optional key deletes nothing; use DeletePrivateProfileKey / DeletePrivateProfileSection.
bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& file);
bool DeletePrivateProfileKey(const std::string& section, const std::string& key,
                             const std::string& file);
bool DeletePrivateProfileSection(const std::string& section, const std::string& file);
std::vector<std::string> GetPrivateProfileKeys(const std::string& section,
                                               const std::string& file);

// The application's own profile (PrivateProfilePath()).
std::string GetProfileString(const std::string& section, const std::string& key,
                             const std::string& defaultValue);
int GetProfileInt(const std::string& section, const std::string& key, int defaultValue);
bool WriteProfileString(const std::string& section, const std::string& key,
                        const std::string& value);
bool WriteProfileInt(const std::string& section, const std::string& key, int value);

// The Windows profile (WindowsProfilePath()), e.g. section "DataTbl".
std::string GetWindowsProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue);
bool WriteWindowsProfileString(const std::string& section, const std::string& key,
                               const std::string& value);

} // namespace win
