/*
 * Carries bytes from a pushing thread to a reading one through a deque of copied chunks under one
 * mutex. Push trims the oldest chunks and signals m_ready, Read waits on it, and Close empties the
 * queue and releases the waiters.
 */
#include "platform/decoder/BufferQueue.h"

#include <algorithm>
#include <cstring>

namespace decoder {

BufferQueue::BufferQueue(std::size_t capacityBytes) : m_capacity(capacityBytes) {}

void BufferQueue::Push(const void* data, std::size_t length)
{
    if (!data || length == 0) return;
    std::vector<std::uint8_t> chunk(static_cast<const std::uint8_t*>(data),
                                    static_cast<const std::uint8_t*>(data) + length);
    {
        std::lock_guard lock(m_mutex);
        if (m_closed) return;
        // With capacity 100 and chunks of 60 and 30 unread, a push of 50 drops the 60 and leaves
        // 80. A buffer larger than the capacity is still queued, alone.
        while (!m_chunks.empty() && m_bytes + length > m_capacity) {
            // The front chunk may be partly read, so only its unread rest is taken off m_bytes.
            m_bytes -= m_chunks.front().size() - m_offset;
            m_offset = 0;
            m_chunks.pop_front();
            ++m_dropped;
        }
        m_bytes += length;
        m_chunks.push_back(std::move(chunk));
    }
    m_ready.notify_one();
}

std::size_t BufferQueue::Read(std::uint8_t* out, std::size_t size)
{
    std::unique_lock lock(m_mutex);
    m_ready.wait(lock, [this] { return m_bytes > 0 || m_closed; });
    std::size_t done = 0;
    // Takes what is queued without waiting to fill out, so a short count is normal.
    while (done < size && !m_chunks.empty()) {
        const auto& front = m_chunks.front();
        const std::size_t n = std::min(size - done, front.size() - m_offset);
        std::memcpy(out + done, front.data() + m_offset, n);
        done += n;
        m_offset += n;
        m_bytes -= n;
        if (m_offset == front.size()) {
            m_chunks.pop_front();
            m_offset = 0;
        }
    }
    return done;
}

void BufferQueue::Close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_chunks.clear();
        m_bytes = 0;
        m_offset = 0;
    }
    m_ready.notify_all();
}

std::uint64_t BufferQueue::DroppedBuffers() const
{
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

std::size_t BufferQueue::QueuedBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

} // namespace decoder
