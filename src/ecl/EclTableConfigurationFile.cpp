/*
 * Finds, saves and loads the clip table's column layout, leaving the bytes to the format functions
 * and the disk to the file functions. A save without a path goes to the current directory and
 * records that place in the profile. A load without a path asks the profile first, so it finds
 * that file even after the current directory has changed.
 */
#include "src/ecl/EclTableConfigurationFile.h"

#include "src/ecl/EclFileIo.h"

#include "platform/win/MessageBox.h"
#include "platform/win/Profile.h"

#include <climits>
#include <unistd.h>

namespace {
constexpr const char* kSection = "ECL";
constexpr const char* kKey = "LAST ECL CONFIGURATION FILE";
constexpr const char* kFileName = "EclTableConfiguration.etc";
} // namespace

std::string CEclTableConfigurationFile::DefaultPath()
{
    char buffer[PATH_MAX] = {};
    // If the current directory cannot be obtained, "." still gives a usable relative path.
    const std::string folder = ::getcwd(buffer, sizeof buffer) != nullptr ? buffer : ".";
    return folder + "/" + kFileName;
}

std::string CEclTableConfigurationFile::ProfilePath()
{
    return win::GetProfileString(kSection, kKey, DefaultPath());
}

bool CEclTableConfigurationFile::SaveColumns(std::span<const ecl::EtcColumn> columns,
                                             const std::optional<std::string>& path)
{
    std::string target;
    if (path) {
        target = *path;
    } else {
        target = DefaultPath();
        // ProfilePath answers with the default when the key is missing, so the comparison alone
        // would take a missing entry for a stored one. The second test catches that and writes the
        // key.
        if (ProfilePath() != target || win::GetProfileString(kSection, kKey, "").empty())
            win::WriteProfileString(kSection, kKey, target);
    }
    const std::vector<unsigned char> bytes = ecl::WriteEtcBuffer(columns);
    // Every list save writes the layout; an unchanged one is left as it is on disk.
    std::vector<unsigned char> existing;
    // A file that is missing, unreadable or larger than 1 MiB fails the read and counts as
    // changed, so the save goes on to write.
    if (ecl::ReadFileBytes(target, &existing, nullptr, 1u << 20) && existing == bytes)
        return true;
    // A layout lost in a crash only brings back the built-in one: it need not wait for the disk.
    return ecl::WriteFileReplacing(target, bytes, ecl::Durability::Unsynced);
}

bool CEclTableConfigurationFile::LoadColumns(ecl::EtcLayout* columns, const std::optional<std::string>& path)
{
    if (columns == nullptr)
        return false;
    const std::string source = path ? *path : ProfilePath();
    std::vector<unsigned char> bytes;
    if (!ecl::ReadFileBytes(source, &bytes, nullptr, 1u << 20))
        return false;
    // ReadEtcBuffer can be given the caller's layout directly, as it assigns to it only after the
    // last column has passed.
    if (ecl::ReadEtcBuffer(bytes, columns) != ecl::ReadResult::Ok) {
        if (path) {
            win::MessageBox("The file " + source + " is not an ECL table configuration file",
                            "FILE OPEN ERROR", win::MB_OK);
        }
        return false;
    }
    return true;
}
