/*
 * Exercises CMpegDefaultFile, which keeps a set of encoder parameters in a file and remembers the
 * last file used in a profile entry. The objects are built on a fake settings table: a save takes
 * table.current, and a load or a reset shows up in templateRecord and templateTitle. File dialogs
 * are answered from a queue, so a test queues its answers first, makes the call and then reads
 * back which dialogs and message boxes appeared. Image builds the expected file contents
 * independently of the class, and a second object built later plays the next program start.
 */
#include "ParamFakes.h"

#include "platform/win/Profile.h"
#include "platform/win/ScriptedBoxes.h"
#include "src/params/DefaultSettingsTable.h"
#include "src/params/MpegDefaultFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

// Stands in for the settings table on both sides of the class: a save reads current, while a load
// or reset writes templateRecord. The two records are separate, so a loaded set does not become
// current here and a test can tell which one was written to disk.
class FakeTable : public IDefaultSettingsTable {
public:
    void GetCurrentParameters(ECLRECORD* record) override { *record = current; }
    void SetTemplateRecord(const ECLRECORD& record, std::string_view title) override
    {
        templateRecord = record;
        templateTitle = std::string(title);
        ++templates;
    }
    ECLRECORD current{};
    ECLRECORD templateRecord{};
    std::string templateTitle;
    int templates = 0;
};

const unsigned char kGuid[16] = {0x40, 0x45, 0xa3, 0xc3, 0x0c, 0x9c, 0xd1, 0x11,
                                 0xb5, 0x07, 0xaf, 0x09, 0x57, 0xbf, 0xe4, 0x03};

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file image with the given GUID flag, version and record bytes.
std::string Image(std::int32_t version, const ECLRECORD& record, bool rightGuid = true)
{
    // The layout is 16 GUID bytes, 4 version bytes in the machine's byte order, then the raw
    // record, so the record begins at offset 20.
    std::string bytes(reinterpret_cast<const char*>(kGuid), 16);
    // Byte 3 of kGuid is not zero, so clearing that one byte is enough to make the signature
    // wrong.
    if (!rightGuid)
        bytes[3] = 0;
    bytes.append(reinterpret_cast<const char*>(&version), 4);
    bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
    return bytes;
}

// The same seed gives the same bytes on each run because mt19937 is fully specified. Writing the
// object's bytes also covers any padding, which lets memcmp compare records whole; the text fields
// may lack a terminator, so compare these records as bytes and not as text.
ECLRECORD RandomRecord(unsigned seed)
{
    ECLRECORD record;
    std::mt19937 random(seed);
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    for (std::size_t i = 0; i < sizeof record; ++i)
        bytes[i] = static_cast<unsigned char>(random());
    return record;
}

class MpegDefaultFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep parallel runs out of each other's folders; remove_all
        // then clears what an earlier run with the same id may have left.
        folder = fs::temp_directory_path() / ("kiv_mdd_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder / "config");
        // Must be set before a test builds CMpegDefaultFile, whose constructor already reads the
        // profile. The config folder lies inside the test folder, which is why the directory
        // counts below expect two entries: config and the saved file.
        setenv("KIVOSTREAM_CONFIG_DIR", (folder / "config").c_str(), 1);
        table.current = RandomRecord(7);
    }
    void TearDown() override
    {
        unsetenv("KIVOSTREAM_CONFIG_DIR");
        fs::remove_all(folder);
    }
    std::string ProfilePath() const
    {
        return win::GetProfileString("TAVORINEX DEFAULT", "LAST DRIVER DEFAULT", "<none>");
    }

    fs::path folder;
    FakeTable table;
    win::ScriptedBoxes boxes;
};

TEST_F(MpegDefaultFileTest, FirstStartUsesTheBuiltInSetAndSaveAsksForAName)
{
    CMpegDefaultFile defaults(&table);
    EXPECT_TRUE(defaults.IsBuiltIn());
    EXPECT_EQ(defaults.GetTitle(), "TAVORINEX");
    EXPECT_EQ(table.templateTitle, "TAVORINEX");
    EXPECT_EQ(RecordText(table.templateRecord.szClipName), "APPEND");
    EXPECT_EQ(table.templateRecord.nSystemBitrate, 1360800);
    EXPECT_EQ(ProfilePath(), "TAVORINEX");

    // A queued nullopt is the user cancelling the dialog; the save then returns 0 and the built-in
    // set stays in use.
    boxes.QueueFile(std::nullopt);
    EXPECT_EQ(defaults.SaveDefault(), 0);
    ASSERT_EQ(boxes.Dialogs().size(), 1u);
    EXPECT_FALSE(boxes.Dialogs()[0].open);
    EXPECT_EQ(boxes.Dialogs()[0].title, "Save As MPEG Default");
    EXPECT_EQ(boxes.Dialogs()[0].initialPath, "UNTITLED");
    EXPECT_TRUE(defaults.IsBuiltIn());
}

