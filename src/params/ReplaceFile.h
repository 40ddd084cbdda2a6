#pragma once
// Crash-safe replacing writes, shared by every file the program saves.

#include <cstddef>
#include <string>

namespace files {

// Synced writes reach the disk (file and folder) before they count as done; a file whose loss
// after a crash costs nothing may skip that.
enum class Durability { Synced, Unsynced };

// Writes a temporary file in the same folder, every write checked, then renames it over path, so
// that a failure leaves the old file as it was. The new file keeps the old one's permissions.
bool ReplaceFile(const std::string& path, const void* data, std::size_t size,
                 Durability durability = Durability::Synced);

} // namespace files
