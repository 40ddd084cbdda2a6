#pragma once
// The bytes of the two list files, read from and written to memory buffers so that the file
// functions and the fuzz targets share one reader. No Qt, no I/O.
//
// .ecl: 16-byte format GUID, int32 version (1), int32 record count n, n records of 1192 bytes;
// whatever follows the records is ignored.
// .etc: 16-byte format GUID, int32 version (1), int32 count, then per column 24 bytes of numbers
// and five strings, each an int32 length and that many characters.

#include "src/ecl/EclColumns.h"
#include "src/params/EclRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ecl {

extern const std::array<unsigned char, 16> kEclGuid;
extern const std::array<unsigned char, 16> kEtcGuid;
constexpr std::int32_t kFileVersion = 1;
constexpr std::size_t kEclHeaderSize = 24;

enum class ReadResult {
    Ok,
    NotThisFormat, // short, another GUID, another version, or a count the bytes cannot hold
};

struct EclContents {
    std::int32_t version = kFileVersion;
    std::vector<ECLRECORD> records;
};

// The count is checked against the buffer's size before anything is allocated.
ReadResult ReadEclBuffer(std::span<const unsigned char> bytes, EclContents* out);
std::vector<unsigned char> WriteEclBuffer(std::span<const ECLRECORD> records,
                                          std::int32_t version = kFileVersion);

// One column record of a layout file: the descriptor's numbers and its five strings.
struct EtcColumn {
    std::int16_t firstWord = kBuiltInFirstWord;
    std::uint16_t flags = kBuiltInFlags;
    std::int16_t type = 0;
    std::int16_t dataSize = 0;
    std::int16_t width = 0;
    std::int32_t id = 0;
    std::int32_t word16 = 0;
    std::int32_t word20 = 0;
    std::array<std::string, 5> strings;
};
using EtcLayout = std::array<EtcColumn, kColumnCount>;

// Accepted only when it holds exactly the 93 built-in column ids, each once, with the built-in
// type and data size, and strings of at most 63 characters; `out` is changed only on success.
ReadResult ReadEtcBuffer(std::span<const unsigned char> bytes, EtcLayout* out);
std::vector<unsigned char> WriteEtcBuffer(std::span<const EtcColumn> columns);

// The built-in layout: widths in pixels (characters times the dialog base unit), titles in
// strings 2 and 3, "0" as the default text of "VTR #".
EtcLayout BuiltInLayout();

} // namespace ecl
