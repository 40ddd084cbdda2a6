#pragma once
// The pieces of the ECL engine that read no file and touch no device: a clip's modes and times,
// the steps of the wait for Time On, the counts of a deck roll and its start block, and the gate
// that turns the roll's time-code counts into the encoder's start and the clip's end.

#include "platform/driver/EncoderProtocol.h"
#include "src/params/EclRecord.h"
#include "src/params/TimeCode.h"

#include <cstdint>
#include <limits>

// The Encode Mode tests, exact and case-sensitive; any other text is neither mode.
struct EclClipMode {
    bool deck = false;          // "Scheduler & VTR" or "VTR Only": rolled on its deck
    bool scheduler = false;     // "Scheduler & VTR" or "Scheduler Only": waits for Time On
    bool schedulerOnly = false; // "Scheduler Only": started and ended by the encoder itself
};
EclClipMode ClipModeOf(const ECLRECORD& record);
// True when every record is "Scheduler Only"; false for none at all.
bool AllSchedulerOnly(const ECLRECORD* records, int count);

// A record's Time On or Time Off in milliseconds since 1970 UTC; kEclNoTime when the text holds
// no representable date, which is never in the future.
constexpr std::int64_t kEclNoTime = std::numeric_limits<std::int64_t>::min();
std::int64_t EclTimeOnMs(const ECLRECORD& record);
std::int64_t EclTimeOffMs(const ECLRECORD& record);
// `until` minus `now`, with kEclNoTime as long past.
std::int64_t EclSpanMs(std::int64_t until, std::int64_t now);

// One step of the wait for Time On: while more than 30 s remain the engine wakes every 10 s;
// then it waits the rest at once (and a deck clip's deck goes into pause).
constexpr std::int64_t kEclSchedulerSliceMs = 10000;
constexpr std::int64_t kEclLastSpanMs = 30000;
// A deck clip's deck is stopped while Time On is further away than this.
constexpr std::int64_t kEclDeckStopLeadMs = 60000;
struct EclSchedulerStep {
    bool leave = false;      // Time On has come
    std::int64_t waitMs = 0; // else wait this long, then take the next step
    bool pauseDeck = false;  // and put the clip's deck into pause first
};
EclSchedulerStep NextSchedulerStep(std::int64_t msUntilTimeOn, bool deckMode);

// The callback counts of a roll: the encoder starts half-way through the preroll, the clip ends
// after the postroll. All in frames.
struct EclRollCounts {
    int start = 0;
    int end = 0;
};
EclRollCounts ComputeRollCounts(int markIn, int markOut, int preroll, int postroll);

// The start block of a rolled clip without its start time code: stop at Mark Out unless the next
// clip appends, and the clip's marks in packed form.
EncoderStartBlock MakeClipStartBlock(const ECLRECORD& clip, const ECLRECORD& next);
// The packed time code of the frame the encoder starts on: the deck's in point less the part of
// the preroll still to run at `count`.
std::uint32_t StartTimecodeAt(const CTimeCode& inPoint, int preroll, int count);

// Turns the counts of one roll into its two actions: the start on the first count at or past the
// start count, the end on the first count at or past the end count, each once. A count that jumps
// past both gives both, the start first. Not locked: its owner serialises the calls.
class CEclRollGate {
public:
    struct Fire {
        bool start = false;
        bool end = false;
    };
    void Arm(const EclRollCounts& counts);
    void Disarm();
    bool IsArmed() const { return m_armed; }
    bool HasStarted() const { return m_started; }
    bool HasEnded() const { return m_ended; }
    Fire OnCount(int count);

private:
    EclRollCounts m_counts;
    bool m_armed = false;
    bool m_started = false;
    bool m_ended = false;
};