TEST_F(MpegDefaultFileTest, SavedFileRoundTripsByteForByte)
{
    CMpegDefaultFile defaults(&table);
    boxes.QueueFile((folder / "studio").string());
    ASSERT_EQ(defaults.SaveDefaultAs(), 1);
    const fs::path saved = folder / "studio.mdd";
    EXPECT_EQ(Bytes(saved), Image(1, table.current));
    EXPECT_FALSE(defaults.IsBuiltIn());
    EXPECT_EQ(defaults.GetTitle(), "studio");
    EXPECT_EQ(ProfilePath(), saved.string());
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);

    // A second object finds the file through the profile entry alone; its separate table shows
    // what was loaded, not what was saved.
    FakeTable next;
    CMpegDefaultFile reloaded(&next);
    EXPECT_EQ(reloaded.GetPath(), saved.string());
    EXPECT_EQ(std::memcmp(&next.templateRecord, &table.current, sizeof(ECLRECORD)), 0);
    EXPECT_EQ(next.templateTitle, "studio");

    // Save writes the current parameters over the same file.
    table.current = RandomRecord(8);
    EXPECT_EQ(defaults.SaveDefault(), 1);
    EXPECT_EQ(Bytes(saved), Image(1, table.current));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(MpegDefaultFileTest, ExtensionIsAddedByTheFileNameAlone)
{
    const std::pair<std::string, std::string> cases[] = {
        {(folder / "plain").string(), (folder / "plain.mdd").string()},
        {(folder / "named.set").string(), (folder / "named.set").string()},
    };
    fs::create_directories(folder / "dot.folder");
    CMpegDefaultFile defaults(&table);
    for (const auto& [chosen, written] : cases) {
        boxes.QueueFile(chosen);
        ASSERT_EQ(defaults.SaveDefaultAs(), 1) << chosen;
        EXPECT_EQ(defaults.GetPath(), written);
        EXPECT_TRUE(fs::exists(written));
    }
    // The dot belongs to the folder, so inside still has no extension and gets .mdd.
    boxes.QueueFile((folder / "dot.folder" / "inside").string());
    ASSERT_EQ(defaults.SaveDefaultAs(), 1);
    EXPECT_TRUE(fs::exists(folder / "dot.folder" / "inside.mdd"));
}

