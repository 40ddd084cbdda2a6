#pragma once
// One device-independent bitmap in memory, packed as info header, colour table and pixel rows:
// read from and written to a BMP file, with a palette built from its colours, drawn stretched
// into a rectangle. Bitmaps of 1, 8, 16 and 24 bits per pixel, uncompressed.

#include "src/player/BmpHeaders.h"

#include "platform/win/WinTypes.h"

#include <QImage>

#include <cstdint>
#include <span>
#include <vector>

class QIODevice;
class QPainter;

class CDIBitmap {
public:
    static constexpr win::HRESULT E_OUTOFMEMORY = static_cast<win::HRESULT>(0x8007000E);
    // The most pixel data a bitmap may carry; anything larger is refused before allocation.
    static constexpr std::uint64_t kMaxImageBytes = 256ull << 20;

    struct PaletteEntry {
        std::uint8_t red = 0;
        std::uint8_t green = 0;
        std::uint8_t blue = 0;
        std::uint8_t flags = 0;
        bool operator==(const PaletteEntry&) const = default;
    };

    CDIBitmap() = default;
    // Takes the packed bitmap over (header, colour table, bits) and builds its palette; a block
    // that is not a sound packed bitmap leaves the object empty.
    explicit CDIBitmap(std::vector<std::uint8_t> packed);

    // Takes the packed bitmap over. E_FAIL, with nothing changed, for an unsupported bit count
    // or a block too short for what its header describes.
    win::HRESULT Attach(std::vector<std::uint8_t> packed, bool noPalette = false);

    // Reads a BMP file from its start. Whatever the bitmap held before is dropped; on failure it
    // is left empty. S_OK, E_FAIL or E_OUTOFMEMORY.
    win::HRESULT Load(QIODevice& file);
    // Writes the bitmap as a BMP file; the palette's colours go back into the colour table
    // first. E_FAIL when empty or when the file takes fewer bytes.
    win::HRESULT Save(QIODevice& file);

    // The whole bitmap stretched into the rectangle; nothing when empty.
    void Draw(QPainter& painter, int x, int y, int width, int height) const;

    // Rebuilds the palette: from the entries given (also written into the colour table unless
    // the bitmap was attached), else from the colour table, else a 3-3-2 colour cube.
    void CreatePalette(std::span<const PaletteEntry> entries = {});

    bool IsEmpty() const { return m_block.empty(); }
    bool IsAttached() const { return m_attached; }
    const bmp::InfoHeader& Header() const { return m_header; }
    int BitsPerPixel() const { return m_bitsPerPixel; }
    int ColorTableEntries() const { return bmp::ColorTableEntries(m_bitsPerPixel); }
    // Four bytes per entry: blue, green, red, 0.
    std::span<const std::uint8_t> ColorTable() const;
    std::span<const std::uint8_t> Bits() const;
    const std::vector<PaletteEntry>& PaletteList() const { return m_palette; }
    // The picture as Qt draws it, top row first; null when empty.
    QImage ToImage() const;

private:
    void Free();
    std::uint8_t* ColorTableData() { return m_block.data() + bmp::kInfoHeaderSize; }
    std::size_t BitsOffset() const { return bmp::kInfoHeaderSize + 4u * ColorTableEntries(); }

    bmp::InfoHeader m_header;
    bool m_attached = false;
    int m_bitsPerPixel = 0;
    std::vector<PaletteEntry> m_palette;
    // Header, colour table and bits; empty when there is no picture.
    std::vector<std::uint8_t> m_block;
};
