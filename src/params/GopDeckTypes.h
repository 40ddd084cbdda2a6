#pragma once

#include "src/params/EclIntType.h"
#include "src/params/ParamRules.h"
#include "src/params/SimpleTypes.h"

class IVtrNodeList;

// GOP structure and the per-clip coding switches of the Video page.
class CGopSize : public CEclIntType {
public:
    static constexpr int kMaximum = 3000;
    KIV_APPLICABLE_RULE(ParamRules::NotAppend)
};

class CIFrameDistance : public CEclIntType {
public:
    static constexpr int kMaximum = 999;
    KIV_APPLICABLE_RULE(ParamRules::NotAppend)
};

class CReferenceDistance : public CEclIntType {
public:
    KIV_APPLICABLE_RULE(ParamRules::NotAppend)
};

class CAllGopsClosed : public CEclIntType {
public:
    KIV_APPLICABLE_RULE(ParamRules::NotAppend)
};

// Not for a component input.
class CAutomaticColorDetection : public CEclIntType {
public:
    static std::optional<bool> EnableControl(IParamControl* control, const ECLRECORD* record);
    static bool IsApplicable(const ECLRECORD* record);
};

class CRemoveSetupPedestal : public CEclIntType {
public:
    KIV_APPLICABLE_RULE(ParamRules::NotAppend)
};

class CEnableSyncStabilizer : public CEclIntType {
public:
    KIV_APPLICABLE_RULE(ParamRules::NotAppend)
};

class CSequenceHeaderInterval : public CEclIntType {
public:
    KIV_APPLICABLE_RULE(ParamRules::NotAppend)
};

// Not for MPEG 2.
class CAltNonIntraQuantizerMatrix : public CEclIntType {
public:
    static std::optional<bool> EnableControl(IParamControl* control, const ECLRECORD* record);
    static bool IsApplicable(const ECLRECORD* record);
};

// Not for PAL; keeps the Smpte Mode in step.
class CUseDropFrameTimecode : public CEclIntType {
public:
    static std::optional<bool> EnableControl(IParamControl* control, const ECLRECORD* record);
    static bool IsApplicable(const ECLRECORD* record);
    // Smpte Mode "SMPTE 30 DROP" when the flag is set, else "SMPTE 30".
    static void ApplyDropFrame(ECLRECORD* record);
};

// Always disabled on its page, yet sent for every clip that is not "APPEND".
class CAlternateDctCoefficientTable : public CEclIntType {
public:
    KIV_ENABLE_RULE(ParamRules::Never)
    KIV_APPLICABLE_RULE(ParamRules::NotAppend)
};

// Deck preroll, postroll and seek accuracy; used by the ECL engine, not sent.
class CVtrParameter : public CEclIntType {
public:
    // For the encode modes that roll a deck, "APPEND" clips included.
    static std::optional<bool> EnableControl(IParamControl* control, const ECLRECORD* record);
};

// The clip name, which names the output file.
class CClipName : public CEclIntType {
public:
    // Enabled only with an encoder that is not busy; disabled on any failure.
    static std::optional<bool> EnableControl(IParamControl* control, const ECLRECORD* record,
                                             IEncoderControl* encoder);
};

class CComments : public CEclIntType {
public:
    static std::optional<bool> EnableControl(IParamControl* control, const ECLRECORD* record);
};

// The clip's deck, a V-LAN node number.
class CVtrNumber : public CEclIntType {
public:
    // Where a step of the deck-number spin from current to proposed lands:
    // 1..31 without a link, else a deck node.
    static int SnapToVtrNode(int proposed, int current, IVtrNodeList* link);
};
