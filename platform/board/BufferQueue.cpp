/*
 * Collects the bytes of each stream into buffers and passes every buffer from filling to waiting,
 * to held by the host, to spare. Append and Flush drive the first step, Next and Release the later
 * ones, all under one mutex. Bytes are counted from the moment a buffer starts waiting until it is
 * released or discarded, and that count is what the limit bounds.
 */
#include "platform/board/BufferQueue.h"

#include <algorithm>

extern "C" {
#include <libavutil/crc.h>
}

namespace board {

BufferQueue::BufferQueue(std::function<void()> dataReady, std::size_t bufferSize,
                         std::size_t limit)
    : m_dataReady(std::move(dataReady)), m_bufferSize(bufferSize), m_limit(limit)
{
}

BufferQueue::~BufferQueue()
{
    if (m_log)
        std::fclose(m_log);
}

void BufferQueue::SetLog(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    if (m_log)
        std::fclose(m_log);
    m_log = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
}

void BufferQueue::QueueLocked(std::uint32_t stream, bool& notify)
{
    auto& b = m_filling[stream];
    if (!b || b->data.empty())
        return;
    // With the default sizes 512 full buffers fit, and one more overflows. The flag stays set
    // until BeginStream even if memory comes free, so no later buffer can follow a gap in the
    // stream.
    if (m_overflowed || m_bytesInUse + b->data.size() > m_limit) {
        m_overflowed = true;
        b.reset();
        return;
    }
    m_bytesInUse += b->data.size();
    // The descriptor points into the vector's storage. Nothing is appended once the buffer is
    // queued, and moving the unique_ptr leaves the Buffer where it is, so the pointer holds until
    // release.
    b->desc.data = b->data.data();
    b->desc.length = static_cast<std::uint32_t>(b->data.size());
    b->desc.streamIndex = stream;
    m_waiting.push_back(std::move(b));
    ++m_queued;
    if (!m_notifyOutstanding) {
        m_notifyOutstanding = true;
        notify = true;
    }
}

std::unique_ptr<BufferQueue::Buffer> BufferQueue::NewBufferLocked()
{
    if (!m_spare.empty()) {
        auto b = std::move(m_spare.back());
        m_spare.pop_back();
        // clear() keeps the capacity, so a reused buffer fills without allocating.
        b->data.clear();
        return b;
    }
    auto b = std::make_unique<Buffer>();
    b->data.reserve(m_bufferSize);
    return b;
}

void BufferQueue::BeginStream()
{
    // Declared outside the locked block so that the spares are freed after the mutex is let go,
    // without holding up the host.
    std::vector<std::unique_ptr<Buffer>> spare;
    {
        std::lock_guard lock(m_mutex);
        m_overflowed = false;
        for (auto& b : m_filling)
            b.reset();
        spare.swap(m_spare);
    }
}

bool BufferQueue::Append(std::uint32_t stream, const std::uint8_t* data, std::size_t size)
{
    if (stream >= kStreams)
        return false;
    bool notify = false;
    bool ok;
    {
        std::lock_guard lock(m_mutex);
        while (size > 0 && !m_overflowed) {
            auto& b = m_filling[stream];
            if (!b)
                b = NewBufferLocked();
            // With 64 KiB buffers, 100 KiB appended to an empty stream queues one full buffer and
            // leaves 36 KiB in a second. QueueLocked empties the slot, so the next round takes a
            // new buffer.
            const std::size_t n = std::min(size, m_bufferSize - b->data.size());
            b->data.insert(b->data.end(), data, data + n);
            data += n;
            size -= n;
            if (b->data.size() == m_bufferSize)
                QueueLocked(stream, notify);
        }
        ok = !m_overflowed;
    }
    // Called after the lock is dropped, so the callback may itself call Next without a deadlock.
    if (notify && m_dataReady)
        m_dataReady();
    return ok;
}

bool BufferQueue::Flush()
{
    bool notify = false;
    bool ok;
    {
        std::lock_guard lock(m_mutex);
        for (std::uint32_t s = 0; s < kStreams; ++s)
            QueueLocked(s, notify);
        ok = !m_overflowed;
    }
    if (notify && m_dataReady)
        m_dataReady();
    return ok;
}

bool BufferQueue::Overflowed() const
{
    std::lock_guard lock(m_mutex);
    return m_overflowed;
}

bool BufferQueue::NearlyFull() const
{
    std::lock_guard lock(m_mutex);
    // For a limit of 32 MiB this turns true above 24 MiB.
    return m_bytesInUse > m_limit - m_limit / 4;
}

std::size_t BufferQueue::DiscardWaiting()
{
    std::lock_guard lock(m_mutex);
    const std::size_t n = m_waiting.size();
    // Buffers still being filled were never counted, so only the waiting ones are subtracted.
    for (const auto& b : m_waiting)
        m_bytesInUse -= b->data.size();
    m_waiting.clear();
    for (auto& b : m_filling)
        b.reset();
    return n;
}

DriverBufferDesc* BufferQueue::Next()
{
    std::lock_guard lock(m_mutex);
    // Cleared before the test for an empty queue, so a fetch that finds nothing also lets the next
    // queued buffer notify.
    m_notifyOutstanding = false;
    if (m_waiting.empty())
        return nullptr;
    auto b = std::move(m_waiting.front());
    m_waiting.pop_front();
    DriverBufferDesc* desc = &b->desc;
    if (m_log) {
        const AVCRC* table = av_crc_get_table(AV_CRC_32_IEEE_LE);
        // Starting from all ones and inverting the result gives the common CRC-32, as zlib
        // computes it.
        const std::uint32_t crc =
            av_crc(table, 0xFFFFFFFFu, b->data.data(), b->data.size()) ^ 0xFFFFFFFFu;
        std::fprintf(m_log, "%u %zu %08x\n", b->desc.streamIndex, b->data.size(), crc);
        std::fflush(m_log);
    }
    m_held.push_back(std::move(b));
    return desc;
}

bool BufferQueue::Release(DriverBufferDesc* desc)
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_held.rbegin(); it != m_held.rend(); ++it) {
        // Compared by address without reading through the pointer, so a descriptor from elsewhere
        // just finds no match.
        if (&(*it)->desc != desc)
            continue;
        m_bytesInUse -= (*it)->data.size();
        m_spare.push_back(std::move(*it));
        *it = std::move(m_held.back());
        // The last held buffer has filled the gap, so the order of m_held is not kept. If the
        // released one was itself last, its slot is already null and is simply removed.
        m_held.pop_back();
        return true;
    }
    return false;
}

std::uint64_t BufferQueue::QueuedCount() const
{
    std::lock_guard lock(m_mutex);
    return m_queued;
}

std::size_t BufferQueue::HeldCount() const
{
    std::lock_guard lock(m_mutex);
    return m_held.size();
}

std::size_t BufferQueue::BytesInUse() const
{
    std::lock_guard lock(m_mutex);
    return m_bytesInUse;
}

void BufferQueue::SetLimit(std::size_t bytes)
{
    std::lock_guard lock(m_mutex);
    // Lowering the limit below what is in use drops nothing; the next buffer to be queued
    // overflows instead.
    m_limit = bytes;
}

} // namespace board
