#pragma once

#include "src/params/EclRecord.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>

class IEncoderControl;

// The enable and applicability decisions that several parameter types share.
// Texts are compared exactly; "APPEND" ignores letter case.
namespace ParamRules {

// Enabled: the clip is not "APPEND" and no encode is active.
bool Common(const ECLRECORD* record);
bool Never(const ECLRECORD* record);
// Enabled unless an ECL batch runs ("APPEND" and manual encodes do not matter).
bool Batch(const ECLRECORD* record);
// Common, and the Multiplexer is "System" or "Program".
bool SystemLayer(const ECLRECORD* record);
// Common, and the Multiplexer is "Transport".
bool Transport(const ECLRECORD* record);
// System layer, and the System Packet Type is not "Variable" / not "Fixed".
bool FixedPacks(const ECLRECORD* record);
bool VariablePacks(const ECLRECORD* record);
// Common, the Video Bitrate Type is rateType and the Multiplexer one of muxes.
bool Rate(const ECLRECORD* record, std::string_view rateType, std::initializer_list<std::string_view> muxes);
// Common, MPEG 1, and the Video Format "NTSC" or "NTSC-Film".
bool Detelecine(const ECLRECORD* record);

// Sent unless the clip is "APPEND".
bool NotAppend(const ECLRECORD* record);
// Not "APPEND" and the Video Bitrate Type is "Variable".
bool Variable(const ECLRECORD* record);
// Not "APPEND" and the Multiplexer is "System" or "Program".
bool SystemLayerApplies(const ECLRECORD* record);
// Not "APPEND" and the Multiplexer is "Transport".
bool TransportApplies(const ECLRECORD* record);

bool MuxIsSystemOrProgram(const ECLRECORD* record);

} // namespace ParamRules