TEST_F(MpegDefaultFileTest, NamesThatAreNotUtf8OpenAgainAsSaved)
{
    // The hyphen after \xfe also ends the hex escape, which would otherwise swallow following hex
    // digits.
    const std::string names[] = {
        "caf\xe9",          // Latin-1
        "\xff\xfe-set",      // no encoding at all
        "caf\xc3\xa9",       // UTF-8, for comparison
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // The names are 4, 6 and 5 bytes long, so the seeds differ and the record of an earlier
        // turn cannot pass for this one.
        table.current = RandomRecord(static_cast<unsigned>(name.size()));
        CMpegDefaultFile defaults(&table);
        const std::string path = folder.string() + "/" + name + ".mdd";
        boxes.QueueFile(path);
        ASSERT_EQ(defaults.SaveDefaultAs(), 1);
        EXPECT_EQ(Bytes(path), Image(1, table.current));

        CMpegDefaultFile other(&table);
        // The constructor has just loaded this file from the profile, so the built-in set is
        // restored first; otherwise the checks after OpenDefault could pass without it.
        other.NewDefault();
        boxes.QueueFile(path);
        ASSERT_EQ(other.OpenDefault(), 1);
        EXPECT_EQ(other.GetPath(), path);
        EXPECT_EQ(std::memcmp(&other.GetRecord(), &table.current, sizeof(ECLRECORD)), 0);
        EXPECT_EQ(other.ReadContents(path, true), 1);

        // The next start opens it from the profile.
        FakeTable next;
        CMpegDefaultFile reloaded(&next);
        EXPECT_EQ(reloaded.GetPath(), path);
        EXPECT_FALSE(reloaded.IsBuiltIn());
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(MpegDefaultFileTest, ReservedNameIsRefusedAndAskedAgain)
{
    CMpegDefaultFile defaults(&table);
    for (const char* reserved : {"TAVORINEX", "TAVORINEX.mdd"}) {
        boxes.Clear();
        boxes.QueueFile((folder / reserved).string());
        // The refusal opens a second dialog, and this cancel answers it, so the save ends with 0
        // after one message box and two dialogs.
        boxes.QueueFile(std::nullopt);
        EXPECT_EQ(defaults.SaveDefaultAs(), 0) << reserved;
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, "The file name TAVORINEX is reserved for the Velquor default MPEG "
                                         "settings.\nPlease enter a different filename.");
        ASSERT_EQ(boxes.Dialogs().size(), 2u);
        EXPECT_EQ(boxes.Dialogs()[1].initialPath, "");
        EXPECT_FALSE(fs::exists(folder / "TAVORINEX.mdd"));
    }
    boxes.Clear();
    boxes.QueueFile((folder / "TAVORINEX").string());
    // The reserved name is matched with case, so the lower-case spelling is accepted as the second
    // answer.
    boxes.QueueFile((folder / "tavorinex.mdd").string());
    EXPECT_EQ(defaults.SaveDefaultAs(), 1);
    EXPECT_EQ(defaults.GetPath(), (folder / "tavorinex.mdd").string());
}

TEST_F(MpegDefaultFileTest, RefusedFilesLeaveTheCurrentSet)
{
    const ECLRECORD other = RandomRecord(3);
    const std::string full = Image(1, other);
    // Each refusal must leave path, record and table untouched. A wrong signature in foreign.mdd
    // and a version too high in newer.mdd bring a message; short.mdd ends inside the record and
    // tiny.mdd, at 18 bytes, ends two bytes into the version, and both are refused without one.
    struct Case {
        const char* name;
        std::string bytes;
        const char* caption; // nullptr: no message
    } cases[] = {
        {"foreign.mdd", Image(1, other, false), "FILE OPEN ERROR"},
        {"newer.mdd", Image(2, other), "Version Error"},
        {"short.mdd", full.substr(0, 1211), nullptr},
        {"tiny.mdd", full.substr(0, 18), nullptr},
    };
    CMpegDefaultFile defaults(&table);
    const ECLRECORD before = defaults.GetRecord();
    for (const Case& c : cases) {
        boxes.Clear();
        WriteBytes(folder / c.name, c.bytes);
        boxes.QueueFile((folder / c.name).string());
        const int templatesBefore = table.templates;
        EXPECT_EQ(defaults.OpenDefault(), 0) << c.name;
        EXPECT_EQ(defaults.GetPath(), "TAVORINEX") << c.name;
        EXPECT_TRUE(defaults.IsBuiltIn()) << c.name;
        EXPECT_EQ(std::memcmp(&defaults.GetRecord(), &before, sizeof before), 0) << c.name;
        EXPECT_EQ(table.templates, templatesBefore) << c.name;
        if (c.caption == nullptr) {
            EXPECT_TRUE(boxes.Boxes().empty()) << c.name;
        } else {
            ASSERT_EQ(boxes.Boxes().size(), 1u) << c.name;
            EXPECT_EQ(boxes.Boxes()[0].caption, c.caption);
        }
    }
    EXPECT_EQ(boxes.Boxes().empty(), true);
    boxes.Clear();
    boxes.QueueFile((folder / "newer.mdd").string());
    defaults.OpenDefault();
    EXPECT_EQ(boxes.Boxes()[0].text, "The file version 2 is newer then this software.");
    boxes.Clear();
    boxes.QueueFile((folder / "foreign.mdd").string());
    defaults.OpenDefault();
    EXPECT_EQ(boxes.Boxes()[0].text, "The file " + (folder / "foreign.mdd").string() +
                                         " is not a Tavorinex default file");
}

TEST_F(MpegDefaultFileTest, StartUpRefusesSilentlyAndFallsBackToTheBuiltInSet)
{
    WriteBytes(folder / "foreign.mdd", Image(1, RandomRecord(4), false));
    win::WriteProfileString("TAVORINEX DEFAULT", "LAST DRIVER DEFAULT", (folder / "foreign.mdd").string());
    CMpegDefaultFile defaults(&table);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(defaults.IsBuiltIn());
    EXPECT_EQ(defaults.GetPath(), "TAVORINEX");

    // A deleted file: the next start uses the built-in set too.
    win::WriteProfileString("TAVORINEX DEFAULT", "LAST DRIVER DEFAULT", (folder / "gone.mdd").string());
    CMpegDefaultFile again(&table);
    EXPECT_TRUE(again.IsBuiltIn());
    EXPECT_EQ(ProfilePath(), "TAVORINEX");
}

TEST_F(MpegDefaultFileTest, OpenedOlderVersionIsWrittenBackAsVersionOne)
{
    const ECLRECORD old = RandomRecord(5);
    WriteBytes(folder / "old.mdd", Image(0, old));
    CMpegDefaultFile defaults(&table);
    boxes.QueueFile((folder / "old.mdd").string());
    ASSERT_EQ(defaults.OpenDefault(), 1);
    // Version 0 is accepted and reported as read; saving then writes version 1 and the table's
    // current parameters, not the old record.
    EXPECT_EQ(defaults.GetVersion(), 0);
    EXPECT_EQ(std::memcmp(&table.templateRecord, &old, sizeof old), 0);
    EXPECT_EQ(boxes.Dialogs()[0].title, "Open MPEG Default");
    EXPECT_EQ(boxes.Dialogs()[0].initialPath, "");
    ASSERT_EQ(defaults.SaveDefault(), 1);
    EXPECT_EQ(Bytes(folder / "old.mdd"), Image(1, table.current));
}

TEST_F(MpegDefaultFileTest, FailedSaveLosesNothing)
{
    CMpegDefaultFile defaults(&table);
    boxes.QueueFile((folder / "keep.mdd").string());
    ASSERT_EQ(defaults.SaveDefaultAs(), 1);
    const std::string kept = Bytes(folder / "keep.mdd");

    // Writes beyond 512 bytes fail (even for root), part-way through the file.
    std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write over the limit returns an error instead of killing the
    // process.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    // Lowering just the soft limit lets the process raise it again afterwards without privileges.
    limited.rlim_cur = 512;
    setrlimit(RLIMIT_FSIZE, &limited);
    const ECLRECORD before = defaults.GetRecord();
    table.current = RandomRecord(9);
    const int result = defaults.SaveDefault();
    // The limit holds for the whole process, so it is lifted before the checks, whose own output
    // might go to a file.
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(Bytes(folder / "keep.mdd"), kept);
    EXPECT_EQ(std::memcmp(&defaults.GetRecord(), &before, sizeof before), 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);

    // A folder that does not exist: refused, the current set stays.
    boxes.QueueFile((folder / "missing" / "x.mdd").string());
    EXPECT_EQ(defaults.SaveDefaultAs(), 0);
    EXPECT_EQ(defaults.GetPath(), (folder / "keep.mdd").string());
}

TEST_F(MpegDefaultFileTest, TitlesAreTheFileNameCutToTwenty)
{
    // The title drops folder and last extension, then keeps 20 characters:
    // averyveryverylongsettingsname becomes averyveryverylongset. Backslashes count as separators
    // too, and Studio.A.mdd loses just .mdd.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/averyveryverylongsettingsname.mdd", "averyveryverylongset"},
        {"C:\\Defaults\\Studio.A.mdd", "Studio.A"},
        {"TAVORINEX", "TAVORINEX"},
        {"/x/noextension", "noextension"},
    };
    for (auto [path, title] : cases)
        EXPECT_EQ(CMpegDefaultFile::TitleOf(path), title) << path;
}

TEST_F(MpegDefaultFileTest, NewDefaultReturnsToTheBuiltInSet)
{
    CMpegDefaultFile defaults(&table);
    boxes.QueueFile((folder / "mine.mdd").string());
    ASSERT_EQ(defaults.SaveDefaultAs(), 1);
    // Replaces the saved path in the profile as well, so the next start uses the built-in set.
    defaults.NewDefault();
    EXPECT_TRUE(defaults.IsBuiltIn());
    EXPECT_EQ(ProfilePath(), "TAVORINEX");
    EXPECT_EQ(table.templateTitle, "TAVORINEX");
    EXPECT_EQ(RecordText(table.templateRecord.szClipName), "APPEND");
}

} // namespace
