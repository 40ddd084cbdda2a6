/*
 * Asks statvfs how much room a path's folder has, and recognises the errno values of a full disk.
 */
#include "platform/win/DiskSpace.h"

#include <cerrno>
#include <filesystem>
#include <sys/statvfs.h>

namespace win {

std::optional<std::uint64_t> GetDiskFreeSpace(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = path.empty() ? std::filesystem::path(".") : std::filesystem::path(path);
    // For "a.dat" the parent is empty, so the current folder is queried.
    if (!std::filesystem::is_directory(p, ec)) p = p.parent_path();
    if (p.empty()) p = ".";
    struct statvfs st {};
    if (::statvfs(p.c_str(), &st) != 0) return std::nullopt;
    // f_bavail leaves out blocks reserved for root.
    return static_cast<std::uint64_t>(st.f_bavail) * static_cast<std::uint64_t>(st.f_frsize);
}

bool IsDiskFullError(int err) { return err == ENOSPC || err == EDQUOT; }

} // namespace win
