/*
 * Converts clip lists and column layouts between structures and the bytes of their files. Both
 * readers check the header through ReadHeader, build their result in a local object and move it to
 * the caller only when everything has been accepted. Numbers are copied as they lie in memory, so
 * the field types and the machine's byte order are part of the format. Each writer must put the
 * fields down in exactly the order its reader takes them.
 */
#include "src/ecl/EclFormat.h"

#include <algorithm>
#include <cstring>

namespace ecl {

// {383986D2-0839-11D1-B3D8-0060978097ED}
const std::array<unsigned char, 16> kEclGuid{0xd2, 0x86, 0x39, 0x38, 0x39, 0x08, 0xd1, 0x11,
                                             0xb3, 0xd8, 0x00, 0x60, 0x97, 0x80, 0x97, 0xed};
// {E752D771-8079-11D1-B4F2-B3A44C324CC3}
const std::array<unsigned char, 16> kEtcGuid{0x71, 0xd7, 0x52, 0xe7, 0x79, 0x80, 0xd1, 0x11,
                                             0xb4, 0xf2, 0xb3, 0xa4, 0x4c, 0x32, 0x4c, 0xc3};

namespace {

// A cursor over a buffer that never reads past its end.
class Reader {
public:
    explicit Reader(std::span<const unsigned char> bytes) : m_bytes(bytes) {}
    std::size_t Left() const { return m_bytes.size() - m_at; }
    // All or nothing: when fewer than n bytes are left, neither the output nor the position
    // changes.
    bool Take(void* out, std::size_t n)
    {
        if (n > Left())
            return false;
        std::memcpy(out, m_bytes.data() + m_at, n);
        m_at += n;
        return true;
    }
    // Reads sizeof(T) raw bytes, so T must be trivially copyable, and changing the type of a field
    // read here changes the file format.
    template <typename T>
    bool Get(T* value)
    {
        return Take(value, sizeof(T));
    }

private:
    std::span<const unsigned char> m_bytes;
    std::size_t m_at = 0;
};

// Appends values one at a time without padding between them, which is why a column is written
// field by field and not as a whole structure.
class Writer {
public:
    void Put(const void* data, std::size_t n)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        m_bytes.insert(m_bytes.end(), p, p + n);
    }
    template <typename T>
    void Value(T v)
    {
        Put(&v, sizeof v);
    }
    std::vector<unsigned char>& Bytes() { return m_bytes; }

private:
    std::vector<unsigned char> m_bytes;
};

// The chain stops at the first mismatch, so the count is read only after the GUID and the version
// have matched. On success the reader stands 16 + 4 + 4 = 24 bytes in, at the first record or
// column.
bool ReadHeader(Reader& r, const std::array<unsigned char, 16>& guid, std::int32_t* version,
                std::int32_t* count)
{
    unsigned char got[16];
    return r.Take(got, sizeof got) && std::memcmp(got, guid.data(), sizeof got) == 0
           && r.Get(version) && *version == kFileVersion && r.Get(count);
}

} // namespace

ReadResult ReadEclBuffer(std::span<const unsigned char> bytes, EclContents* out)
{
    Reader r(bytes);
    std::int32_t version = 0;
    std::int32_t count = 0;
    if (!ReadHeader(r, kEclGuid, &version, &count))
        return ReadResult::NotThisFormat;
    // Dividing the bytes left avoids a product that could overflow. With 1192-byte records, 2400
    // bytes left hold 2400 / 1192 = 2 records, so a count of 3 is refused before the resize below.
    // A count of 0 is accepted and gives an empty list.
    if (count < 0 || static_cast<std::size_t>(count) > r.Left() / sizeof(ECLRECORD))
        return ReadResult::NotThisFormat;
    EclContents contents;
    contents.version = version;
    contents.records.resize(static_cast<std::size_t>(count));
    // The result of Take needs no test here: the count check has already shown that the bytes are
    // there.
    for (ECLRECORD& record : contents.records)
        r.Take(&record, sizeof record);
    *out = std::move(contents);
    return ReadResult::Ok;
}

std::vector<unsigned char> WriteEclBuffer(std::span<const ECLRECORD> records, std::int32_t version)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(kEclHeaderSize + records.size() * sizeof(ECLRECORD));
    bytes.insert(bytes.end(), kEclGuid.begin(), kEclGuid.end());
    const auto count = static_cast<std::int32_t>(records.size());
    const auto* v = reinterpret_cast<const unsigned char*>(&version);
    bytes.insert(bytes.end(), v, v + 4);
    const auto* c = reinterpret_cast<const unsigned char*>(&count);
    bytes.insert(bytes.end(), c, c + 4);
    // The records go out as one block of memory, so the layout of ECLRECORD is the file's record
    // layout: moving or resizing a member makes existing lists unreadable.
    const auto* data = reinterpret_cast<const unsigned char*>(records.data());
    bytes.insert(bytes.end(), data, data + records.size() * sizeof(ECLRECORD));
    return bytes;
}

