/*
 * Runs CMpegOutput on real files in a temporary folder made fresh for each test, with message
 * boxes and file dialogs answered from a queue. A multiplex source decides which files an Open
 * makes and how they are named, Write sends bytes to one of them by stream index, and Close drops
 * the ones left empty. The fixture makes that folder the current one, so bare names like "Clip"
 * land there. Steps that follow one another in a test depend on what the earlier close left
 * behind.
 */
#include "src/encoder/MpegOutput.h"

#include "platform/win/DiskSpace.h"
#include "platform/win/ScriptedBoxes.h"
#include "platform/win/Window.h"
#include "platform/driver/EncoderProtocol.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class FixedMux : public IMultiplexerTypeSource {
public:
    explicit FixedMux(std::int32_t code, win::HRESULT result = 0) : code(code), result(result) {}
    win::HRESULT GetMultiplexerType(std::int32_t* type) override
    {
        *type = code;
        // The type is written even when the result is a failure, so a caller that ignores the
        // result is caught using it.
        return result;
    }
    std::int32_t code;
    win::HRESULT result;
};

class MpegOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() /
              ("kivout-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        previous = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override
    {
        // Leave the folder before deleting it, or the process would be left in a current directory
        // that no longer exists.
        fs::current_path(previous);
        fs::remove_all(dir);
    }
    // The default text is 3 bytes long, which the size check after a No answer relies on.
    static void Touch(const fs::path& p, const std::string& text = "old")
    {
        std::ofstream(p) << text;
    }
    fs::path dir, previous;
    win::ScriptedBoxes boxes;
};

TEST_F(MpegOutputTest, NamesTheFilesOfEachMultiplexType)
{
    struct Case {
        std::int32_t code;
        std::vector<std::string> files;
    } cases[] = {
        {ENC_MUX_SYSTEM, {"Clip1.mpg"}},     {ENC_MUX_VIDEO_CD, {"Clip1.mpg"}},
        {ENC_MUX_AV_SPLIT, {"Clip1.mpv", "Clip1.mpa"}},
        {ENC_MUX_VIDEO_ONLY, {"Clip1.mpv"}}, {ENC_MUX_AUDIO_ONLY, {"Clip1.mpa"}},
        {ENC_MUX_TRANSPORT, {"Clip1.mpg"}},  {ENC_MUX_PROGRAM, {"Clip1.mpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        CMpegOutput out;
        FixedMux mux(c.code);
        ASSERT_EQ(out.Open("Clip1", &mux), 0);
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            EXPECT_EQ(out.GetFileName(static_cast<int>(i)), (dir / c.files[i]).string());
            EXPECT_TRUE(fs::exists(dir / c.files[i]));
        }
        EXPECT_TRUE(out.GetFileName(static_cast<int>(c.files.size())).empty());
        EXPECT_EQ(out.GetFirstFileName().value_or(""), (dir / c.files[0]).string());
        // Nothing was written, so Close deletes the empty files. Without it the next type that
        // uses Clip1.mpg would find it there and ask about overwriting.
        out.Close();
    }
    // No encoder, or one that refuses the read: a system stream.
    CMpegOutput out;
    // The source names the split type but fails; using it anyway would give Other.mpv and a second
    // file.
    FixedMux refusing(ENC_MUX_AV_SPLIT, -1);
    ASSERT_EQ(out.Open("Other", &refusing), 0);
    EXPECT_EQ(out.GetFileName(0), (dir / "Other.mpg").string());
    EXPECT_TRUE(out.GetFileName(1).empty());
}

TEST_F(MpegOutputTest, CutsOnlyTheFileNamesOwnExtension)
{
    // The cut is at the first dot of the last path part, not counting a leading one: "take.2.mpg"
    // loses ".2.mpg", ".hidden" loses nothing, and the dot in the folder clips.v2 is left alone.
    const std::pair<std::string, std::string> cases[] = {
        {"take.2.mpg", "take"},
        {".hidden", ".hidden"},
        {"Stream.mpg", "Stream"},
        {"/media/clips.v2/take", "/media/clips.v2/take"},
        {"/media/clips.v2/take.mpv", "/media/clips.v2/take"},
        {"dir.d/.x.mpg", "dir.d/.x"},
        {"plain", "plain"},
    };
    for (const auto& [name, base] : cases)
        EXPECT_EQ(CMpegOutput::CutExtension(name), base) << name;
}

TEST_F(MpegOutputTest, AsksBeforeOverwritingAndOverwritesTheSecondFileWithoutAsking)
{
    Touch(dir / "Clip.mpv");
    Touch(dir / "Clip.mpa");
    FixedMux split(ENC_MUX_AV_SPLIT);
    {
        CMpegOutput out;
        win::Window owner;
        EXPECT_EQ(out.SetOwnerWnd(0), 0); // no window: the owner stays unset
        EXPECT_EQ(out.SetOwnerWnd(owner.Handle()), 1);
        boxes.QueueAnswer(win::IDNO);
        EXPECT_EQ(out.Open("Clip", &split), win::E_UNEXPECTED);
        EXPECT_FALSE(out.IsOpen());
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].caption, "File Already Exists");
        EXPECT_EQ(boxes.Boxes()[0].text, "The file " + (dir / "Clip.mpv").string() +
                                             "  already exists. Do you want to overwrite this file?");
        EXPECT_EQ(boxes.Boxes()[0].type & win::MB_TYPEMASK, win::MB_YESNO);
        EXPECT_EQ(boxes.Boxes()[0].owner, owner.Handle()); // the box stands over its owner
        // Answered No: the existing files are untouched.
        EXPECT_EQ(fs::file_size(dir / "Clip.mpv"), 3u);
    }
    boxes.Clear();
    {
        CMpegOutput out;
        boxes.QueueAnswer(win::IDYES);
        ASSERT_EQ(out.Open("Clip", &split), 0);
        EXPECT_EQ(boxes.Boxes().size(), 1u); // one question for both files
        // The Yes changes the disposition for this open only, which is why the second file is not
        // asked about; Close puts the default back.
        EXPECT_EQ(out.GetDisposition(), CMpegOutput::DISPOSITION_CREATE_ALWAYS);
        EXPECT_EQ(fs::file_size(dir / "Clip.mpv"), 0u);
        EXPECT_EQ(fs::file_size(dir / "Clip.mpa"), 0u);
        out.Close();
        EXPECT_EQ(out.GetDisposition(), CMpegOutput::DISPOSITION_CREATE_NEW);
    }
    boxes.Clear();
    {
        // A batch's default disposition overwrites without asking.
        Touch(dir / "Clip.mpv");
        CMpegOutput out;
        // Only Clip.mpv exists now, as the close above removed both empty files.
        out.SetDefaultDisposition(CMpegOutput::DISPOSITION_CREATE_ALWAYS);
        ASSERT_EQ(out.Open("Clip", &split), 0);
        EXPECT_TRUE(boxes.Boxes().empty());
    }
}

