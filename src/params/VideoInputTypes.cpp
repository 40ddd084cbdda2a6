/*
 * Translates the video input settings of an ECLRECORD between stored text, table index, page
 * button and encoder value, and decides which page controls are usable. The enum classes read a
 * record field into m_nValue, and their setters put a page choice into the same member. After a
 * format or aspect change the new text must already be in the record: ApplyFormatDefaults and
 * ApplyAspectDefaults read it there, rewrite the dependent fields and end with
 * ResetWindowToFullPicture. The enable rules are lambdas handed to ApplyEnable.
 */
#include "src/params/VideoInputTypes.h"

#include "src/params/EncoderInterface.h"
#include "src/params/WindowTypes.h"

#include <algorithm>

namespace {

// whenNoEncoder is the capability word assumed without an encoder: passing the input's own bit
// makes the input count as present, passing 0 makes it count as absent.
std::optional<bool> EnableInput(IParamControl* button, const ECLRECORD* record,
                                IEncoderControl* encoder, std::int32_t bit, std::int32_t whenNoEncoder)
{
    return CEclDataType::ApplyEnable(button, [&] {
        return CEclDataType::IsCommonEnabled(record) && (ReadCapabilities(encoder, whenNoEncoder) & bit) != 0;
    });
}

struct FormatDefaults {
    int gop;
    std::string_view smpte;
    std::string_view reference;
    int removeSetupPedestal;
    // Set for the two PAL rows only; with the NTSC rows the record keeps its Detelecine flag and
    // aspect ratio.
    bool resetsDetelecineAndAspect;
};

// By format index: NTSC, NTSC-Film, PAL, PAL-M. Every format has reference
// distance 3 and drop frame off.
constexpr std::array<FormatDefaults, 4> kFormatDefaults{{
    {15, "SMPTE 30", "714.3mV Ref", 1, false},
    {12, "SMPTE 30", "714.3mV Ref", 1, false},
    {12, "SMPTE 25", "700.0mV Ref", 0, true},
    {15, "SMPTE 25", "714.3mV Ref", 1, true},
}};

} // namespace

// --- CVideoFormat

CVideoFormat::CVideoFormat(int index)
{
    // -1 becomes 0 and 9 becomes 3, so the index always has a row in kFormatDefaults and kButtons.
    m_nValue = std::clamp(index, 0, 3);
}

int CVideoFormat::SetFromRecord(const ECLRECORD* record)
{
    // Qualified because this method hides the base one. The two results differ: "PAL" stores index
    // 2 but returns button 1.
    CEclEnumType::SetFromRecord(record);
    return TableAt(kButtons, m_nValue);
}

int CVideoFormat::SetFromButtonIndex(int button)
{
    // No button leads to index 1. Film material is chosen as "NTSC" and gets its own name back in
    // WriteToRecord through the Detelecine flag.
    m_nValue = button == 1 ? 2 : button == 2 ? 3 : 0;
    return m_nValue;
}

int* CVideoFormat::GetValue(int* out) const
{
    if (out != nullptr)
        *out = TableAt(kButtons, m_nValue);
    return out;
}

void CVideoFormat::WriteToRecord(ECLRECORD* record) const
{
    if (record == nullptr)
        return;
    std::string_view name = Name();
    // Only index 0 depends on the flag; the other names are written as they stand, whatever
    // Detelecine holds.
    if (name == "NTSC" && record->nDetelecine == 1)
        name = "NTSC-Film";
    SetRecordText(record->szVideoFormat, name);
}

void CVideoFormat::ApplyFormatDefaults(ECLRECORD* record, IEncoderControl* encoder)
{
    if (record == nullptr)
        return;
    // The row comes from the format text in the record, so kFormatDefaults must keep the order of
    // kNames.
    const int index = CVideoFormat(record).GetIndex();
    const FormatDefaults& d = kFormatDefaults[static_cast<std::size_t>(index)];
    record->nGopSize = d.gop;
    // The I-frame distance equals the GOP size, which makes one I-frame per GOP.
    record->nIFrameDistance = d.gop;
    record->nReferenceDistance = 3;
    SetRecordText(record->szSmpteMode, d.smpte);
    SetRecordText(record->szAnalogCompType, d.reference);
    record->nUseDropFrameTimecodes = 0;
    record->nRemoveSetupPedestal = d.removeSetupPedestal;
    if (d.resetsDetelecineAndAspect) {
        // IsApplicable wants Detelecine 0, so clearing it here lets the PAL formats be sent as a
        // plain format setting.
        record->nDetelecine = 0;
        SetRecordText(record->szVideoAspectRatio, "4:3");
    }
    // Last, so that the window fits the aspect ratio just set.
    ResetWindowToFullPicture(record, encoder);
}

bool CVideoFormat::IsApplicable(const ECLRECORD* record)
{
    return Applicable([&] { return IsNotAppend(record) && record->nDetelecine == 0; });
}

// --- CVideoAspectRatio

int CVideoAspectRatio::SetValue(int index)
{
    m_nValue = kNames.Contains(index) ? index : 1;
    return m_nValue;
}

void CVideoAspectRatio::ApplyAspectDefaults(ECLRECORD* record, IEncoderControl* encoder)
{
    if (record == nullptr)
        return;
    // 640 and 320 are the square-pixel widths. This has to precede the window reset, because
    // MaximumWidth reads the field: with MPEG 2 at 4:3 a leftover 640 would be accepted as the
    // picture width.
    if (RecordText(record->szVideoAspectRatio) == "4:3"
        && (record->nMpeg2HorizontalResolution == 640 || record->nMpeg2HorizontalResolution == 320))
        record->nMpeg2HorizontalResolution = 352;
    ResetWindowToFullPicture(record, encoder);
}

