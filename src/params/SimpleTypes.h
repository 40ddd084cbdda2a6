#pragma once

#include "src/params/EclIntType.h"
#include "src/params/ParamRules.h"

// The parameters that are one integer or flag each. Each knows how its page
// control is enabled and whether applying a record sends it; a class without
// its own EnableControl follows the common rule of CEclDataType.

#define KIV_ENABLE_RULE(rule)                                                                     \
    static std::optional<bool> EnableControl(IParamControl* control, const ECLRECORD* record)     \
    {                                                                                             \
        return ApplyEnable(control, [&] { return rule(record); });                                \
    }
#define KIV_APPLICABLE_RULE(rule)                                                                 \
    static bool IsApplicable(const ECLRECORD* record)                                             \
    {                                                                                             \
        return Applicable([&] { return rule(record); });                                          \
    }

// Picture levels and filters: enabled by the board's inputs, sent always.
class CBasicColor : public CEclIntType {
public:
    static std::optional<bool> EnableControl(IParamControl* control, const ECLRECORD* record,
                                             IEncoderControl* encoder);
};

class CYUVColor : public CEclIntType {
public:
    static std::optional<bool> EnableControl(IParamControl* control, const ECLRECORD* record,
                                             IEncoderControl* encoder);
};

class CVideoFilter : public CEclIntType {
public:
    static std::optional<bool> EnableControl(IParamControl* control, const ECLRECORD* record,
                                             IEncoderControl* encoder);
};

// The Concealment check box, kept in no field.
class CConcealment : public CEclIntType {
public:
    KIV_ENABLE_RULE(ParamRules::Never)
};

class CDetelecine : public CEclIntType {
public:
    KIV_ENABLE_RULE(ParamRules::Detelecine)
    KIV_APPLICABLE_RULE(ParamRules::NotAppend)
    // By the value set before: 1 gives NTSC-Film with GOP 12/12/3, 0 NTSC with
    // 15/15/3, anything else changes nothing.
    void ApplyDetelecine(ECLRECORD* record) const;
};

class CAutoSceneChangeDetecion : public CEclIntType {
public:
    KIV_APPLICABLE_RULE(ParamRules::NotAppend)
};

class CAutoFadeDetection : public CEclIntType {
public:
    KIV_ENABLE_RULE(ParamRules::Never)
};

class CExternalFilterVideoDelayCompensation : public CEclIntType {
public:
    KIV_ENABLE_RULE(ParamRules::Never)
};

// The two force flags stay available during a manual encode.
class CForceSequenceHeader : public CEclIntType {
public:
    KIV_ENABLE_RULE(ParamRules::Batch)
};

class CForceIFrame : public CEclIntType {
public:
    KIV_ENABLE_RULE(ParamRules::Batch)
};

// The Stream page's bit-rate controls.
class CConstantVideoBitrate : public CEclIntType {
public:
    static std::optional<bool> EnableControl(IParamControl* control, const ECLRECORD* record);
};

class CMuxBitrateConstant : public CEclIntType {
public:
    static std::optional<bool> EnableControl(IParamControl* control, const ECLRECORD* record);
    KIV_APPLICABLE_RULE(ParamRules::NotAppend)
    // The System Bitrate's range for any bit-rate type: the audio rate times
    // 1.019, truncated, up to 15000000.
    static int GetMinimum(const ECLRECORD* record);
    static int GetMaximum(const ECLRECORD* record);
};

class CAudioBitrateConstant : public CEclIntType {
public:
    static std::optional<bool> EnableControl(IParamControl* control, const ECLRECORD* record);
};

class CAudioBitrateVariable : public CEclIntType {
public:
    // Also selects the list entry equal to the record's Audio Bitrate Variable
    // Video; with none equal the selection stays.
    static std::optional<bool> EnableControl(IParamCombo* combo, const ECLRECORD* record);
};

class CMuxBitrateVariable : public CEclIntType {
public:
    static std::optional<bool> EnableControl(IParamControl* control, const ECLRECORD* record);
};

class CAverageMinimumQuantization : public CEclIntType {
public:
    CAverageMinimumQuantization() = default;
    // Clamped to 0..10.
    explicit CAverageMinimumQuantization(const ECLRECORD* record);
    static std::optional<bool> EnableControl(IParamControl* control, const ECLRECORD* record);
    KIV_APPLICABLE_RULE(ParamRules::Variable)
};

