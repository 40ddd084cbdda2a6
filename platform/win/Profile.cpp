/*
 * Stores settings in INI files and keeps no copy in memory: each read or write loads the file
 * afresh under one mutex. The Profile and WindowsProfile functions only pick a path and pass the
 * work to the PrivateProfile ones. The mutex is not recursive, so paths are worked out before the
 * lock for the file access is taken. It orders threads of this process only, not other processes
 * using the same file.
 */
#include "platform/win/Profile.h"

#include "platform/win/IniFile.h"

#include <cstdlib>
#include <mutex>

namespace win {

namespace {
// Reads and writes of any profile file are serialised: each write is read-modify-rename.
std::mutex g_profileMutex;
// Guarded by g_profileMutex.
std::string g_appName = "kivostream";

// An unset variable and an empty one both give an empty string, so ConfigFolder falls through to
// its next choice in either case.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}
} // namespace

std::string ConfigFolder() {
    std::string dir = Env("KIVOSTREAM_CONFIG_DIR");
    // This override is used exactly as given, while the other choices get "/kivostream" appended.
    // With only HOME=/home/u set the result is /home/u/.config/kivostream; without HOME it is
    // ./.config/kivostream, relative to the working folder.
    if (!dir.empty()) return dir;
    dir = Env("XDG_CONFIG_HOME");
    if (dir.empty()) {
        std::string home = Env("HOME");
        dir = (home.empty() ? std::string(".") : home) + "/.config";
    }
    return dir + "/kivostream";
}

void SetApplicationName(const std::string& name) {
    std::lock_guard lock(g_profileMutex);
    g_appName = name;
}

std::string PrivateProfilePath() {
    // Takes the lock to read g_appName, so this must not be called by code that already holds
    // g_profileMutex.
    std::lock_guard lock(g_profileMutex);
    return ConfigFolder() + "/" + g_appName + ".INI";
}

std::string WindowsProfilePath() { return ConfigFolder() + "/WIN.INI"; }

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& file) {
    std::lock_guard lock(g_profileMutex);
    return IniFile::Load(file).Get(section, key).value_or(defaultValue);
}

int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& file) {
    std::optional<std::string> v;
    {
        // Only the file access needs the lock; the number is parsed from a local copy.
        std::lock_guard lock(g_profileMutex);
        v = IniFile::Load(file).Get(section, key);
    }
    // The default stands in for a missing value only. Text that is present but not numeric, such
    // as "abc", gives 0, while "12px" gives 12.
    if (!v) return defaultValue;
    // Like the Windows call: the leading digits count, anything else gives 0.
    long n = std::strtol(v->c_str(), nullptr, 10);
    // Where long has 64 bits, a value such as 3000000000 would not fit an int; it becomes
    // 2147483647 instead of being cut down to unrelated bits.
    if (n > INT32_MAX) n = INT32_MAX;
    if (n < INT32_MIN) n = INT32_MIN;
    return static_cast<int>(n);
}

bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& file) {
    std::lock_guard lock(g_profileMutex);
    // Load, change and save stay under one lock, otherwise two threads writing different keys
    // could each save a file without the other's change.
    IniFile ini = IniFile::Load(file);
    // Settings are written back as they are applied, mostly unchanged: rewriting the file for a
    // value it holds already would only cost a write and a rename.
    if (ini.Get(section, key) == value)
        return true;
    ini.Set(section, key, value);
    return ini.Save(file);
}

bool DeletePrivateProfileKey(const std::string& section, const std::string& key,
                             const std::string& file) {
    std::lock_guard lock(g_profileMutex);
    IniFile ini = IniFile::Load(file);
    // When Remove reports nothing removed, the file is left untouched and the call still succeeds;
    // false therefore means that saving failed.
    return ini.Remove(section, key) ? ini.Save(file) : true;
}

bool DeletePrivateProfileSection(const std::string& section, const std::string& file) {
    std::lock_guard lock(g_profileMutex);
    IniFile ini = IniFile::Load(file);
    return ini.RemoveSection(section) ? ini.Save(file) : true;
}

std::vector<std::string> GetPrivateProfileKeys(const std::string& section,
                                               const std::string& file) {
    std::lock_guard lock(g_profileMutex);
    return IniFile::Load(file).Keys(section);
}

std::string GetProfileString(const std::string& section, const std::string& key,
                             const std::string& defaultValue) {
    // The path argument is complete, and its lock released, before the called function takes the
    // same mutex.
    return GetPrivateProfileString(section, key, defaultValue, PrivateProfilePath());
}

int GetProfileInt(const std::string& section, const std::string& key, int defaultValue) {
    return GetPrivateProfileInt(section, key, defaultValue, PrivateProfilePath());
}

bool WriteProfileString(const std::string& section, const std::string& key,
                        const std::string& value) {
    return WritePrivateProfileString(section, key, value, PrivateProfilePath());
}

bool WriteProfileInt(const std::string& section, const std::string& key, int value) {
    // Stored as decimal text, which GetProfileInt reads back to the same number: -5 is written as
    // "-5".
    return WriteProfileString(section, key, std::to_string(value));
}

std::string GetWindowsProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue) {
    return GetPrivateProfileString(section, key, defaultValue, WindowsProfilePath());
}

bool WriteWindowsProfileString(const std::string& section, const std::string& key,
                               const std::string& value) {
    return WritePrivateProfileString(section, key, value, WindowsProfilePath());
}

} // namespace win
