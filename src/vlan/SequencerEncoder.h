#pragma once
// What the tape-deck sequencer needs of the encoder: the output files made ready, the waiting
// state, a record with a start block and a stop. The encoder thread hands the sequencer its
// encoder through this, so the V-LAN library does not depend on the encoder's.

#include "platform/driver/EncoderProtocol.h"

#include <cstdint>

class ISequencerEncoder {
public:
    virtual ~ISequencerEncoder() = default;
    // 1 when the output files are open (or file output is off), else 0.
    virtual int EnsureOutputOpen() = 0;
    virtual int SetWaiting() = 0;
    // 0 when the driver took the command, else a negative code.
    virtual std::int32_t Record(const EncoderStartBlock* block) = 0;
    virtual std::int32_t Stop() = 0;
};
