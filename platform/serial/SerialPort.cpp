/*
 * Passes bytes between a terminal device and an in-memory queue, with an eventfd beside the device
 * in poll so that a sleeping waiter can be interrupted. Open has to succeed before Configure, and
 * WaitEvent then fills the queue that Read and PurgeInput empty. Both of these wake the waiter
 * when they free a full queue, since it stops polling the device while there is no room. Failures
 * gather as bits in an atomic mask until TakeErrors swaps it for zero.
 */
#include "platform/serial/SerialPort.h"

#include "platform/win/Tick.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace serial {

// A variable that is set but empty counts as unset. Port numbers start at 1 and ttyS numbers at 0,
// so port 3 falls back to /dev/ttyS2.
std::string DevicePathForPort(int port) {
    const std::string name = "KIVOSTREAM_COM" + std::to_string(port);
    if (const char* path = std::getenv(name.c_str()); path && *path)
        return path;
    return "/dev/ttyS" + std::to_string(port - 1);
}

SerialPort::SerialPort(std::size_t inputQueueSize) : m_capacity(inputQueueSize) {}

SerialPort::~SerialPort() { Close(); }

bool SerialPort::Open(const std::string& devicePath) {
    // Reopening drops the old descriptors first, so a failed Open leaves the port closed rather
    // than on its former device.
    Close();
    // No O_CREAT: only an existing device opens. Non-blocking so that writes can be bounded.
    int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_lastError = errno;
        return false;
    }
    if (!::isatty(fd)) {
        m_lastError = ENOTTY;
        ::close(fd);
        return false;
    }
    if (::ioctl(fd, TIOCEXCL) != 0) {
        m_lastError = errno;
        ::close(fd);
        return false;
    }
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0) {
        m_lastError = errno;
        ::close(fd);
        return false;
    }
    // The member is set only once every step above has succeeded, so IsOpen does not report a
    // half-opened port.
    m_fd = fd;
    m_cancelled = false;
    m_errors = 0;
    {
        std::lock_guard lock(m_mutex);
        m_input.clear();
        serial_icounter_struct counts{};
        // The driver's counts are running totals. Taking them here as the baseline keeps errors
        // from before this Open out of TakeErrors; a device without this ioctl simply reports no
        // line errors.
        m_haveCounters = ::ioctl(m_fd, TIOCGICOUNT, &counts) == 0;
        m_counters[0] = counts.overrun;
        m_counters[1] = counts.parity;
        m_counters[2] = counts.frame;
        m_counters[3] = counts.brk;
    }
    m_lastError = 0;
    return true;
}

bool SerialPort::Configure(int baud, char eventChar) {
    if (m_fd < 0) {
        m_lastError = EBADF;
        return false;
    }
    speed_t speed;
    switch (baud) {
    case 9600: speed = B9600; break;
    case 19200: speed = B19200; break;
    case 38400: speed = B38400; break;
    default: m_lastError = EINVAL; return false;
    }
    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0) {
        m_lastError = errno;
        return false;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    // CLOCAL ignores the modem control lines, so a cable without carrier detect still works; CREAD
    // turns the receiver on.
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0 ||
        ::tcsetattr(m_fd, TCSANOW, &tio) != 0) {
        m_lastError = errno;
        return false;
    }
    m_eventChar = eventChar;
    return true;
}

// A second call finds both descriptors at -1 and merely clears the queue again.
void SerialPort::Close() {
    if (m_fd >= 0) {
        ::tcflush(m_fd, TCIOFLUSH);
        // The exclusive flag belongs to the device, not to this descriptor: left set, it would
        // lock out every later opener but root for as long as anyone else holds the device.
        ::ioctl(m_fd, TIOCNXCL);
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
    std::lock_guard lock(m_mutex);
    m_input.clear();
}

// The eventfd keeps its count until it is read, so a wake sent just before the waiter enters poll
// still ends that poll.
void SerialPort::Wake() {
    if (m_wakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(m_wakeFd, &one, sizeof one);
    }
}

void SerialPort::CancelWait() {
    // The flag must be set before the wake. In the other order the waiter could consume the wake,
    // still see false and go back to sleep for good.
    m_cancelled = true;
    Wake();
}

// Bytes are queued before the event character is looked for, so when this returns true the caller
// finds them through Read. Several event characters in one chunk give a single return.
bool SerialPort::WaitEvent(std::uint64_t& stampMs) {
    char chunk[512];
    bool deviceFailed = false;
    while (!m_cancelled && m_fd >= 0) {
        std::size_t room;
        {
            std::lock_guard lock(m_mutex);
            // Only this thread adds bytes, so the room can grow but not shrink before the insert
            // below. With a capacity of 2000 and 1990 bytes queued, the next read takes at most
            // 10.
            room = m_capacity - std::min(m_capacity, m_input.size());
        }
        pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {m_fd, POLLIN, 0}};
        // A full queue or a failed device is not polled; Read or CancelWait wakes us.
        const nfds_t count = (room > 0 && !deviceFailed) ? 2 : 1;
        // A device that has hung up makes poll return at once, so the loop would spin. For 100 ms
        // only the wake descriptor is watched, which still lets CancelWait through.
        const int timeout = deviceFailed ? 100 : -1;
        const int ready = ::poll(fds, count, timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            m_errors |= CE_IOE;
            return false;
        }
        // Reading resets the eventfd to zero; otherwise every later poll would return immediately.
        if (fds[0].revents & POLLIN) {
            std::uint64_t value;
            [[maybe_unused]] auto n = ::read(m_wakeFd, &value, sizeof value);
        }
        if (deviceFailed) {
            deviceFailed = false; // try the device again after a pause
            continue;
        }
        // Poll also reports POLLHUP and POLLERR unasked; these go on to the read, whose result
        // tells a failure from data.
        if (count < 2 || fds[1].revents == 0)
            continue;
        const ssize_t got = ::read(m_fd, chunk, std::min(room, sizeof chunk));
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (got <= 0) {
            // Hang-up or device error: report it once per failure and back off.
            m_errors |= CE_IOE;
            deviceFailed = true;
            continue;
        }
        {
            std::lock_guard lock(m_mutex);
            m_input.insert(m_input.end(), chunk, chunk + got);
        }
        if (std::find(chunk, chunk + got, m_eventChar) != chunk + got) {
            stampMs = win::GetTickCount64();
            return true;
        }
    }
    return false;
}

