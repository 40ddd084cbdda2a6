// The panel's window-free decisions: status texts, the shuttle's positions, the knob, the
// profile's port and speed, and the time-code display text.
#include "src/params/DefaultTimeCodeMode.h"
#include "src/tapedeck/TapedeckRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tapedeck::ShuttleAction;

TEST(TapedeckRules, StatusTextsFitTheDisplayAndUnknownCodesReadUnknown)
{
    // The expected texts are cut to 12 characters as well, so COMMUNICATION, which has 13, is
    // compared as "COMMUNICATIO". The entry for code 11 ends in a space because its twelfth
    // character is one. Codes without a text, negative ones included, give UNKNOWN STAT and must
    // not index outside the table.
    const struct {
        int code;
        const char* shown; // the display's 12 characters
    } cases[] = {
        {0, "UNKNOWN STAT"}, {2, "STOP"},         {6, "PLAY"},         {7, "PAUSED"},
        {11, "BRAKING (in "}, {25, "OFF LINE"},   {26, "COMMUNICATION"}, {28, "paused at OU"},
        {29, "UNKNOWN STAT"}, {-1, "UNKNOWN STAT"}, {255, "UNKNOWN STAT"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tapedeck::StatusDisplayText(c.code), std::string(c.shown).substr(0, 12))
            << c.code;
    // The full text stays uncut here; only the display version is shortened.
    EXPECT_STREQ(tapedeck::VtrStatusText(11), "BRAKING (in SEARCH)");
}

TEST(TapedeckRules, ShuttleBandsAtTheirEdges)
{
    // Both edges of a band are listed where an off-by-one would show. Speeds change every five
    // positions, so 6 to 10 is -8 and 56 to 60 is 1, but the bands next to the ends and the still
    // zone are shorter: 3 to 5, 41 to 44 and 96 to 98. Positions outside 0 to 100 give speed 0
    // instead of the nearest end's Rewind or FastForward.
    const struct {
        int position;
        ShuttleAction action;
    } cases[] = {
        {0, {ShuttleAction::Rewind, 0}},      {2, {ShuttleAction::Rewind, 0}},
        {3, {ShuttleAction::Shuttle, -9}},    {5, {ShuttleAction::Shuttle, -9}},
        {6, {ShuttleAction::Shuttle, -8}},    {10, {ShuttleAction::Shuttle, -8}},
        {11, {ShuttleAction::Shuttle, -7}},   {40, {ShuttleAction::Shuttle, -2}},
        {41, {ShuttleAction::Shuttle, -1}},   {44, {ShuttleAction::Shuttle, -1}},
        {45, {ShuttleAction::Shuttle, 0}},    {55, {ShuttleAction::Shuttle, 0}},
        {56, {ShuttleAction::Shuttle, 1}},    {60, {ShuttleAction::Shuttle, 1}},
        {61, {ShuttleAction::Shuttle, 2}},    {95, {ShuttleAction::Shuttle, 8}},
        {96, {ShuttleAction::Shuttle, 9}},    {98, {ShuttleAction::Shuttle, 9}},
        {99, {ShuttleAction::FastForward, 0}}, {100, {ShuttleAction::FastForward, 0}},
        {101, {ShuttleAction::Shuttle, 0}},   {-1, {ShuttleAction::Shuttle, 0}},
        {999, {ShuttleAction::Shuttle, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tapedeck::ShuttleForPosition(c.position), c.action) << c.position;
}

TEST(TapedeckRules, SlowDragToTheLeftStepsThroughEverySpeedWithoutStopping)
{
    std::vector<int> speeds;
    bool rewound = false;
    // Moving one position at a time from the centre visits every band on the left.
    for (int p = 50; p >= 0; --p) {
        const ShuttleAction a = tapedeck::ShuttleForPosition(p);
        if (a.kind == ShuttleAction::Rewind) {
            rewound = true;
            continue;
        }
        // Once Rewind is reached it has to hold down to position 0; a shuttle speed after it would
        // mean a gap in the band.
        ASSERT_FALSE(rewound) << "a speed after Rewind at " << p;
        // Positions 45 to 50 are the still zone and are left out. A speed of 0 further left would
        // be added to the list and fail the comparison below.
        if (p < 45 && (speeds.empty() || speeds.back() != a.speed))
            speeds.push_back(a.speed);
    }
    EXPECT_TRUE(rewound);
    EXPECT_EQ(speeds, (std::vector<int>{-1, -2, -3, -4, -5, -6, -7, -8, -9}));
}

TEST(TapedeckRules, KnobValuesAreSignedBytes)
{
    // The low byte is read as two's complement: 0xFF is 255 - 256 = -1, and 0x81 is 129 - 256 =
    // -127.
    EXPECT_EQ(tapedeck::KnobSpeed(0xFF), -1);
    EXPECT_EQ(tapedeck::KnobSpeed(0x81), -127);
    EXPECT_EQ(tapedeck::KnobSpeed(0x05), 5);
    EXPECT_EQ(tapedeck::KnobSpeed(0x2003), 3); // the side bit is not part of the speed
    EXPECT_EQ(tapedeck::KnobSpeed(0x7F), 127);
}

TEST(TapedeckRules, ProfilePortAndSpeedFallBackToWhatTheLinkCanOpen)
{
    // Ports 1 to 4 are kept; anything else, below or above, becomes 2.
    const struct {
        int port, expected;
    } ports[] = {{1, 1}, {4, 4}, {0, 2}, {5, 2}, {7, 2}, {-3, 2}};
    for (const auto& c : ports)
        EXPECT_EQ(tapedeck::PortFromProfile(c.port), c.expected) << c.port;
    // The profile holds full baud rates and the link takes hundreds, so 38400 becomes 384. The
    // other rates listed here all end at 96, negative and zero ones included.
    const struct {
        int baud, expected;
    } speeds[] = {{9600, 96}, {38400, 384}, {19200, 96}, {0, 96}, {9699, 96}, {-9600, 96}};
    for (const auto& c : speeds)
        EXPECT_EQ(tapedeck::SpeedFromProfile(c.baud), c.expected) << c.baud;
}

TEST(TapedeckRules, DisplayTextDropsTheSignAndWritesTheFramesSeparatorAsColon)
{
    SetDefaultTimeCodeMode(1);
    // Mode 1 counts 30 frames a second, so 300 frames are ten seconds and 108000 are one hour.
    // Mode 3 reaches the same ten seconds with 250 frames, at 25 a second. In the drop-frame case,
    // frame 1800 reads 02 because the labels 00 and 01 are skipped at the start of minute one.
    EXPECT_EQ(tapedeck::DisplayText(CTimeCode(300, 1)), "00:00:10:00");
    EXPECT_EQ(tapedeck::DisplayText(CTimeCode(108000, 1)), "01:00:00:00");
    // Drop-frame writes ";" before the frames; the display shows ":".
    EXPECT_EQ(tapedeck::DisplayText(CTimeCode(1800, 2)), "00:01:00:02");
    EXPECT_EQ(tapedeck::DisplayText(CTimeCode(250, 3)), "00:00:10:00");
}
