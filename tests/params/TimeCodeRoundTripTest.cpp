#include "src/params/SmpteTime.h"
#include "src/params/TimeCode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

struct RateCase {
    int mode;
    int framesPerDay;
    int fps;
    int drop;
    char frameSeparator;
};

void PrintTo(const RateCase& rate, std::ostream* out)
{
    *out << "mode " << rate.mode;
}

class TimeCodeRoundTrip : public ::testing::TestWithParam<RateCase> {};

// Every count whose magnitude is below 24 hours: its text parses back to the
// same count, and the label agrees with the packed conversion, which counts
// drop-frame by division rather than by place values.
TEST_P(TimeCodeRoundTrip, EveryCountBelowADay)
{
    const RateCase rate = GetParam();
    int failures = 0;
    char text[kTimeCodeTextSize];
    char expected[32];  // room for three-digit packed fields
    CTimeCode parsed;
    for (int frames = -(rate.framesPerDay - 1); frames < rate.framesPerDay && failures < 10;
         ++frames) {
        CTimeCode(frames, rate.mode).Format(text, 0, kTimeCodeTextSize);
        if (!parsed.Parse(text, rate.mode) || parsed.GetFrames() != frames) {
            ADD_FAILURE() << frames << " -> \"" << text << "\" -> " << parsed.GetFrames();
            ++failures;
        }

        const std::uint32_t packed = FramesToSmpte(frames < 0 ? -frames : frames, rate.fps, rate.drop);
        std::snprintf(expected, sizeof expected, "%c%02u:%02u:%02u%c%02u", frames < 0 ? '-' : ' ',
                      packed >> 24, (packed >> 16) & 0xFF, (packed >> 8) & 0xFF,
                      rate.frameSeparator, packed & 0xFF);
        if (std::strcmp(text, expected) != 0) {
            ADD_FAILURE() << frames << " -> \"" << text << "\", packed form \"" << expected << '"';
            ++failures;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllModes, TimeCodeRoundTrip,
                         ::testing::Values(RateCase{1, 24 * 108000, 30, 0, ':'},
                                           RateCase{2, 24 * 107892, 30, 1, ';'},
                                           RateCase{3, 24 * 90000, 25, 0, ':'}),
                         [](const auto& info) { return "Mode" + std::to_string(info.param.mode); });

} // namespace