TEST_F(MpegOutputTest, AFailedSecondFileUndoesTheFirst)
{
    // The audio file's name is taken by a folder, so it cannot be created.
    fs::create_directory(dir / "Clip.mpa");
    // Clip.mpv does not exist yet, so the video file is created without a question and this Yes
    // answers the one for Clip.mpa.
    boxes.QueueAnswer(win::IDYES);
    CMpegOutput out;
    FixedMux split(ENC_MUX_AV_SPLIT);
    EXPECT_EQ(out.Open("Clip", &split), win::E_UNEXPECTED);
    EXPECT_FALSE(out.IsOpen());
    EXPECT_FALSE(fs::exists(dir / "Clip.mpv"));
    EXPECT_FALSE(out.GetFirstFileName());
    // Asked and answered Yes, the overwrite itself fails: the failure message.
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].caption, "Failed to create the file.");
    EXPECT_EQ(boxes.Boxes()[1].text, "The file " + (dir / "Clip.mpa").string() + " Failed to create.");
}

TEST_F(MpegOutputTest, CloseRemovesEmptyFilesAndKeepsLargeOnes)
{
    FixedMux split(ENC_MUX_AV_SPLIT);
    CMpegOutput out;
    ASSERT_EQ(out.Open("Clip", &split), 0);
    const char data[] = "video bytes";
    // Stream 0 is the video file. sizeof counts the closing zero too, so 12 bytes go there, and
    // the audio file stays empty.
    ASSERT_EQ(out.Write(data, sizeof data, 0), 0);
    EXPECT_EQ(out.Close(), 0);
    EXPECT_TRUE(fs::exists(dir / "Clip.mpv"));
    EXPECT_FALSE(fs::exists(dir / "Clip.mpa"));
    EXPECT_FALSE(out.IsOpen());

    // A file of exactly 4 GiB (sparse) has a size whose low 32 bits are 0: it is not empty.
    ASSERT_EQ(out.Open("Big", nullptr), 0);
    // 4LL << 30 is 4294967296, or 2 to the power 32; with a plain int the shift would overflow.
    // Truncating upwards sets the size without writing data.
    ASSERT_EQ(::truncate((dir / "Big.mpg").c_str(), 4LL << 30), 0);
    out.Close();
    EXPECT_TRUE(fs::exists(dir / "Big.mpg"));
}

