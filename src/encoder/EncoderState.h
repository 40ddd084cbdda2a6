#pragma once
// The encoder state word and its display texts.

#include <atomic>
#include <cstdint>

enum EncoderState : std::uint16_t {
    ENCSTATE_STOPPED = 0,
    ENCSTATE_RECORDING = 1,
    ENCSTATE_PAUSED = 2,
    ENCSTATE_CUEING = 3,
    ENCSTATE_CUED = 4,
    ENCSTATE_FLUSHING = 5,
    ENCSTATE_STARTING = 6,
    ENCSTATE_INITIALIZING = 7,
    ENCSTATE_PLAYING = 8,
    ENCSTATE_PREVIEW_ONLY = 9,
    ENCSTATE_TEST_MODE = 10,
    ENCSTATE_ABORTING = 11,
    ENCSTATE_UNINITIALIZED = 12,
    ENCSTATE_WAITING = 13,
};

constexpr std::uint16_t kEncoderStateCount = 14;
constexpr int kEncoderStateTextLength = 16;

// Process-wide; the driver's state query writes it too, so an encoder display state lasts only
// until the next query.
inline std::atomic<std::uint16_t> g_wEncoderState{ENCSTATE_UNINITIALIZED};

// The state's 16-character text (name padded with blanks), or null above 13.
const char* EncoderStateText(std::uint16_t code);
// The texts of these states are sent to the state display (the others are posted).
bool IsSentStateText(std::uint16_t code);
