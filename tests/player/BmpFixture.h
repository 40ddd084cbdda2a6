/*
 * Builds the bytes of a BMP file from a short description, so a test names just the fields it
 * cares about. Make derives the unset fields from the others, then writes the file header, info
 * header, colour table, gap and pixel rows in that order. Table and pixel bytes come from formulas
 * on their index, which lets a test recompute them after a load. Patch32 changes a finished file,
 * for bad values that must not affect the layout.
 */
#pragma once
// Small BMP files built in memory, sound or broken on purpose.

#include <QByteArray>
#include <QtEndian>

#include <cstdint>
#include <optional>

namespace fixture {

struct Bmp {
    int bitCount = 24;
    int width = 4;
    int height = 3;
    bool core = false;                 // 12-byte header with 3-byte colour entries
    std::uint32_t headerSize = 0;      // 0: the natural one
    std::uint32_t compression = 0;
    std::uint32_t clrUsed = 0;
    std::optional<std::uint32_t> offBits = {};    // default: right after the colour table
    std::optional<std::uint32_t> sizeImage = {};  // default: the rows' size
    // Kept apart from clrUsed so a header can claim 300 colours while 256 are written.
    std::optional<int> tableEntries = {};         // entries written; default: as the header says
};

inline int TableEntries(int bitCount)
{
    return bitCount == 1 ? 2 : bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0;
}

inline int RowBytes(int bitCount, int width)
{
    // Rows are padded to whole 32-bit units: 24 bits by 5 pixels is 120 bits, which rounds up to
    // 16 bytes.
    return (bitCount * width + 31) / 32 * 4;
}

// Colour-table entry i as blue, green, red.
inline std::uint8_t Blue(int i) { return static_cast<std::uint8_t>(i); }
inline std::uint8_t Green(int i) { return static_cast<std::uint8_t>(255 - i); }
// Wraps at 256, so entry 100 has red 44.
inline std::uint8_t Red(int i) { return static_cast<std::uint8_t>(i * 3); }
inline char PixelByte(int i) { return static_cast<char>((i * 37 + 11) & 0xFF); }

inline QByteArray Make(const Bmp& b)
{
    const auto u16 = [](QByteArray& a, std::uint16_t v) {
        char d[2];
        qToLittleEndian<quint16>(v, d);
        a.append(d, 2);
    };
    const auto u32 = [](QByteArray& a, std::uint32_t v) {
        char d[4];
        qToLittleEndian<quint32>(v, d);
        a.append(d, 4);
    };
    const int entries =
        b.tableEntries.value_or(b.clrUsed ? static_cast<int>(b.clrUsed) : TableEntries(b.bitCount));
    const std::uint32_t header = b.headerSize ? b.headerSize : (b.core ? 12u : 40u);
    const int entrySize = b.core ? 3 : 4;
    const int rows = b.height < 0 ? -b.height : b.height;
    const std::uint32_t image = static_cast<std::uint32_t>(RowBytes(b.bitCount, b.width) * rows);
    // For 8 bits with a full table this is 14 + 40 + 1024 = 1078.
    const std::uint32_t offBits = b.offBits.value_or(14 + header + entries * entrySize);

    QByteArray a;
    u16(a, 0x4D42);
    u32(a, offBits + image);
    u16(a, 0);
    u16(a, 0);
    u32(a, offBits);
    if (b.core) {
        u32(a, header);
        u16(a, static_cast<std::uint16_t>(b.width));
        u16(a, static_cast<std::uint16_t>(b.height));
        u16(a, 1);
        u16(a, static_cast<std::uint16_t>(b.bitCount));
    } else {
        u32(a, header);
        u32(a, static_cast<std::uint32_t>(b.width));
        u32(a, static_cast<std::uint32_t>(b.height));
        u16(a, 1);
        u16(a, static_cast<std::uint16_t>(b.bitCount));
        u32(a, b.compression);
        u32(a, b.sizeImage.value_or(image));
        u32(a, 2835);
        u32(a, 2835);
        u32(a, b.clrUsed);
        u32(a, 0);
        if (header > 40)
            a.append(QByteArray(static_cast<int>(header - 40), '\0'));
    }
    for (int i = 0; i < entries; ++i) {
        a.append(static_cast<char>(Blue(i)));
        a.append(static_cast<char>(Green(i)));
        a.append(static_cast<char>(Red(i)));
        if (!b.core)
            a.append('\0');
    }
    // Adds nothing when the offset points inside the headers or table; the pixels then simply
    // follow the table.
    while (static_cast<std::uint32_t>(a.size()) < offBits)
        a.append('\x55');
    for (std::uint32_t i = 0; i < image; ++i)
        a.append(PixelByte(static_cast<int>(i)));
    return a;
}

// Overwrites a 32-bit little-endian field of a built file.
inline QByteArray Patch32(QByteArray file, int offset, std::uint32_t value)
{
    // The four bytes from offset on must lie inside the file. The caller's array is unchanged, as
    // file is a copy.
    qToLittleEndian<quint32>(value, file.data() + offset);
    return file;
}

} // namespace fixture
