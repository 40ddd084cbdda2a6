#pragma once
// Free disk space of the file system holding a file (statvfs of the file's own folder).

#include <cstdint>
#include <optional>
#include <string>

namespace win {

// Bytes available to the user on the file system of `path` (a file, which need not exist yet,
// or a folder); nothing when the folder cannot be queried.
std::optional<std::uint64_t> GetDiskFreeSpace(const std::string& path);

// errno values meaning "the disk is full".
bool IsDiskFullError(int err);

} // namespace win
