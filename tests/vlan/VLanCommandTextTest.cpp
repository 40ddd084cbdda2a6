/*
 * Pins the exact text of link commands: a prefix, an optional separator character, then a number
 * or a time code written as digits.
 */
#include "src/vlan/VLanCommandText.h"

#include "src/params/DefaultTimeCodeMode.h"

#include <gtest/gtest.h>

TEST(CommandText, TimecodeDigits) {
    struct Case {
        int frames;
        int mode;
        const char* text;
        const char* expected;
    };
    // Leading zeros are dropped and a minus sign is kept; 100 hours is held at 99:59:59:29, so the
    // text stays within eight digits.
    const Case cases[] = {
        {108000, 1, "GT", "GT1000000"},  // 01:00:00:00
        {305, 1, "SI", "SI1005"},        // 00:00:10:05
        {0, 1, "GT", "GT0"},
        {-30, 1, "PR", "PR-100"},        // minus one second
        {90000, 3, "SO", "SO1000000"},   // 01:00:00:00 at 25 fps
        {1800, 2, "GT", "GT10002"},      // 00:01:00;02 drop-frame
        {360000 * 30, 1, "PR", "PR99595929"}, // 100 hours and more still give a whole text
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppendTimecodeDigits(c.text, 0, CTimeCode(c.frames, c.mode)), c.expected)
            << c.frames;
    // A separator of 0 adds nothing. Here 108150 is 108000 + 150 frames, so 01:00:05:00 follows
    // the comma.
    EXPECT_EQ(AppendTimecodeDigits("PG1000000", ',', CTimeCode(108150, 1)), "PG1000000,1000500");
}

TEST(CommandText, Numbers) {
    EXPECT_EQ(FormatVLanCommand("ND", 0, 7), "ND7");
    EXPECT_EQ(FormatVLanCommand("SH", 0, -9), "SH-9");
    EXPECT_EQ(FormatVLanCommand("NR30", ',', 3), "NR30,3");
}
