/*
 * Guards the board between processes with a non-blocking exclusive flock. Acquire opens the file
 * Path names and keeps the descriptor in m_fd, which stays -1 unless the lock is held; Release and
 * the destructor give it back.
 */
#include "platform/decoder/BoardLock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace decoder {

BoardLock::~BoardLock()
{
    Release();
}

std::string BoardLock::Path()
{
    // A variable that is set but empty counts as unset.
    if (const char* path = std::getenv("KIVOSTREAM_DECODER_LOCK"); path && *path) return path;
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/kivostream-decoder0.lock";
}

BoardLock::Result BoardLock::Acquire(std::string& error)
{
    if (m_fd >= 0) return Result::Acquired;
    const std::string path = Path();
    // No following of links: the folder may be shared.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        error = "cannot open the board lock " + path + ": " + std::strerror(errno);
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // close may overwrite errno, so it is saved first. EWOULDBLOCK means another holder, which
        // is Busy and leaves error untouched.
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return Result::Busy;
        error = "cannot lock the board lock " + path + ": " + std::strerror(err);
        return Result::Failed;
    }
    m_fd = fd;
    return Result::Acquired;
}

void BoardLock::Release()
{
    if (m_fd < 0) return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

} // namespace decoder
