/*
 * Checks CTimeCode, a signed frame count paired with a mode, together with the default mode and
 * the text helpers around it. Mode 1 counts 30 frames a second, mode 2 does so with drop-frame
 * labels, mode 3 counts 25, and mode 0 defers to the application-wide default at the time of the
 * call. Tables of literal labels cover Format in one direction and Parse in the other, including
 * clamped, refused and truncated input. Since the default mode is shared state, the fixture resets
 * it around each test.
 */
#include "src/params/DefaultTimeCodeMode.h"
#include "src/params/TimeCode.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Format learns the buffer size only from width, so width must not exceed the 64 bytes of out.
std::string Text(const CTimeCode& value, int modeOverride = 0, int width = kTimeCodeTextSize)
{
    char out[64];
    // With this fill, a character that Format skips shows up as '#' in the comparison.
    std::memset(out, '#', sizeof out);
    value.Format(out, modeOverride, width);
    return out;
}

// Tests change the application-wide mode; every test starts from its initial 1.
class TimeCodeTest : public ::testing::Test {
protected:
    // Resetting on both sides shields these tests from a mode set earlier in the process, and
    // later tests from the modes set here.
    void SetUp() override { SetDefaultTimeCodeMode(1); }
    void TearDown() override { SetDefaultTimeCodeMode(1); }
};

TEST_F(TimeCodeTest, DefaultModeStartsAtThirty)
{
    EXPECT_EQ(GetDefaultTimeCodeMode(), 1);
    EXPECT_EQ(GetDefaultFrameRate(), 30);
    SetDefaultTimeCodeMode(2);
    EXPECT_EQ(GetDefaultFrameRate(), 30);
    SetDefaultTimeCodeMode(3);
    EXPECT_EQ(GetDefaultFrameRate(), 25);
    SetDefaultTimeCodeMode(42);  // stored unchanged
    EXPECT_EQ(GetDefaultTimeCodeMode(), 42);
    // An unknown mode still yields a usable rate, although the mode itself is returned as stored.
    EXPECT_EQ(GetDefaultFrameRate(), 30);
}

