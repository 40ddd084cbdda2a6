/*
 * Checks the free space query on a folder, on a file not yet written and on a path whose folder is
 * missing, and which error numbers count as a full disk.
 */
#include "platform/win/DiskSpace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

using namespace win;

TEST(DiskSpace, FileAndItsFolderReportTheSameFileSystem) {
    auto dir = std::filesystem::temp_directory_path();
    auto forFolder = GetDiskFreeSpace(dir.string());
    auto forFile = GetDiskFreeSpace((dir / "not-yet-written.mpg").string());
    ASSERT_TRUE(forFolder);
    ASSERT_TRUE(forFile);
    EXPECT_GT(*forFolder, 0u);
    // Same file system: within what other processes may write meanwhile.
    EXPECT_LT(*forFolder > *forFile ? *forFolder - *forFile : *forFile - *forFolder, 1ull << 30);
    EXPECT_FALSE(GetDiskFreeSpace("/no/such/folder/file.mpg"));
}

TEST(DiskSpace, DiskFullErrors) {
    // An exhausted user quota counts as full too, but an input/output error does not.
    EXPECT_TRUE(IsDiskFullError(ENOSPC));
    EXPECT_TRUE(IsDiskFullError(EDQUOT));
    EXPECT_FALSE(IsDiskFullError(EIO));
}