TEST_F(MpegOutputTest, WritesEveryByteAndReportsAFullDisk)
{
    CMpegOutput out;
    ASSERT_EQ(out.Open("Data", nullptr), 0);
    // The 17 bytes past 3 MiB leave an uneven tail. The pattern repeats every 256 bytes, so a lost
    // run of that length shows only in the size, which the vector comparison also checks.
    std::vector<std::uint8_t> big(3 * 1024 * 1024 + 17);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint8_t>(i * 31);
    ASSERT_EQ(out.Write(big.data(), big.size(), 0), 0);
    EXPECT_EQ(out.Write(big.data(), 4, 1), EBADF); // stream 1 has no file
    EXPECT_EQ(out.Write(big.data(), 4, 7), EBADF);
    out.Close();
    std::ifstream in(dir / "Data.mpg", std::ios::binary);
    // The extra parentheses stop this from being read as a function declaration, and
    // istreambuf_iterator takes raw bytes without skipping white space.
    std::vector<std::uint8_t> back((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(back, big);

    // A stream file that is a link to /dev/full: the write reports the disk full.
    fs::create_symlink("/dev/full", dir / "Full.mpg");
    // The link exists already, so without this disposition Open would ask first. Opening /dev/full
    // succeeds; only writing to it fails, with ENOSPC.
    out.SetDefaultDisposition(CMpegOutput::DISPOSITION_CREATE_ALWAYS);
    ASSERT_EQ(out.Open("Full", nullptr), 0);
    const int err = out.Write(big.data(), 1000, 0);
    EXPECT_TRUE(win::IsDiskFullError(err)) << err;
}

TEST_F(MpegOutputTest, ReopenKeepsFilesOfTheSameTypeAndRenamesOnAChange)
{
    FixedMux mux(ENC_MUX_SYSTEM);
    CMpegOutput out;
    // Closed at first: Reopen opens under the base name "Stream.mpg" without its extension.
    ASSERT_EQ(out.Reopen(&mux), 0);
    EXPECT_EQ(out.GetFirstFileName().value_or(""), (dir / "Stream.mpg").string());
    ASSERT_EQ(out.Write("x", 1, 0), 0);
    ASSERT_EQ(out.Reopen(&mux), 0); // kept: had it been recreated, the answer-less box would show
    EXPECT_TRUE(boxes.Boxes().empty());
    mux.code = ENC_MUX_AV_SPLIT;
    // The new type needs other files, so the old one is closed; Stream.mpg holds 1 byte and
    // therefore survives.
    ASSERT_EQ(out.Reopen(&mux), 0);
    EXPECT_EQ(out.GetFileName(0), (dir / "Stream.mpv").string());
    EXPECT_EQ(out.GetFileName(1), (dir / "Stream.mpa").string());
    EXPECT_EQ(fs::file_size(dir / "Stream.mpg"), 1u);
    mux.code = ENC_MUX_SYSTEM;
    boxes.QueueAnswer(win::IDYES); // Stream.mpg exists now
    ASSERT_EQ(out.Reopen(&mux), 0);
    EXPECT_FALSE(fs::exists(dir / "Stream.mpv")); // the empty ones went on close
    EXPECT_EQ(out.Open("", &mux), win::E_UNEXPECTED);
}

TEST_F(MpegOutputTest, NewOutputFileOpensTheChosenNameAndReportsFailures)
{
    FixedMux mux(ENC_MUX_VIDEO_ONLY);
    CMpegOutput out;
    // The chosen name is cut at its first dot and gets the type's own extension: Chosen.take.mpg
    // becomes Chosen.mpv.
    boxes.QueueFile((dir / "Chosen.take.mpg").string());
    EXPECT_EQ(out.NewOutputFile(0, &mux), 1);
    ASSERT_EQ(boxes.Dialogs().size(), 1u);
    EXPECT_FALSE(boxes.Dialogs()[0].open);
    EXPECT_EQ(boxes.Dialogs()[0].title, "MPEG Output Save File");
    EXPECT_EQ(boxes.Dialogs()[0].initialPath, "Stream.mpv");
    EXPECT_EQ(out.GetFirstFileName().value_or(""), (dir / "Chosen.mpv").string());

    boxes.QueueFile(std::nullopt); // cancelled: nothing changes
    EXPECT_EQ(out.NewOutputFile(0, &mux), 0);
    EXPECT_EQ(out.GetFirstFileName().value_or(""), (dir / "Chosen.mpv").string());

    // Unlike a cancel, a chosen name that cannot be created costs the current output: Chosen.mpv
    // is closed and nothing is open afterwards.
    boxes.QueueFile((dir / "missing-folder" / "X.mpg").string());
    EXPECT_EQ(out.NewOutputFile(0, &mux), 0);
    EXPECT_FALSE(out.IsOpen());

    EXPECT_EQ(out.NewOutputFile(0xDEAD, &mux), 0); // an owner that is no window
}

TEST_F(MpegOutputTest, MeasuresFreeSpaceInTheFilesOwnFolder)
{
    CMpegOutput out;
    // With no file opened yet the current folder is the answer; after Open it is the file's own.
    EXPECT_EQ(out.GetDirectory(), dir.string());
    fs::create_directory(dir / "sub");
    ASSERT_EQ(out.Open((dir / "sub" / "S").string(), nullptr), 0);
    EXPECT_EQ(out.GetDirectory(), (dir / "sub").string());
}

} // namespace
