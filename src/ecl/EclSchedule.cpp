/*
 * Holds the decisions and arithmetic of the batch, apart from files and devices. A record's text
 * becomes a mode, a time or a start block; a time passed through EclSpanMs gives the span that
 * NextSchedulerStep turns into a wait. For a rolled clip, ComputeRollCounts gives the two
 * thresholds with which CEclRollGate is armed, and OnCount then compares each count with them.
 * Only the gate keeps state between calls.
 */
#include "src/ecl/EclSchedule.h"

#include "src/params/EclDataType.h"
#include "src/params/RecordText.h"
#include "src/params/ScheduleTypes.h"
#include "src/params/SmpteTime.h"

#include <string>

namespace {

std::int64_t ScheduleMs(std::string_view text)
{
    const CScheduleTimeType time{text};
    if (time.GetTime() == CScheduleTimeType::kInvalid)
        return kEclNoTime;
    // Widened to 64 bits before the multiplication, so that seconds turned into milliseconds do
    // not wrap.
    return static_cast<std::int64_t>(time.GetTime()) * 1000;
}

} // namespace

EclClipMode ClipModeOf(const ECLRECORD& record)
{
    const std::string_view mode = RecordText(record.szEncodeMode);
    EclClipMode m;
    m.deck = mode == "Scheduler & VTR" || mode == "VTR Only";
    m.scheduler = mode == "Scheduler & VTR" || mode == "Scheduler Only";
    m.schedulerOnly = mode == "Scheduler Only";
    return m;
}

bool AllSchedulerOnly(const ECLRECORD* records, int count)
{
    if (!records || count <= 0)
        return false;
    for (int i = 0; i < count; ++i)
        if (!ClipModeOf(records[i]).schedulerOnly)
            return false;
    return true;
}

std::int64_t EclTimeOnMs(const ECLRECORD& record)
{
    return ScheduleMs(RecordText(record.szTimeOn));
}

std::int64_t EclTimeOffMs(const ECLRECORD& record)
{
    return ScheduleMs(RecordText(record.szTimeOff));
}

std::int64_t EclSpanMs(std::int64_t until, std::int64_t now)
{
    // Subtracting from the smallest 64-bit value would overflow. Half of it is still far in the
    // past and leaves room for further arithmetic.
    if (until == kEclNoTime)
        return std::numeric_limits<std::int64_t>::min() / 2;
    return until - now;
}

EclSchedulerStep NextSchedulerStep(std::int64_t msUntilTimeOn, bool deckMode)
{
    EclSchedulerStep step;
    // With 45000 ms to go the step is a 10000 ms wait, and so again at 35000; at 25000 the whole
    // rest is waited in one go, with the deck paused for a deck clip. Exactly 30000 already counts
    // as the last wait.
    if (msUntilTimeOn <= 0) {
        step.leave = true;
    } else if (msUntilTimeOn > kEclLastSpanMs) {
        step.waitMs = kEclSchedulerSliceMs;
    } else {
        step.waitMs = msUntilTimeOn;
        step.pauseDeck = deckMode;
    }
    return step;
}

EclRollCounts ComputeRollCounts(int markIn, int markOut, int preroll, int postroll)
{
    // In 64 bits, then held to the count's range: absurd marks must not wrap into a small end.
    const std::int64_t duration = static_cast<std::int64_t>(markOut) - markIn + 1;
    std::int64_t end = duration + preroll + postroll;
    if (end > std::numeric_limits<int>::max())
        end = std::numeric_limits<int>::max();
    EclRollCounts counts;
    // Mark Out belongs to the clip, hence the + 1 above: marks 100 and 199 give 100 frames. With a
    // preroll of 150 and a postroll of 30, the start count is 75 and the end count 280.
    counts.start = preroll / 2;
    counts.end = static_cast<int>(end);
    return counts;
}

EncoderStartBlock MakeClipStartBlock(const ECLRECORD& clip, const ECLRECORD& next)
{
    EncoderStartBlock block{};
    block.stopAtMarkOut = CEclDataType::IsAppend(&next) ? 0 : 1;
    block.startTimecode = 0;
    // The text is copied into a std::string because SmpteFromString takes a C string, and a string
    // view does not promise a terminating zero.
    block.markIn = SmpteFromString(std::string(RecordText(clip.szMarkIn)).c_str());
    block.markOut = SmpteFromString(std::string(RecordText(clip.szMarkOut)).c_str());
    return block;
}

std::uint32_t StartTimecodeAt(const CTimeCode& inPoint, int preroll, int count)
{
    // Uses the count that really arrived, not the planned one: with a preroll of 150, a start at
    // count 75 lies 75 frames before the in point, a late one at 80 only 70.
    const CTimeCode start = inPoint - CTimeCode(preroll - count, inPoint.GetMode());
    char text[kTimeCodeTextSize] = {};
    start.Format(text, 0, kTimeCodeTextSize);
    const char* p = text;
    while (*p == ' ')
        ++p;
    return SmpteFromString(p);
}

void CEclRollGate::Arm(const EclRollCounts& counts)
{
    m_counts = counts;
    m_armed = true;
    m_started = false;
    m_ended = false;
}

// Leaves the started and ended flags alone, so they can still be asked for after the roll; Arm
// clears them for the next one.
void CEclRollGate::Disarm()
{
    m_armed = false;
}

// With a start of 75 and an end of 280, count 74 gives nothing, 77 the start, 281 the end, and
// later counts nothing. The end also requires the start, so it cannot be given first.
CEclRollGate::Fire CEclRollGate::OnCount(int count)
{
    Fire fire;
    if (!m_armed || m_ended)
        return fire;
    if (!m_started && count >= m_counts.start) {
        m_started = true;
        fire.start = true;
    }
    if (m_started && count >= m_counts.end) {
        m_ended = true;
        fire.end = true;
    }
    return fire;
}
