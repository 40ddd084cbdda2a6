// Frame counts as time-code labels.

#include "platform/decoder/TimeLabel.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(TimeLabel, LabelsFramesAtTheNominalRate)
{
    // One frame count with its rate and drop-frame flag, and the hours, minutes, seconds and
    // frames expected for it.
    struct Case {
        std::int64_t frames;
        int rate;
        bool drop;
        int h, m, s, f;
    };
    // Drop-frame skips two labels at each minute except the tenth ones. Ten minutes are therefore
    // 18000 - 9 * 2 = 17982 frames, and an hour is 6 * 17982 = 107892. Frame 1800 gets the label
    // of 1802, which is 0:01:00:02. A negative count gives the zero label.
    const Case cases[] = {
        {0, 30, false, 0, 0, 0, 0},
        {59, 30, false, 0, 0, 1, 29},
        {90000, 25, false, 1, 0, 0, 0},
        {1799, 30, true, 0, 0, 59, 29},
        {1800, 30, true, 0, 1, 0, 2},    // 00 and 01 skipped at the minute
        {17981, 30, true, 0, 9, 59, 29},
        {17982, 30, true, 0, 10, 0, 0},  // but not at the tenth
        {107892, 30, true, 1, 0, 0, 0},  // one hour of 29.97
        {1800, 25, true, 0, 1, 12, 0},   // drop-frame is for 30 only
        {-5, 30, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const decoder::TimeLabel l = decoder::LabelFrames(c.frames, c.rate, c.drop);
        EXPECT_EQ((std::array{l.hours, l.minutes, l.seconds, l.frames}),
                  (std::array{c.h, c.m, c.s, c.f}))
            << c.frames << " at " << c.rate << (c.drop ? " drop" : "");
    }
}

TEST(TimeLabel, PacksHoursToFramesHighToLow)
{
    EXPECT_EQ((decoder::TimeLabel{1, 2, 3, 4}.Packed()), 0x01020304);
    // 200 is 0xC8, which sets the top bit, so the packed value is negative as a signed 32-bit
    // number; hence the cast.
    EXPECT_EQ((decoder::TimeLabel{200, 59, 59, 29}.Packed()), static_cast<std::int32_t>(0xC83B3B1D));
}

} // namespace
