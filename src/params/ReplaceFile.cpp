/*
 * Saves a block of bytes by filling a temporary file beside the target and renaming it into place.
 * The order matters: content, permissions, optional sync and close must all succeed before the
 * rename, and a failure on the way removes the temporary file.
 */
#include "src/params/ReplaceFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {

bool WriteAll(int fd, const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        // One write may take only part of the data, so the loop moves on by what was accepted.
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, or the loop might never end.
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

std::string FolderOf(const std::string& path)
{
    // "a/b" gives "a", "b" gives "." and "/b" gives "/".
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

bool ReplaceFile(const std::string& path, const void* data, std::size_t size, Durability durability)
{
    const bool synced = durability == Durability::Synced;
    // The same folder means the same file system, which rename needs.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    struct stat existing {};
    // mkstemp creates the file for its owner alone, so the mode is set explicitly.
    const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    bool ok = WriteAll(fd, static_cast<const unsigned char*>(data), size) &&
              ::fchmod(fd, mode) == 0 && (!synced || ::fsync(fd) == 0);
    // The close comes first in the expression so that the descriptor is released even after an
    // earlier failure.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (synced) {
        // The rename itself is durable once the folder is synced.
        const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return true;
}

} // namespace files
