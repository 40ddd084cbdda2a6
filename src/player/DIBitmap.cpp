/*
 * Holds one uncompressed bitmap as a single block: a 40-byte header, the full colour table for its
 * depth, then the pixel rows. Attach takes such a block over and Load builds one from a file; both
 * pass the header through ImageBytes first and store the checked pixel size in it, which Bits and
 * Save then rely on. m_palette is kept apart from the block's table: Save copies it into the
 * table, and drawing reads the table only.
 */
#include "src/player/DIBitmap.h"

#include <QIODevice>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <new>

using win::E_FAIL;
using win::HRESULT;
using win::S_OK;

namespace {

// Four bits per pixel is refused, though bmp::ColorTableEntries knows that depth.
bool IsSupportedBitCount(int bitCount)
{
    return bitCount == 1 || bitCount == 8 || bitCount == 16 || bitCount == 24;
}

// The bytes of pixel data a header describes, or 0 when it describes nothing this class can hold
// and draw: checked before anything is allocated, so a bad header never sizes a buffer.
std::uint64_t ImageBytes(const bmp::InfoHeader& h)
{
    if (!IsSupportedBitCount(h.bitCount) || h.compression != bmp::kCompressionNone)
        return 0;
    if (h.width <= 0 || h.height == 0)
        return 0;
    // Load copies clrUsed entries into a table of fixed length, so a larger count would write past
    // it.
    const int tableEntries = bmp::ColorTableEntries(h.bitCount);
    if (tableEntries > 0 && h.clrUsed > static_cast<std::uint32_t>(tableEntries))
        return 0;
    const std::uint64_t rows = static_cast<std::uint64_t>(std::llabs(h.height));
    const std::uint64_t rowBytes = bmp::RowBytes(h.bitCount, h.width);
    if (rowBytes > CDIBitmap::kMaxImageBytes || rows > CDIBitmap::kMaxImageBytes)
        return 0;
    const std::uint64_t needed = rowBytes * rows;
    if (needed > CDIBitmap::kMaxImageBytes)
        return 0;
    // Uncompressed bitmaps may leave the size at 0. Five pixels by two rows at 24 bits need 2 * 16
    // = 32 bytes; a stated 34 is kept, a stated 30 is refused.
    if (h.sizeImage == 0)
        return needed;
    // A stated size short of the rows would let drawing read past the pixels.
    if (h.sizeImage < needed || h.sizeImage > CDIBitmap::kMaxImageBytes)
        return 0;
    return h.sizeImage;
}

} // namespace

CDIBitmap::CDIBitmap(std::vector<std::uint8_t> packed)
{
    if (!packed.empty())
        Attach(std::move(packed));
}

// Clearing alone would keep the capacity, so shrink_to_fit asks for the pixel memory to be given
// back.
void CDIBitmap::Free()
{
    m_block.clear();
    m_block.shrink_to_fit();
    m_header = {};
    m_bitsPerPixel = 0;
    m_attached = false;
    m_palette.clear();
}

std::span<const std::uint8_t> CDIBitmap::ColorTable() const
{
    if (IsEmpty())
        return {};
    return {m_block.data() + bmp::kInfoHeaderSize, 4u * ColorTableEntries()};
}

std::span<const std::uint8_t> CDIBitmap::Bits() const
{
    if (IsEmpty())
        return {};
    return {m_block.data() + BitsOffset(), m_header.sizeImage};
}

// All checks come before Free, so a refused block leaves the current picture in place, unlike
// Load, which frees first.
HRESULT CDIBitmap::Attach(std::vector<std::uint8_t> packed, bool noPalette)
{
    if (packed.size() < bmp::kInfoHeaderSize)
        return E_FAIL;
    bmp::InfoHeader header = bmp::ReadInfoHeader(packed.data());
    if (header.size != bmp::kInfoHeaderSize)
        return E_FAIL;
    const std::uint64_t image = ImageBytes(header);
    // The table is counted in full whatever clrUsed says: at 8 bits a 4 by 4 picture needs 40 +
    // 1024 + 16 = 1080 bytes.
    const std::uint64_t tableBytes = 4u * bmp::ColorTableEntries(header.bitCount);
    if (image == 0 || packed.size() < bmp::kInfoHeaderSize + tableBytes + image)
        return E_FAIL;
    // A stated size of 0 is replaced in both the block and m_header, so that the two agree and
    // Bits has a real length.
    header.sizeImage = static_cast<std::uint32_t>(image);
    bmp::WriteInfoHeader(header, packed.data());

    Free();
    m_block = std::move(packed);
    m_header = header;
    m_bitsPerPixel = header.bitCount;
    m_attached = true;
    if (!noPalette && ColorTableEntries() > 0)
        CreatePalette();
    return S_OK;
}

