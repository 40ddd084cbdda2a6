// The live input queue: one byte stream from many buffers, oldest dropped when full.

#include "platform/decoder/BufferQueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <thread>

namespace {

// Asks for the queued count before each read, because a read from an empty queue that is still
// open would wait. The chunk is capped at the 64 bytes of the local buffer.
std::string ReadAll(decoder::BufferQueue& q, std::size_t chunk)
{
    std::string out;
    std::uint8_t buf[64];
    while (q.QueuedBytes() > 0) {
        const std::size_t n = q.Read(buf, std::min(chunk, sizeof buf));
        out.append(reinterpret_cast<const char*>(buf), n);
    }
    return out;
}

TEST(BufferQueue, ReadsTheBuffersAsOneStreamAcrossTheirEdges)
{
    decoder::BufferQueue q(100);
    for (const char* s : {"abc", "de", "fghij"}) q.Push(s, std::strlen(s));
    // Reads of up to 4 bytes do not line up with buffers of 3, 2 and 5.
    EXPECT_EQ(ReadAll(q, 4), "abcdefghij");
}

TEST(BufferQueue, OverflowDropsWholeOldestBuffers)
{
    struct Case {
        std::size_t capacity;
        std::vector<std::string> pushes;
        std::string left;
        std::uint64_t dropped;
    };
    // In the third case "ab", "cd" and "efghi" make 9 bytes. Dropping "ab" leaves 7, still over 6,
    // so "cd" goes too and 5 remain.
    const Case cases[] = {
        {6, {"abc", "def"}, "abcdef", 0},
        {6, {"abc", "def", "g"}, "defg", 1},
        {6, {"ab", "cd", "efghi"}, "efghi", 2},
        {3, {"ab", "cdefg"}, "cdefg", 1}, // a buffer larger than the queue is kept alone
    };
    for (const Case& c : cases) {
        decoder::BufferQueue q(c.capacity);
        for (const auto& s : c.pushes) q.Push(s.data(), s.size());
        EXPECT_EQ(q.DroppedBuffers(), c.dropped);
        EXPECT_EQ(ReadAll(q, 64), c.left);
    }
}

TEST(BufferQueue, DroppingAPartlyReadBufferKeepsTheCount)
{
    decoder::BufferQueue q(6);
    q.Push("abcd", 4);
    std::uint8_t buf[2];
    ASSERT_EQ(q.Read(buf, 2), 2u); // "cd" left of the front buffer
    // The 2 unread bytes and 5 new ones exceed 6, so the front buffer goes. The count must fall by
    // its 2 unread bytes, not its original 4.
    q.Push("efghi", 5);
    EXPECT_EQ(q.QueuedBytes(), 5u);
    EXPECT_EQ(ReadAll(q, 64), "efghi");
}

TEST(BufferQueue, CloseWakesAWaitingReader)
{
    decoder::BufferQueue q(16);
    // A value no 4-byte read can return, so the 0 below must come from Read.
    std::size_t got = 99;
    std::thread reader([&] {
        std::uint8_t buf[4];
        got = q.Read(buf, sizeof buf);
    });
    q.Close();
    reader.join();
    EXPECT_EQ(got, 0u);
    // A closed queue takes no more data.
    q.Push("late", 4);
    EXPECT_EQ(q.QueuedBytes(), 0u);
}

} // namespace
