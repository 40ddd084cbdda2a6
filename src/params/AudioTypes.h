#pragma once

#include "src/params/EclEnumType.h"
#include "src/params/NameTable.h"

// Stereo mode; the encoder receives the index.
class CAudioMode : public CEclEnumType<CAudioMode> {
public:
    static constexpr NameTable<4> kNames{{"Stereo", "Joint Stereo", "Dual Channel", "Single Channel"}};
    static constexpr int kDefault = 0;
    static constexpr int kFallback = 0;
    static std::string_view Field(const ECLRECORD& r) { return RecordText(r.szAudioMode); }

    CAudioMode() = default;
    explicit CAudioMode(const ECLRECORD* record) { SetFromRecord(record); }

    static std::optional<bool> EnableControl(IParamControl* control, const ECLRECORD* record);
    static bool IsApplicable(const ECLRECORD* record);
};

// Sampling rate; the encoder receives the rate in Hz.
class CAudioSampleRate : public CEclEnumType<CAudioSampleRate> {
public:
    static constexpr NameTable<3> kNames{{"32 KHz", "44.1 KHz", "48 KHz"}};
    static constexpr int kDefault = 1;
    static constexpr int kFallback = 1;
    static std::string_view Field(const ECLRECORD& r) { return RecordText(r.szAudioSampleRate); }

    CAudioSampleRate() = default;
    explicit CAudioSampleRate(const ECLRECORD* record) { SetFromRecord(record); }

    int GetSampleRate() const;

    static std::optional<bool> EnableControl(IParamControl* control, const ECLRECORD* record);
    static bool IsApplicable(const ECLRECORD* record);
};

// Input attenuation; the encoder receives the index. Boards without the
// attenuation capability offer none.
class CAudioAttenuation : public CEclEnumType<CAudioAttenuation> {
public:
    static constexpr NameTable<3> kNames{{"Auto", "None", "4dB"}};
    static constexpr int kDefault = 0;
    static constexpr int kFallback = 0;
    static std::string_view Field(const ECLRECORD& r) { return RecordText(r.szAudioAttenuation); }

    CAudioAttenuation() = default;
    explicit CAudioAttenuation(const ECLRECORD* record) { SetFromRecord(record); }

    static std::optional<bool> EnableControl(IParamControl* control, const ECLRECORD* record,
                                             IEncoderControl* encoder);
    static bool IsApplicable(const ECLRECORD* record);
};

// Left or right gain in dB, -10 to 10; sent for every clip, "APPEND" included.
class CAudioGain : public CEclDataType {
public:
    static constexpr int kMinimum = -10;
    static constexpr int kMaximum = 10;

    CAudioGain() = default;

    // A value outside the range becomes 0, in the caller's variable too.
    int SetValue(int& value);
    int* GetValue(int* out) const override;
    std::string GetText() const override;
    void Validate(CDataExchange* exchange, int value) const override;

    // Disabled only during an ECL batch: gains can be changed while a manual
    // encode runs.
    static std::optional<bool> EnableControl(IParamControl* control, const ECLRECORD* record);
};