// The old picture is dropped first, and a failure at any later step leaves the object empty. Table
// and pixels are read only after their places and sizes have been worked out from the headers.
HRESULT CDIBitmap::Load(QIODevice& file)
{
    Free();
    // The pixel rows are found by seeking, and their size is checked against the file's.
    if (file.isSequential() || !file.seek(0))
        return E_FAIL;
    const std::uint64_t fileSize = static_cast<std::uint64_t>(file.size());

    std::uint8_t fileBytes[bmp::kFileHeaderSize];
    if (file.read(reinterpret_cast<char*>(fileBytes), sizeof fileBytes) != sizeof fileBytes)
        return E_FAIL;
    const bmp::FileHeader fileHeader = bmp::ReadFileHeader(fileBytes);
    if (fileHeader.type != bmp::kFileType)
        return E_FAIL;

    std::uint8_t infoBytes[bmp::kInfoHeaderSize];
    // Forty bytes are read before the kind of header is known. In a core file the last 28 belong
    // to what follows the header; the seek to tableStart goes back for them.
    if (file.read(reinterpret_cast<char*>(infoBytes), sizeof infoBytes) != sizeof infoBytes)
        return E_FAIL;
    const std::uint32_t headerSize = bmp::ReadInfoHeader(infoBytes).size;
    const bool core = headerSize == bmp::kCoreHeaderSize;
    if (!core && headerSize != bmp::kInfoHeaderSize)
        return E_FAIL;
    bmp::InfoHeader header = core ? bmp::ReadCoreHeader(infoBytes) : bmp::ReadInfoHeader(infoBytes);

    const std::uint64_t image = ImageBytes(header);
    if (image == 0)
        return E_FAIL;
    const int tableEntries = bmp::ColorTableEntries(header.bitCount);
    // The file holds the entries it says it uses; the table in memory always has them all.
    const std::uint64_t fileEntries =
        tableEntries == 0 ? 0 : (header.clrUsed != 0 ? header.clrUsed : tableEntries);
    // Core tables hold three bytes per colour. With an info header, 8 bits and clrUsed 16, the
    // table runs from 54 to 54 + 64 = 118; a core table of 256 colours runs from 26 to 794.
    const std::uint64_t entrySize = core ? 3 : 4;
    const std::uint64_t tableStart = bmp::kFileHeaderSize + headerSize;
    const std::uint64_t tableEnd = tableStart + fileEntries * entrySize;
    // An offset of 0 means the pixels follow the table directly; one below tableEnd would make
    // them overlap the headers or the table.
    if (fileHeader.offBits != 0 && fileHeader.offBits < tableEnd)
        return E_FAIL;
    const std::uint64_t pixelStart = fileHeader.offBits != 0 ? fileHeader.offBits : tableEnd;
    // Checked before the block is allocated, so a header cannot ask for more pixel memory than the
    // file has bytes.
    if (pixelStart + image > fileSize)
        return E_FAIL;

    header.sizeImage = static_cast<std::uint32_t>(image);
    header.clrUsed = tableEntries == 0 ? 0
                     : header.clrUsed == 0 ? static_cast<std::uint32_t>(tableEntries)
                                           : header.clrUsed;
    // The block is filled with zeros, so colours the file does not supply are black.
    try {
        m_block.assign(bmp::kInfoHeaderSize + 4u * tableEntries + image, 0);
    } catch (const std::bad_alloc&) {
        Free();
        return E_OUTOFMEMORY;
    }
    bmp::WriteInfoHeader(header, m_block.data());
    m_header = header;
    m_bitsPerPixel = header.bitCount;

    std::vector<std::uint8_t> table(fileEntries * entrySize);
    if (!file.seek(static_cast<qint64>(tableStart)) ||
        file.read(reinterpret_cast<char*>(table.data()), static_cast<qint64>(table.size())) !=
            static_cast<qint64>(table.size())) {
        Free();
        return E_FAIL;
    }
    for (std::uint64_t i = 0; i < fileEntries; ++i) {
        std::uint8_t* entry = ColorTableData() + 4 * i;
        const std::uint8_t* from = table.data() + entrySize * i;
        entry[0] = from[0];
        entry[1] = from[1];
        entry[2] = from[2];
        entry[3] = core ? 0 : from[3];
    }

    char* bits = reinterpret_cast<char*>(m_block.data() + BitsOffset());
    if (!file.seek(static_cast<qint64>(pixelStart)) ||
        file.read(bits, static_cast<qint64>(image)) != static_cast<qint64>(image)) {
        Free();
        return E_FAIL;
    }
    CreatePalette();
    return S_OK;
}

