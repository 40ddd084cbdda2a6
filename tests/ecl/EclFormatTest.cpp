// The built-in columns, packed rows and the bytes of .ecl and .etc files.
#include "src/ecl/EclColumns.h"
#include "src/ecl/EclFileIo.h"
#include "src/ecl/EclFormat.h"
#include "src/params/RecordText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <sys/stat.h>

namespace {

// Checks the column table, the packed row, the .ecl and .etc byte formats and the file writes
// directly, without a table. Records go through PackRecord and UnpackRecord or through the buffer
// writer and reader, and must come back the same. The refusal tests damage good images, then check
// that the reader reports NotThisFormat and leaves its target as it was. Targets are given
// recognisable contents first, so that a partial write would show.
std::vector<std::int32_t> BuiltInIds()
{
    std::vector<std::int32_t> ids;
    for (const auto& c : ecl::kBuiltInColumns)
        ids.push_back(c.id);
    return ids;
}

ECLRECORD RandomRecord(unsigned seed)
{
    // A fixed seed gives the same record on each run, so a failure can be repeated.
    std::mt19937 rng(seed);
    ECLRECORD r;
    auto* bytes = reinterpret_cast<unsigned char*>(&r);
    // Every byte is filled, so numbers take arbitrary values and the text fields not set below may
    // lack a terminator.
    for (std::size_t i = 0; i < sizeof r; ++i)
        bytes[i] = static_cast<unsigned char>(rng());
    SetRecordText(r.szClipName, "Clip" + std::to_string(seed));
    SetRecordText(r.szComments, "a comment");
    return r;
}

std::int32_t IntAt(const unsigned char* p)
{
    std::int32_t v;
    // Copied because the offset within a buffer need not be aligned for an int. The value is read
    // in the machine's own byte order.
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

TEST(EclColumns, BuiltInTableHasEveryIdOnceWithItsFieldSize)
{
    std::set<std::int32_t> ids;
    for (const auto& c : ecl::kBuiltInColumns) {
        // insert reports false for an id already in the set, which catches duplicates.
        EXPECT_TRUE(ids.insert(c.id).second) << c.title;
        const ecl::EclField f = ecl::FieldForId(c.id);
        // A size of zero is how FieldForId says that an id has no field.
        ASSERT_GT(f.size, 0u) << c.title;
        EXPECT_EQ(f.text, c.type == ecl::kTypeText) << c.title;
        // Text columns must declare exactly the size of their field. Numbers are held to 4 bytes
        // whatever the column declares, because a declared size can differ, as the next test
        // shows.
        if (f.text)
            EXPECT_EQ(static_cast<std::size_t>(c.dataSize), f.size) << c.title;
        else
            EXPECT_EQ(f.size, 4u) << c.title;
    }
    EXPECT_EQ(ids.size(), 93u);
    EXPECT_EQ(ecl::PackedRowSize(BuiltInIds()), ecl::kBuiltInPackedRowSize);
    // Ids without a column still have fields; 34, 60 and ids past 104 have none.
    EXPECT_EQ(ecl::FieldForId(91).offset, offsetof(ECLRECORD, nPatPmtInterval));
    EXPECT_EQ(ecl::FieldForId(104).offset, offsetof(ECLRECORD, nAltDctCoefficientTable));
    EXPECT_EQ(ecl::FieldForId(100).offset, offsetof(ECLRECORD, nMuxBitrateVariableVideo));
    EXPECT_EQ(ecl::FieldForId(103).offset, offsetof(ECLRECORD, nCopyrightVideo));
    EXPECT_EQ(ecl::FieldForId(34).size, 0u);
    EXPECT_EQ(ecl::FieldForId(60).size, 0u);
    EXPECT_EQ(ecl::FieldForId(105).size, 0u);
    EXPECT_EQ(ecl::FieldForId(-1).size, 0u);
}

TEST(EclColumns, PedestalRTakesFourBytesInThePackedRow)
{
    ECLRECORD r{};
    r.nPedestalR = -70000; // does not fit the declared 2 bytes
    r.nPedestalG = 7;
    // The 0xEE filling makes a write past the end of the row visible.
    std::vector<unsigned char> row(ecl::kPackedRowBuffer, 0xEE);
    ecl::PackRecord(r, BuiltInIds(), row.data());
    // Clip Name 256, Time On 32, Time Off 32, Elapsed Schedule Time 16, VTR # 4, VTR Name 16,
    // Mark In 16, Mark Out 16, Elapsed SMPTE 16, Comments 256.
    EXPECT_EQ(IntAt(row.data() + 660), -70000);
    // G starts at 664, four bytes after R at 660. Had R advanced the row by its declared 2 bytes,
    // G would sit at 662 and overwrite the upper half of R.
    EXPECT_EQ(IntAt(row.data() + 664), 7);
    // Nothing is written past the packed row.
    EXPECT_EQ(row[ecl::kBuiltInPackedRowSize], 0xEE);
}

TEST(EclColumns, RowKeepsColumnFieldsAndLeavesTheOthers)
{
    const ECLRECORD source = RandomRecord(3);
    std::vector<unsigned char> row(ecl::kPackedRowBuffer, 0);
    ecl::PackRecord(source, BuiltInIds(), row.data());
    // Starts at zero, so a field that is not in the row is still zero afterwards.
    ECLRECORD back{};
    ecl::UnpackRecord(row.data(), BuiltInIds(), &back);
    for (const auto& c : ecl::kBuiltInColumns) {
        const ecl::EclField f = ecl::FieldForId(c.id);
        const auto* a = reinterpret_cast<const char*>(&source) + f.offset;
        const auto* b = reinterpret_cast<const char*>(&back) + f.offset;
        // A random text field may fill its whole size, but the row keeps room for a terminator.
        // The source is therefore compared up to size - 1: at most 255 characters of a 256-byte
        // field.
        if (f.text)
            EXPECT_EQ(std::string_view(a, strnlen(a, f.size - 1)), std::string_view(b, strnlen(b, f.size))) << c.title;
        else
            EXPECT_EQ(std::memcmp(a, b, 4), 0) << c.title;
    }
    // Fields without a column are not in the row: the target keeps its own.
    EXPECT_EQ(back.nSpareBitrate, 0);
    EXPECT_EQ(back.nPatPmtInterval, 0);
    EXPECT_EQ(back.nExtFilterDelayComp, 0);
    EXPECT_EQ(back.nAltDctCoefficientTable, 0);
}

TEST(EclColumns, UnchangedTextKeepsItsFieldBytes)
{
    // A record from a file may carry bytes after a terminator, or no terminator at all.
    ECLRECORD r = RandomRecord(5);
    std::memset(r.szVtrName, 'x', sizeof r.szVtrName); // unterminated
    SetRecordText(r.szMarkIn, "01:00:00:00");
    // The 11 characters of the time put the terminator at index 11, so index 14 is a stray byte
    // behind it.
    r.szMarkIn[14] = 'z'; // after the terminator
    std::vector<unsigned char> row(ecl::kPackedRowBuffer, 0);
    ecl::PackRecord(r, BuiltInIds(), row.data());
    // Starting from a copy lets the comparison cover the whole record: unpacking an unedited row
    // must not tidy up a single byte.
    ECLRECORD back = r;
    ecl::UnpackRecord(row.data(), BuiltInIds(), &back);
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);

    // An edited text replaces the field, zero-filled.
    const std::size_t markIn = 256 + 32 + 32 + 16 + 4 + 16;
    // Twelve bytes: eleven characters and the terminator.
    std::memcpy(row.data() + markIn, "02:00:00:00", 12);
    ecl::UnpackRecord(row.data(), BuiltInIds(), &back);
    EXPECT_EQ(RecordText(back.szMarkIn), "02:00:00:00");
    // The stray 'z' is gone, since a changed text rewrites the whole field.
    EXPECT_EQ(back.szMarkIn[14], 0);
}

// --- .ecl -----------------------------------------------------------------------------------

TEST(EclFile, RoundTripIsByteIdentical)
{
    std::vector<ECLRECORD> records{RandomRecord(1), RandomRecord(2), RandomRecord(3)};
    const auto bytes = ecl::WriteEclBuffer(records);
    // The header is 16 bytes of GUID, 4 of version and 4 of count, and each record takes 1192
    // bytes: 24 + 3576 = 3600 for three.
    ASSERT_EQ(bytes.size(), 24u + 3 * 1192u);
    EXPECT_EQ(std::memcmp(bytes.data(), ecl::kEclGuid.data(), 16), 0);
    EXPECT_EQ(IntAt(bytes.data() + 16), 1);
    EXPECT_EQ(IntAt(bytes.data() + 20), 3);
    ecl::EclContents contents;
    ASSERT_EQ(ecl::ReadEclBuffer(bytes, &contents), ecl::ReadResult::Ok);
    ASSERT_EQ(contents.records.size(), 3u);
    // Writing back with the version that was read compares the header as well as the records.
    EXPECT_EQ(ecl::WriteEclBuffer(contents.records, contents.version), bytes);
}

TEST(EclFile, ZeroRecordsAndTrailingBytes)
{
    auto bytes = ecl::WriteEclBuffer({});
    ecl::EclContents contents;
    // Four leftover records in the target must be gone after reading an empty list.
    contents.records.resize(4);
    ASSERT_EQ(ecl::ReadEclBuffer(bytes, &contents), ecl::ReadResult::Ok);
    EXPECT_TRUE(contents.records.empty());

    std::vector<ECLRECORD> one{RandomRecord(9)};
    bytes = ecl::WriteEclBuffer(one);
    bytes.insert(bytes.end(), 1500, 0xAB); // more than a record's worth after the last one
    ASSERT_EQ(ecl::ReadEclBuffer(bytes, &contents), ecl::ReadResult::Ok);
    ASSERT_EQ(contents.records.size(), 1u);
    EXPECT_EQ(std::memcmp(&contents.records[0], &one[0], sizeof(ECLRECORD)), 0);
}

TEST(EclFile, RefusalsChangeNothing)
{
    const std::vector<ECLRECORD> two{RandomRecord(1), RandomRecord(2)};
    const auto good = ecl::WriteEclBuffer(two);
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    // One byte short of the 24-byte header.
    cases.push_back({"header cut", {good.begin(), good.begin() + 23}});
    auto badGuid = good;
    badGuid[3] ^= 1;
    cases.push_back({"another GUID", badGuid});
    auto badVersion = good;
    badVersion[16] = 2;
    cases.push_back({"version 2", badVersion});
    auto negative = good;
    // Four 0xFF bytes are -1 as a signed count, which must not be taken as a huge unsigned one.
    std::memset(negative.data() + 20, 0xFF, 4);
    cases.push_back({"count -1", negative});
    // Two records need 2408 bytes and 2407 are given.
    cases.push_back({"count beyond the bytes", {good.begin(), good.end() - 1}});
    auto huge = good;
    // In 32-bit arithmetic this count times 1192 wraps round to -1192, which would seem to fit any
    // buffer. The size check has to refuse it before anything is allocated or copied.
    const std::int32_t big = 0x7FFFFFFF;
    std::memcpy(huge.data() + 20, &big, 4);
    cases.push_back({"count 2^31-1", huge});
    for (const Case& c : cases) {
        ecl::EclContents contents;
        contents.records.resize(1);
        // A known record in the target shows whether a refused read touched it.
        contents.records[0] = RandomRecord(7);
        const ECLRECORD before = contents.records[0];
        EXPECT_EQ(ecl::ReadEclBuffer(c.bytes, &contents), ecl::ReadResult::NotThisFormat) << c.name;
        ASSERT_EQ(contents.records.size(), 1u) << c.name;
        EXPECT_EQ(std::memcmp(&contents.records[0], &before, sizeof before), 0) << c.name;
    }
}

// --- .etc -----------------------------------------------------------------------------------

namespace {

std::vector<unsigned char> EtcBytes(const std::vector<ecl::EtcColumn>& columns)
{
    return ecl::WriteEtcBuffer(columns);
}

// Copied into a vector so that tests can remove, add or reorder columns before writing.
std::vector<ecl::EtcColumn> BuiltInColumnsVector()
{
    const auto layout = ecl::BuiltInLayout();
    return {layout.begin(), layout.end()};
}

} // namespace

TEST(EtcFile, BuiltInLayoutRoundTrips)
{
    const auto columns = BuiltInColumnsVector();
    // Widths are expected in pixels derived from the dialog base unit, so the check follows that
    // constant.
    EXPECT_EQ(columns[0].width, 8 * ecl::kDialogBaseUnitX);
    EXPECT_EQ(columns[4].strings[4], "0"); // "VTR #" has a default text
    EXPECT_EQ(columns[0].strings[1], "Clip Name");
    EXPECT_EQ(columns[0].strings[2], "Clip Name");
    EXPECT_TRUE(columns[0].strings[0].empty());
    const auto bytes = EtcBytes(columns);
    // Header, then per column 24 bytes of numbers and five length-prefixed strings.
    std::size_t expected = 24;
    for (const auto& c : columns) {
        expected += 24;
        // Each string is a 4-byte length and its characters with no terminator, so an empty one
        // takes 4 bytes.
        for (const auto& s : c.strings)
            expected += 4 + s.size();
    }
    EXPECT_EQ(bytes.size(), expected);
    EXPECT_EQ(std::memcmp(bytes.data(), ecl::kEtcGuid.data(), 16), 0);
    ecl::EtcLayout back;
    ASSERT_EQ(ecl::ReadEtcBuffer(bytes, &back), ecl::ReadResult::Ok);
    // The layout is compared by writing it again, which covers every stored value at once.
    EXPECT_EQ(EtcBytes({back.begin(), back.end()}), bytes);
}

TEST(EtcFile, AnyPermutationWithFlagsAndWidthsIsTaken)
{
    auto columns = BuiltInColumnsVector();
    // Reversal puts the last built-in column, id 102, first. The reader must keep the order of the
    // file and not sort the columns back.
    std::reverse(columns.begin(), columns.end());
    columns[0].flags |= ecl::kFlagHidden;
    columns[1].width = 333;
    // Empties all five strings of the third column. They are accepted as they are, and the
    // built-in title is not put back.
    columns[2].strings = {};
    ecl::EtcLayout back;
    ASSERT_EQ(ecl::ReadEtcBuffer(EtcBytes(columns), &back), ecl::ReadResult::Ok);
    EXPECT_EQ(back[0].id, 102);
    EXPECT_EQ(back[0].flags, ecl::kBuiltInFlags | ecl::kFlagHidden);
    EXPECT_EQ(back[1].width, 333);
    EXPECT_TRUE(back[2].strings[1].empty());
}

TEST(EtcFile, RefusalsLeaveTheLayout)
{
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases;
    const auto good = EtcBytes(BuiltInColumnsVector());
    auto guid = good;
    guid[0] ^= 0xFF;
    cases.push_back({"another GUID", guid});
    cases.push_back({"truncated", {good.begin(), good.end() - 1}});
    // The header of a full layout with no columns after it.
    cases.push_back({"header only", {good.begin(), good.begin() + 24}});
    {
        auto c = BuiltInColumnsVector();
        c.pop_back();
        cases.push_back({"92 columns", EtcBytes(c)});
        // Each case starts again from the built-in columns, so that it carries only its own
        // deviation.
        c = BuiltInColumnsVector();
        c.push_back(c[0]);
        cases.push_back({"94 columns", EtcBytes(c)});
        c = BuiltInColumnsVector();
        // The number of columns is still right, but one id now occurs twice and another is
        // missing, so counting alone would not catch it.
        c[5].id = c[6].id;
        cases.push_back({"duplicate id", EtcBytes(c)});
        c = BuiltInColumnsVector();
        c[5].id = 91; // a field, but no built-in column
        cases.push_back({"id without a built-in column", EtcBytes(c)});
        c = BuiltInColumnsVector();
        c[0].type = ecl::kTypeNumber;
        cases.push_back({"type differs", EtcBytes(c)});
        c = BuiltInColumnsVector();
        c[0].dataSize = 1024;
        cases.push_back({"text size differs", EtcBytes(c)});
        c = BuiltInColumnsVector();
        c[10].width = -4;
        cases.push_back({"negative width", EtcBytes(c)});
    }
    {
        // A string of 64 characters, and a negative length, written by hand.
        auto bytes = good;
        // Offset 48: the 24-byte header, then the 24 bytes of numbers of column 0.
        const std::size_t firstString = 24 + 24; // column 0's string 1 length
        std::int32_t length = 64;
        std::memcpy(bytes.data() + firstString, &length, 4);
        // This string is empty in the good image, so inserting 64 characters behind its new length
        // keeps the rest of the file well formed. The length itself is then the only reason to
        // refuse.
        bytes.insert(bytes.begin() + firstString + 4, 64, 'a');
        cases.push_back({"string of 64", bytes});
        bytes = good;
        length = -1;
        std::memcpy(bytes.data() + firstString, &length, 4);
        cases.push_back({"negative length", bytes});
    }
    for (const Case& c : cases) {
        ecl::EtcLayout layout = ecl::BuiltInLayout();
        // A width unlike the built-in one shows both a partial read and a reset to the defaults.
        layout[0].width = 1234;
        EXPECT_EQ(ecl::ReadEtcBuffer(c.bytes, &layout), ecl::ReadResult::NotThisFormat) << c.name;
        EXPECT_EQ(layout[0].width, 1234) << c.name;
    }
}

// --- writes ---------------------------------------------------------------------------------

TEST(EclFileIo, ReplacingWriteLeavesNoTemporaryAndRefusesReadOnly)
{
    // The process id keeps test runs at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("kiv_ecl_io_" + std::to_string(::getpid()));
    // Clears what an earlier run with the same id may have left behind, for example after a failed
    // ASSERT skipped the removal at the end.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "list.ecl").string();
    const std::vector<unsigned char> first{1, 2, 3};
    // Shorter than the first contents, so a leftover byte of the old file would show in the
    // comparison.
    const std::vector<unsigned char> second{4, 5};
    ASSERT_TRUE(ecl::WriteFileReplacing(path, first));
    ASSERT_TRUE(ecl::WriteFileReplacing(path, second));
    std::vector<unsigned char> got;
    ASSERT_TRUE(ecl::ReadFileBytes(path, &got, nullptr));
    EXPECT_EQ(got, second);
    // One entry in the folder means that only the list is there; a temporary file left behind
    // would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);

    ::chmod(path.c_str(), 0444);
    if (::access(path.c_str(), W_OK) != 0) { // root writes anything
        // Renaming a new file over a read-only one is governed by the folder's permissions and
        // would succeed, so the refusal has to come from a check of the file itself.
        EXPECT_FALSE(ecl::WriteFileReplacing(path, first));
        ASSERT_TRUE(ecl::ReadFileBytes(path, &got, nullptr)); // a read-only file reads
        EXPECT_EQ(got, second);
    }
    EXPECT_FALSE(ecl::WriteFileReplacing((dir / "missing" / "x.ecl").string(), first));
    int error = 0;
    EXPECT_FALSE(ecl::ReadFileBytes((dir / "none.ecl").string(), &got, &error));
    // The error output carries the errno value, which lets a caller tell a missing file from other
    // failures.
    EXPECT_EQ(error, ENOENT);
    std::filesystem::remove_all(dir);
}
