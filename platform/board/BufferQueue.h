#pragma once
// Cuts the encoded streams into board-sized buffers and hands them to the host: buffers wait in
// order until fetched, and a fetched buffer (its descriptor and data) stays valid until the host
// releases it. Thread-safe: the encoding thread appends while the host fetches and releases.

#include "src/encoder/EncoderProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace board {

class BufferQueue {
public:
    static constexpr std::size_t kBufferSize = 64 * 1024;
    static constexpr int kStreams = 2;

    // `dataReady` is called (without the queue's lock) when buffers start waiting and no
    // notification is outstanding; one is outstanding until the host next fetches.
    explicit BufferQueue(std::function<void()> dataReady, std::size_t bufferSize = kBufferSize);
    ~BufferQueue();
    BufferQueue(const BufferQueue&) = delete;
    BufferQueue& operator=(const BufferQueue&) = delete;

    // Appends bytes to a stream's current buffer, queueing each buffer that fills up.
    void Append(std::uint32_t stream, const std::uint8_t* data, std::size_t size);
    // Queues the partly filled buffers.
    void Flush();
    // Drops the buffers waiting (not those the host holds); returns how many.
    std::size_t DiscardWaiting();

    // The next waiting buffer (now held by the host), or null.
    DriverBufferDesc* Next();
    // Takes back a held buffer; false when it is not one of this queue's held buffers.
    bool Release(DriverBufferDesc* desc);

    std::uint64_t QueuedCount() const;
    std::size_t HeldCount() const;
    // Appends one line per delivered buffer to this file (empty: no log).
    void SetLog(const std::string& path);

private:
    struct Buffer {
        DriverBufferDesc desc;
        std::vector<std::uint8_t> data;
    };
    void QueueLocked(std::uint32_t stream, bool& notify);

    std::function<void()> m_dataReady;
    const std::size_t m_bufferSize;
    mutable std::mutex m_mutex;
    std::unique_ptr<Buffer> m_filling[kStreams];
    std::deque<std::unique_ptr<Buffer>> m_waiting;
    std::unordered_map<DriverBufferDesc*, std::unique_ptr<Buffer>> m_held;
    bool m_notifyOutstanding = false;
    std::uint64_t m_queued = 0;
    std::FILE* m_log = nullptr;
};

} // namespace board
