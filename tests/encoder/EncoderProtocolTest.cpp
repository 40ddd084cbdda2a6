/*
 * Pins the bit and byte layouts shared with the encoder driver: the packed code and instance, the
 * start block and the colour words. Expected results are written as literal numbers, so a changed
 * layout fails even where packing and unpacking still agree.
 */
#include "platform/driver/EncoderProtocol.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(EncoderProtocol, PacksTheCodeAboveTheInstancesLow16Bits)
{
    struct Case {
        std::uint16_t code;
        std::int32_t instance;
        std::intptr_t packed;
    } cases[] = {
        {ENC_QUERY_STATE, 1, 0x00020001},
        {0x179, 0x12345, 0x01792345},  // only the low 16 bits of the instance
        {0xFFFF, 0xFFFF, 0xFFFFFFFF},  // stays a positive 32-bit pattern
        {ENC_CTL_STOP, 0, 0x00060000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PackInstanceArg(c.code, c.instance), c.packed);
        // Unpacking is checked against the truncated instance: 0x12345 comes back as 0x2345.
        EXPECT_EQ(UnpackCode(c.packed), c.code);
        EXPECT_EQ(UnpackInstance(c.packed), c.instance & 0xFFFF);
    }
}

TEST(EncoderProtocol, StartBlockHasTheBoardsByteLayout)
{
    // Mark In 01:02:03.04, Mark Out 01:02:13.04, start 01:02:01.19, an "APPEND" clip next.
    EncoderStartBlock block;
    block.stopAtMarkOut = 0;
    block.startTimecode = 0x01020113;
    block.markIn = 0x01020304;
    block.markOut = 0x01020D04;
    // Each time code lies low byte first. The zeros include bytes the test never sets, so a new
    // block must start zeroed.
    const std::uint8_t expected[28] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x13, 0x01,
                                       0x02, 0x01, 0x04, 0x03, 0x02, 0x01, 0x04, 0x0D, 0x02, 0x01,
                                       0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&block, expected, sizeof expected), 0);
}

TEST(EncoderProtocol, ColourWordsCarryThreeSignedBytes)
{
    const std::int32_t word = PackColorWord(5, -1, 2);
    EXPECT_EQ(static_cast<std::uint32_t>(word), 0x0002FF05u);
    EXPECT_EQ(ColorWordByte(word, 0), 5);
    EXPECT_EQ(ColorWordByte(word, 1), -1);
    EXPECT_EQ(ColorWordByte(word, 2), 2);
    // 300 is 0x12C and keeps 0x2C.
    EXPECT_EQ(static_cast<std::uint32_t>(PackColorWord(-128, 127, 300)), 0x002C7F80u);
}

} // namespace
