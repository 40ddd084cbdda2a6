#pragma once

#include "src/params/EclIntType.h"
#include "src/params/NameTable.h"

#include <array>

// The second base of the four encoding-window types: each value's range for a
// record. The window lies on a 16-pixel grid inside the picture.
class CWindowDisplayType {
public:
    virtual ~CWindowDisplayType() = default;
    virtual int GetMinimum(const ECLRECORD* record) const;
    virtual int GetMaximum(const ECLRECORD* record, IEncoderControl* encoder) const;
    void SetSpinRange(const ECLRECORD* record, IParamSpin* spin, IEncoderControl* encoder) const;

    // One step of a size or offset spin: the spin moves by 16 within its range,
    // and the partner spin of the same axis is pulled back so that offset plus
    // size stays within the larger of the two ranges.
    static void OnSpinDeltaPos(IParamSpin* spin, IParamSpin* partner, SpinDeltaNotification* notification);

    // The largest window for the record's format, type, aspect and MPEG-2
    // width; without an encoder, or when it does not answer, the board counts
    // as offering the larger MPEG-2 settings.
    static int MaximumWidth(const ECLRECORD* record, IEncoderControl* encoder);
    static int MaximumHeight(const ECLRECORD* record, IEncoderControl* encoder);
    // The nearest multiple of 16; a remainder of exactly 8 goes down, negative
    // values go toward 0.
    static int SnapToGrid(int value);
};

// The MPEG-2 picture width, one of five.
class CMpeg2HorizontalResolutionType : public CEclDataType {
public:
    static constexpr std::array<int, 5> kWidths{352, 704, 720, 640, 320};

    CMpeg2HorizontalResolutionType() = default;
    explicit CMpeg2HorizontalResolutionType(const ECLRECORD* record);

    static int FromWidth(int width);
    int GetIndex() const { return m_nValue; }
    int GetWidth() const;
    int* GetValue(int* out) const override;
    std::string GetText() const override;

    static bool IsApplicable(const ECLRECORD* record, IEncoderControl* encoder);
    static bool IsControlEnabled(const ECLRECORD* record, IEncoderControl* encoder);
    // A failure disables the combo box.
    static std::optional<bool> EnableControl(IParamControl* combo, const ECLRECORD* record,
                                             IEncoderControl* encoder);
    // Offers the widths that suit the aspect ratio, unless the list already
    // holds them.
    void FillCombo(const ECLRECORD* record, IParamCombo* combo, IEncoderControl* encoder);
    // After a change of the width: the window becomes the full picture.
    static void ApplyResolutionDefaults(ECLRECORD* record, IEncoderControl* encoder);
};

// Window sizes and offsets; sent only for MPEG 1.
class CWindowTypeBase : public CEclIntType, public CWindowDisplayType {
public:
    static bool IsApplicable(const ECLRECORD* record);
    static std::optional<bool> EnableControl(IParamControl* control, const ECLRECORD* record);
};

class CWindowHorizontalOffsetType : public CWindowTypeBase {
public:
    CWindowHorizontalOffsetType() = default;
    explicit CWindowHorizontalOffsetType(const ECLRECORD* record);
    int GetMaximum(const ECLRECORD* record, IEncoderControl* encoder) const override;
    // Brings the offset, then the width, back into range after the offset changed.
    void Adjust(ECLRECORD* record, IEncoderControl* encoder) const;
};

class CWindowVerticalOffsetType : public CWindowTypeBase {
public:
    CWindowVerticalOffsetType() = default;
    explicit CWindowVerticalOffsetType(const ECLRECORD* record);
    int GetMaximum(const ECLRECORD* record, IEncoderControl* encoder) const override;
    void Adjust(ECLRECORD* record, IEncoderControl* encoder) const;
};

class CWindowHorizontalSizeType : public CWindowTypeBase {
public:
    CWindowHorizontalSizeType() { m_nValue = 352; }
    explicit CWindowHorizontalSizeType(const ECLRECORD* record);
    int GetMinimum(const ECLRECORD* record) const override;
    int GetMaximum(const ECLRECORD* record, IEncoderControl* encoder) const override;
    // Brings the width, then the offset, back into range after the width changed.
    void Adjust(ECLRECORD* record, IEncoderControl* encoder) const;
};

class CWindowVerticalSizeType : public CWindowTypeBase {
public:
    CWindowVerticalSizeType() { m_nValue = 240; }
    explicit CWindowVerticalSizeType(const ECLRECORD* record);
    int GetMinimum(const ECLRECORD* record) const override;
    int GetMaximum(const ECLRECORD* record, IEncoderControl* encoder) const override;
    void Adjust(ECLRECORD* record, IEncoderControl* encoder) const;
};

// Both offsets 0 and both sizes at their maxima: the whole picture.
void ResetWindowToFullPicture(ECLRECORD* record, IEncoderControl* encoder);