// Writes from the device's current position, without seeking. The palette goes into the block's
// own table first, so saving also changes the colours drawn from then on; an empty palette leaves
// the table as it is.
HRESULT CDIBitmap::Save(QIODevice& file)
{
    if (IsEmpty())
        return E_FAIL;
    // Only as many colours as the table has: a 24-bit picture's 256-entry palette has no table
    // to go into.
    const std::size_t entries =
        std::min<std::size_t>(static_cast<std::size_t>(ColorTableEntries()), m_palette.size());
    for (std::size_t i = 0; i < entries; ++i) {
        std::uint8_t* entry = ColorTableData() + 4 * i;
        entry[0] = m_palette[i].blue;
        entry[1] = m_palette[i].green;
        entry[2] = m_palette[i].red;
    }

    const std::size_t body = BitsOffset() + m_header.sizeImage;
    bmp::FileHeader fileHeader;
    fileHeader.type = bmp::kFileType;
    fileHeader.size = static_cast<std::uint32_t>(bmp::kFileHeaderSize + body);
    fileHeader.offBits = static_cast<std::uint32_t>(bmp::kFileHeaderSize + BitsOffset());
    std::uint8_t fileBytes[bmp::kFileHeaderSize];
    bmp::WriteFileHeader(fileHeader, fileBytes);
    if (file.write(reinterpret_cast<const char*>(fileBytes), sizeof fileBytes) !=
        static_cast<qint64>(sizeof fileBytes))
        return E_FAIL;
    if (file.write(reinterpret_cast<const char*>(m_block.data()), static_cast<qint64>(body)) !=
        static_cast<qint64>(body))
        return E_FAIL;
    return S_OK;
}

// Takes the given entries, else the block's table, else a fixed cube, in which entry 77 has red 5
// * 32 = 160, green 1 * 32 = 32 and blue 1 * 64 = 64. When fewer entries are given than the
// palette holds, the rest stay black.
void CDIBitmap::CreatePalette(std::span<const PaletteEntry> entries)
{
    const int tableEntries = IsEmpty() ? 0 : ColorTableEntries();
    const std::size_t count = tableEntries > 0 ? static_cast<std::size_t>(tableEntries) : 256;
    m_palette.assign(count, PaletteEntry{});
    if (!entries.empty()) {
        const std::size_t given = std::min(count, entries.size());
        std::copy_n(entries.begin(), given, m_palette.begin());
        // An attached block keeps its table unchanged at this point; the colours reach it in Save.
        if (!m_attached) {
            const std::size_t toTable = std::min<std::size_t>(given, tableEntries);
            for (std::size_t i = 0; i < toTable; ++i) {
                std::uint8_t* entry = ColorTableData() + 4 * i;
                entry[0] = entries[i].blue;
                entry[1] = entries[i].green;
                entry[2] = entries[i].red;
            }
        }
    } else if (tableEntries > 0) {
        const std::span<const std::uint8_t> table = ColorTable();
        for (std::size_t i = 0; i < count; ++i)
            m_palette[i] = PaletteEntry{table[4 * i + 2], table[4 * i + 1], table[4 * i], 0};
    } else {
        // 3-3-2 cube: red fastest, then green, then blue.
        for (std::size_t i = 0; i < count; ++i)
            m_palette[i] = PaletteEntry{static_cast<std::uint8_t>((i % 8) * 32),
                                        static_cast<std::uint8_t>((i / 8 % 8) * 32),
                                        static_cast<std::uint8_t>((i / 64) * 64), 0};
    }
}

QImage CDIBitmap::ToImage() const
{
    if (IsEmpty())
        return {};
    const int width = m_header.width;
    const int rows = static_cast<int>(std::llabs(m_header.height));
    const qsizetype stride = static_cast<qsizetype>(bmp::RowBytes(m_bitsPerPixel, width));
    const std::uint8_t* bits = m_block.data() + BitsOffset();

    QImage image;
    switch (m_bitsPerPixel) {
    case 1:
    case 8: {
        // This image borrows the block's pixels without copying them, so it must not be returned
        // as it is.
        image = QImage(bits, width, rows, stride,
                       m_bitsPerPixel == 1 ? QImage::Format_Mono : QImage::Format_Indexed8);
        QList<QRgb> colours;
        const std::span<const std::uint8_t> table = ColorTable();
        for (std::size_t i = 0; i + 3 < table.size(); i += 4)
            colours.append(qRgb(table[i + 2], table[i + 1], table[i]));
        image.setColorTable(colours);
        break;
    }
    case 16:
        // X1R5G5B5, little-endian.
        image = QImage(width, rows, QImage::Format_RGB32);
        for (int y = 0; y < rows; ++y) {
            const std::uint8_t* row = bits + y * stride;
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                // Five bits are widened to eight by repeating the top ones: 31 becomes 248 | 7 =
                // 255 and 16 becomes 128 | 4 = 132, so white stays full white.
                const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
                const auto expand = [](unsigned c) { return (c << 3) | (c >> 2); };
                out[x] = qRgb(expand((v >> 10) & 31), expand((v >> 5) & 31), expand(v & 31));
            }
        }
        break;
    case 24:
        image = QImage(bits, width, rows, stride, QImage::Format_BGR888);
        break;
    default:
        return {};
    }
    // Rows are stored bottom-up unless the height is negative; either way the result owns its
    // pixels.
    return m_header.height > 0 ? image.mirrored(false, true) : image.copy();
}

// Stretches the picture to the given rectangle without smoothing; save and restore keep the
// changed hint from reaching the caller's later drawing. An empty bitmap draws nothing.
void CDIBitmap::Draw(QPainter& painter, int x, int y, int width, int height) const
{
    const QImage image = ToImage();
    if (image.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(x, y, width, height), image);
    painter.restore();
}
