/*
 * Keeps the picture window, an offset and a size on each axis, inside the largest picture that the
 * record's format, video type, aspect ratio and MPEG 2 width allow on the encoder. MaximumWidth
 * and MaximumHeight derive those limits, and the spin ranges, the Adjust methods and
 * ResetWindowToFullPicture all build on them. Adjust works on the record after an edit: the edited
 * field is only clamped and snapped, and its partner on the same axis gives way. The MPEG 2 width
 * type feeds MaximumWidth, so the window has to be reset after that width changes.
 */
#include "src/params/WindowTypes.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// Smallest window side. It is a multiple of 16, as are all the maxima below, so limits such as max
// - 64 lie on the grid too.
constexpr int kMinimumSize = 64;

bool Is(std::string_view text, std::string_view name)
{
    return text == name;
}

bool HasLargeMpeg2(IEncoderControl* encoder)
{
    // The fallback word contains the bit, so without an encoder large MPEG 2 pictures count as
    // supported.
    return (ReadCapabilities(encoder, CAP_LARGE_MPEG2) & CAP_LARGE_MPEG2) != 0;
}

// One axis of the window: the offset and size fields and the axis maximum.
struct Axis {
    // Member pointers let one pair of adjusting functions serve both axes; record->*axis.offset
    // reaches whichever field the axis names.
    std::int32_t ECLRECORD::*offset;
    std::int32_t ECLRECORD::*size;
    int (*maximum)(const ECLRECORD*, IEncoderControl*);
};

constexpr Axis kHorizontal{&ECLRECORD::nWindowHorOffset, &ECLRECORD::nWindowHorzSize,
                           &CWindowDisplayType::MaximumWidth};
constexpr Axis kVertical{&ECLRECORD::nWindowVertOffset, &ECLRECORD::nWindowVertSize,
                         &CWindowDisplayType::MaximumHeight};

// The size was edited, so the offset yields. With a maximum of 352, offset 100 and size 320, the
// offset snaps to 96; 96 + 320 exceeds 352, so it ends at 32.
void AdjustAfterSize(const Axis& axis, ECLRECORD* record, IEncoderControl* encoder)
{
    if (record == nullptr)
        return;
    const int max = axis.maximum(record, encoder);
    // Clamped before rounding: a value read from a file may lie anywhere in int's range. The
    // bounds are on the grid, so the result is that of rounding first.
    int offset = CWindowDisplayType::SnapToGrid(
        std::clamp(record->*axis.offset, 0, std::max(0, max - kMinimumSize)));
    // The inner std::max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. A size of 350 snaps to 352.
    const int size = CWindowDisplayType::SnapToGrid(std::clamp(record->*axis.size, kMinimumSize,
                                                               std::max(kMinimumSize, max)));
    record->*axis.size = size;
    // Neither maximum function reads the window fields, so the size just stored does not change
    // the limit; only a different capability answer from the encoder could.
    const int maxAgain = axis.maximum(record, encoder);
    if (offset + size > maxAgain)
        offset = maxAgain - size;
    record->*axis.offset = offset;
}

// The offset was edited, so the size yields. With a maximum of 352, offset 200 and size 352, the
// offset snaps to 192 and the size shrinks to 160.
void AdjustAfterOffset(const Axis& axis, ECLRECORD* record, IEncoderControl* encoder)
{
    if (record == nullptr)
        return;
    const int max = axis.maximum(record, encoder);
    const int offset = CWindowDisplayType::SnapToGrid(
        std::clamp(record->*axis.offset, 0, std::max(0, max - kMinimumSize)));
    record->*axis.offset = offset;
    int size = CWindowDisplayType::SnapToGrid(
        std::clamp(record->*axis.size, kMinimumSize, std::max(kMinimumSize, max)));
    // The offset is at most max - 64, so the shortened size cannot drop below the minimum.
    if (size + offset > max)
        size = max - offset;
    record->*axis.size = size;
}

} // namespace

int CWindowDisplayType::GetMinimum(const ECLRECORD*) const
{
    // The size types replace this lower bound with kMinimumSize.
    return 0;
}

int CWindowDisplayType::GetMaximum(const ECLRECORD*, IEncoderControl*) const
{
    return 0;
}

