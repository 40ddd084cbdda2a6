#pragma once
// Whole-file reads and crash-safe replacing writes for the list files.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace ecl {

// Reads the whole file (read-only, so a read-only file opens); false with errno kept on failure.
// Files larger than maxBytes are not read.
bool ReadFileBytes(const std::string& path, std::vector<unsigned char>* out, int* error,
                   std::size_t maxBytes = std::size_t{1} << 31);
// Writes a temporary file in the same folder, every write checked, then renames it over path: a
// failure leaves the old file as it was. Refuses a file that exists and is read-only. Durable
// writes are synced to disk (file and folder) before they count as done; a file whose loss after
// a crash costs nothing (the column layout falls back to the built-in one) may skip that.
enum class Durability { Synced, Unsynced };
bool WriteFileReplacing(const std::string& path, std::span<const unsigned char> bytes,
                        Durability durability = Durability::Synced);
bool FileExists(const std::string& path);

} // namespace ecl
