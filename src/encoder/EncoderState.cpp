/*
 * Maps encoder state codes to fixed-width display texts and picks out the states whose text is
 * sent rather than posted.
 */
#include "src/encoder/EncoderState.h"

namespace {

// Indexed by state code, so the order must follow EncoderState: code 4 gives CUED.
constexpr const char* kTexts[kEncoderStateCount] = {
    "STOPPED         ", "RECORDING       ", "PAUSED          ", "CUEING          ",
    "CUED            ", "FLUSHING        ", "STARTING        ", "INITIALIZING    ",
    "PLAYING         ", "PREVIEW ONLY    ", "TEST MODE       ", "ABORTING        ",
    "UNINITIALIZED   ", "WAITING...      ",
};

} // namespace

const char* EncoderStateText(std::uint16_t code)
{
    return code < kEncoderStateCount ? kTexts[code] : nullptr;
}

bool IsSentStateText(std::uint16_t code)
{
    return code == ENCSTATE_CUEING || code == ENCSTATE_CUED || code == ENCSTATE_STARTING;
}