void CWindowDisplayType::SetSpinRange(const ECLRECORD* record, IParamSpin* spin,
                                      IEncoderControl* encoder) const
{
    if (spin != nullptr)
        spin->SetRange(GetMinimum(record), GetMaximum(record, encoder));
}

// Handles a spin click before the new position takes effect: the step is changed in the
// notification itself, and the partner spin, the other field of the same axis, is moved at once.
void CWindowDisplayType::OnSpinDeltaPos(IParamSpin* spin, IParamSpin* partner,
                                        SpinDeltaNotification* notification)
{
    if (spin == nullptr || partner == nullptr || notification == nullptr)
        return;
    try {
        // One click moves a whole grid step, so a delta of 1 becomes 16.
        notification->iDelta *= 16;
        int lower = 0;
        int upper = 0;
        spin->GetRange(lower, upper);
        const int p = notification->iPos + notification->iDelta;
        // Shortens the step to end at the limit: from 288 with an upper bound of 288, a step of 16
        // becomes 0.
        if (p < lower)
            notification->iDelta = lower - notification->iPos;
        else if (p > upper)
            notification->iDelta = upper - notification->iPos;
        // The partner makes room for where this spin really lands, and never
        // leaves its own range.
        const int landed = notification->iPos + notification->iDelta;
        int partnerLower = 0;
        int partnerUpper = 0;
        partner->GetRange(partnerLower, partnerUpper);
        // An offset's range ends 64 below the axis maximum and a size's range ends at it, so the
        // larger upper bound is the axis maximum whichever spin was clicked.
        const int m = std::max(upper, partnerUpper);
        // With a maximum of 352 and size 320, an offset going from 32 to 48 would need 368, so the
        // size is set to 304.
        if (partner->GetPos() + landed > m)
            partner->SetPos(std::max(partnerLower, m - landed));
    } catch (...) {
    }
}

int CWindowDisplayType::MaximumWidth(const ECLRECORD* record, IEncoderControl* encoder)
{
    // 352, and 240 for the height, are also what the size types hold when they are built without a
    // record.
    if (record == nullptr)
        return 352;
    const std::string_view format = RecordText(record->szVideoFormat);
    const std::string_view type = RecordText(record->szVideoType);
    const std::string_view aspect = RecordText(record->szVideoAspectRatio);
    const bool square = Is(aspect, "1:1");
    const bool mpeg1 = Is(type, "MPEG 1");
    const bool mpeg2 = Is(type, "MPEG 2");
    const bool knownFormat = Is(format, "NTSC") || Is(format, "NTSC-Film") || Is(format, "PAL")
                             || Is(format, "PAL-M");
    // Decided before the encoder is asked: MPEG 1 with non-square pixels is 352 wide in every
    // known format.
    if (knownFormat && !square && mpeg1)
        return 352;
    const bool large = HasLargeMpeg2(encoder);
    if (square && mpeg2 && large)
        return 640;
    // Square pixels with a large-MPEG 2 encoder and a type that is neither MPEG 1 nor MPEG 2 pass
    // both tests and end at the final 352.
    if (square && (!large || mpeg1))
        return 320;
    if (mpeg2) {
        // The record's own width counts only when listed: 720 gives 720, while 700 or the
        // square-pixel 320 falls through to 352.
        const int width = record->nMpeg2HorizontalResolution;
        for (int listed : {352, 480, 544, 640, 704, 720})
            if (width == listed)
                return width;
    }
    return 352;
}

int CWindowDisplayType::MaximumHeight(const ECLRECORD* record, IEncoderControl* encoder)
{
    if (record == nullptr)
        return 240;
    const std::string_view format = RecordText(record->szVideoFormat);
    const std::string_view type = RecordText(record->szVideoType);
    const bool square = Is(RecordText(record->szVideoAspectRatio), "1:1");
    const bool mpeg1 = Is(type, "MPEG 1");
    const bool mpeg2 = Is(type, "MPEG 2");
    if ((Is(format, "NTSC") || Is(format, "NTSC-Film") || Is(format, "PAL-M")) && mpeg1)
        return 240;
    const bool large = HasLargeMpeg2(encoder);
    if (square && mpeg2 && large)
        return 480;
    // Stands before the PAL tests on purpose of order: square-pixel PAL in MPEG 1 gives 240 here
    // and does not reach the 288 below.
    if (square && (!large || mpeg1))
        return 240;
    if (Is(format, "PAL") && mpeg1)
        return 288;
    if ((Is(format, "NTSC") || Is(format, "PAL-M")) && mpeg2)
        return 480;
    if (Is(format, "PAL") && mpeg2)
        return 576;
    return 240;
}

