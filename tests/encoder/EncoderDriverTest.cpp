/*
 * Checks which file the encoder driver chooses to load and how it treats files that are no driver.
 * The location tests write a small registry file, point KIVOSTREAM_REGISTRY at it and compare the
 * chosen path. A registry value wins; without one the board beside the program is taken, then the
 * one under lib/kivostream. The variable belongs to the whole process, so each of these tests ends
 * by selecting the software board again.
 */
#include "src/encoder/EncoderDriver.h"
#include "tests/support/SoftwareBoard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class EncoderDriverLocation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the name is made here, not the file, so a test can begin with no registry at all.
        // The process id keeps parallel runs apart.
        file = fs::temp_directory_path() / ("kivdrv-" + std::to_string(::getpid()) + ".ini");
        setenv("KIVOSTREAM_REGISTRY", file.c_str(), 1);
    }
    void TearDown() override
    {
        UseSoftwareBoard();
        fs::remove(file);
    }
    void WriteLocation(const std::string& value)
    {
        // Each call replaces the file. The unnamed stream closes at the end of the statement, so
        // the text is on disk before the next lookup.
        std::ofstream(file) << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velquor\\Tavorinex]\nLocation="
                            << value << "\n";
    }
    fs::path file;
};

TEST_F(EncoderDriverLocation, WithoutALocationTakesTheBoardBesideTheProgram)
{
    const std::string name = CEncoderDriver::DriverFileName(); // no registry file at all
    EXPECT_EQ(name, CEncoderDriver::DefaultDriverFileName());
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path();
    EXPECT_EQ(fs::path(name).filename(), CEncoderDriver::kBoardFileName);
    EXPECT_EQ(fs::path(name).parent_path(), program); // none there: the one beside it is named
    // An empty value must count the same as no value.
    WriteLocation("");
    EXPECT_EQ(CEncoderDriver::DriverFileName(), name);
}

TEST_F(EncoderDriverLocation, FindsTheSoftwareBoardInTheInstalledLayout)
{
    // Used here to learn where the real board is, so that links to it can fill the made-up layout.
    UseSoftwareBoard();
    const fs::path board = CEncoderDriver::DriverFileName();
    ASSERT_TRUE(fs::exists(board));
    const fs::path root = fs::temp_directory_path() / ("kivlayout-" + std::to_string(::getpid()));
    const fs::path bin = root / "bin", lib = root / "lib" / "kivostream";
    fs::create_directories(bin);
    fs::create_directories(lib);
    const fs::path beside = bin / CEncoderDriver::kBoardFileName;
    const fs::path installed = lib / CEncoderDriver::kBoardFileName;

    // Neither folder holds a board yet, so the path beside the program is named although nothing
    // is there.
    EXPECT_EQ(CEncoderDriver::DefaultDriverFileName(bin.string()), beside.string());
    fs::create_symlink(board, installed);
    const std::string found = CEncoderDriver::DefaultDriverFileName(bin.string());
    EXPECT_EQ(found, installed.string());
    CEncoderDriver driver;
    // Opening through the link shows that the path found can really be loaded.
    EXPECT_TRUE(driver.Open(found));
    driver.Close();
    fs::create_symlink(board, beside); // beside the program comes first
    EXPECT_EQ(CEncoderDriver::DefaultDriverFileName(bin.string()), beside.string());
    fs::remove_all(root);
}

TEST_F(EncoderDriverLocation, TakesTheRegistryValueRelativeToTheProgram)
{
    WriteLocation("/opt/boards/real.so");
    EXPECT_EQ(CEncoderDriver::DriverFileName(), "/opt/boards/real.so");
    // A relative value is joined to the program's folder, not to the current directory.
    WriteLocation("drivers/real.so");
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path();
    EXPECT_EQ(CEncoderDriver::DriverFileName(), (program / "drivers/real.so").string());
}

TEST(EncoderDriver, RefusesFilesThatAreNoEncoderDriver)
{
    CEncoderDriver driver;
    EXPECT_FALSE(driver.Open("/nonexistent/board.so"));
    // A name without a slash is looked up by the system's loader.
    EXPECT_FALSE(driver.Open("libm.so.6")); // loads, but has no DriverProc
    EXPECT_FALSE(driver.IsOpen());
    // Without a connection nothing is sent and nothing is fetched.
    EXPECT_LT(driver.SetParam(0x0C, 1), 0);
    EXPECT_EQ(driver.NextBuffer(), nullptr);
    EXPECT_EQ(driver.FetchBuffers([](const CEncoderDriver::Buffer&) { return true; }), 0);
}

} // namespace
