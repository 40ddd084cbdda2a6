#pragma once

#include "src/params/EclEnumType.h"
#include "src/params/NameTable.h"

#include <array>

// The television standard. The encoder receives the index; the Video page
// shows "NTSC-Film" on the NTSC button, the Detelecine flag tells them apart.
class CVideoFormat : public CEclEnumType<CVideoFormat> {
public:
    static constexpr NameTable<4> kNames{{"NTSC", "NTSC-Film", "PAL", "PAL-M"}};
    static constexpr std::array<int, 4> kButtons{0, 0, 1, 2};
    static constexpr int kDefault = 0;
    static constexpr int kFallback = 0;
    static std::string_view Field(const ECLRECORD& r) { return RecordText(r.szVideoFormat); }

    CVideoFormat() = default;
    // Clamped to 0..3.
    explicit CVideoFormat(int index);
    explicit CVideoFormat(const ECLRECORD* record) { CEclEnumType::SetFromRecord(record); }

    // Stores the index and returns the page's button index.
    int SetFromRecord(const ECLRECORD* record);
    // Button 1 is "PAL", 2 "PAL-M", anything else "NTSC"; returns the index.
    int SetFromButtonIndex(int button);
    // The page's button index.
    int* GetValue(int* out) const override;
    // "NTSC" is written as "NTSC-Film" while the record's Detelecine is 1.
    void WriteToRecord(ECLRECORD* record) const;

    // GOP structure, time-code standard, reference level, set-up, aspect and
    // window to suit the record's new format.
    static void ApplyFormatDefaults(ECLRECORD* record, IEncoderControl* encoder);
    // Sent only with Detelecine 0; otherwise the detelecine setter carries it.
    static bool IsApplicable(const ECLRECORD* record);
};

class CVideoAspectRatio : public CEclEnumType<CVideoAspectRatio> {
public:
    static constexpr NameTable<3> kNames{{"1:1", "4:3", "16:9"}};
    static constexpr int kDefault = 1;
    static constexpr int kFallback = 1;
    static std::string_view Field(const ECLRECORD& r) { return RecordText(r.szVideoAspectRatio); }

    CVideoAspectRatio() = default;
    explicit CVideoAspectRatio(const ECLRECORD* record) { SetFromRecord(record); }

    // Outside 0..2 stores 1; returns the stored index.
    int SetValue(int index);

    // After the aspect ratio changed: a square-pixel width leaves with 4:3, and
    // the window becomes the full picture.
    static void ApplyAspectDefaults(ECLRECORD* record, IEncoderControl* encoder);
    static std::optional<bool> Enable1To1Button(IParamControl* button, const ECLRECORD* record,
                                                IEncoderControl* encoder);
    static std::optional<bool> Enable16To9Button(IParamControl* button, const ECLRECORD* record);
    static bool IsApplicable(const ECLRECORD* record);
};

// Reference level of a component input. Button index and encoder value are
// the index minus 1.
class CAnalogComponentType : public CEclEnumType<CAnalogComponentType> {
public:
    static constexpr NameTable<3> kNames{{"          ", "700.0mV Ref", "714.3mV Ref"}};
    static constexpr int kDefault = 0;
    static constexpr int kFallback = 0;
    static std::string_view Field(const ECLRECORD& r) { return RecordText(r.szAnalogCompType); }

    CAnalogComponentType() = default;
    explicit CAnalogComponentType(const ECLRECORD* record) { CEclEnumType::SetFromRecord(record); }

    // Stores the index, returns index minus 1.
    int SetFromRecord(const ECLRECORD* record);
    // -1..1 store value plus 1, anything else 0; returns the stored index.
    int SetFromButtonIndex(int value);
    int GetDriverCode() const { return GetIndex() - 1; }

    static std::optional<bool> EnableControl(IParamControl* control, const ECLRECORD* record,
                                             IEncoderControl* encoder);
    static bool IsApplicable(const ECLRECORD* record);
};

class CInputSourceType : public CEclEnumType<CInputSourceType> {
public:
    static constexpr NameTable<6> kNames{{"Composite", "S-Video", "Component", "ITU R-601", "S-Video 2", "RGB"}};
    static constexpr std::array<int, 6> kDriverCodes{0, 1, 4, 2, 3, 5};
    static constexpr int kDefault = 0;
    static constexpr int kFallback = 0;
    static std::string_view Field(const ECLRECORD& r) { return RecordText(r.szInputSelect); }

    CInputSourceType() = default;
    explicit CInputSourceType(const ECLRECORD* record) { SetFromRecord(record); }

    // Stored as given (the page gives its button index); reads are checked.
    int SetValue(int index)
    {
        m_nValue = index;
        return m_nValue;
    }
    int GetDriverCode() const { return TableAt(kDriverCodes, m_nValue); }

    // Each input button follows its capability bit; without an encoder the
    // Composite, S-Video and Component inputs count as present, ITU R-601 not.
    static std::optional<bool> EnableCompositeButton(IParamControl* button, const ECLRECORD* record,
                                                     IEncoderControl* encoder);
    static std::optional<bool> EnableSVideoButton(IParamControl* button, const ECLRECORD* record,
                                                  IEncoderControl* encoder);
    static std::optional<bool> EnableComponentButton(IParamControl* button, const ECLRECORD* record,
                                                     IEncoderControl* encoder);
    static std::optional<bool> EnableItuR601Button(IParamControl* button, const ECLRECORD* record,
                                                   IEncoderControl* encoder);
    static bool IsApplicable(const ECLRECORD* record);
};

// Pedestal, gain and gamma of each colour channel, packed into one word per
// channel: bytes pedestal, gain, gamma, 0, lowest first.
class CRgbColor : public CEclDataType {
public:
    CRgbColor() = default;
    explicit CRgbColor(const ECLRECORD* record);

    static std::int32_t Pack(int pedestal, int gain, int gamma);
    void ClearColors();
    std::int32_t GetRed() const { return m_nRed; }
    std::int32_t GetGreen() const { return m_nGreen; }
    std::int32_t GetBlue() const { return m_nBlue; }

    // The type has no single value: both write nothing.
    int* GetValue(int* out) const override { return out; }
    std::string GetText() const override { return {}; }

    static std::optional<bool> EnableControl(IParamControl* control, const ECLRECORD* record,
                                             IEncoderControl* encoder);

private:
    std::int32_t m_nRed = 0;
    std::int32_t m_nGreen = 0;
    std::int32_t m_nBlue = 0;
};
