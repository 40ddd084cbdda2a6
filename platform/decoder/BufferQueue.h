#pragma once
// The live input: buffers copied in by the caller's thread, read as one byte stream by the
// decoding thread. Pushing never blocks; when the queue is over its capacity the oldest buffers
// are dropped and counted.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace decoder {

class BufferQueue {
public:
    explicit BufferQueue(std::size_t capacityBytes);

    void Push(const void* data, std::size_t length);
    // Blocks until data is there or the queue is closed; the number of bytes copied, 0 once
    // closed and empty.
    std::size_t Read(std::uint8_t* out, std::size_t size);
    // Wakes the reader for good; later pushes are ignored.
    void Close();

    std::uint64_t DroppedBuffers() const;
    std::size_t QueuedBytes() const;

private:
    const std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::vector<std::uint8_t>> m_chunks;
    std::size_t m_offset = 0; // read position in the front chunk
    std::size_t m_bytes = 0;  // unread bytes
    std::uint64_t m_dropped = 0;
    bool m_closed = false;
};

} // namespace decoder
