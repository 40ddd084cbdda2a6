#pragma once
// The tape-deck panel's decisions that need no window: what a status code reads, what a shuttle
// position asks of the deck, how a knob value and the profile's port and speed are read, and how a
// time code is written into a display.

#include "src/params/TimeCode.h"

#include <cstdint>
#include <string>

namespace tapedeck {

// The status display's text for a deck status code (0 to 28; others read "UNKNOWN STATUS").
const char* VtrStatusText(int code);
// What the 12-character status display shows of it.
std::string StatusDisplayText(int code);

// What the shuttle asks of the deck at a drag position (0 to 100; anything else, the release
// included, stops the shuttle).
struct ShuttleAction {
    enum Kind { Rewind, Shuttle, FastForward };
    Kind kind = Shuttle;
    int speed = 0; // for Shuttle: -9 .. 9
    bool operator==(const ShuttleAction&) const = default;
};
ShuttleAction ShuttleForPosition(int position);

// The knob's speed: the value's low byte as a signed 8-bit number.
int KnobSpeed(std::uintptr_t value);

// The profile's port ("COMPORT") and speed ("BAUDRATE"), held to what the link can open:
// ports 1 to 4 (else 2), speeds 9600 and 38400 baud as 96 and 384 (else 96).
int PortFromProfile(int port);
int SpeedFromProfile(int baud);

// A time code as a display shows it: full width in its own mode, the frames separator written
// as ":", without the sign position.
std::string DisplayText(const CTimeCode& tc);

} // namespace tapedeck