std::size_t SerialPort::BytesWaiting() const {
    std::lock_guard lock(m_mutex);
    return m_input.size();
}

std::size_t SerialPort::Read(char* buffer, std::size_t max) {
    std::size_t n;
    bool wasFull;
    {
        std::lock_guard lock(m_mutex);
        // Fullness is sampled under the same lock as the removal, because a waiter that saw a full
        // queue sleeps on the wake descriptor alone.
        wasFull = m_input.size() >= m_capacity;
        n = std::min(max, m_input.size());
        std::copy_n(m_input.begin(), n, buffer);
        m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(n));
    }
    if (wasFull && n > 0)
        Wake(); // room again: the waiter polls the device once more
    return n;
}

// Repeats partial writes until the kernel has accepted everything; success does not mean that the
// last byte has left the line. The deadline is checked only when a write makes no progress, so
// even a time-out of 0 gets one attempt.
long SerialPort::Write(const char* data, std::size_t size, int timeoutMs) {
    if (m_fd < 0) {
        m_lastError = EBADF;
        return -1;
    }
    const std::uint64_t deadline = win::GetTickCount64() + static_cast<std::uint64_t>(timeoutMs);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            m_lastError = errno;
            m_errors |= CE_IOE;
            ::tcflush(m_fd, TCOFLUSH);
            return -1;
        }
        const std::uint64_t now = win::GetTickCount64();
        if (now >= deadline) {
            // Cancel: whatever of this write still waits in the device must not go out later.
            m_lastError = ETIMEDOUT;
            ::tcflush(m_fd, TCOFLUSH);
            return -1;
        }
        // Sleeps until the device takes more or the time is up: with 500 ms allowed and 120 gone,
        // at most 380. The result can be ignored, since the loop tries the write again and checks
        // the clock itself.
        pollfd pfd{m_fd, POLLOUT, 0};
        ::poll(&pfd, 1, static_cast<int>(deadline - now));
    }
    return static_cast<long>(done);
}

void SerialPort::Purge() {
    if (m_fd >= 0)
        ::tcflush(m_fd, TCOFLUSH);
    PurgeInput();
}

void SerialPort::PurgeInput() {
    if (m_fd >= 0)
        ::tcflush(m_fd, TCIFLUSH);
    bool wasFull;
    {
        std::lock_guard lock(m_mutex);
        wasFull = m_input.size() >= m_capacity;
        m_input.clear();
    }
    // A waiter parked on a full queue has to learn that there is room again, as in Read.
    if (wasFull)
        Wake();
}

// The caller holds m_mutex, which guards the stored counts.
void SerialPort::PollLineErrors() {
    if (!m_haveCounters || m_fd < 0)
        return;
    serial_icounter_struct counts{};
    if (::ioctl(m_fd, TIOCGICOUNT, &counts) != 0)
        return;
    const std::uint32_t now[4] = {static_cast<std::uint32_t>(counts.overrun),
                                  static_cast<std::uint32_t>(counts.parity),
                                  static_cast<std::uint32_t>(counts.frame),
                                  static_cast<std::uint32_t>(counts.brk)};
    const std::uint32_t bits[4] = {CE_OVERRUN, CE_RXPARITY, CE_FRAME, CE_BREAK};
    for (int i = 0; i < 4; ++i) {
        // Testing for a difference rather than an increase also copes with a counter that wraps. A
        // count going from 3 to 7 sets its bit once.
        if (now[i] != m_counters[i])
            m_errors |= bits[i];
        m_counters[i] = now[i];
    }
}

std::uint32_t SerialPort::TakeErrors() {
    {
        std::lock_guard lock(m_mutex);
        PollLineErrors();
    }
    // Reading and clearing are one atomic step, so a bit that WaitEvent or Write sets meanwhile is
    // kept for this call or the next.
    return m_errors.exchange(0);
}

} // namespace serial
