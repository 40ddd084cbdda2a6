// Writes the committed seed corpus: small valid inputs for each reader, some with bytes after
// what the reader takes. Rebuild it with
//   cmake --build build --target fuzz_make_seeds && build/tests/fuzz/fuzz_make_seeds tests/fuzz/corpus
// The decoder's seeds (corpus/fileinfo) are short MPEG files made by scripts/fuzz-seeds.sh.
#include "src/ecl/EclFormat.h"
#include "src/params/DefaultRecord.h"
#include "src/params/MpegDefaultFile.h"
#include "src/params/RecordText.h"
#include "src/player/DIBitmap.h"

#include <QFile>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
void Write(const std::string& path, const std::string& bytes)
{
    // An ofstream does not create missing folders.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void Write(const std::string& path, const std::vector<unsigned char>& bytes)
{
    Write(path, std::string(bytes.begin(), bytes.end()));
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A bitmap of the given form with a few colours and a pattern, saved as a BMP file.
void WriteBitmap(const std::string& path, int bitCount, int width, int height)
{
    bmp::InfoHeader header;
    header.size = bmp::kInfoHeaderSize;
    header.width = width;
    header.height = height;
    header.planes = 1;
    header.bitCount = static_cast<std::uint16_t>(bitCount);
    const int entries = bmp::ColorTableEntries(bitCount);
    // A negative height means rows stored top-down, so only its magnitude counts towards the size.
    const std::uint64_t image = bmp::RowBytes(bitCount, width) * static_cast<std::uint64_t>(std::abs(height));
    // Packed layout: info header, four-byte colour entries, then the rows. The vector starts
    // zeroed, so each entry's fourth byte stays 0.
    std::vector<std::uint8_t> packed(bmp::kInfoHeaderSize + 4 * entries + image);
    bmp::WriteInfoHeader(header, packed.data());
    // Entries are stored blue, green, red, and the casts wrap modulo 256: entry 100 gets blue 188
    // (700 - 512), green 155 and red 44 (300 - 256).
    for (int i = 0; i < entries; ++i) {
        packed[bmp::kInfoHeaderSize + 4 * i] = static_cast<std::uint8_t>(i * 7);
        packed[bmp::kInfoHeaderSize + 4 * i + 1] = static_cast<std::uint8_t>(255 - i);
        packed[bmp::kInfoHeaderSize + 4 * i + 2] = static_cast<std::uint8_t>(i * 3);
    }
    // Since 37 is odd, the pattern runs through all 256 byte values before it repeats: 11, 48, 85
    // and so on.
    for (std::uint64_t i = 0; i < image; ++i)
        packed[bmp::kInfoHeaderSize + 4 * entries + i] = static_cast<std::uint8_t>(i * 37 + 11);
    CDIBitmap bitmap;
    QFile file(QString::fromStdString(path));
    // Attach comes first, so a refused bitmap leaves no empty file behind. A failure is reported
    // and the remaining seeds are still written.
    if (bitmap.Attach(std::move(packed)) != 0 || !file.open(QIODevice::WriteOnly) || bitmap.Save(file) != 0)
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

// An old-style bitmap with the 12-byte core header and three-byte colour entries.
std::string CoreBitmap()
{
    const int width = 8, height = 8;
    std::string body;
    // Fields go out low byte first whatever the host's byte order: u32(64) appends 40 00 00 00 in
    // hex.
    auto u16 = [&](int v) { body += static_cast<char>(v & 0xFF); body += static_cast<char>(v >> 8 & 0xFF); };
    auto u32 = [&](std::uint32_t v) { u16(static_cast<int>(v & 0xFFFF)); u16(static_cast<int>(v >> 16)); };
    // The pixels start after the 14-byte file header, the core header and two colours: 14 + 12 + 6
    // = 32.
    const std::uint32_t offBits = 14 + 12 + 2 * 3;
    // Eight one-bit pixels fill one byte, and BMP pads each row to four, so the image takes 32
    // bytes.
    const std::uint32_t image = 4 * height;
    body += "BM";
    u32(offBits + image);
    u32(0);
    u32(offBits);
    // This size field tells a reader that the core header follows, with 16-bit width and height.
    u32(12);
    u16(width);
    u16(height);
    u16(1);
    u16(1);
    // The explicit length is needed because the text starts with zero bytes, which would otherwise
    // end it at once.
    body += std::string("\x00\x00\x00\xff\xff\xff", 6);
    // Odd rows shift 0x55 to 0xAA, which gives a checkerboard; the three zeros are the row
    // padding.
    for (int row = 0; row < height; ++row)
        body += std::string{static_cast<char>(0x55 << (row & 1)), 0, 0, 0};
    return body;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : ".";
    // WriteBitmap opens its file through QFile, which creates no folders, so they must exist
    // before the first bitmap is written.
    for (const char* reader : {"ecl", "etc", "mdd", "bmp", "ini", "vlan"})
        std::filesystem::create_directories(dir + "/" + reader);
    ECLRECORD r{};
    SetRecordText(r.szClipName, "File1");
    r.nGopSize = 15;
    Write(dir + "/ecl/empty.ecl", ecl::WriteEclBuffer({}));
    Write(dir + "/ecl/one.ecl", ecl::WriteEclBuffer(std::vector<ECLRECORD>{r}));
    auto trailing = ecl::WriteEclBuffer(std::vector<ECLRECORD>{r, r});
    trailing.push_back(0x5A);
    Write(dir + "/ecl/two_trailing.ecl", trailing);
    auto layout = ecl::BuiltInLayout();
    Write(dir + "/etc/builtin.etc", ecl::WriteEtcBuffer(layout));
    // The swap needs a layout of at least 93 columns. The built-in file is already written, so
    // these changes reach only the second seed.
    std::swap(layout[0], layout[92]);
    layout[3].flags |= ecl::kFlagHidden;
    Write(dir + "/etc/swapped_hidden.etc", ecl::WriteEtcBuffer(layout));

    // Default-settings files: the built-in set, a named one with bytes after it, an old version.
    ECLRECORD defaults{};
    FillDefaultRecord(&defaults);
    CMpegDefaultFile::WriteContents(dir + "/mdd/builtin.mdd", defaults);
    SetRecordText(defaults.szClipName, "Studio A");
    CMpegDefaultFile::WriteContents(dir + "/mdd/named_trailing.mdd", defaults);
    // ReadAll finishes before Write truncates the same file, so the contents survive and gain five
    // bytes.
    Write(dir + "/mdd/named_trailing.mdd", ReadAll(dir + "/mdd/named_trailing.mdd") + "extra");
    std::string old = ReadAll(dir + "/mdd/builtin.mdd");
    // The version is the four bytes after the 16-byte format id; the record from byte 20 on is
    // untouched. MddFuzz expects any version below 2 to be accepted.
    std::memset(old.data() + 16, 0, 4);
    Write(dir + "/mdd/version0.mdd", old);

    // The sizes vary the row padding: five 8-bit pixels need three bytes of it, while four 24-bit
    // pixels fill 12 bytes and need none.
    WriteBitmap(dir + "/bmp/indexed8.bmp", 8, 5, 3);
    WriteBitmap(dir + "/bmp/mono_topdown.bmp", 1, 9, -2);
    WriteBitmap(dir + "/bmp/rgb16.bmp", 16, 3, 2);
    WriteBitmap(dir + "/bmp/rgb24.bmp", 24, 4, 4);
    Write(dir + "/bmp/core1.bmp", CoreBitmap());

    Write(dir + "/ini/program.ini",
          "[Recent File List]\nFile1=/home/op/clips/a.ecl\nFile2=/home/op/b.ecl\n\n"
          "[Settings]\nPreviewPages=2\n[TAVORINEX DEFAULT]\nLAST DRIVER DEFAULT=TAVORINEX\n"
          "[ECL]\nLAST ECL FILE=/home/op/list.ecl\n[VTR1]\nName=VTR 1\nSMPTE MODE=2\nPreroll=150\n");
    // The last line has no line break, so the text ends in the middle of a line.
    Write(dir + "/ini/comments_crlf.ini",
          "; written by hand\r\nstray line\r\n[DataTbl]\r\n  ClassName32 = DataTbl32  \r\n"
          "; a comment = not a key\r\n[ Spaced Section ]\r\nKey With Blanks=value = with equals\r\n"
          "=no key\r\n[unclosed\r\nlast=1");

    // The V-LAN stream: the first byte picks the read size, then what a transmitter sends.
    const std::string esc(1, '\x1b');
    Write(dir + "/vlan/identify.bin", "\x05VLAN305\r1100000000000000000000000000000\rSIM01\r\r");
    // The size byte is a literal of its own because a hex escape takes in every hex digit after
    // it, here those of the timecode.
    Write(dir + "/vlan/status_text.bin",
          std::string("\x03") + "00:01:02:03  \x86\r" + "00:01:02.03 *\x87\r" + "COM ERROR\r" +
              "00:00:10:00 \r" + "99\r");
    // A first byte of 0 delivers the whole stream in one read. Each frame is ESC, a type, a
    // payload length, the payload and CR: length 0x0c gives 12 + 4 = 16 bytes. The second payload
    // contains a 0x0d, so its end has to come from the length and not from the first CR.
    Write(dir + "/vlan/status_records.bin",
          std::string("\x00", 1) + esc + std::string("\x02\x0c\x21\x10\x27\x00\x86\x02\x22\x00\x00\x80\x99\x40\r", 15) +
              esc + std::string("\x02\x0f\x23\x00\x00\x00\x82\x30\x0d\x43\x00\x21\x01\x00\x00\xff\x04\r", 18));
    // Reads of one byte split every frame. The last length byte, 0x80, announces 128 payload bytes
    // when taken as unsigned, but only 11 bytes follow it.
    Write(dir + "/vlan/timecode_mode.bin",
          std::string("\x01", 1) + esc + std::string("\x1e\x03\x10\x00\x00\r", 6) + esc +
              std::string("\x1f\x01\x05\r", 4) + esc + std::string("\x02\x80\r", 3) + "COM ERROR\r");
    return 0;
}