TEST_F(TimeCodeTest, FormatLabels)
{
    struct Case {
        int frames;
        int mode;
        const char* text;
    };
    // A drop-frame hour loses 2 labels in 54 of its 60 minutes: 108000 - 108 = 107892, or 2589408
    // for the day.
    const int dropDay = 24 * 107892;
    // The first character is the sign, a space from zero upwards. Minute 1 in mode 2 holds 1798
    // counts, 1800 to 3597, so 3598 is already 00:02:00;02, while minute 10 skips nothing and
    // starts at ;00. INT_MIN is listed because its magnitude does not fit an int, so plain
    // negation cannot strip its sign.
    const Case cases[] = {
        {0, 1, " 00:00:00:00"},
        {-30, 1, "-00:00:01:00"},
        {2591999, 1, " 23:59:59:29"},
        {1799, 2, " 00:00:59;29"},
        {1800, 2, " 00:01:00;02"},
        {1801, 2, " 00:01:00;03"},
        {3597, 2, " 00:01:59;29"},
        {3598, 2, " 00:02:00;02"},
        {17981, 2, " 00:09:59;29"},
        {17982, 2, " 00:10:00;00"},
        {17983, 2, " 00:10:00;01"},
        {19781, 2, " 00:10:59;29"},
        {19782, 2, " 00:11:00;02"},
        {107891, 2, " 00:59:59;29"},
        {107892, 2, " 01:00:00;00"},
        {dropDay - 1, 2, " 23:59:59;29"},
        {-1800, 2, "-00:01:00;02"},
        {24, 3, " 00:00:00:24"},
        {25, 3, " 00:00:01:00"},
        {90000, 3, " 01:00:00:00"},
        {2159999, 3, " 23:59:59:24"},
        {30, 7, " 00:00:01:00"},  // an unknown mode reads as 30 fps
        // No two-digit hour field from 100 hours on: the largest showable value.
        {10799999, 1, " 99:59:59:29"},
        {10800000, 1, " 99:59:59:29"},
        {INT_MAX, 1, " 99:59:59:29"},
        {INT_MIN, 1, "-99:59:59:29"},
        {10789199, 2, " 99:59:59;29"},
        {INT_MIN, 2, "-99:59:59;29"},
        {8999999, 3, " 99:59:59:24"},
        {INT_MAX, 3, " 99:59:59:24"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(CTimeCode(c.frames, c.mode)), c.text) << c.frames << " mode " << c.mode;
}

TEST_F(TimeCodeTest, ModeResolution)
{
    // Mode 0 is resolved when the text is made, not when the value is built: the same 25 frames
    // are frame 25 under mode 1 and a full second under mode 3.
    const CTimeCode followsDefault(25, 0);
    EXPECT_EQ(Text(followsDefault), " 00:00:00:25");
    SetDefaultTimeCodeMode(3);
    EXPECT_EQ(Text(followsDefault), " 00:00:01:00");
    SetDefaultTimeCodeMode(2);
    EXPECT_EQ(Text(CTimeCode(1800, 0)), " 00:01:00;02");

    // The override wins over the value's own mode, the own mode over the default.
    EXPECT_EQ(Text(CTimeCode(1800, 1), 2), " 00:01:00;02");
    // The default is still 2 here, so the colon before the frames shows that the value's own mode
    // was used.
    EXPECT_EQ(Text(CTimeCode(25, 1)), " 00:00:00:25");
}

TEST_F(TimeCodeTest, FormatWidthKeepsTheTailAndStaysInsideTheBuffer)
{
    const CTimeCode value(-2591999, 1);
    struct Case {
        int width;
        const char* text;
    };
    // The width includes the terminator, so the 12-character label needs 13. At 12 the sign is
    // lost, at 3 only the frames remain, and at 1 there is room for the terminator alone.
    const Case cases[] = {
        {20, "-23:59:59:29"}, {13, "-23:59:59:29"}, {12, "23:59:59:29"},
        {3, "29"},            {1, ""},
    };
    for (const Case& c : cases) {
        // Four guard bytes follow the width that Format is given; a write beyond the width changes
        // one of them.
        std::vector<char> out(static_cast<std::size_t>(c.width) + 4, '#');
        value.Format(out.data(), 0, c.width);
        EXPECT_STREQ(out.data(), c.text) << c.width;
        for (std::size_t i = static_cast<std::size_t>(c.width); i < out.size(); ++i)
            EXPECT_EQ(out[i], '#') << "width " << c.width << " wrote at " << i;
    }
    char untouched = '#';
    // Width 0 has no room even for a terminator, so the byte must stay as it was.
    value.Format(&untouched, 0, 0);
    EXPECT_EQ(untouched, '#');
}

TEST_F(TimeCodeTest, ParseRules)
{
    struct Case {
        const char* text;
        int mode;
        int ok;
        int frames;
    };
    // Fields are assigned from the right: "12:" has empty frames and gives 12 * 30 = 360, and
    // "1::2" has empty seconds and gives 1800 + 2. A surplus field on the left is ignored, so
    // "1:2:3:4:5" starts at 2 hours. In mode 2 the missing labels ;00 and ;01 of minute 1 move up
    // to ;02, count 1800.
    const Case cases[] = {
        {"23:59:59:29", 1, 1, 2591999},
        {"24:00:00:00", 1, 0, 0},
        {"30:00:00:00", 1, 0, 0},
        {"00:60:00:00", 1, 0, 0},
        {"00:00:60:00", 1, 0, 0},
        {"00:00:00:30", 1, 0, 0},
        {"00:00:00:29", 1, 1, 29},
        {"00:00:00:25", 3, 0, 0},
        {"00:00:00:24", 3, 1, 24},
        {"00:00:00:29", 2, 1, 29},
        {"00:01:00;00", 2, 1, 1800},
        {"00:01:00;01", 2, 1, 1800},
        {"00:01:00;02", 2, 1, 1800},
        {"00:10:00;00", 2, 1, 17982},
        {"00:11:01;00", 2, 1, 19782 + 28},  // only second 00 is corrected
        {"23:59:59;29", 2, 1, 24 * 107892 - 1},
        {"5", 1, 1, 5},
        {"-1:00", 1, 1, -30},
        {"12:", 1, 1, 360},
        {"12:3", 1, 1, 363},
        {"1::2", 1, 1, 1802},
        {"1:2:3:4:5", 1, 1, 2 * 108000 + 3 * 1800 + 4 * 30 + 5},
        {"01.02,03;04", 3, 1, 90000 + 2 * 1500 + 3 * 25 + 4},
        {"01020304", 1, 1, 108000 + 2 * 1800 + 3 * 30 + 4},
        {" 01020304", 1, 1, 108000 + 2 * 1800 + 3 * 30 + 4},
        {"-00:00:01:00", 1, 1, -30},
        {" 00:00:01:00", 1, 1, 30},
        {"", 1, 0, 0},
        {"-", 1, 0, 0},
        {"+", 1, 1, 0},
        {" 5", 1, 0, 0},
        {"1 2", 1, 0, 0},
        {"00:0a", 1, 0, 0},
        {"+-5", 1, 0, 0},
        // Length: 15 characters are read (the leftmost not examined), 16 refused.
        {"000000000000001", 1, 1, 1},
        {"0000000000000001", 1, 0, 0},
    };
    for (const Case& c : cases) {
        // Starting from 99 frames in mode 3 exposes both effects of a refusal: the count becomes
        // 0, but the old mode stays.
        CTimeCode value(99, 3);
        EXPECT_EQ(value.Parse(c.text, c.mode), c.ok) << '"' << c.text << "\" mode " << c.mode;
        EXPECT_EQ(value.GetFrames(), c.frames) << '"' << c.text << "\" mode " << c.mode;
        EXPECT_EQ(value.GetMode(), c.ok ? c.mode : 3) << '"' << c.text << '"';
    }
}

TEST_F(TimeCodeTest, ParseResolvesModeZeroButKeepsIt)
{
    SetDefaultTimeCodeMode(3);
    CTimeCode value;
    ASSERT_EQ(value.Parse("00:00:01:00", 0), 1);
    EXPECT_EQ(value.GetFrames(), 25);
    EXPECT_EQ(value.GetMode(), 0);
    SetDefaultTimeCodeMode(1);
    // The count was fixed at 25 when the text was parsed; only its label follows the new default.
    EXPECT_EQ(Text(value), " 00:00:00:25");
    EXPECT_EQ(value.Parse("00:00:00:25", 0), 1);  // 25 frames is valid at 30 fps
}

TEST_F(TimeCodeTest, ParseNeverReadsPastItsLimit)
{
    // No terminator anywhere: the parse must stop at 16 characters and refuse.
    char unterminated[16];
    std::memset(unterminated, '0', sizeof unterminated);
    CTimeCode value(5, 1);
    EXPECT_EQ(value.Parse(unterminated, 1), 0);
    EXPECT_EQ(value.GetFrames(), 0);
    EXPECT_EQ(value.Parse(nullptr, 1), 0);
}

TEST_F(TimeCodeTest, ConstructFromText)
{
    const CTimeCode good("00:00:02:00", 3);
    EXPECT_EQ(good.GetFrames(), 50);
    EXPECT_EQ(good.GetMode(), 3);
    // A constructor cannot return a failure, so bad text looks like a zero count. The mode passed
    // in is kept here, whereas a refused Parse leaves the value's earlier mode.
    const CTimeCode bad("garbage", 2);
    EXPECT_EQ(bad.GetFrames(), 0);
    EXPECT_EQ(bad.GetMode(), 2);
}

TEST_F(TimeCodeTest, NormalizeInPlace)
{
    char text[kTimeCodeNormalSize] = "-1:2:3:4";
    ASSERT_EQ(NormalizeTimeCodeText(text, 1), 1);
    EXPECT_STREQ(text, "-01020304");

    // The normal form takes a sign, eight digits and a terminator, 10 bytes in all. Nine are too
    // few, so the call refuses and leaves the text alone.
    char small[9] = "1";
    EXPECT_EQ(NormalizeTimeCodeText(small, sizeof small, 1), 0);
    EXPECT_STREQ(small, "1");

    char sized[16] = "12;";
    ASSERT_EQ(NormalizeTimeCodeText(sized, sizeof sized, 3), 1);
    // A missing sign becomes '+', and the empty field after the separator becomes 00 frames,
    // leaving 12 as the seconds.
    EXPECT_STREQ(sized, "+00001200");
}

TEST_F(TimeCodeTest, Separators)
{
    // Looping over a std::string leaves out the terminator that a loop over the literal would
    // visit.
    for (char c : std::string(",.:;"))
        EXPECT_TRUE(IsTimeCodeSeparator(c)) << c;
    for (char c : std::string(" -+/0a\t"))
        EXPECT_FALSE(IsTimeCodeSeparator(c)) << c;
}

TEST_F(TimeCodeTest, ArithmeticKeepsLeftModeAndComparisonsIgnoreModes)
{
    const CTimeCode a(100, 3);
    const CTimeCode b(30, 2);
    // Counts combine as bare frame numbers with no rate conversion: 100 - 30 is 70 although the
    // modes differ.
    EXPECT_EQ((a - b).GetFrames(), 70);
    EXPECT_EQ((a - b).GetMode(), 3);
    EXPECT_EQ((b + a).GetFrames(), 130);
    EXPECT_EQ((b + a).GetMode(), 2);

    CTimeCode c = a;
    c += 5;
    EXPECT_EQ(c.GetFrames(), 105);
    c -= 10;
    EXPECT_EQ(c.GetFrames(), 95);
    c += b;
    EXPECT_EQ(c.GetFrames(), 125);
    EXPECT_EQ(c.GetMode(), 3);

    EXPECT_FALSE(CTimeCode(30, 1) != CTimeCode(30, 3));
    EXPECT_TRUE(CTimeCode(30, 1) != CTimeCode(31, 1));
    EXPECT_TRUE(CTimeCode(29, 3) < CTimeCode(30, 1));
    EXPECT_FALSE(CTimeCode(30, 3) < CTimeCode(30, 1));

    // Counts wrap instead of overflowing.
    CTimeCode edge(INT_MAX, 1);
    edge += 1;
    // Signed overflow is undefined in C++, so this result cannot rest on plain int addition in the
    // operator.
    EXPECT_EQ(edge.GetFrames(), INT_MIN);
    EXPECT_EQ((CTimeCode(INT_MIN, 1) - CTimeCode(1, 1)).GetFrames(), INT_MAX);
}

} // namespace
