#pragma once
// The two headers that open a BMP file, read and written byte by byte in little-endian order so
// the layout does not depend on the compiler's packing or the host's byte order.

#include <cstddef>
#include <cstdint>

namespace bmp {

constexpr std::uint16_t kFileType = 0x4D42; // "BM"
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kCoreHeaderSize = 12;
constexpr std::uint32_t kCompressionNone = 0;

struct FileHeader {
    std::uint16_t type = 0;
    std::uint32_t size = 0;
    std::uint16_t reserved1 = 0;
    std::uint16_t reserved2 = 0;
    std::uint32_t offBits = 0;
};

// The 40-byte info header; the 12-byte core header is widened into it.
struct InfoHeader {
    std::uint32_t size = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t sizeImage = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t clrUsed = 0;
    std::uint32_t clrImportant = 0;

    bool operator==(const InfoHeader&) const = default;
};

FileHeader ReadFileHeader(const std::uint8_t* data);   // kFileHeaderSize bytes
void WriteFileHeader(const FileHeader& header, std::uint8_t* data);
InfoHeader ReadInfoHeader(const std::uint8_t* data);   // kInfoHeaderSize bytes
void WriteInfoHeader(const InfoHeader& header, std::uint8_t* data);
// A core header widened: 16-bit width, height, planes and bit count; everything else 0 and the
// size field the info header's.
InfoHeader ReadCoreHeader(const std::uint8_t* data);   // kCoreHeaderSize bytes

// Colour-table entries a bit depth carries: 2 at 1 bit, 16 at 4, 256 at 8, none otherwise.
int ColorTableEntries(int bitCount);
// Bytes of one pixel row, padded to 32 bits.
std::uint64_t RowBytes(int bitCount, std::int32_t width);

} // namespace bmp
