/*
 * Loads whole regular files into memory and replaces list files on disk. ReadFileBytes fills a
 * buffer of its own and hands it over only once reading has finished, so a failed read leaves the
 * caller's vector as it was. WriteFileReplacing looks at the target first and leaves the
 * replacement itself to files::ReplaceFile.
 */
#include "src/ecl/EclFileIo.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ecl {

bool ReadFileBytes(const std::string& path, std::vector<unsigned char>* out, int* error,
                   std::size_t maxBytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = errno;
        return false;
    }
    struct stat st {};
    // The size comes from the open descriptor, not from the path, so the limit is checked on the
    // same file that is then read, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
        || static_cast<unsigned long long>(st.st_size) > maxBytes) {
        if (error)
            *error = S_ISREG(st.st_mode) ? EFBIG : EISDIR;
        ::close(fd);
        return false;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(st.st_size));
    std::size_t at = 0;
    while (at < bytes.size()) {
        // A read may deliver less than was asked for, so each pass continues at the bytes still
        // missing.
        const ssize_t got = ::read(fd, bytes.data() + at, bytes.size() - at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            if (error)
                *error = errno;
            ::close(fd);
            return false;
        }
        if (got == 0)
            break; // the file shrank meanwhile: take what is there
        at += static_cast<std::size_t>(got);
    }
    bytes.resize(at);
    ::close(fd);
    *out = std::move(bytes);
    return true;
}

bool WriteFileReplacing(const std::string& path, std::span<const unsigned char> bytes,
                        Durability durability)
{
    // A list is never written over a file the operator made read-only.
    struct stat existing {};
    // A path that does not exist fails the stat and passes this test, so a new file can be
    // created.
    if (::stat(path.c_str(), &existing) == 0
        && (!S_ISREG(existing.st_mode) || ::access(path.c_str(), W_OK) != 0))
        return false;
    return files::ReplaceFile(path, bytes.data(), bytes.size(), durability);
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace ecl
