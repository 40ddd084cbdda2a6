#pragma once
// A serial port over POSIX termios: 8N1, raw, exclusive, existing devices only.
//
// Incoming bytes are moved from the device into the port's own input queue (the stand-in for a
// driver's receive queue) by the one thread that calls WaitEvent; everyone else reads from that
// queue without blocking. When the queue is full the rest stays in the device until Read frees
// room. Writes are bounded in time: a write that does not finish in time is cancelled (its unsent
// bytes are flushed), so it can never land later.
//
// "COM1".."COM4" name device paths through the environment: KIVOSTREAM_COM1 .. KIVOSTREAM_COM4
// (default /dev/ttyS0 .. /dev/ttyS3), so a USB adapter or a pseudo-terminal can stand in.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace serial {

// Error bits reported by TakeErrors.
constexpr std::uint32_t CE_OVERRUN = 0x0002;  // hardware overrun
constexpr std::uint32_t CE_RXPARITY = 0x0004; // parity error
constexpr std::uint32_t CE_FRAME = 0x0008;    // framing error
constexpr std::uint32_t CE_BREAK = 0x0010;    // break received
constexpr std::uint32_t CE_IOE = 0x0400;      // the device failed or went away

// The device path for port number 1..4 ("COMn").
std::string DevicePathForPort(int port);

class SerialPort {
public:
    explicit SerialPort(std::size_t inputQueueSize = 2000);
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens an existing terminal device for reading and writing, exclusively. False on failure,
    // with the reason in LastError (an errno value).
    bool Open(const std::string& devicePath);
    // Raw 8N1 at 9600, 19200 or 38400 baud, no flow control. `eventChar` is the byte whose
    // arrival ends WaitEvent. False when the line cannot be set (LastError tells why).
    bool Configure(int baud, char eventChar);
    // Closes the device and clears its exclusive flag, so that anyone may open it again. The thread that calls WaitEvent must have returned for good before.
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int LastError() const { return m_lastError; }

    // Comm-thread side: moves incoming bytes into the input queue and returns true once the event
    // character has arrived (with its arrival time, monotonic ms, in `stampMs`), or false as soon
    // as CancelWait is called.
    bool WaitEvent(std::uint64_t& stampMs);
    // Ends the current and every later WaitEvent until the port is opened again.
    void CancelWait();

    // Bytes waiting in the input queue.
    std::size_t BytesWaiting() const;
    // Takes at most `max` waiting bytes; never blocks.
    std::size_t Read(char* buffer, std::size_t max);
    // Writes all bytes within `timeoutMs`. Returns the byte count, or -1 on failure or time-out
    // (then nothing of this write will reach the line later).
    long Write(const char* data, std::size_t size, int timeoutMs);
    // Discards both directions: pending output, the device's input and the input queue.
    void Purge();
    // Discards the input only: the device's and the input queue.
    void PurgeInput();
    // Error bits seen since the last call, then cleared.
    std::uint32_t TakeErrors();

private:
    void Wake();
    void PollLineErrors();

    int m_fd = -1;
    int m_wakeFd = -1;
    int m_lastError = 0;
    char m_eventChar = '\r';
    std::size_t m_capacity;
    std::atomic<bool> m_cancelled{false};
    std::atomic<std::uint32_t> m_errors{0};
    mutable std::mutex m_mutex; // guards m_input and the error counters
    std::deque<char> m_input;
    bool m_haveCounters = false;
    std::uint32_t m_counters[4] = {};
};

} // namespace serial
