#pragma once
// Cuts the encoded streams into board-sized buffers and hands them to the host: buffers wait in
// order until fetched, and a fetched buffer (its descriptor and data) stays valid until the host
// releases it. Like a board's memory it is bounded: the buffers waiting and held together never
// pass the limit; a buffer that does not fit overflows the queue, and the stream is lost from
// there on (the encode must end with a driver error). The last quarter of the memory is the
// reserve in which an encode whose host has stopped fetching can still end its stream. Released
// buffers are kept for the next ones, as a board reuses its memory: the host's release frees
// nothing, and the spares never pass what was once in use (the limit at most); a new stream
// gives them back. Thread-safe: the encoding thread appends while the host fetches and releases.

#include "platform/driver/EncoderProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace board {

class BufferQueue {
public:
    static constexpr std::size_t kBufferSize = 64 * 1024;
    static constexpr int kStreams = 2;
    // Some 30 s of the highest bit rate a host asks for in real time.
    static constexpr std::size_t kDefaultLimit = 32 * 1024 * 1024;

    // `dataReady` is called (without the queue's lock) when buffers start waiting and no
    // notification is outstanding; one is outstanding until the host next fetches.
    explicit BufferQueue(std::function<void()> dataReady, std::size_t bufferSize = kBufferSize,
                         std::size_t limit = kDefaultLimit);
    ~BufferQueue();
    BufferQueue(const BufferQueue&) = delete;
    BufferQueue& operator=(const BufferQueue&) = delete;

    // Starts a new stream: forgets an overflow and any partly filled buffer.
    void BeginStream();
    // Appends bytes to a stream's current buffer, queueing each buffer that fills up; false once
    // the queue has overflowed (the bytes are dropped).
    bool Append(std::uint32_t stream, const std::uint8_t* data, std::size_t size);
    // Queues the partly filled buffers; false once the queue has overflowed.
    bool Flush();
    bool Overflowed() const;
    // Only the reserve is left.
    bool NearlyFull() const;
    // Drops the buffers waiting (not those the host holds); returns how many.
    std::size_t DiscardWaiting();

    // The next waiting buffer (now held by the host), or null.
    DriverBufferDesc* Next();
    // Takes back a held buffer; false when it is not one of this queue's held buffers.
    bool Release(DriverBufferDesc* desc);

    std::uint64_t QueuedCount() const;
    std::size_t HeldCount() const;
    // Bytes of the buffers waiting and held.
    std::size_t BytesInUse() const;
    void SetLimit(std::size_t bytes);
    // Appends one line per delivered buffer to this file (empty: no log).
    void SetLog(const std::string& path);

private:
    struct Buffer {
        DriverBufferDesc desc;
        std::vector<std::uint8_t> data;
    };
    void QueueLocked(std::uint32_t stream, bool& notify);
    std::unique_ptr<Buffer> NewBufferLocked();

    std::function<void()> m_dataReady;
    const std::size_t m_bufferSize;
    std::size_t m_limit;
    std::size_t m_bytesInUse = 0;
    bool m_overflowed = false;
    mutable std::mutex m_mutex;
    std::unique_ptr<Buffer> m_filling[kStreams];
    std::deque<std::unique_ptr<Buffer>> m_waiting;
    // Held buffers are few (a host releases each before it fetches the next), so a short vector
    // searched from its end beats a map with a node per buffer.
    std::vector<std::unique_ptr<Buffer>> m_held;
    std::vector<std::unique_ptr<Buffer>> m_spare;
    bool m_notifyOutstanding = false;
    std::uint64_t m_queued = 0;
    std::FILE* m_log = nullptr;
};

} // namespace board
