// Bitmaps: BMP files read, checked, written back, drawn; palettes; packed bitmaps handed in.

#include "src/player/DIBitmap.h"

#include "tests/player/BmpFixture.h"

#include <QBuffer>
#include <QPainter>
#include <gtest/gtest.h>

#include <vector>

namespace {

using win::E_FAIL;
using win::S_OK;

// Takes the bytes by value because QBuffer needs a modifiable array that stays alive while it is
// read.
win::HRESULT LoadBytes(CDIBitmap& bitmap, QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return bitmap.Load(buffer);
}

// Uses EXPECT because the ASSERT macros cannot be used in a function that returns a value; after a
// failed save the caller still gets whatever was written.
QByteArray SaveBytes(CDIBitmap& bitmap)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_EQ(bitmap.Save(buffer), S_OK);
    return bytes;
}

// Spans have no equality operator, so they are copied into vectors that the test macros can
// compare and print.
std::vector<std::uint8_t> Vec(std::span<const std::uint8_t> s) { return {s.begin(), s.end()}; }

std::uint32_t U32At(const QByteArray& a, int at) { return qFromLittleEndian<quint32>(a.constData() + at); }

TEST(DIBitmap, LoadsAndSavesEverySupportedDepthUnchanged)
{
    // Here tableEntries is the size expected in memory, not in the file: an 8-bit picture using 16
    // colours still ends up with 256 entries.
    struct Case {
        const char* name;
        fixture::Bmp bmp;
        int tableEntries;
    } cases[] = {
        {"1 bit", {.bitCount = 1, .width = 13, .height = 5}, 2},
        {"8 bit", {.bitCount = 8, .width = 7, .height = 3}, 256},
        {"8 bit, 16 colours used", {.bitCount = 8, .width = 5, .height = 2, .clrUsed = 16}, 256},
        {"16 bit", {.bitCount = 16, .width = 3, .height = 4}, 0},
        {"24 bit", {.bitCount = 24, .width = 5, .height = 3}, 0},
        {"24 bit, top-down", {.bitCount = 24, .width = 2, .height = -2}, 0},
        {"pixels after a gap", {.bitCount = 24, .width = 2, .height = 2, .offBits = 200}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = fixture::Make(c.bmp);
        CDIBitmap bitmap;
        ASSERT_EQ(LoadBytes(bitmap, file), S_OK);
        const int rows = c.bmp.height < 0 ? -c.bmp.height : c.bmp.height;
        // For the 1-bit case, 13 pixels fit in one 4-byte row, so 5 rows give 20 bytes.
        const int image = fixture::RowBytes(c.bmp.bitCount, c.bmp.width) * rows;
        EXPECT_EQ(bitmap.Header().width, c.bmp.width);
        EXPECT_EQ(bitmap.Header().height, c.bmp.height);
        EXPECT_EQ(bitmap.Header().sizeImage, static_cast<std::uint32_t>(image));
        ASSERT_EQ(bitmap.ColorTable().size(), 4u * c.tableEntries);
        // With clrUsed at 16, entries 0 to 15 come from the file and 16 to 255 must read as zero.
        const int inFile = c.bmp.clrUsed ? static_cast<int>(c.bmp.clrUsed) : c.tableEntries;
        for (int i = 0; i < c.tableEntries; ++i) {
            const bool given = i < inFile;
            EXPECT_EQ(bitmap.ColorTable()[4 * i], given ? fixture::Blue(i) : 0) << i;
            EXPECT_EQ(bitmap.ColorTable()[4 * i + 2], given ? fixture::Red(i) : 0) << i;
        }
        // The pixel formula starts at index 0, so reading from a wrong offset shows up at once. In
        // the gap case the bytes from 54 to 199 are filler that must be skipped.
        ASSERT_EQ(bitmap.Bits().size(), static_cast<std::size_t>(image));
        for (int i = 0; i < image; ++i)
            ASSERT_EQ(static_cast<char>(bitmap.Bits()[i]), fixture::PixelByte(i)) << i;

        // Written back: headers, only the table the picture has, then the rows.
        const QByteArray saved = SaveBytes(bitmap);
        // The saved offset is worked out afresh and any gap is dropped: the picture at offset 200
        // has 16 pixel bytes and is written as 54 + 16 = 70 bytes. A table that was short in the
        // file is written at its full 256 entries.
        const std::uint32_t offBits = 14 + 40 + 4 * c.tableEntries;
        EXPECT_EQ(saved.size(), static_cast<int>(offBits) + image);
        EXPECT_EQ(U32At(saved, 2), static_cast<std::uint32_t>(saved.size()));
        EXPECT_EQ(U32At(saved, 10), offBits);
        // The fixture puts the pixels last, so the right end of the source file is exactly its
        // rows.
        EXPECT_EQ(saved.mid(static_cast<int>(offBits)), file.right(image));

        CDIBitmap again;
        ASSERT_EQ(LoadBytes(again, saved), S_OK);
        // Loading the saved file must give the same header, table and rows, so a save followed by
        // a load loses nothing.
        EXPECT_EQ(again.Header(), bitmap.Header());
        EXPECT_EQ(Vec(again.ColorTable()), Vec(bitmap.ColorTable()));
        EXPECT_EQ(Vec(again.Bits()), Vec(bitmap.Bits()));
    }
}

// The 12-byte header has 3-byte colour entries and no colour count; after loading, the picture has
// a 40-byte header, 4-byte entries and a count of 256.
TEST(DIBitmap, CoreHeaderIsWidened)
{
    CDIBitmap bitmap;
    ASSERT_EQ(LoadBytes(bitmap, fixture::Make({.bitCount = 8, .width = 4, .height = 2, .core = true})),
              S_OK);
    EXPECT_EQ(bitmap.Header().size, 40u);
    EXPECT_EQ(bitmap.Header().width, 4);
    EXPECT_EQ(bitmap.Header().height, 2);
    EXPECT_EQ(bitmap.Header().clrUsed, 256u);
    const auto table = bitmap.ColorTable();
    for (int i : {0, 1, 100, 255}) {
        EXPECT_EQ(table[4 * i], fixture::Blue(i));
        EXPECT_EQ(table[4 * i + 1], fixture::Green(i));
        EXPECT_EQ(table[4 * i + 2], fixture::Red(i));
        // The fourth byte is not in the file; widening has to add it as zero.
        EXPECT_EQ(table[4 * i + 3], 0);
    }
    // Pixels begin at 14 + 12 + 768 = 794 here, so this fails if the table is measured with 4-byte
    // entries.
    EXPECT_EQ(static_cast<char>(bitmap.Bits()[0]), fixture::PixelByte(0));
}

TEST(DIBitmap, RefusesBadFilesAndIsEmptyAfterwards)
{
    const QByteArray sound = fixture::Make({.bitCount = 8, .width = 4, .height = 4});
    QByteArray wrongType = sound;
    // The second byte of the BM signature is changed and nothing else, so the signature alone must
    // cause the refusal.
    wrongType[1] = 'A';
    QByteArray shortCore = fixture::Make({.bitCount = 1, .width = 1, .height = 1, .core = true});
    // Confirms what the case relies on: this file is complete at 14 + 12 + 6 + 4 = 36 bytes, yet
    // shorter than the 54 that the two larger headers take, and it is refused for that.
    ASSERT_LT(shortCore.size(), 14 + 40);
    // Patch offsets 18 and 22 are the width and height fields. The height 0x80000001 reads as a
    // huge negative number. At 3000 by 3000 the rows would need 27,000,000 bytes where the file
    // holds 36. The stated image size of 8 is below those same 36 bytes. Offset 20 falls inside
    // the headers, which end at 54, and offset 154 inside the table, which ends at 1078. The file
    // for offset 100000 is padded that far and then cut to 1000 bytes.
    struct Case {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"empty", {}},
        {"file header cut", sound.left(13)},
        {"not BM", wrongType},
        {"info header cut", sound.left(14 + 39)},
        {"short core-header file", shortCore},
        {"header size 108", fixture::Make({.headerSize = 108})},
        {"4 bit", fixture::Make({.bitCount = 4})},
        {"32 bit", fixture::Make({.bitCount = 32})},
        {"run-length compressed", fixture::Make({.bitCount = 8, .compression = 1})},
        {"width 0", fixture::Make({.width = 0})},
        {"height 0", fixture::Make({.height = 0})},
        {"absurd width", fixture::Patch32(fixture::Make({}), 18, 0x7FFFFFFF)},
        {"absurd height", fixture::Patch32(fixture::Make({}), 22, 0x80000001)},
        {"size beyond the file", fixture::Patch32(fixture::Patch32(fixture::Make({}), 18, 3000), 22, 3000)},
        {"stated image size short of the rows", fixture::Make({.sizeImage = 8})},
        {"palette count too large", fixture::Make({.bitCount = 8, .clrUsed = 300, .tableEntries = 256})},
        {"bits offset inside the headers", fixture::Make({.offBits = 20})},
        {"bits offset inside the colour table", fixture::Make({.bitCount = 8, .offBits = 14 + 40 + 100})},
        {"bits offset past the end", fixture::Make({.offBits = 100000}).left(1000)},
        {"pixel rows cut", sound.left(sound.size() - 1)},
        {"colour table cut", sound.left(14 + 40 + 500)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDIBitmap bitmap;
        // A good picture goes in first, so the emptiness checked below proves that a failed load
        // discards the old picture and does not keep it.
        ASSERT_EQ(LoadBytes(bitmap, sound), S_OK);
        EXPECT_EQ(LoadBytes(bitmap, c.file), E_FAIL);
        EXPECT_TRUE(bitmap.IsEmpty());
        EXPECT_TRUE(bitmap.Bits().empty());
        EXPECT_TRUE(bitmap.ToImage().isNull());
    }
}

TEST(DIBitmap, PaletteFromTableOrColourCube)
{
    CDIBitmap indexed;
    ASSERT_EQ(LoadBytes(indexed, fixture::Make({.bitCount = 8})), S_OK);
    ASSERT_EQ(indexed.PaletteList().size(), 256u);
    // Palette entries are ordered red, green, blue, while the file's table is blue, green, red.
    // Entry 7 is therefore red 21, green 248, blue 7.
    EXPECT_EQ(indexed.PaletteList()[7],
              (CDIBitmap::PaletteEntry{fixture::Red(7), fixture::Green(7), fixture::Blue(7), 0}));

    CDIBitmap rgb;
    ASSERT_EQ(LoadBytes(rgb, fixture::Make({.bitCount = 24})), S_OK);
    const auto& cube = rgb.PaletteList();
    ASSERT_EQ(cube.size(), 256u);
    // A 24-bit picture has no table, so its palette is a colour cube. The low three bits of the
    // index give red and the next three green, both in steps of 32; the top two give blue in steps
    // of 64. Index 63 is 7 + 7 * 8, hence 224, 224, 0, and index 255 gives 224, 224, 192.
    struct Entry {
        int index, red, green, blue;
    } entries[] = {{0, 0, 0, 0},     {1, 32, 0, 0},      {7, 224, 0, 0},     {8, 0, 32, 0},
                   {63, 224, 224, 0}, {64, 0, 0, 64},    {255, 224, 224, 192}};
    for (const Entry& e : entries)
        EXPECT_EQ(cube[e.index], (CDIBitmap::PaletteEntry{static_cast<std::uint8_t>(e.red),
                                                          static_cast<std::uint8_t>(e.green),
                                                          static_cast<std::uint8_t>(e.blue), 0}))
            << e.index;
}

TEST(DIBitmap, GivenPaletteReachesTheSavedColourTable)
{
    CDIBitmap bitmap;
    ASSERT_EQ(LoadBytes(bitmap, fixture::Make({.bitCount = 1, .width = 8, .height = 1})), S_OK);
    const CDIBitmap::PaletteEntry entries[] = {{10, 20, 30, 0}, {40, 50, 60, 0}};
    bitmap.CreatePalette(entries);
    const QByteArray saved = SaveBytes(bitmap);
    // The table starts at 14 + 40 = 54 and each entry is written as blue, green, red, zero, so 10,
    // 20, 30 becomes 1e 14 0a 00. The length is passed because the data contains zero bytes.
    EXPECT_EQ(saved.mid(54, 8), QByteArray("\x1e\x14\x0a\x00\x3c\x32\x28\x00", 8));
}

// A packed bitmap is a BMP without its 14-byte file header: info header, colour table and rows in
// one block.
std::vector<std::uint8_t> Packed(int bitCount, int width, int height)
{
    const QByteArray file = fixture::Make({.bitCount = bitCount, .width = width, .height = height});
    return {file.begin() + 14, file.end()};
}

TEST(DIBitmap, AttachTakesASoundPackedBitmapOnly)
{
    CDIBitmap bitmap(Packed(8, 4, 2));
    ASSERT_FALSE(bitmap.IsEmpty());
    EXPECT_TRUE(bitmap.IsAttached());
    EXPECT_EQ(bitmap.PaletteList().size(), 256u);
    EXPECT_EQ(bitmap.PaletteList()[3].blue, fixture::Blue(3));

    // Kept for comparison, because a refused Attach leaves the current picture in place, whereas a
    // failed Load empties it.
    const auto before = Vec(bitmap.Bits());
    std::vector<std::uint8_t> cut = Packed(8, 4, 2);
    cut.pop_back();
    // Refused are two unsupported depths, a block one byte short of its last row, and 20 bytes
    // that cannot hold a 40-byte header.
    std::vector<std::vector<std::uint8_t>> refused = {Packed(4, 4, 2), Packed(32, 4, 2), cut,
                                                      std::vector<std::uint8_t>(20, 0)};
    for (auto& block : refused) {
        EXPECT_EQ(bitmap.Attach(std::move(block)), E_FAIL);
        EXPECT_EQ(Vec(bitmap.Bits()), before);
    }

    // An attached picture keeps its colour table when handed a palette.
    const CDIBitmap::PaletteEntry grey[] = {{9, 9, 9, 0}};
    // Only the palette list changes here. For a picture loaded from a file, the given palette also
    // reaches the colour table that gets saved.
    bitmap.CreatePalette(grey);
    EXPECT_EQ(bitmap.PaletteList()[0], grey[0]);
    EXPECT_EQ(bitmap.ColorTable()[0], fixture::Blue(0));

    CDIBitmap rgb(Packed(24, 2, 2));
    // An attached 24-bit picture gets no colour cube, unlike one loaded from a file.
    EXPECT_TRUE(rgb.PaletteList().empty());
}

// Overwrites the start of each pixel row with the given bytes and leaves the rest of the row as
// the fixture filled it. A row's data must fit in its padded length, or it would run into the next
// row.
QByteArray OnePixelRows(int bitCount, const std::vector<QByteArray>& rowsBottomUp, int width)
{
    QByteArray file = fixture::Make({.bitCount = bitCount, .width = width,
                                     .height = static_cast<int>(rowsBottomUp.size())});
    const int rowBytes = fixture::RowBytes(bitCount, width);
    const int start = file.size() - rowBytes * static_cast<int>(rowsBottomUp.size());
    for (std::size_t r = 0; r < rowsBottomUp.size(); ++r)
        file.replace(start + static_cast<int>(r) * rowBytes, rowsBottomUp[r].size(), rowsBottomUp[r]);
    return file;
}

TEST(DIBitmap, PicturesComeOutTopRowFirstInTheirColours)
{
    // Pixel bytes are blue, green, red, so 00 00 ff is red. The 16-bit values are little-endian
    // with five bits a colour: 0x7C00 is full red and 0x001F full blue, each widened to 255. In
    // the 1-bit case the highest bit is the leftmost pixel, so 0x80 selects entry 1.
    struct Case {
        const char* name;
        QByteArray file;
        QRgb top;
        QRgb bottom;
    } cases[] = {
        // Bottom row first in the file.
        {"24 bit", OnePixelRows(24, {QByteArray("\x00\x00\xff", 3), QByteArray("\xff\x00\x00", 3)}, 1),
         qRgb(0, 0, 255), qRgb(255, 0, 0)},
        {"16 bit", OnePixelRows(16, {QByteArray("\x00\x7c", 2), QByteArray("\x1f\x00", 2)}, 1),
         qRgb(0, 0, 255), qRgb(255, 0, 0)},
        {"8 bit", OnePixelRows(8, {QByteArray("\x05", 1), QByteArray("\x02", 1)}, 1),
         qRgb(fixture::Red(2), fixture::Green(2), fixture::Blue(2)),
         qRgb(fixture::Red(5), fixture::Green(5), fixture::Blue(5))},
        {"1 bit", OnePixelRows(1, {QByteArray("\x80", 1), QByteArray("\x00", 1)}, 1),
         qRgb(fixture::Red(0), fixture::Green(0), fixture::Blue(0)),
         qRgb(fixture::Red(1), fixture::Green(1), fixture::Blue(1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDIBitmap bitmap;
        ASSERT_EQ(LoadBytes(bitmap, c.file), S_OK);
        const QImage image = bitmap.ToImage();
        ASSERT_EQ(image.size(), QSize(1, 2));
        EXPECT_EQ(image.pixel(0, 0), c.top);
        EXPECT_EQ(image.pixel(0, 1), c.bottom);
    }
}

// The source is one pixel wide with blue above red. Stretched to 4 by 6 at (2, 2), it covers
// columns 2 to 5 and rows 2 to 7, with blue in rows 2 to 4 and red in rows 5 to 7.
TEST(DIBitmap, DrawStretchesIntoTheRectangleOrDrawsNothing)
{
    CDIBitmap bitmap;
    ASSERT_EQ(LoadBytes(bitmap, OnePixelRows(24, {QByteArray("\x00\x00\xff", 3),
                                                  QByteArray("\xff\x00\x00", 3)}, 1)),
              S_OK);
    QImage target(10, 10, QImage::Format_RGB32);
    target.fill(Qt::green);
    {
        // The inner scope ends the painter before the target's pixels are read.
        QPainter painter(&target);
        bitmap.Draw(painter, 2, 2, 4, 6);
        // An empty bitmap is drawn over the whole target last, so anything it painted would spoil
        // the checks below.
        CDIBitmap().Draw(painter, 0, 0, 10, 10);
    }
    EXPECT_EQ(target.pixel(1, 1), qRgb(0, 255, 0));
    EXPECT_EQ(target.pixel(2, 2), qRgb(0, 0, 255));
    EXPECT_EQ(target.pixel(5, 4), qRgb(0, 0, 255));
    EXPECT_EQ(target.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(2, 7), qRgb(255, 0, 0));
    // Just past the right and bottom edges, the green background must remain.
    EXPECT_EQ(target.pixel(6, 8), qRgb(0, 255, 0));
}

} // namespace