class CVideoBitrateMax : public CEclIntType {
public:
    CVideoBitrateMax() = default;
    explicit CVideoBitrateMax(const ECLRECORD* record);
    static std::optional<bool> EnableControl(IParamControl* control, const ECLRECORD* record);
    KIV_APPLICABLE_RULE(ParamRules::Variable)
};

class CVideoBitrateAverage : public CEclIntType {
public:
    static std::optional<bool> EnableControl(IParamControl* control, const ECLRECORD* record);
};

// System layer.
class CScrStart : public CEclIntType {
public:
    KIV_APPLICABLE_RULE(ParamRules::NotAppend)
};

class CVideoDelay : public CEclIntType {
public:
    KIV_APPLICABLE_RULE(ParamRules::NotAppend)
};

class CPcrTimingEvenOnly : public CEclIntType {
public:
    KIV_ENABLE_RULE(ParamRules::Never)
};

class CSystemHeaderInterval : public CEclIntType {
public:
    KIV_ENABLE_RULE(ParamRules::SystemLayer)
    KIV_APPLICABLE_RULE(ParamRules::NotAppend)
};

class CAutoLockType : public CEclIntType {
public:
    KIV_ENABLE_RULE(ParamRules::SystemLayer)
    KIV_APPLICABLE_RULE(ParamRules::NotAppend)
};

class CVideoLock : public CEclIntType {
public:
    KIV_ENABLE_RULE(ParamRules::SystemLayer)
    KIV_APPLICABLE_RULE(ParamRules::NotAppend)
};

class CCsps : public CEclIntType {
public:
    KIV_ENABLE_RULE(ParamRules::SystemLayer)
    KIV_APPLICABLE_RULE(ParamRules::SystemLayerApplies)
};

class CCopyrightAudio : public CEclIntType {
public:
    KIV_APPLICABLE_RULE(ParamRules::NotAppend)
};

// No encoder setting carries Copyright Video, so its check box stays disabled
// rather than offer a switch that does nothing.
class CCopyrightVideo : public CEclIntType {
public:
    KIV_ENABLE_RULE(ParamRules::Never)
};

class COriginal : public CEclIntType {
public:
    KIV_ENABLE_RULE(ParamRules::Common)
    KIV_APPLICABLE_RULE(ParamRules::NotAppend)
};

class CPacketSize : public CEclIntType {
public:
    KIV_ENABLE_RULE(ParamRules::FixedPacks)
    KIV_APPLICABLE_RULE(ParamRules::NotAppend)
};

class CPacketsPerPack : public CEclIntType {
public:
    KIV_ENABLE_RULE(ParamRules::FixedPacks)
    KIV_APPLICABLE_RULE(ParamRules::NotAppend)
    // Packets Per Pack times Packet Size, held within the 32-bit range.
    static std::int32_t PackSize(const ECLRECORD* record);
};

class CPacketsPerSecond : public CEclIntType {
public:
    KIV_ENABLE_RULE(ParamRules::VariablePacks)
    KIV_APPLICABLE_RULE(ParamRules::NotAppend)
};

class CVideoPacketSize : public CEclIntType {
public:
    KIV_ENABLE_RULE(ParamRules::VariablePacks)
    KIV_APPLICABLE_RULE(ParamRules::NotAppend)
};

class CAudioPacketSize : public CEclIntType {
public:
    KIV_ENABLE_RULE(ParamRules::VariablePacks)
    KIV_APPLICABLE_RULE(ParamRules::NotAppend)
};

class CVbvSize : public CEclIntType {
public:
    KIV_APPLICABLE_RULE(ParamRules::NotAppend)
};

class CVbvInitial : public CEclIntType {
public:
    KIV_APPLICABLE_RULE(ParamRules::NotAppend)
};

class CPesHeader : public CEclIntType {
public:
    KIV_ENABLE_RULE(ParamRules::Never)
};

class CPesEveryPicture : public CEclIntType {
public:
    KIV_ENABLE_RULE(ParamRules::Never)
};

class CPesEverySequence : public CEclIntType {
public:
    KIV_ENABLE_RULE(ParamRules::Never)
};

class CPesPtsDts : public CEclIntType {
public:
    KIV_ENABLE_RULE(ParamRules::Never)
};

// Transport.
class CPatPmtInterval : public CEclIntType {
public:
    KIV_ENABLE_RULE(ParamRules::Never)
};

class CPaddingPackets : public CEclIntType {
public:
    KIV_ENABLE_RULE(ParamRules::Transport)
    KIV_APPLICABLE_RULE(ParamRules::TransportApplies)
};