std::optional<bool> CVideoAspectRatio::Enable1To1Button(IParamControl* button, const ECLRECORD* record,
                                                        IEncoderControl* encoder)
{
    return ApplyEnable(button, [&] {
        // Unlike the input buttons, this one has no fallback: without an encoder, or when the
        // capability query returns nonzero, it is disabled.
        if (!HasRecord(record) || encoder == nullptr)
            return false;
        std::int32_t caps = 0;
        if (encoder->GetCapabilities(&caps) != 0)
            return false;
        // True for composite plus S-Video without component; a board that also reports component
        // does not match and may offer 1:1.
        const bool svideoBoard = (caps & CAP_COMPOSITE) && (caps & CAP_SVIDEO) && !(caps & CAP_COMPONENT);
        const std::string_view format = RecordText(record->szVideoFormat);
        return !svideoBoard && format != "PAL" && format != "PAL-M" && IsCommonEnabled(record);
    });
}

std::optional<bool> CVideoAspectRatio::Enable16To9Button(IParamControl* button, const ECLRECORD*)
{
    // The rule ignores the record. "16:9" is still a valid name in kNames, so a record can carry
    // it although the button stays disabled.
    return ApplyEnable(button, [] { return false; });
}

bool CVideoAspectRatio::IsApplicable(const ECLRECORD* record)
{
    return Applicable([&] { return IsNotAppend(record); });
}

// --- CAnalogComponentType

int CAnalogComponentType::SetFromRecord(const ECLRECORD* record)
{
    CEclEnumType::SetFromRecord(record);
    // The blank name gives -1, "700.0mV Ref" 0 and "714.3mV Ref" 1.
    return m_nValue - 1;
}

int CAnalogComponentType::SetFromButtonIndex(int value)
{
    // The inverse shift: -1, 0 and 1 store 0, 1 and 2, while 5 stores 0, the blank entry. The
    // result is the index, not the button value that SetFromRecord returns.
    m_nValue = value >= -1 && value <= 1 ? value + 1 : 0;
    return m_nValue;
}

std::optional<bool> CAnalogComponentType::EnableControl(IParamControl* control, const ECLRECORD* record,
                                                        IEncoderControl* encoder)
{
    return ApplyEnable(control, [&] {
        // The reference level matters only for a component signal, so the selected input must be
        // "Component" besides the board having one. Without an encoder the fallback word counts it
        // as present.
        return IsCommonEnabled(record) && (ReadCapabilities(encoder, CAP_COMPONENT) & CAP_COMPONENT) != 0
               && RecordText(record->szInputSelect) == "Component";
    });
}

bool CAnalogComponentType::IsApplicable(const ECLRECORD* record)
{
    return Applicable([&] { return IsNotAppend(record); });
}

// --- CInputSourceType

std::optional<bool> CInputSourceType::EnableCompositeButton(IParamControl* button, const ECLRECORD* record,
                                                            IEncoderControl* encoder)
{
    return EnableInput(button, record, encoder, CAP_COMPOSITE, CAP_COMPOSITE);
}

std::optional<bool> CInputSourceType::EnableSVideoButton(IParamControl* button, const ECLRECORD* record,
                                                         IEncoderControl* encoder)
{
    return EnableInput(button, record, encoder, CAP_SVIDEO, CAP_SVIDEO);
}

std::optional<bool> CInputSourceType::EnableComponentButton(IParamControl* button, const ECLRECORD* record,
                                                            IEncoderControl* encoder)
{
    return EnableInput(button, record, encoder, CAP_COMPONENT, CAP_COMPONENT);
}

std::optional<bool> CInputSourceType::EnableItuR601Button(IParamControl* button, const ECLRECORD* record,
                                                          IEncoderControl* encoder)
{
    return EnableInput(button, record, encoder, CAP_ITU_R601, 0);
}

bool CInputSourceType::IsApplicable(const ECLRECORD* record)
{
    return Applicable([&] { return IsNotAppend(record); });
}

// --- CRgbColor

CRgbColor::CRgbColor(const ECLRECORD* record)
{
    // Without a record the three words keep their initial 0.
    if (record == nullptr)
        return;
    m_nRed = Pack(record->nPedestalR, record->nGainR, record->nGammaR);
    m_nGreen = Pack(record->nPedestalG, record->nGainG, record->nGammaG);
    m_nBlue = Pack(record->nPedestalB, record->nGainB, record->nGammaB);
}

std::int32_t CRgbColor::Pack(int pedestal, int gain, int gamma)
{
    // Each value is cut to its low 8 bits before shifting, so a negative or large one cannot spill
    // into its neighbours: -1 packs as 0xFF and 256 as 0. Pedestal 1, gain 2 and gamma 3 give
    // 0x00030201.
    const std::uint32_t word = static_cast<std::uint8_t>(pedestal)
                               | static_cast<std::uint32_t>(static_cast<std::uint8_t>(gain)) << 8
                               | static_cast<std::uint32_t>(static_cast<std::uint8_t>(gamma)) << 16;
    return static_cast<std::int32_t>(word);
}

void CRgbColor::ClearColors()
{
    m_nRed = m_nGreen = m_nBlue = 0;
}

std::optional<bool> CRgbColor::EnableControl(IParamControl* control, const ECLRECORD*,
                                             IEncoderControl* encoder)
{
    return ApplyEnable(control, [&] {
        // The record plays no part. Picture cases B and C rule the control out; in the others it
        // is enabled unless a batch is active. Without an encoder the case is that of capability
        // word 0.
        switch (PictureCaseOf(ReadCapabilities(encoder, 0))) {
        case PictureCase::B:
        case PictureCase::C:
            return false;
        default:
            return !EclBatchActive();
        }
    });
}
