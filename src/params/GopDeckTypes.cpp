/*
 * Decides when certain clip settings may be edited or sent, judging by texts in the record and by
 * whether encoding is active, and moves the deck number between usable nodes. Each rule is a
 * lambda handed to ApplyEnable or Applicable, which turn it into the method's result.
 */
#include "src/params/GopDeckTypes.h"

#include "src/params/EncoderInterface.h"
#include "src/params/VtrNodeList.h"

#include <algorithm>

// The page rule starts from ParamRules::Common and the sending rule below from
// ParamRules::NotAppend. The input test is written in both, so change them together.
std::optional<bool> CAutomaticColorDetection::EnableControl(IParamControl* control, const ECLRECORD* record)
{
    return ApplyEnable(control, [&] {
        return ParamRules::Common(record) && RecordText(record->szInputSelect) != "Component";
    });
}

bool CAutomaticColorDetection::IsApplicable(const ECLRECORD* record)
{
    return Applicable([&] {
        return ParamRules::NotAppend(record) && RecordText(record->szInputSelect) != "Component";
    });
}

std::optional<bool> CAltNonIntraQuantizerMatrix::EnableControl(IParamControl* control, const ECLRECORD* record)
{
    return ApplyEnable(control, [&] {
        return ParamRules::Common(record) && RecordText(record->szVideoType) != "MPEG 2";
    });
}

bool CAltNonIntraQuantizerMatrix::IsApplicable(const ECLRECORD* record)
{
    return Applicable([&] { return ParamRules::NotAppend(record) && RecordText(record->szVideoType) != "MPEG 2"; });
}

std::optional<bool> CUseDropFrameTimecode::EnableControl(IParamControl* control, const ECLRECORD* record)
{
    return ApplyEnable(control, [&] {
        return ParamRules::Common(record) && RecordText(record->szVideoFormat) != "PAL";
    });
}

bool CUseDropFrameTimecode::IsApplicable(const ECLRECORD* record)
{
    return Applicable([&] { return ParamRules::NotAppend(record) && RecordText(record->szVideoFormat) != "PAL"; });
}

void CUseDropFrameTimecode::ApplyDropFrame(ECLRECORD* record)
{
    if (record != nullptr)
        SetRecordText(record->szSmpteMode, record->nUseDropFrameTimecodes != 0 ? "SMPTE 30 DROP" : "SMPTE 30");
}

std::optional<bool> CVtrParameter::EnableControl(IParamControl* control, const ECLRECORD* record)
{
    return ApplyEnable(control, [&] {
        // The null test must come first, because the encode mode is read from the record next.
        if (record == nullptr || EncodingActive())
            return false;
        const std::string_view mode = RecordText(record->szEncodeMode);
        return mode == "Scheduler & VTR" || mode == "VTR Only";
    });
}

std::optional<bool> CClipName::EnableControl(IParamControl* control, const ECLRECORD*, IEncoderControl* encoder)
{
    return ApplyEnable(control, [&] { return encoder != nullptr && encoder->IsBusy() == 0; }, false);
}

std::optional<bool> CComments::EnableControl(IParamControl* control, const ECLRECORD*)
{
    return ApplyEnable(control, [] { return !EncodingActive(); });
}

// Without a link the number is only clamped: 0 becomes 1 and 32 becomes 31.
int CVtrNumber::SnapToVtrNode(int proposed, int current, IVtrNodeList* link)
{
    if (link == nullptr)
        return std::clamp(proposed, 1, 31);
    if (link->IsVtrNode(proposed))
        return proposed;
    // The search starts at current, not proposed: a step from 3 to 4 with no node at 4 asks for
    // the next node after 3.
    if (proposed > current)
        return link->NextVtrNode(current);
    if (proposed < current)
        return link->PrevVtrNode(current);
    return proposed;
}
