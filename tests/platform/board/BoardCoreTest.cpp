#include "platform/board/BoardParams.h"
#include "platform/board/BoardTimecode.h"
#include "platform/board/BufferQueue.h"
#include "platform/driver/EncoderParamIds.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using namespace board;

namespace {

TEST(BoardParams, DerivesMuxAndVideoRatesAsTheModeSays)
{
    BoardParams p;
    p.Set(ENC_PARAM_AUDIO_BITRATE, 224000);
    p.Set(ENC_PARAM_BITRATE_MODE, 1);
    p.Set(ENC_PARAM_VIDEO_BITRATE, 1151600);
    EXPECT_EQ(p.Get(ENC_PARAM_MUX_BITRATE), 1375600);
    p.Set(ENC_PARAM_BITRATE_MODE, 0);
    p.Set(ENC_PARAM_MUX_BITRATE, 1411200);
    EXPECT_EQ(p.Get(ENC_PARAM_VIDEO_BITRATE), 1187200);
    // A new audio rate moves the derived rate, never the given one.
    p.Set(ENC_PARAM_AUDIO_BITRATE, 192000);
    EXPECT_EQ(p.Get(ENC_PARAM_MUX_BITRATE), 1411200);
    EXPECT_EQ(p.Get(ENC_PARAM_VIDEO_BITRATE), 1219200);
    // Switching the mode alone changes neither rate.
    p.Set(ENC_PARAM_BITRATE_MODE, 1);
    EXPECT_EQ(p.Get(ENC_PARAM_VIDEO_BITRATE), 1219200);
    EXPECT_EQ(p.Get(ENC_PARAM_MUX_BITRATE), 1411200);
}

TEST(BoardParams, KeepsEveryValueAndTheAdjustmentsInOnePlace)
{
    BoardParams p;
    EXPECT_EQ(static_cast<std::uint32_t>(p.Get(ENC_PARAM_CAPABILITIES)), 0xFFFFFFFFu);
    p.Set(0x2B, 77); // an id the board does nothing with is still kept
    EXPECT_EQ(p.Get(0x2B), 77);
    EXPECT_EQ(p.Get(0x16D), 0);

    p.Set(ENC_PARAM_RED_ADJUST, PackColorWord(5, -1, 2));
    p.Set(ENC_PARAM_HUE, -20);
    VideoAdjustBlock b = p.GetVideoAdjust();
    EXPECT_EQ(b.value[VideoAdjustBlock::RedPedestal], 5);
    EXPECT_EQ(b.value[VideoAdjustBlock::RedGain], -1);
    EXPECT_EQ(b.value[VideoAdjustBlock::RedGamma], 2);
    EXPECT_EQ(b.value[VideoAdjustBlock::Hue], -20);

    b.value[VideoAdjustBlock::BlueGain] = 100;
    b.value[VideoAdjustBlock::Brightness] = 9;
    p.SetVideoAdjust(b);
    EXPECT_EQ(p.Get(ENC_PARAM_BLUE_ADJUST), PackColorWord(0, 100, 0));
    EXPECT_EQ(p.Get(ENC_PARAM_BRIGHTNESS), 9);
}

TEST(BoardTimecode, ConvertsPackedValuesOfEachRate)
{
    struct Case {
        TimecodeFormat format;
        std::uint32_t packed;
        std::int64_t frames;
        const char* text;
    } cases[] = {
        {{{30000, 1001}, false}, 0x01020304, ((1 * 60 + 2) * 60 + 3) * 30 + 4, "01:02:03:04"},
        {{{25, 1}, false}, 0x00000118, 49, "00:00:01:24"},
        {{{24000, 1001}, false}, 0x00010000, 1440, "00:01:00:00"},
        // Drop-frame: minute 1 starts at frame 1800 with frame number 2.
        {{{30000, 1001}, true}, 0x00010002, 1800, "00:01:00;02"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FramesFromPacked(c.packed, c.format), c.frames);
        EXPECT_EQ(PackedFromFrames(c.frames, c.format), c.packed);
        EXPECT_EQ(TextFromFrames(c.frames, c.format), c.text);
    }
    const TimecodeFormat pal{{25, 1}, false};
    EXPECT_EQ(FramesFromPacked(0x00000019, pal), -1); // frame 25 does not exist at 25 fps
    EXPECT_EQ(FramesFromPacked(0x003C0000, pal), -1); // minute 60
}

TEST(BufferQueue, CutsStreamsIntoBuffersAndHandsEachOutUntilReleased)
{
    int notifications = 0;
    BufferQueue q([&] { ++notifications; }, 1000);
    std::vector<std::uint8_t> bytes(2500);
    std::iota(bytes.begin(), bytes.end(), 0);
    q.Append(0, bytes.data(), 1500);
    q.Append(1, bytes.data(), 10);
    q.Append(0, bytes.data() + 1500, 1000);
    EXPECT_EQ(notifications, 1); // one outstanding notification for all waiting buffers
    q.Flush();                   // the partial ones: 500 bytes of stream 0, 10 of stream 1
    EXPECT_EQ(notifications, 1);

    std::vector<DriverBufferDesc*> out;
    while (DriverBufferDesc* d = q.Next())
        out.push_back(d);
    ASSERT_EQ(out.size(), 4u);
    std::vector<std::uint8_t> stream0;
    for (auto* d : out) {
        EXPECT_LE(d->length, 1000u);
        if (d->streamIndex == 0)
            stream0.insert(stream0.end(), d->data, d->data + d->length);
        else
            EXPECT_EQ(d->length, 10u);
    }
    EXPECT_EQ(stream0, bytes); // in order, nothing lost
    EXPECT_EQ(q.HeldCount(), 4u);

    q.Append(0, bytes.data(), 1000);
    EXPECT_EQ(notifications, 2); // the host fetched since: a new notification
    for (auto* d : out)
        EXPECT_TRUE(q.Release(d));
    EXPECT_FALSE(q.Release(out[0])); // released once only
    EXPECT_EQ(q.HeldCount(), 0u);
    EXPECT_EQ(q.QueuedCount(), 5u);
    EXPECT_EQ(q.DiscardWaiting(), 1u);
    EXPECT_EQ(q.Next(), nullptr);
}

TEST(BufferQueue, StaysWithinItsMemoryAndOverflowsWhenTheHostStopsFetching)
{
    constexpr std::size_t kBuffer = 1000, kLimit = 5000;
    int notifications = 0;
    BufferQueue q([&] { ++notifications; }, kBuffer, kLimit);
    std::vector<std::uint8_t> chunk(700);
    std::iota(chunk.begin(), chunk.end(), 0);

    // A host that keeps fetching and releasing never meets the bound, however much passes.
    std::vector<std::uint8_t> sent, received;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(q.Append(0, chunk.data(), chunk.size()));
        sent.insert(sent.end(), chunk.begin(), chunk.end());
        while (DriverBufferDesc* d = q.Next()) {
            received.insert(received.end(), d->data, d->data + d->length);
            EXPECT_TRUE(q.Release(d));
        }
    }
    ASSERT_TRUE(q.Flush());
    while (DriverBufferDesc* d = q.Next()) {
        received.insert(received.end(), d->data, d->data + d->length);
        q.Release(d);
    }
    EXPECT_EQ(received, sent);
    EXPECT_EQ(q.BytesInUse(), 0u);

