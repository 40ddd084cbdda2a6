// The list's .ecl file through the table: New, Open, Save, Save As, the last list, refusals.
#include "TableFixture.h"

#include "src/ecl/EclFileIo.h"
#include "platform/win/Profile.h"

#include <cstring>
#include <fstream>
#include <sys/stat.h>

using namespace ecltest;

namespace {

// Drives the table's file commands as a user would, with the answers to file dialogs and message
// boxes queued beforehand, and checks the rows, path, modified flag, stored last-list entry and
// bytes on disk. The small helpers go around the table to plant a file or look at one, with paths
// in the work folder. An answer has to be queued before the command that consumes it, and the
// recorded boxes are read afterwards. Expected file images come from ecl::WriteEclBuffer, so these
// tests check the table and leave the byte layout to the format tests.
std::vector<unsigned char> Bytes(const std::filesystem::path& path)
{
    std::vector<unsigned char> bytes;
    // The result is ignored and no error code is asked for, so a failed read shows only when the
    // caller compares the bytes.
    ecl::ReadFileBytes(path.string(), &bytes, nullptr);
    return bytes;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes)
{
    // Truncation matters because bad.ecl and last.ecl are rewritten in place with images of
    // different lengths.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string Path(const char* name)
{
    return (TempFolders::Work() / name).string();
}
} // namespace

TEST(EclFileNames, EclExtensionIsForcedOnTheFileNameOnly)
{
    // A dot in a folder name must not count as an extension: cutting at the last dot of
    // "/data/v1.2/list" would give "/data/v1.ecl". A leading dot does not start an extension
    // either, so ".hidden" is kept whole.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"list", "list.ecl"},
        {"list.txt", "list.ecl"},
        {"list.ecl", "list.ecl"},
        {"/data/v1.2/list", "/data/v1.2/list.ecl"},
        {"/data/v1.2/list.txt", "/data/v1.2/list.ecl"},
        {"/data/.hidden", "/data/.hidden.ecl"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CECLFile::ForceEclExtension(in), out) << in;
}

TEST_F(TableTest, SaveAsThenOpenRoundTripsByteForByte)
{
    const std::vector<ECLRECORD> records{Record("one"), Record("two"), Record("three")};
    table->ReadRecords(records);
    table->SetModified(true);
    // Queued without an extension, while the path expected below has one, so SaveEclAs has to add
    // it.
    boxes.QueueFile(Path("round"));
    ASSERT_TRUE(table->SaveEclAs());
    EXPECT_FALSE(table->IsModified());
    EXPECT_EQ(table->File().GetPath(), Path("round.ecl"));
    EXPECT_EQ(table->File().GetTitle(), "round.ecl");
    const auto written = Bytes(Path("round.ecl"));
    EXPECT_EQ(written, ecl::WriteEclBuffer(records));
    EXPECT_EQ(win::GetProfileString("ECL", "LAST ECL FILE", ""), Path("round.ecl"));
    // The layout is saved beside the list.
    EXPECT_TRUE(std::filesystem::exists(Path("EclTableConfiguration.etc")));

    // Emptying the table first proves that the three rows seen after OpenEcl come from the file
    // and not from memory.
    table->NewEcl();
    EXPECT_EQ(table->GetRowCount(), 0);
    EXPECT_EQ(table->File().GetPath(), "UNTITLED.ecl");
    boxes.QueueFile(Path("round.ecl"));
    ASSERT_TRUE(table->OpenEcl());
    EXPECT_EQ(table->GetRowCount(), 3);
    EXPECT_EQ(table->GetCurRow(), 0);
    // Saving an unedited list writes the same bytes.
    ASSERT_TRUE(table->SaveEcl());
    EXPECT_EQ(Bytes(Path("round.ecl")), written);
    // Save As onto its own path asks nothing.
    boxes.Clear();
    boxes.QueueFile(Path("round.ecl"));
    ASSERT_TRUE(table->SaveEclAs());
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(TableTest, OpenRefusalsChangeNothing)
{
    Fill({"kept"});
    boxes.QueueFile(Path("kept"));
    ASSERT_TRUE(table->SaveEclAs());
    table->AppendClip();
    // Leaves nothing unsaved before the refused opens, so the single box counted for each case is
    // the refusal itself.
    ASSERT_TRUE(table->SaveEcl());
    const auto good = ecl::WriteEclBuffer(std::vector<ECLRECORD>{Record("other")});
    auto badGuid = good;
    // Flips one bit in the first of the 16 GUID bytes.
    badGuid[0] ^= 1;
    auto badVersion = good;
    badVersion[16] = 9;
    auto longCount = good;
    // The count says two records but the bytes hold one: 24 + 1192 = 1216 bytes, where two would
    // need 2408.
    longCount[20] = 2;
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    for (const Case& c : std::vector<Case>{{"guid", badGuid},
                                           {"version", badVersion},
                                           {"count", longCount},
                                           {"short", {good.begin(), good.begin() + 10}}}) {
        WriteBytes(Path("bad.ecl"), c.bytes);
        boxes.Clear();
        boxes.QueueFile(Path("bad.ecl"));
        EXPECT_FALSE(table->OpenEcl()) << c.name;
        // ASSERT, because the next lines index the first box.
        ASSERT_EQ(boxes.Boxes().size(), 1u) << c.name;
        EXPECT_EQ(boxes.Boxes()[0].text, "The file " + Path("bad.ecl") + " is not an ECL file");
        EXPECT_EQ(boxes.Boxes()[0].caption, "FILE OPEN ERROR");
        EXPECT_EQ(Names(), (std::vector<std::string>{"kept", "APPEND"})) << c.name;
        EXPECT_EQ(table->File().GetPath(), Path("kept.ecl")) << c.name;
        EXPECT_EQ(ecl::WriteEclBuffer({}).size(), 24u);
    }
    // A missing file gets its own wording, different from the text for a file with the wrong
    // contents.
    boxes.Clear();
    boxes.QueueFile(Path("missing.ecl"));
    EXPECT_FALSE(table->OpenEcl());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              Path("missing.ecl") + "\nFile not found.\nPlease verify that the path and file name are correct.");
    // Cancel changes nothing either.
    boxes.QueueFile(std::nullopt);
    EXPECT_FALSE(table->OpenEcl());
    EXPECT_EQ(table->GetRowCount(), 2);
}

TEST_F(TableTest, ZeroRecordsTrailingBytesAndReadOnlyFilesOpen)
{
    // A header alone, with a count of zero, is a valid list.
    WriteBytes(Path("zero.ecl"), ecl::WriteEclBuffer({}));
    boxes.QueueFile(Path("zero.ecl"));
    ASSERT_TRUE(table->OpenEcl());
    EXPECT_EQ(table->GetRowCount(), 0);

    auto bytes = ecl::WriteEclBuffer(std::vector<ECLRECORD>{Record("a"), Record("b")});
    // 2000 extra bytes are more than one 1192-byte record, so a reader that took the row count
    // from the file size would show three rows instead of two.
    bytes.insert(bytes.end(), 2000, 0x11);
    WriteBytes(Path("ro.ecl"), bytes);
    ::chmod(Path("ro.ecl").c_str(), 0444);
    boxes.QueueFile(Path("ro.ecl"));
    ASSERT_TRUE(table->OpenEcl());
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
    // Skipped where the process can write the file despite its mode, as root can.
    if (::access(Path("ro.ecl").c_str(), W_OK) != 0) {
        // Saving over a read-only list fails visibly and keeps the list modified.
        table->AppendClip();
        boxes.Clear();
        EXPECT_FALSE(table->SaveEcl());
        EXPECT_TRUE(table->IsModified());
        EXPECT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(Bytes(Path("ro.ecl")), bytes);
    }
}

TEST_F(TableTest, FailedOrCancelledSavesKeepTheListModifiedAndRefuseABatch)
{
    Fill({"a"});
    table->AppendClip();
    ASSERT_TRUE(table->IsModified());
    boxes.QueueFile(std::nullopt); // Save As of an untitled list, cancelled
    EXPECT_EQ(table->SaveForBatch(), "");
    EXPECT_TRUE(table->IsModified());
    // The dialog succeeds here and the write fails, since the folder does not exist.
    boxes.QueueFile("/no/such/folder/list.ecl");
    EXPECT_FALSE(table->SaveEclAs());
    EXPECT_TRUE(table->IsModified());
    boxes.QueueFile(Path("batch"));
    // SaveForBatch returns the path the list was saved under, and an empty string when it was not
    // saved, as after the cancel above.
    EXPECT_EQ(table->SaveForBatch(), Path("batch.ecl"));
    EXPECT_FALSE(table->IsModified());
    // Replacing another existing file is asked; No writes nothing.
    WriteBytes(Path("other.ecl"), {1, 2, 3});
    // The list now lives in batch.ecl, so this is another file that already exists and the
    // question is asked.
    boxes.QueueFile(Path("other.ecl"));
    boxes.QueueAnswer(win::IDNO);
    EXPECT_FALSE(table->SaveEclAs());
    EXPECT_EQ(Bytes(Path("other.ecl")), (std::vector<unsigned char>{1, 2, 3}));
}

TEST_F(TableTest, SavePromptOnlyWhenModified)
{
    EXPECT_TRUE(table->SaveModified());
    EXPECT_TRUE(boxes.Boxes().empty());
    Fill({"a"});
    table->AppendClip();
    boxes.QueueAnswer(win::IDNO);
    // True means the caller may go on. Answering No also clears the modified flag, so the same
    // changes are not asked about again.
    EXPECT_TRUE(table->SaveModified());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Do you want to save the changes you made to the ECL file?");
    EXPECT_FALSE(table->IsModified());
}

TEST_F(TableTest, ReopeningTheLastList)
{
    WriteBytes(Path("last.ecl"), ecl::WriteEclBuffer(std::vector<ECLRECORD>{Record("x")}));
    // A bare name is a file in the current folder and its own title.
    win::WriteProfileString("ECL", "LAST ECL FILE", "last.ecl");
    table->OpenLastEcl();
    EXPECT_EQ(Names(), (std::vector<std::string>{"x"}));
    EXPECT_EQ(table->File().GetTitle(), "last.ecl");
    EXPECT_EQ(table->File().GetPath(), Path("last.ecl"));
    // A bad file falls back to an untitled empty list with the box shown.
    WriteBytes(Path("last.ecl"), {1, 2, 3});
    boxes.Clear();
    // Unlike a refused OpenEcl, which keeps the current list, this drops the row "x" loaded above.
    table->OpenLastEcl();
    EXPECT_EQ(table->GetRowCount(), 0);
    EXPECT_EQ(table->File().GetPath(), "UNTITLED.ecl");
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    // A missing one silently.
    win::WriteProfileString("ECL", "LAST ECL FILE", Path("gone.ecl"));
    boxes.Clear();
    table->OpenLastEcl();
    EXPECT_EQ(table->File().GetPath(), "UNTITLED.ecl");
    EXPECT_TRUE(boxes.Boxes().empty());
}
