/*
 * Drives a serial port over a pseudo-terminal: the port opens the slave path while the test reads
 * and writes the master as the far end. Opening and configuring come first, then a helper thread
 * sits in the wait call while the test thread sends bytes, reads the input queue and cancels the
 * wait. Arrival and wake-ups happen on other threads, so the tests poll with a deadline instead of
 * checking at once. Writes are checked from the far end, by collecting what comes out of the line.
 */
#include "platform/serial/SerialPort.h"

#include "platform/win/Tick.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// A pseudo-terminal pair: the test plays the far end on the master side.
struct Pty {
    Pty() {
        // Non-blocking, so that Drain can find the line empty without hanging in read. The slave
        // can be opened by path only after the grant and unlock calls below.
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        EXPECT_GE(master, 0);
        ::grantpt(master);
        ::unlockpt(master);
        char name[128] = {};
        ::ptsname_r(master, name, sizeof name);
        path = name;
    }
    ~Pty() { ::close(master); }
    // Everything that arrives until the line has been quiet for 100 ms.
    std::string Drain() {
        std::string got;
        char buffer[4096];
        // Each arrival restarts the 100 ms, so a long burst is collected whole: bytes at 0, 80 and
        // 160 ms end the loop at about 260 ms, not at 100.
        for (std::uint64_t quietSince = win::GetTickCount64();
             win::GetTickCount64() - quietSince < 100;) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            // An error counts as quiet, just as an empty line does, so a read that would block
            // simply lets the time run.
            if (n > 0) {
                got.append(buffer, static_cast<std::size_t>(n));
                quietSince = win::GetTickCount64();
            } else {
                win::Sleep(2);
            }
        }
        return got;
    }
    int master;
    std::string path;
};

// Runs the comm-thread side of a port and counts the wake-ups.
struct Waiter {
    // The thread starts inside the initialiser list and uses both counters at once. They are
    // declared before the thread member, so they are already set up when its body runs; keep that
    // order.
    explicit Waiter(serial::SerialPort& port)
        : thread([&port, this] {
              std::uint64_t stamp;
              while (port.WaitEvent(stamp))
                  ++events;
              ended = true;
          }) {}
    // The loop ends when WaitEvent returns false, so a test has to call CancelWait before its
    // waiter goes out of scope, or this join does not return. The port must be declared before the
    // waiter, to outlive it.
    ~Waiter() { thread.join(); }
    std::atomic<int> events{0};
    std::atomic<bool> ended{false};
    std::thread thread;
};

// The condition is tested before the clock, so one that already holds succeeds even with no time
// left.
bool WaitFor(const std::function<bool()>& done, int ms = 3000) {
    const auto deadline = win::GetTickCount64() + ms;
    while (!done()) {
        if (win::GetTickCount64() > deadline)
            return false;
        win::Sleep(2);
    }
    return true;
}

TEST(SerialPort, PortNamesMapToDevicePaths) {
    ::unsetenv("KIVOSTREAM_COM3");
    // Port numbers count from one and the device names from zero, so port 3 is ttyS2 unless the
    // environment variable names another device.
    EXPECT_EQ(serial::DevicePathForPort(3), "/dev/ttyS2");
    ::setenv("KIVOSTREAM_COM3", "/dev/ttyUSB0", 1);
    EXPECT_EQ(serial::DevicePathForPort(3), "/dev/ttyUSB0");
}

TEST(SerialPort, OpensOnlyExistingTerminals) {
    char file[] = "/tmp/kiv_serial_XXXXXX";
    const int fd = ::mkstemp(file);
    ASSERT_GE(fd, 0);
    ::close(fd);
    struct Case {
        std::string path;
        int error;
    };
    // The two failures differ: a path that is not there gives ENOENT, while an ordinary file opens
    // but is refused as no terminal with ENOTTY.
    for (const Case& c : {Case{"/nonexistent/ttyS9", ENOENT}, Case{file, ENOTTY}}) {
        serial::SerialPort port;
        EXPECT_FALSE(port.Open(c.path)) << c.path;
        EXPECT_EQ(port.LastError(), c.error) << c.path;
    }
    ::unlink(file);
    EXPECT_NE(::access("/nonexistent/ttyS9", F_OK), 0) << "opening must not create the device";
}