    // A host that stops: what fits waits, with a last quarter of reserve; the buffer that does
    // not fit overflows the queue and nothing more is taken.
    DriverBufferDesc* held = nullptr;
    int accepted = 0, beforeReserve = -1;
    while (q.Append(1, chunk.data(), chunk.size()) && accepted < 100) {
        ++accepted;
        if (!held)
            held = q.Next(); // one held, never released: it counts too
        if (beforeReserve < 0 && q.NearlyFull())
            beforeReserve = accepted;
    }
    EXPECT_GT(beforeReserve, 0);
    EXPECT_LT(beforeReserve, accepted); // the reserve still took bytes
    EXPECT_TRUE(q.NearlyFull());
    EXPECT_TRUE(q.Overflowed());
    EXPECT_LT(accepted, 100);
    EXPECT_LE(q.BytesInUse(), kLimit);
    EXPECT_EQ(q.BytesInUse(), kLimit); // five whole buffers: the held one and four waiting
    EXPECT_FALSE(q.Flush());
    EXPECT_FALSE(q.Append(0, chunk.data(), 1));
    // The buffers from before the overflow are still whole and in order.
    std::size_t waiting = 0;
    while (DriverBufferDesc* d = q.Next()) {
        EXPECT_EQ(d->length, kBuffer);
        ++waiting;
        q.Release(d);
    }
    EXPECT_EQ(waiting, 4u);
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(q.Release(held));
    EXPECT_EQ(q.BytesInUse(), 0u);

    // The next stream starts clean.
    q.BeginStream();
    EXPECT_FALSE(q.Overflowed());
    EXPECT_FALSE(q.NearlyFull());
    EXPECT_TRUE(q.Append(0, chunk.data(), chunk.size()));
    EXPECT_TRUE(q.Flush());
    DriverBufferDesc* d = q.Next();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(d->data, d->data + d->length), chunk);
    q.Release(d);
}

} // namespace