int CWindowDisplayType::SnapToGrid(int value)
{
    // Rounds to the nearest multiple of 16, with the tie going down: 104 gives 96 and 105 gives
    // 112. For a negative value the remainder is negative or 0, so -20 gives -16.
    const int r = value % 16;
    if (r > 8) {
        // The last multiple of 16 that int holds stays the answer at the top of the range.
        constexpr int kTop = std::numeric_limits<int>::max() / 16 * 16;
        return value > kTop ? kTop : value + 16 - r;
    }
    return value - r; // down for 1..8; toward 0 for a negative value
}

CMpeg2HorizontalResolutionType::CMpeg2HorizontalResolutionType(const ECLRECORD* record)
{
    m_nValue = record != nullptr ? FromWidth(record->nMpeg2HorizontalResolution) : 0;
}

int CMpeg2HorizontalResolutionType::FromWidth(int width)
{
    // Uses the same numbering as FillCombo. Widths without an entry, such as 480 or 544, read as
    // index 0 even though MaximumWidth accepts them from the record.
    switch (width) {
    case 704: return 1;
    case 720: return 2;
    case 640: return 3;
    case 320: return 4;
    default: return 0;
    }
}

int CMpeg2HorizontalResolutionType::GetWidth() const
{
    return TableAt(kWidths, m_nValue);
}

int* CMpeg2HorizontalResolutionType::GetValue(int* out) const
{
    if (out != nullptr)
        *out = GetWidth();
    return out;
}

std::string CMpeg2HorizontalResolutionType::GetText() const
{
    return std::to_string(GetWidth());
}

bool CMpeg2HorizontalResolutionType::IsApplicable(const ECLRECORD* record, IEncoderControl* encoder)
{
    return Applicable([&] {
        return IsNotAppend(record) && HasLargeMpeg2(encoder) && RecordText(record->szVideoType) == "MPEG 2";
    });
}

bool CMpeg2HorizontalResolutionType::IsControlEnabled(const ECLRECORD* record, IEncoderControl* encoder)
{
    try {
        // Stricter than IsApplicable in one point: 1:1 switches the control off, since square
        // pixels leave a single width to choose. An exception during the checks counts as
        // disabled.
        return IsCommonEnabled(record) && RecordText(record->szVideoType) == "MPEG 2"
               && HasLargeMpeg2(encoder) && RecordText(record->szVideoAspectRatio) != "1:1";
    } catch (...) {
        return false;
    }
}

std::optional<bool> CMpeg2HorizontalResolutionType::EnableControl(IParamControl* combo,
                                                                  const ECLRECORD* record,
                                                                  IEncoderControl* encoder)
{
    return ApplyEnable(combo, [&] { return IsControlEnabled(record, encoder); }, false);
}

void CMpeg2HorizontalResolutionType::FillCombo(const ECLRECORD* record, IParamCombo* combo,
                                               IEncoderControl* encoder)
{
    if (record == nullptr || combo == nullptr)
        return;
    const std::string_view aspect = RecordText(record->szVideoAspectRatio);
    const std::string_view type = RecordText(record->szVideoType);
    std::vector<int> widths;
    // The index must match FromWidth for the first width of the list, because that is the entry
    // selected at the end.
    int index = 0;
    if (aspect == "1:1") {
        if (type == "MPEG 2" && HasLargeMpeg2(encoder)) {
            widths = {640};
            index = 3;
        } else {
            widths = {320};
            index = 4;
        }
    } else if (aspect == "4:3") {
        widths = {352, 704, 720};
        index = 0;
    } else {
        // Any other aspect ratio, "16:9" included, leaves the combo and m_nValue as they are.
        return;
    }
    // The first width identifies the list, as 640, 320 and 352 each begin a different one. If it
    // is already there, the combo keeps its content and selection, and m_nValue is not touched.
    if (combo->FindStringPrefix(-1, std::to_string(widths.front())) >= 0)
        return;
    combo->ResetContent();
    for (int width : widths)
        combo->AddString(std::to_string(width));
    combo->SetCurSel(0);
    m_nValue = index;
}

