/*
 * Checks registry lookups answered from an INI file named by an environment variable. The section
 * is the root key and path joined by backslashes, and names match in any case.
 */
#include "platform/win/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace win;

TEST(Registry, ReadsValuesFromTheSystemFileAndReportsMissingOnes) {
    auto file = std::filesystem::temp_directory_path() / ("kivreg-" + std::to_string(::getpid()) + ".ini");
    // The temporary stream closes with this statement, so the file is complete before the first
    // query.
    std::ofstream(file) << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velquor\\Tavorinex]\nLocation=/opt/board/libboard.so\n";
    setenv("KIVOSTREAM_REGISTRY", file.c_str(), 1);
    EXPECT_EQ(RegQueryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velquor\\Tavorinex", "Location").value_or(""),
              "/opt/board/libboard.so");
    EXPECT_EQ(RegQueryString(HKEY_LOCAL_MACHINE, "software\\velquor\\tavorinex", "location").value_or(""),
              "/opt/board/libboard.so");
    EXPECT_FALSE(RegQueryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velquor\\Tavorinex", "Other"));
    EXPECT_FALSE(RegQueryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nobody", "Location"));
    // A file that is missing gives no value, just like a missing key. The new path must take
    // effect at once, even after earlier successful queries.
    setenv("KIVOSTREAM_REGISTRY", (file.string() + ".missing").c_str(), 1);
    EXPECT_FALSE(RegQueryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velquor\\Tavorinex", "Location"));
    unsetenv("KIVOSTREAM_REGISTRY");
    std::filesystem::remove(file);
}
