// The ECL engine's pieces that need no file and no device: the wait for Time On, the counts and
// start block of a roll, and the gate that turns the roll's counts into the encoder's start and
// the clip's end.

#include "src/ecl/EclSchedule.h"
#include "src/params/DefaultRecord.h"
#include "src/params/RecordText.h"
#include "src/params/ScheduleTypes.h"
#include "src/params/SmpteTime.h"

#include <gtest/gtest.h>

#include <string>

namespace {

ECLRECORD Record(const char* clip, const char* mode)
{
    ECLRECORD r{};
    FillDefaultRecord(&r);
    SetRecordText(r.szClipName, clip);
    SetRecordText(r.szEncodeMode, mode);
    return r;
}

TEST(EclSchedulerWait, WakesEvery10sThenWaitsTheRestAndPausesTheDeckOnlyInDeckMode)
{
    struct Case {
        std::int64_t untilMs;
        bool deck;
        bool leave;
        std::int64_t waitMs;
        bool pause;
    };
    const Case cases[] = {
        {300000, true, false, 10000, false}, // 5 minutes ahead: 10 s slices
        {30001, true, false, 10000, false},
        {30000, true, false, 30000, true},   // the last 30 s at once, the deck paused
        {12345, false, false, 12345, false}, // to the millisecond, no deck
        {1, true, false, 1, true},
        {0, true, true, 0, false},           // Time On has come
        {-5000, false, true, 0, false},
    };
    for (const Case& c : cases) {
        const EclSchedulerStep step = NextSchedulerStep(c.untilMs, c.deck);
        EXPECT_EQ(step.leave, c.leave) << c.untilMs;
        EXPECT_EQ(step.waitMs, c.waitMs) << c.untilMs;
        EXPECT_EQ(step.pauseDeck, c.pause) << c.untilMs;
    }
}

TEST(EclSchedulerWait, TimesYearsAheadAndUnsetTimesNeitherOverflowNorWait)
{
    ECLRECORD r = Record("Clip", "Scheduler Only");
    CScheduleTimeType far;
    far.SetTime(CScheduleTimeType::MakeLocal(2037, 12, 31, 23, 59, 59));
    SetRecordText(r.szTimeOn, far.GetText());
    const std::int64_t on = EclTimeOnMs(r);
    EXPECT_EQ(on, static_cast<std::int64_t>(far.GetTime()) * 1000);
    // Ten years and more from an early 2027 now: positive, in slices.
    const std::int64_t now = static_cast<std::int64_t>(
        CScheduleTimeType::MakeLocal(2027, 1, 1, 0, 0, 0)) * 1000;
    EXPECT_GT(EclSpanMs(on, now), std::int64_t{10} * 365 * 24 * 3600 * 1000);
    EXPECT_EQ(NextSchedulerStep(EclSpanMs(on, now), false).waitMs, kEclSchedulerSliceMs);
    // An empty time is long past, whether it reads as 1970 or as no date at all.
    SetRecordText(r.szTimeOff, "");
    EXPECT_LT(EclSpanMs(EclTimeOffMs(r), now), 0);
    EXPECT_TRUE(NextSchedulerStep(EclSpanMs(kEclNoTime, now), true).leave);
}

TEST(EclClipModes, ExactTextsDecideAndAnEmptyListIsNotAllScheduler)
{
    struct Case {
        const char* mode;
        bool deck, scheduler, schedulerOnly;
    };
    const Case cases[] = {
        {"Scheduler & VTR", true, true, false},
        {"Scheduler Only", false, true, true},
        {"VTR Only", true, false, false},
        {"vtr only", false, false, false}, // case matters here
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        const EclClipMode m = ClipModeOf(Record("Clip", c.mode));
        EXPECT_EQ(m.deck, c.deck) << c.mode;
        EXPECT_EQ(m.scheduler, c.scheduler) << c.mode;
        EXPECT_EQ(m.schedulerOnly, c.schedulerOnly) << c.mode;
    }
    const ECLRECORD two[] = {Record("A", "Scheduler Only"), Record("APPEND", "Scheduler Only")};
    EXPECT_TRUE(AllSchedulerOnly(two, 2));
    const ECLRECORD mixed[] = {Record("A", "Scheduler Only"), Record("B", "VTR Only")};
    EXPECT_FALSE(AllSchedulerOnly(mixed, 2));
    EXPECT_FALSE(AllSchedulerOnly(nullptr, 0));
}

TEST(EclRoll, CountsAndStartTimeCodeOfAPrerollAndPostroll)
{
    struct Case {
        const char *in, *out;
        int preroll, postroll;
        int start, end;
        const char* startTc;
    };
    const Case cases[] = {
        {"01:00:00:00", "01:00:10:00", 150, 60, 75, 301 + 150 + 60, "00:59:57.15"},
        {"00:10:00:00", "00:10:05:00", 30, 30, 15, 211, "00:09:59.15"},
        {"00:10:00:00", "00:10:05:00", 0, 0, 0, 151, "00:10:00.00"},
    };
    for (const Case& c : cases) {
        const CTimeCode in(c.in, TIMECODE_MODE_30), out(c.out, TIMECODE_MODE_30);
        const EclRollCounts counts =
            ComputeRollCounts(in.GetFrames(), out.GetFrames(), c.preroll, c.postroll);
        EXPECT_EQ(counts.start, c.start) << c.in;
        EXPECT_EQ(counts.end, c.end) << c.in;
        EXPECT_EQ(SmpteToString(StartTimecodeAt(in, c.preroll, counts.start), 0), c.startTc);
    }
    // Absurd marks do not wrap the end count into a small one.
    EXPECT_EQ(ComputeRollCounts(0, 0x7FFFFFF0, 1000, 1000).end, 0x7FFFFFFF);
}

TEST(EclRoll, StartBlockStopsAtMarkOutUnlessTheNextClipAppendsInAnyCase)
{
    ECLRECORD clip = Record("Clip", "VTR Only");
    SetRecordText(clip.szMarkIn, "00:10:00:00");
    SetRecordText(clip.szMarkOut, "00:10:05:00");
    struct Case {
        const char* next;
        int flag;
    };
    for (const Case c : {Case{"Other", 1}, Case{"APPEND", 0}, Case{"append", 0}, Case{"", 1}}) {
        const EncoderStartBlock block = MakeClipStartBlock(clip, Record(c.next, "VTR Only"));
        EXPECT_EQ(block.stopAtMarkOut, c.flag) << c.next;
        EXPECT_EQ(block.markIn, 0x000A0000u);
        EXPECT_EQ(block.markOut, 0x000A0500u);
        EXPECT_EQ(block.startTimecode, 0u);
        EXPECT_EQ(block.reserved0[0] | block.reserved0[1] | block.reserved1, 0u);
    }
}

TEST(EclRollGate, FiresOnTheFirstCountAtOrPastEachMarkOncePerRoll)
{
    struct Case {
        std::vector<int> counts;
        int startAt; // index of the count that starts, -1 none
        int endAt;
    };
    const Case cases[] = {
        {{0, 1, 2, 3, 4, 5, 6}, 2, 5},       // every count
        {{0, 1, 3, 4, 7, 9}, 2, 4},          // the start and the end counts skipped
        {{0, 9, 10, 11}, 1, 1},              // one jump past both: start, then end
        {{0, 1, 2, 2, 5, 5, 6}, 2, 4},       // repeats fire nothing more
        {{0, 1}, -1, -1},                    // counts that stop early
    };
    for (const Case& c : cases) {
        CEclRollGate gate;
        gate.Arm({2, 5});
        int starts = 0, ends = 0, startAt = -1, endAt = -1;
        for (std::size_t i = 0; i < c.counts.size(); ++i) {
            const CEclRollGate::Fire f = gate.OnCount(c.counts[i]);
            if (f.start && startAt < 0)
                startAt = static_cast<int>(i);
            if (f.end && endAt < 0)
                endAt = static_cast<int>(i);
            starts += f.start;
            ends += f.end;
        }
        EXPECT_EQ(startAt, c.startAt);
        EXPECT_EQ(endAt, c.endAt);
        EXPECT_EQ(starts, c.startAt >= 0 ? 1 : 0);
        EXPECT_EQ(ends, c.endAt >= 0 ? 1 : 0);
    }
    // A disarmed gate, and a gate armed again for the next roll.
    CEclRollGate gate;
    EXPECT_FALSE(gate.OnCount(100).start);
    gate.Arm({0, 1});
    EXPECT_TRUE(gate.OnCount(1).end);
    gate.Disarm();
    EXPECT_FALSE(gate.OnCount(0).start);
    gate.Arm({0, 1});
    EXPECT_TRUE(gate.OnCount(0).start);
}

} // namespace
