#pragma once
// For readers that take a path: one scratch file per fuzzing process, rewritten with each input.
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {
// The scratch folder (created on first use, removed at exit), also usable as a config folder.
const std::string& ScratchFolder();
// Writes the input to the scratch file and returns its path.
const std::string& WriteInput(const std::uint8_t* data, std::size_t size);
} // namespace fuzz
