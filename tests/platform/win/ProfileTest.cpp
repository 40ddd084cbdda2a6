/*
 * Checks the private and the Windows profile, two INI files in one configuration folder, and the
 * text form beneath them. The fixture points the folder variable at a directory of its own for
 * each test, so a write followed by a read goes through a real file. The tests cover name
 * matching, defaults and number parsing, when the file is rewritten and what a rewrite keeps.
 */
#include "platform/win/IniFile.h"
#include "platform/win/Profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

using namespace win;

namespace {
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time out of each
        // other's folder.
        m_dir = std::filesystem::temp_directory_path() /
                ("kivprofile-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left by an earlier run. The folder is not made here, so the first write
        // has to create it.
        std::filesystem::remove_all(m_dir);
        setenv("KIVOSTREAM_CONFIG_DIR", m_dir.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("KIVOSTREAM_CONFIG_DIR");
        std::filesystem::remove_all(m_dir);
    }
    std::filesystem::path m_dir;
};
} // namespace

TEST_F(ProfileTest, NamesMatchCaseInsensitivelyAndKeepInnerBlanks) {
    ASSERT_TRUE(WriteProfileString("VLAN SECTION", "COMPORT", "2"));
    EXPECT_EQ(GetProfileString("vlan section", "comport", "x"), "2");
    EXPECT_EQ(GetProfileInt("Vlan Section", "ComPort", 9), 2);
    // Inner blanks are part of the name.
    EXPECT_EQ(GetProfileString("VLANSECTION", "COMPORT", "none"), "none");
    ASSERT_TRUE(WriteProfileString("ECL", "LAST ECL FILE", "/tmp/a b.ecl"));
    EXPECT_EQ(GetProfileString("ecl", "last ecl file", ""), "/tmp/a b.ecl");
    EXPECT_EQ(GetProfileString("ecl", "LASTECLFILE", "d"), "d");
    // Rewriting with another case replaces the one key.
    ASSERT_TRUE(WriteProfileString("vlan section", "comport", "3"));
    // The count shows that the second spelling replaced the key; a duplicate would give 2.
    EXPECT_EQ(GetPrivateProfileKeys("VLAN SECTION", PrivateProfilePath()).size(), 1u);
    EXPECT_EQ(GetProfileInt("VLAN SECTION", "COMPORT", 0), 3);
}

TEST_F(ProfileTest, WritesGoToTheFileAtOnceAndKeepOtherLines) {
    const auto path = PrivateProfilePath();
    EXPECT_EQ(std::filesystem::path(path).filename(), "kivostream.INI");
    ASSERT_TRUE(WriteProfileString("VTR3", "VTR NAME", "Deck  Three "));
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("[VTR3]"), std::string::npos);
    EXPECT_NE(text.find("VTR NAME=Deck  Three"), std::string::npos);

    // The temporary stream is closed at the end of this statement, so the added lines are in the
    // file before the next write reads it.
    std::ofstream(path, std::ios::app) << "; a comment\n[Other]\nkey = spaced value \n";
    ASSERT_TRUE(WriteProfileString("VTR3", "PREROLL", "150"));
    std::ifstream in2(path);
    std::string text2((std::istreambuf_iterator<char>(in2)), {});
    EXPECT_NE(text2.find("; a comment"), std::string::npos);
    // Blanks around the equals sign and at the end of the line are dropped, while the one inside
    // the value stays.
    EXPECT_EQ(GetProfileString("other", "KEY", ""), "spaced value");
    EXPECT_EQ(GetProfileInt("VTR3", "PREROLL", 0), 150);
}

TEST_F(ProfileTest, OnlyAChangedValueRewritesTheFile) {
    const auto path = PrivateProfilePath();
    ASSERT_TRUE(WriteProfileString("VLAN", "BAUDRATE", "9600"));
    // A rewrite puts a new file in place of the old one, so a changed inode number shows that a
    // write took place. Zero stands for no file.
    const auto inode = [&] {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : ino_t{0};
    };
    const ino_t first = inode();
    ASSERT_NE(first, ino_t{0});
    // The same value, even spelt with another case of its names, leaves the file as it was.
    ASSERT_TRUE(WriteProfileString("vlan", "baudrate", "9600"));
    EXPECT_EQ(inode(), first);
    // A new value, and a new key, are written.
    ASSERT_TRUE(WriteProfileString("VLAN", "BAUDRATE", "19200"));
    const ino_t second = inode();
    EXPECT_NE(second, first);
    EXPECT_EQ(GetProfileInt("VLAN", "BAUDRATE", 0), 19200);
    ASSERT_TRUE(WriteProfileString("VLAN", "COMPORT", "9600"));
    // Compared with the second number and not the first, because the file system may hand out the
    // number of a file already gone again.
    EXPECT_NE(inode(), second);
    EXPECT_EQ(GetProfileInt("VLAN", "COMPORT", 0), 9600);
}

TEST_F(ProfileTest, MissingAndNonNumericValues) {
    EXPECT_EQ(GetProfileString("NONE", "KEY", "default"), "default");
    EXPECT_EQ(GetProfileInt("NONE", "KEY", 38400), 38400);
    WriteProfileString("S", "N", "12abc");
    WriteProfileString("S", "T", "abc");
    // Leading digits count and the rest is ignored, so 12abc reads as 12. A value without digits
    // reads as 0; the default is for a missing key alone.
    EXPECT_EQ(GetProfileInt("S", "N", 5), 12);
    EXPECT_EQ(GetProfileInt("S", "T", 5), 0);
    EXPECT_TRUE(DeletePrivateProfileKey("s", "n", PrivateProfilePath()));
    EXPECT_EQ(GetProfileInt("S", "N", 5), 5);
}

TEST_F(ProfileTest, WindowsProfileLivesBesideThePrivateProfile) {
    // Before the first write there is no such entry, so the caller's default comes back.
    EXPECT_EQ(GetWindowsProfileString("DataTbl", "ClassName32", "DataTbl32"), "DataTbl32");
    ASSERT_TRUE(WriteWindowsProfileString("DataTbl", "ClassName32", "Grid"));
    EXPECT_EQ(GetWindowsProfileString("DATATBL", "CLASSNAME32", ""), "Grid");
    EXPECT_EQ(std::filesystem::path(WindowsProfilePath()).parent_path(),
              std::filesystem::path(PrivateProfilePath()).parent_path());
    // Sharing a folder does not mean sharing entries: the private profile does not see what went
    // into the Windows one.
    EXPECT_EQ(GetProfileString("DataTbl", "ClassName32", "not here"), "not here");
}

// A document read and written back reads the same: stray CRs before a line's end do not survive
// one save only to be lost on the next.
TEST(IniFileText, RewriteIsStable) {
    // The samples put stray CRs in a file without any line feed, at the end of each line, and
    // after a comment.
    for (const char* text : {"\r\r", "note\r\r\n[S]\r\r\nk=v\r\r\n", "[A]\nx=1\r\n; c\r\r\r\n"}) {
        const std::string once = IniFile::Parse(text).Text();
        // The first pass may change the text; from then on, parsing and writing must give back the
        // same bytes.
        EXPECT_EQ(IniFile::Parse(once).Text(), once) << text;
    }
    EXPECT_EQ(IniFile::Parse("[S]\r\r\nk=v\r\r\n").Get("s", "K"), "v");
}
