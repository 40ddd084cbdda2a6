/*
 * Checks the packed timecode conversions, in which one 32-bit word holds hours, minutes, seconds
 * and frames in a byte each, and the CSmpteTime value that offers the same time as text, count and
 * packed word. Fixed tables pin the edge cases, and a parameterised sweep sends the counts of a
 * whole day through FramesToSmpte and back through SmpteToFrames. The text parser also runs on
 * heap copies that end at the terminator, so a sanitizer can catch an overread.
 */
#include "src/params/SmpteTime.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Hours go in the top byte and frames in the lowest, so Packed(0, 1, 0, 2) is 0x00010002. Nothing
// is masked here: a lower field above 255 would spill into the one above it, so oversized cases
// must apply & 0xFF themselves.
std::uint32_t Packed(unsigned hours, unsigned minutes, unsigned seconds, unsigned frames)
{
    return (hours << 24) | (minutes << 16) | (seconds << 8) | frames;
}

// A heap copy that ends with the terminator, so a read past it is caught. The
// text sits at the end of a buffer of whole 8-byte granules, which keeps the
// sanitizer's check exact after optimisation.
class ExactCopy {
public:
    explicit ExactCopy(const char* text)
    {
        const std::size_t size = std::strlen(text) + 1;
        // "75" needs 3 bytes with its terminator, so 8 are allocated and the text starts at offset
        // 5, which puts the terminator on the last byte.
        const std::size_t padded = (size + 7) / 8 * 8;
        m_buffer = std::make_unique<char[]>(padded);
        m_text = m_buffer.get() + (padded - size);
        std::memcpy(m_text, text, size);
    }
    const char* get() const { return m_text; }

private:
    // Owns the bytes that m_text points into, so a pointer from get() is valid only as long as
    // this object.
    std::unique_ptr<char[]> m_buffer;
    char* m_text = nullptr;
};

