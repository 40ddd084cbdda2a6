/*
 * Buffers received bytes and cuts them into text lines or binary frames. Bytes enter through
 * Append or through WritePointer and Commit, and each Extract call removes at most one frame or
 * one malformed stretch, so emptying the buffer means repeating it until it reports None.
 * StatusRecordLength does not touch the buffer; it only sizes the record at the front of the data
 * it is given.
 */
#include "src/vlan/VLanFramer.h"

#include <algorithm>
#include <cstring>

void VLanFramer::Append(std::string_view bytes) {
    // Only what fits is copied, and the caller is not told of a shortfall.
    const std::size_t n = std::min(bytes.size(), Room());
    std::memcpy(m_buffer + m_count, bytes.data(), n);
    m_count += n;
}

void VLanFramer::Remove(std::size_t n) {
    n = std::min(n, m_count);
    std::memmove(m_buffer, m_buffer + n, m_count - n);
    m_count -= n;
}

VLanFramer::Frame VLanFramer::Extract() {
    Frame frame;
    if (m_count == 0)
        return frame;
    std::size_t size = 0;
    bool binary = false;
    if (m_buffer[0] == ESC) {
        // ESC, type and length are enough to know the size; a zero-length frame is complete
        // with its fourth byte.
        if (m_count >= 3) {
            // The 4 covers ESC, type, length and CR: a length of 5 gives 9 bytes with the CR at
            // index 8.
            const std::size_t want = static_cast<unsigned char>(m_buffer[2]) + 4;
            if (m_count >= want) {
                if (m_buffer[want - 1] == CR) {
                    size = want;
                    binary = true;
                } else {
                    // No CR where the length says: cut back to the last CR before it.
                    for (std::size_t p = want - 1; p-- > 0;) {
                        if (m_buffer[p] == CR) {
                            Remove(p + 1);
                            frame.kind = Kind::Discarded;
                            frame.size = p + 1;
                            return frame;
                        }
                    }
                }
            }
        }
    } else {
        const char* cr = static_cast<const char*>(std::memchr(m_buffer, CR, m_count));
        if (cr)
            size = static_cast<std::size_t>(cr - m_buffer) + 1;
    }
    if (size == 0) {
        // Nothing complete. A full buffer can never complete: drop it and start afresh.
        if (m_count == kBufferSize) {
            frame.kind = Kind::Discarded;
            frame.size = m_count;
            frame.discardedText = m_buffer[0] != ESC;
            Clear();
        }
        return frame;
    }
    // A binary frame has at most 255 + 4 = 259 bytes, so only text lines can reach this limit.
    if (size >= kFrameCapacity) {
        Remove(size);
        frame.kind = Kind::Discarded;
        frame.size = size;
        frame.discardedText = !binary;
        return frame;
    }
    frame.kind = binary ? Kind::Binary : Kind::Text;
    frame.size = size;
    frame.bytes.assign(m_buffer, size - 1);
    Remove(size);
    return frame;
}

std::size_t VLanFramer::StatusRecordLength(std::string_view data) {
    if (data.empty())
        return 0;
    std::size_t length = 2;
    if ((static_cast<unsigned char>(data[0]) & 0xE0) == 0x20) {
        length = 6;
        // With exactly 6 bytes present and 0x10 in the last, the length becomes 7 and the result
        // is 0.
        if (data.size() > 5 && (static_cast<unsigned char>(data[5]) & 0x30))
            length = 7;
    }
    return length <= data.size() ? length : 0;
}
