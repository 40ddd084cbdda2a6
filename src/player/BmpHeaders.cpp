/*
 * Turns header bytes into structs and back at fixed offsets without checking any value, so judging
 * a header is left to the caller, who must also supply the full number of bytes.
 */
#include "src/player/BmpHeaders.h"

#include <QtEndian>

namespace bmp {

namespace {

// Qt's pointer forms accept unaligned addresses, which is needed here since the size field of the
// file header sits at offset 2.
std::uint16_t U16(const std::uint8_t* p) { return qFromLittleEndian<quint16>(p); }
std::uint32_t U32(const std::uint8_t* p) { return qFromLittleEndian<quint32>(p); }
std::int32_t I32(const std::uint8_t* p) { return qFromLittleEndian<qint32>(p); }
void Put16(std::uint16_t v, std::uint8_t* p) { qToLittleEndian<quint16>(v, p); }
void Put32(std::uint32_t v, std::uint8_t* p) { qToLittleEndian<quint32>(v, p); }
void PutI32(std::int32_t v, std::uint8_t* p) { qToLittleEndian<qint32>(v, p); }

} // namespace

// The fields take 2, 4, 2, 2 and 4 bytes, 14 in all, with no padding between them.
FileHeader ReadFileHeader(const std::uint8_t* d)
{
    return FileHeader{U16(d), U32(d + 2), U16(d + 6), U16(d + 8), U32(d + 10)};
}

void WriteFileHeader(const FileHeader& h, std::uint8_t* d)
{
    Put16(h.type, d);
    Put32(h.size, d + 2);
    Put16(h.reserved1, d + 6);
    Put16(h.reserved2, d + 8);
    Put32(h.offBits, d + 10);
}

InfoHeader ReadInfoHeader(const std::uint8_t* d)
{
    InfoHeader h;
    h.size = U32(d);
    h.width = I32(d + 4);
    h.height = I32(d + 8);
    h.planes = U16(d + 12);
    h.bitCount = U16(d + 14);
    h.compression = U32(d + 16);
    h.sizeImage = U32(d + 20);
    h.xPelsPerMeter = I32(d + 24);
    h.yPelsPerMeter = I32(d + 28);
    h.clrUsed = U32(d + 32);
    h.clrImportant = U32(d + 36);
    return h;
}

void WriteInfoHeader(const InfoHeader& h, std::uint8_t* d)
{
    Put32(h.size, d);
    PutI32(h.width, d + 4);
    PutI32(h.height, d + 8);
    Put16(h.planes, d + 12);
    Put16(h.bitCount, d + 14);
    Put32(h.compression, d + 16);
    Put32(h.sizeImage, d + 20);
    PutI32(h.xPelsPerMeter, d + 24);
    PutI32(h.yPelsPerMeter, d + 28);
    Put32(h.clrUsed, d + 32);
    Put32(h.clrImportant, d + 36);
}

// Width and height are unsigned 16-bit values here, so the height never comes out negative.
InfoHeader ReadCoreHeader(const std::uint8_t* d)
{
    InfoHeader h;
    h.size = kInfoHeaderSize;
    h.width = U16(d + 4);
    h.height = U16(d + 6);
    h.planes = U16(d + 8);
    h.bitCount = U16(d + 10);
    return h;
}

int ColorTableEntries(int bitCount)
{
    switch (bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

// Five pixels at 24 bits are 120 bits, rounded up to four 32-bit words, or 16 bytes. A negative
// width counts as 0, and 64-bit arithmetic keeps wide rows from overflowing.
std::uint64_t RowBytes(int bitCount, std::int32_t width)
{
    const std::uint64_t bits = static_cast<std::uint64_t>(bitCount) *
                               static_cast<std::uint64_t>(width < 0 ? 0 : width);
    return (bits + 31) / 32 * 4;
}

} // namespace bmp