void CMpeg2HorizontalResolutionType::ApplyResolutionDefaults(ECLRECORD* record, IEncoderControl* encoder)
{
    // Call this after the new width is in the record, because MaximumWidth reads it from there.
    ResetWindowToFullPicture(record, encoder);
}

bool CWindowTypeBase::IsApplicable(const ECLRECORD* record)
{
    // The window goes to the encoder for MPEG 1 only; EnableControl applies the same type test to
    // the page controls.
    return Applicable([&] { return IsNotAppend(record) && RecordText(record->szVideoType) == "MPEG 1"; });
}

std::optional<bool> CWindowTypeBase::EnableControl(IParamControl* control, const ECLRECORD* record)
{
    return ApplyEnable(control, [&] {
        return IsCommonEnabled(record) && RecordText(record->szVideoType) == "MPEG 1";
    });
}

CWindowHorizontalOffsetType::CWindowHorizontalOffsetType(const ECLRECORD* record)
{
    // Taken over unchecked: clamping and snapping happen in Adjust, which changes the record and
    // leaves m_nValue alone.
    m_nValue = record != nullptr ? record->nWindowHorOffset : 0;
}

int CWindowHorizontalOffsetType::GetMaximum(const ECLRECORD* record, IEncoderControl* encoder) const
{
    // Leaves room for the smallest window: a 352 wide picture allows offsets up to 288.
    return MaximumWidth(record, encoder) - kMinimumSize;
}

void CWindowHorizontalOffsetType::Adjust(ECLRECORD* record, IEncoderControl* encoder) const
{
    AdjustAfterOffset(kHorizontal, record, encoder);
}

CWindowVerticalOffsetType::CWindowVerticalOffsetType(const ECLRECORD* record)
{
    m_nValue = record != nullptr ? record->nWindowVertOffset : 0;
}

int CWindowVerticalOffsetType::GetMaximum(const ECLRECORD* record, IEncoderControl* encoder) const
{
    // For a picture height of 240 the last offset is 176.
    return MaximumHeight(record, encoder) - kMinimumSize;
}

void CWindowVerticalOffsetType::Adjust(ECLRECORD* record, IEncoderControl* encoder) const
{
    AdjustAfterOffset(kVertical, record, encoder);
}

CWindowHorizontalSizeType::CWindowHorizontalSizeType(const ECLRECORD* record)
{
    m_nValue = record != nullptr ? record->nWindowHorzSize : 352;
}

int CWindowHorizontalSizeType::GetMinimum(const ECLRECORD*) const
{
    return kMinimumSize;
}

int CWindowHorizontalSizeType::GetMaximum(const ECLRECORD* record, IEncoderControl* encoder) const
{
    return MaximumWidth(record, encoder);
}

void CWindowHorizontalSizeType::Adjust(ECLRECORD* record, IEncoderControl* encoder) const
{
    // Keeps the new size and moves the offset if the two no longer fit together.
    AdjustAfterSize(kHorizontal, record, encoder);
}

CWindowVerticalSizeType::CWindowVerticalSizeType(const ECLRECORD* record)
{
    m_nValue = record != nullptr ? record->nWindowVertSize : 240;
}

int CWindowVerticalSizeType::GetMinimum(const ECLRECORD*) const
{
    return kMinimumSize;
}

int CWindowVerticalSizeType::GetMaximum(const ECLRECORD* record, IEncoderControl* encoder) const
{
    return MaximumHeight(record, encoder);
}

void CWindowVerticalSizeType::Adjust(ECLRECORD* record, IEncoderControl* encoder) const
{
    AdjustAfterSize(kVertical, record, encoder);
}

// The format, type, aspect ratio and MPEG 2 width must be final before this call, since both
// maxima come from them. PAL in MPEG 1 at 4:3 gives a window of 352 by 288 at offset 0, 0.
void ResetWindowToFullPicture(ECLRECORD* record, IEncoderControl* encoder)
{
    if (record == nullptr)
        return;
    record->nWindowHorOffset = 0;
    record->nWindowVertOffset = 0;
    record->nWindowHorzSize = CWindowDisplayType::MaximumWidth(record, encoder);
    record->nWindowVertSize = CWindowDisplayType::MaximumHeight(record, encoder);
}