TEST(SerialPort, ConfiguresRaw8N1AtTheLinkSpeeds) {
    Pty pty;
    serial::SerialPort port;
    ASSERT_TRUE(port.Open(pty.path));
    for (auto [baud, speed] : {std::pair{9600, B9600}, {19200, B19200}, {38400, B38400}}) {
        ASSERT_TRUE(port.Configure(baud, '\r'));
        // The settings belong to the terminal and not to a descriptor, so a second descriptor on
        // the same path shows what Configure set.
        const int fd = ::open(pty.path.c_str(), O_RDONLY | O_NOCTTY);
        termios tio{};
        // Root may open an exclusive terminal; anyone else is refused, which also tells.
        if (fd >= 0) {
            ASSERT_EQ(::tcgetattr(fd, &tio), 0);
            ::close(fd);
            EXPECT_EQ(::cfgetospeed(&tio), speed);
            EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
            EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
            EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL), 0u);
        } else {
            EXPECT_EQ(errno, EBUSY);
        }
    }
    // A speed outside the supported set is refused instead of being rounded to a near one.
    EXPECT_FALSE(port.Configure(12345, '\r'));
}

TEST(SerialPort, WakesOnTheEventCharacterAndNeverBlocksReads) {
    Pty pty;
    serial::SerialPort port;
    ASSERT_TRUE(port.Open(pty.path));
    ASSERT_TRUE(port.Configure(38400, '\r'));
    char buffer[4096];
    // With nothing received, Read returns zero at once.
    EXPECT_EQ(port.Read(buffer, sizeof buffer), 0u);
    Waiter waiter(port);
    ASSERT_EQ(::write(pty.master, "AB", 2), 2);
    // Waiting for both bytes first gives the check below its meaning: they have arrived, and still
    // no wake-up was counted.
    ASSERT_TRUE(WaitFor([&] { return port.BytesWaiting() == 2; }));
    EXPECT_EQ(waiter.events, 0) << "no CR yet";
    ASSERT_EQ(::write(pty.master, "C\r", 2), 2);
    ASSERT_TRUE(WaitFor([&] { return waiter.events == 1; }));
    ASSERT_EQ(port.Read(buffer, sizeof buffer), 4u);
    EXPECT_EQ(std::string(buffer, 4), "ABC\r");
    port.CancelWait();
    ASSERT_TRUE(WaitFor([&] { return waiter.ended.load(); }));
}

TEST(SerialPort, InputQueueHoldsItsSizeAndTheRestWaitsInTheDevice) {
    Pty pty;
    serial::SerialPort port(2000);
    ASSERT_TRUE(port.Open(pty.path));
    ASSERT_TRUE(port.Configure(38400, '\r'));
    Waiter waiter(port);
    std::string sent;
    for (int i = 0; i < 2600; ++i)
        sent += static_cast<char>('a' + i % 26);
    // 2601 bytes in all: 2000 fill the queue and 601 stay in the device until reads make room.
    sent += '\r';
    ASSERT_EQ(::write(pty.master, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    ASSERT_TRUE(WaitFor([&] { return port.BytesWaiting() == 2000; }));
    std::string got;
    char buffer[512];
    // The condition does the reading itself, up to 512 bytes a try. A try that finds nothing
    // appends nothing, and the order of the bytes must survive the refill.
    ASSERT_TRUE(WaitFor([&] {
        const std::size_t n = port.Read(buffer, sizeof buffer);
        got.append(buffer, n);
        return got.size() == sent.size();
    }));
    EXPECT_EQ(got, sent);
    port.CancelWait();
}

TEST(SerialPort, TimedOutWriteIsCancelledAndNeverLandsLater) {
    Pty pty;
    serial::SerialPort port;
    ASSERT_TRUE(port.Open(pty.path));
    ASSERT_TRUE(port.Configure(38400, '\r'));
    // Nobody reads the far end: the line fills and the write runs out of time.
    const std::string big(1 << 20, 'x');
    const std::uint64_t start = win::GetTickCount64();
    EXPECT_EQ(port.Write(big.data(), big.size(), 200), -1);
    EXPECT_GE(win::GetTickCount64() - start, 200u);
    EXPECT_EQ(port.LastError(), ETIMEDOUT);
    // What the device took before the time-out has gone out (a pseudo-terminal hands it over at
    // once); nothing of the cancelled write follows once the line is read again.
    const std::string before = pty.Drain();
    EXPECT_LT(before.size(), big.size());
    // The line has been emptied, so this short write has room. Any remainder of the cancelled
    // megabyte would show up in front of it.
    ASSERT_EQ(port.Write("OK\r", 3, 1000), 3);
    EXPECT_EQ(pty.Drain(), "OK\r");
}

} // namespace
