/*
 * Decides when bit-rate, picture and quantization controls are enabled, and derives a few numbers
 * from a record. Picture controls choose by the PictureCase of the encoder's capabilities and the
 * batch state, whereas the bit-rate controls hand ParamRules::Rate a required rate type and a list
 * of multiplexers. Each decision is a lambda passed to ApplyEnable, whose result goes back to the
 * caller. The remaining functions read or fill record fields and accept a null record.
 */
#include "src/params/SimpleTypes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

// An initializer_list at namespace scope keeps its backing array as long as the list itself, so
// these can be passed on at run time. The texts must match the record's exactly, as Rate compares
// them letter for letter.
const std::initializer_list<std::string_view> kVideoMuxes{"System", "Program", "Video Only", "A/V Split",
                                                              "Transport"};
const std::initializer_list<std::string_view> kSystemMuxes{"System", "Program", "Transport"};
const std::initializer_list<std::string_view> kAudioMuxes{"System", "Program", "A/V Split", "Audio Only",
                                                              "Transport"};
const std::initializer_list<std::string_view> kVariableVideoMuxes{"Video Only", "A/V Split"};

} // namespace

std::optional<bool> CBasicColor::EnableControl(IParamControl* control, const ECLRECORD* record,
                                               IEncoderControl* encoder)
{
    return ApplyEnable(control, [&] {
        switch (PictureCaseOf(ReadCapabilities(encoder, 0))) {
        case PictureCase::A:
            // Only this case looks at the record: a null one or a "Component" input disables the
            // control.
            return record != nullptr && RecordText(record->szInputSelect) != "Component" && !EclBatchActive();
        case PictureCase::C:
            return false;
        default:
            return !EclBatchActive();
        }
    });
}

std::optional<bool> CYUVColor::EnableControl(IParamControl* control, const ECLRECORD*, IEncoderControl* encoder)
{
    return ApplyEnable(control, [&] {
        switch (PictureCaseOf(ReadCapabilities(encoder, 0))) {
        case PictureCase::B:
        case PictureCase::C:
            return false;
        // Case A lands here, so unlike CBasicColor the input selection plays no part.
        default:
            return !EclBatchActive();
        }
    });
}

std::optional<bool> CVideoFilter::EnableControl(IParamControl* control, const ECLRECORD*, IEncoderControl* encoder)
{
    return ApplyEnable(control, [&] {
        switch (PictureCaseOf(ReadCapabilities(encoder, 0))) {
        case PictureCase::A:
            return !EclBatchActive();
        case PictureCase::B:
        case PictureCase::C:
            return false;
        // Outside the three named cases the filter stays enabled even while a batch runs.
        default:
            return true;
        }
    });
}

void CDetelecine::ApplyDetelecine(ECLRECORD* record) const
{
    // Values other than 0 and 1 must stop here, since the choices below would treat them as 0.
    if (record == nullptr || (m_nValue != 0 && m_nValue != 1))
        return;
    // One number feeds both the GOP size and the I-frame distance, which keeps them equal; 12 and
    // 15 are both multiples of the reference distance 3.
    const int gop = m_nValue == 1 ? 12 : 15;
    SetRecordText(record->szVideoFormat, m_nValue == 1 ? "NTSC-Film" : "NTSC");
    record->nGopSize = gop;
    record->nIFrameDistance = gop;
    record->nReferenceDistance = 3;
}

std::optional<bool> CConstantVideoBitrate::EnableControl(IParamControl* control, const ECLRECORD* record)
{
    return ApplyEnable(control, [&] { return ParamRules::Rate(record, "Constant", kVideoMuxes); });
}

std::optional<bool> CMuxBitrateConstant::EnableControl(IParamControl* control, const ECLRECORD* record)
{
    return ApplyEnable(control, [&] { return ParamRules::Rate(record, "Constant", kSystemMuxes); });
}

int CMuxBitrateConstant::GetMinimum(const ECLRECORD* record)
{
    if (record == nullptr)
        return 0;
    // A rate of 128100 gives 130533.9, cut to 130533. The clamp precedes the cast because
    // converting a double outside the int range is undefined.
    const double minimum = std::trunc(static_cast<double>(record->nAudioBitrate) * 1.019);
    return static_cast<int>(std::clamp(minimum, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                       static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

int CMuxBitrateConstant::GetMaximum(const ECLRECORD*)
{
    return 15000000;
}

std::optional<bool> CAudioBitrateConstant::EnableControl(IParamControl* control, const ECLRECORD* record)
{
    return ApplyEnable(control, [&] { return ParamRules::Rate(record, "Constant", kAudioMuxes); });
}

std::optional<bool> CAudioBitrateVariable::EnableControl(IParamCombo* combo, const ECLRECORD* record)
{
    const std::optional<bool> decision =
        ApplyEnable(combo, [&] { return ParamRules::Rate(record, "Variable", kAudioMuxes); });
    // The selection follows the record even when the decision disables the combo. The search
    // starts after entry 0 and wraps, so entry 0 is still found, but last.
    if (combo != nullptr && record != nullptr) {
        // Exact: a prefix search would take 320000 for 32000.
        const int index = combo->FindStringExact(0, std::to_string(record->nAudioBitrateVariableVideo));
        if (index >= 0)
            combo->SetCurSel(index);
    }
    return decision;
}

// Uses the same multiplexers as CMuxBitrateConstant but the other rate type, so the two rules
// never both hold for one record.
std::optional<bool> CMuxBitrateVariable::EnableControl(IParamControl* control, const ECLRECORD* record)
{
    return ApplyEnable(control, [&] { return ParamRules::Rate(record, "Variable", kSystemMuxes); });
}

CAverageMinimumQuantization::CAverageMinimumQuantization(const ECLRECORD* record)
{
    // 12 becomes 10, -3 becomes 0, and a null record gives 0.
    m_nValue = record != nullptr ? std::clamp(record->nMinQuant, 0, 10) : 0;
}

std::optional<bool> CAverageMinimumQuantization::EnableControl(IParamControl* control, const ECLRECORD* record)
{
    return ApplyEnable(control, [&] { return ParamRules::Rate(record, "Variable", kVariableVideoMuxes); });
}

CVideoBitrateMax::CVideoBitrateMax(const ECLRECORD* record)
{
    // The peak rate is taken over unclamped, with 0 for a null record.
    m_nValue = record != nullptr ? record->nPeakVideoBitrate : 0;
}

std::optional<bool> CVideoBitrateMax::EnableControl(IParamControl* control, const ECLRECORD* record)
{
    return ApplyEnable(control, [&] { return ParamRules::Rate(record, "Variable", kVariableVideoMuxes); });
}

// Takes the wider multiplexer list, so with "System" the average can be enabled while
// CVideoBitrateMax is not.
std::optional<bool> CVideoBitrateAverage::EnableControl(IParamControl* control, const ECLRECORD* record)
{
    return ApplyEnable(control, [&] { return ParamRules::Rate(record, "Variable", kVideoMuxes); });
}

std::int32_t CPacketsPerPack::PackSize(const ECLRECORD* record)
{
    if (record == nullptr)
        return 0;
    // Widening one factor first makes the product 64-bit: 65536 times 65536 is 4294967296, which
    // is then held at 2147483647 instead of overflowing.
    const std::int64_t product = static_cast<std::int64_t>(record->nPacketsPerPack) * record->nPacketSize;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(product, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}