ReadResult ReadEtcBuffer(std::span<const unsigned char> bytes, EtcLayout* out)
{
    Reader r(bytes);
    std::int32_t version = 0;
    std::int32_t count = 0;
    if (!ReadHeader(r, kEtcGuid, &version, &count) || count != kColumnCount)
        return ReadResult::NotThisFormat;
    EtcLayout layout;
    // Marks the built-in columns already met. The count equals kColumnCount, and unknown and
    // repeated ids are refused, so a file that passes holds each column exactly once, in whatever
    // order.
    std::array<bool, kColumnCount> seen{};
    for (EtcColumn& column : layout) {
        // The flags stand in the file twice. The second copy is read only to move past it and is
        // not compared with the first; with it the numbers add up to six 2-byte and three 4-byte
        // fields, 24 bytes.
        std::uint16_t flagsAgain = 0;
        if (!r.Get(&column.firstWord) || !r.Get(&column.flags) || !r.Get(&flagsAgain)
            || !r.Get(&column.type) || !r.Get(&column.dataSize) || !r.Get(&column.width)
            || !r.Get(&column.id) || !r.Get(&column.word16) || !r.Get(&column.word20))
            return ReadResult::NotThisFormat;
        const int builtIn = BuiltInIndexOf(column.id);
        if (builtIn < 0 || seen[static_cast<std::size_t>(builtIn)])
            return ReadResult::NotThisFormat;
        seen[static_cast<std::size_t>(builtIn)] = true;
        const EclColumnDef& def = kBuiltInColumns[static_cast<std::size_t>(builtIn)];
        // Type and data size must agree with the built-in definition; only the width, the order,
        // the texts and the remaining numbers may differ from it.
        if (column.type != def.type || column.dataSize != def.dataSize || column.width < 0)
            return ReadResult::NotThisFormat;
        for (std::string& text : column.strings) {
            std::int32_t length = 0;
            // The length is checked against both the limit and the bytes left before the string is
            // resized, so a damaged length can neither cause a large allocation nor read past the
            // buffer.
            if (!r.Get(&length) || length < 0 || length > kMaxColumnString
                || static_cast<std::size_t>(length) > r.Left())
                return ReadResult::NotThisFormat;
            text.resize(static_cast<std::size_t>(length));
            r.Take(text.data(), text.size());
            // The descriptor's strings are zero-terminated: a zero inside ends the text.
            text.resize(strnlen(text.c_str(), text.size()));
        }
    }
    *out = std::move(layout);
    return ReadResult::Ok;
}

std::vector<unsigned char> WriteEtcBuffer(std::span<const EtcColumn> columns)
{
    Writer w;
    w.Put(kEtcGuid.data(), kEtcGuid.size());
    w.Value<std::int32_t>(kFileVersion);
    w.Value<std::int32_t>(static_cast<std::int32_t>(columns.size()));
    for (const EtcColumn& c : columns) {
        w.Value(c.firstWord);
        w.Value(c.flags);
        // Written a second time on purpose: ReadEtcBuffer expects two copies, and dropping one
        // would shift all the fields after it.
        w.Value(c.flags);
        w.Value(c.type);
        w.Value(c.dataSize);
        w.Value(c.width);
        w.Value(c.id);
        w.Value(c.word16);
        w.Value(c.word20);
        for (const std::string& text : c.strings) {
            // Longer texts are cut to the limit, because ReadEtcBuffer refuses the whole file when
            // a single string exceeds it.
            const std::size_t length = std::min<std::size_t>(text.size(), kMaxColumnString);
            w.Value<std::int32_t>(static_cast<std::int32_t>(length));
            w.Put(text.data(), length);
        }
    }
    // Bytes returns a reference, so without the move the whole buffer would be copied.
    return std::move(w.Bytes());
}

// Columns come in the order of kBuiltInColumns. Strings not set here stay empty, and the flags and
// first word are the same for all columns.
EtcLayout BuiltInLayout()
{
    EtcLayout layout;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const EclColumnDef& def = kBuiltInColumns[i];
        EtcColumn& c = layout[i];
        c.firstWord = kBuiltInFirstWord;
        c.flags = kBuiltInFlags;
        c.type = def.type;
        c.dataSize = def.dataSize;
        // 16-bit arithmetic, as the widths have always been computed.
        c.width = static_cast<std::int16_t>(def.width * kDialogBaseUnitX);
        c.id = def.id;
        c.strings[1] = def.title;
        c.strings[2] = def.title;
        if (def.id == 44)
            c.strings[4] = "0";
    }
    return layout;
}

} // namespace ecl
