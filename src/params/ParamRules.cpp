/*
 * Answers yes-or-no questions about a record by comparing its text fields and asking for the
 * encode state. The enable rules start from Common and the applicability rules from NotAppend, so
 * a running encode can disable a control whose value still applies. Field comparisons come after
 * that first test, and && or an early return keeps them from running when it fails. Never and
 * Batch ignore the record.
 */
#include "src/params/ParamRules.h"

#include "src/params/EclDataType.h"

namespace ParamRules {

// Reads the record at once, so it must not be null; SystemLayer and SystemLayerApplies run their
// own gate first.
bool MuxIsSystemOrProgram(const ECLRECORD* record)
{
    const std::string_view mux = RecordText(record->szMultiplexer);
    return mux == "System" || mux == "Program";
}

bool Common(const ECLRECORD* record)
{
    return CEclDataType::IsCommonEnabled(record);
}

bool Never(const ECLRECORD*)
{
    return false;
}

bool Batch(const ECLRECORD*)
{
    return !EclBatchActive();
}

bool SystemLayer(const ECLRECORD* record)
{
    return Common(record) && MuxIsSystemOrProgram(record);
}

bool Transport(const ECLRECORD* record)
{
    return Common(record) && RecordText(record->szMultiplexer) == "Transport";
}

bool FixedPacks(const ECLRECORD* record)
{
    // A packet type that is neither "Fixed" nor "Variable" passes here and in VariablePacks, so
    // both groups are then enabled.
    return SystemLayer(record) && RecordText(record->szSystemPacketType) != "Variable";
}

bool VariablePacks(const ECLRECORD* record)
{
    return SystemLayer(record) && RecordText(record->szSystemPacketType) != "Fixed";
}

bool Rate(const ECLRECORD* record, std::string_view rateType, std::initializer_list<std::string_view> muxes)
{
    if (!Common(record) || RecordText(record->szVideoBitrateType) != rateType)
        return false;
    // An empty muxes list matches nothing and gives false.
    const std::string_view mux = RecordText(record->szMultiplexer);
    for (std::string_view listed : muxes)
        if (mux == listed)
            return true;
    return false;
}

bool Detelecine(const ECLRECORD* record)
{
    if (!Common(record))
        return false;
    const std::string_view format = RecordText(record->szVideoFormat);
    return RecordText(record->szVideoType) == "MPEG 1" && (format == "NTSC" || format == "NTSC-Film");
}

bool NotAppend(const ECLRECORD* record)
{
    return CEclDataType::IsNotAppend(record);
}

bool Variable(const ECLRECORD* record)
{
    return NotAppend(record) && RecordText(record->szVideoBitrateType) == "Variable";
}

bool SystemLayerApplies(const ECLRECORD* record)
{
    return NotAppend(record) && MuxIsSystemOrProgram(record);
}

bool TransportApplies(const ECLRECORD* record)
{
    return NotAppend(record) && RecordText(record->szMultiplexer) == "Transport";
}

} // namespace ParamRules