TEST(PackedSmpte, FramesToSmpte)
{
    struct Case {
        int frames;
        int fps;
        int drop;
        std::uint32_t packed;
    };
    // Drop-frame skips two labels at each minute except every tenth, so 1799 is 00:00:59 frame 29
    // and 1800 is 00:01:00 frame 2. Ten minutes hold 18000 - 9 * 2 = 17982 frames, and an hour 6 *
    // 17982 = 107892.
    const Case cases[] = {
        {1800, 30, 1, Packed(0, 1, 0, 2)},
        {1799, 30, 1, Packed(0, 0, 59, 29)},
        {3598, 30, 1, Packed(0, 2, 0, 2)},
        {17982, 30, 1, Packed(0, 10, 0, 0)},
        {19781, 30, 1, Packed(0, 10, 59, 29)},
        {107892, 30, 1, Packed(1, 0, 0, 0)},
        {1800, 30, 0, Packed(0, 1, 0, 0)},
        {90000, 25, 0, Packed(1, 0, 0, 0)},
        {86399, 24, 0, Packed(0, 59, 59, 23)},
        {86400, 24, 1, Packed(1, 0, 0, 0)},  // drop counts only at 30
        {256 * 108000, 30, 0, Packed(0, 0, 0, 0)},  // hours cut to a byte
        // No packed form for negative counts; no rate to divide by.
        {-1, 30, 0, 0},
        {INT_MIN, 30, 1, 0},
        {100, 0, 0, 0},
        {100, -25, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FramesToSmpte(c.frames, c.fps, c.drop), c.packed)
            << c.frames << " at " << c.fps << (c.drop ? " drop" : "");
}

TEST(PackedSmpte, SmpteToFramesLeavesSkippedLabelsUncorrected)
{
    // Label 00:01:00 frame 0 does not exist in drop-frame. It gives 1800 - 2 = 1798, the count of
    // 00:00:59 frame 28, and is not moved up to 1800.
    EXPECT_EQ(SmpteToFrames(Packed(0, 1, 0, 0), 30, 1), 1798);
    EXPECT_EQ(SmpteToFrames(Packed(0, 1, 0, 2), 30, 1), 1800);
    EXPECT_EQ(SmpteToFrames(Packed(255, 255, 255, 255), 30, 0),
              ((255 * 60 + 255) * 60 + 255) * 30 + 255);
    // 933555 seconds at this rate exceed an int by far, so the result stops at INT_MAX.
    EXPECT_EQ(SmpteToFrames(Packed(255, 255, 255, 255), 1000000, 0), INT_MAX);
}

struct RateCase {
    int fps;
    int drop;
    // Exclusive end of the sweep; it has to match fps and drop, or the sweep stops short of a day
    // or runs beyond it.
    int framesPerDay;
};

// GoogleTest finds this by argument-dependent lookup and prints the parameter with it instead of
// dumping its bytes.
void PrintTo(const RateCase& rate, std::ostream* out)
{
    *out << rate.fps << (rate.drop ? " fps drop" : " fps");
}

class PackedInverse : public ::testing::TestWithParam<RateCase> {};

TEST_P(PackedInverse, EveryCountBelowADay)
{
    const RateCase rate = GetParam();
    int failures = 0;
    // Stopping at ten failures keeps a broken conversion from reporting up to 2592000 counts.
    for (int frames = 0; frames < rate.framesPerDay && failures < 10; ++frames) {
        const std::uint32_t packed = FramesToSmpte(frames, rate.fps, rate.drop);
        const int back = SmpteToFrames(packed, rate.fps, rate.drop);
        if (back != frames) {
            // Hex shows the fields byte by byte; std::dec is needed afterwards because the base
            // sticks to the stream.
            ADD_FAILURE() << frames << " -> " << std::hex << packed << std::dec << " -> " << back;
            ++failures;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, PackedInverse,
                         ::testing::Values(RateCase{30, 0, 24 * 108000},
                                           RateCase{30, 1, 24 * 107892},
                                           RateCase{25, 0, 24 * 90000},
                                           RateCase{24, 0, 24 * 86400},
                                           RateCase{24, 1, 24 * 86400}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them unique, hence Fps30 and Fps30Drop.
                             return "Fps" + std::to_string(info.param.fps)
                                    + (info.param.drop ? "Drop" : "");
                         });

TEST(PackedSmpte, SmpteFromString)
{
    struct Case {
        const char* text;
        std::uint32_t packed;
    };
    // The last field before the frames is seconds, and excess carries upwards: "75" is 1 minute 15
    // seconds, and 00:59:75 becomes 01:00:15. A trailing colon leaves an empty seconds field, so
    // "01:" is one minute.
    const Case cases[] = {
        {"01:02:03:04", Packed(1, 2, 3, 4)},
        {"01:02:03;04", Packed(1, 2, 3, 4)},
        {"01:02:03x04", Packed(1, 2, 3, 4)},
        {"02:03.04", Packed(0, 2, 3, 4)},
        {"02:03,04", Packed(0, 2, 3, 4)},
        {"75", Packed(0, 1, 15, 0)},
        {"00:59:75.00", Packed(1, 0, 15, 0)},
        {"01:02:03", Packed(1, 2, 3, 0)},
        {"7.5", Packed(0, 0, 7, 5)},
        {"", 0},
        {"abc", 0},
        // Texts that end right after a separator.
        {"01:", Packed(0, 1, 0, 0)},
        {"01:02:", Packed(1, 2, 0, 0)},
        {"01:02:03:", Packed(1, 2, 3, 0)},
        {"12.", Packed(0, 0, 12, 0)},
        // Fields are cut to a byte; huge numbers saturate instead of overflowing.
        {"300:00:00.300", Packed(300 & 0xFF, 0, 0, 300 & 0xFF)},
        {"99999999999999999999", Packed(1193046 & 0xFF, 28, 15, 0)},  // 4294967295 s
    };
    for (const Case& c : cases) {
        const ExactCopy text(c.text);
        EXPECT_EQ(SmpteFromString(text.get()), c.packed) << '"' << c.text << '"';
        // Digits behind the terminator must not be read as frames.
        const std::string withTail = std::string(c.text) + '\0' + "77";
        // Unlike the heap copy, this can reveal an overread without a sanitizer: "12." would come
        // back with 77 frames.
        EXPECT_EQ(SmpteFromString(withTail.c_str()), c.packed) << '"' << c.text << "\" + tail";
    }
    EXPECT_EQ(SmpteFromString(nullptr), 0u);
}

TEST(PackedSmpte, TextForms)
{
    EXPECT_EQ(SmpteToString(Packed(1, 2, 3, 4), 0), "01:02:03.04");
    EXPECT_EQ(SmpteToString(Packed(1, 2, 3, 4), 1), "01:02:03,04");
    EXPECT_EQ(FormatSmpte(Packed(1, 2, 3, 4), 0), "01:02:03.04");
    EXPECT_EQ(FormatSmpte(Packed(23, 59, 59, 29), 1), "23:59:59,29");
    // Two digits are a minimum width, so full bytes make the text 15 characters long.
    EXPECT_EQ(SmpteToString(0xFFFFFFFFu, 0), "255:255:255.255");
    EXPECT_EQ(FramesToSmpteDigits(1800, 30, 1), "00010002");
    EXPECT_EQ(FramesToSmpteDigits(1800, 30, 0), "00010000");
    EXPECT_EQ(FramesToSmpteDigits(255 * 108000 + 1, 30, 0), "255000001");
}

TEST(SmpteTime, NewValue)
{
    const CSmpteTime value;
    EXPECT_EQ(value.GetText(), "00:00:00.00");
    EXPECT_EQ(value.GetFrames(), 0);
    // Starts at 1 so that the zero expected below proves GetPacked wrote it.
    std::uint32_t packed = 1;
    value.GetPacked(&packed);
    EXPECT_EQ(packed, 0u);
    EXPECT_EQ(value.GetFps(), 30);
    EXPECT_EQ(value.IsDrop(), 0);
}

TEST(SmpteTime, TypesKeepAllThreeFormsInStep)
{
    struct Case {
        int type;
        int frames;
        const char* text;
    };
    // Types 3 and 4 share the count 86399 because skipping does not apply at 24 fps; only the
    // separator differs.
    const Case cases[] = {
        {0, 1800, "00:01:00.00"},
        {1, 1800, "00:01:00,02"},
        {2, 90000, "01:00:00.00"},
        {3, 86399, "00:59:59.23"},
        {4, 86399, "00:59:59,23"},
        {9, 1800, "00:01:00.00"},  // unknown type reads as type 0
    };
    for (const Case& c : cases) {
        CSmpteTime value(c.type);
        EXPECT_EQ(value.SetFrames(c.frames), c.frames);
        EXPECT_EQ(value.GetText(), c.text) << "type " << c.type;

        CSmpteTime fromText(c.type);
        fromText.SetString(c.text);
        EXPECT_EQ(fromText.GetFrames(), c.frames) << "type " << c.type;
        EXPECT_EQ(fromText.GetText(), c.text) << "type " << c.type;
        // Unequal start values keep two calls that wrote nothing from comparing equal.
        std::uint32_t a = 0, b = 1;
        value.GetPacked(&a);
        fromText.GetPacked(&b);
        EXPECT_EQ(a, b) << "type " << c.type;
    }
}

TEST(SmpteTime, LongFieldsFitTheText)
{
    CSmpteTime value;
    // The text is kept as entered, not rebuilt from the count: 99 frames at 30 fps would otherwise
    // read as 3 seconds and 9 frames.
    value.SetString("200:00:00.99");
    EXPECT_EQ(value.GetText(), "200:00:00.99");
    EXPECT_EQ(value.GetFrames(), 200 * 108000 + 99);
}

} // namespace
