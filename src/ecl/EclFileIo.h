#pragma once
// Whole-file reads and crash-safe replacing writes for the list files.

#include "src/params/ReplaceFile.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace ecl {

// Reads the whole file (read-only, so a read-only file opens); false with errno kept on failure.
// Files larger than maxBytes are not read.
bool ReadFileBytes(const std::string& path, std::vector<unsigned char>* out, int* error,
                   std::size_t maxBytes = std::size_t{1} << 31);
// files::ReplaceFile, refusing a file that exists and is read-only.
using files::Durability;
bool WriteFileReplacing(const std::string& path, std::span<const unsigned char> bytes,
                        Durability durability = Durability::Synced);
bool FileExists(const std::string& path);

} // namespace ecl
