// Fuzz target: the BMP loader. A bitmap it accepts saves to a file that loads as the same bitmap
// (header, colour table and pixels), and turns into a picture of its own size.
#include "src/player/DIBitmap.h"

#include <QBuffer>
#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {
bool Same(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                                     static_cast<qsizetype>(size));
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    CDIBitmap bitmap;
    const win::HRESULT loaded = bitmap.Load(in);
    if (loaded != win::S_OK) {
        if (!bitmap.IsEmpty())
            std::abort();
        return 0;
    }
    const QImage image = bitmap.ToImage();
    if (image.isNull() || image.width() != bitmap.Header().width
        || image.height() != std::abs(static_cast<long long>(bitmap.Header().height)))
        std::abort();

    QBuffer out;
    out.open(QIODevice::ReadWrite);
    if (bitmap.Save(out) != win::S_OK)
        std::abort();
    CDIBitmap again;
    if (again.Load(out) != win::S_OK || !(again.Header() == bitmap.Header())
        || !Same(again.ColorTable(), bitmap.ColorTable()) || !Same(again.Bits(), bitmap.Bits()))
        std::abort();
    return 0;
}
