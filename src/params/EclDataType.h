#pragma once

#include "src/params/EclRecord.h"
#include "src/params/ParamControls.h"
#include "src/params/RecordText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class IEncoderControl;

// A dialog data exchange as far as Validate needs it: a check can make it fail.
struct CDataExchange {
    bool m_bFailed = false;
    void Fail() { m_bFailed = true; }
};

// Capability bits of the encoder board that the parameter rules read.
enum : std::int32_t {
    CAP_COMPOSITE = 1 << 0,
    CAP_COMPONENT = 1 << 1,
    CAP_SVIDEO = 1 << 2,
    CAP_ITU_R601 = 1 << 4,
    CAP_MPEG2 = 1 << 13,
    CAP_AUDIO_ATTENUATION = 1 << 17,
    CAP_LARGE_MPEG2 = 1 << 19,
};

// The board's capability word, or fallback when there is no encoder or it
// does not answer; a refused query never leaves a half-written word behind.
std::int32_t ReadCapabilities(IEncoderControl* encoder, std::int32_t fallback);

// The base of every parameter type: one value and its text.
class CEclDataType {
public:
    virtual ~CEclDataType() = default;

    // Writes the type's value (an enumeration's index, a number) and returns out.
    virtual int* GetValue(int* out) const = 0;
    virtual std::string GetText() const = 0;
    // The base accepts every value.
    virtual void Validate(CDataExchange* exchange, int value) const;

    // "APPEND", letter case ignored: the clip continues the previous clip's
    // file with that clip's setup, so its parameters are neither edited nor sent.
    static int IsAppend(std::string_view clipName);
    static int IsAppend(const ECLRECORD* record);

    // The common rule: disabled for an "APPEND" clip or while an encode is
    // active. Returns the decision applied, or nothing when none could be made
    // (the control is then left as it was).
    static std::optional<bool> EnableControl(IParamControl* control, const ECLRECORD* record);
    static bool IsCommonEnabled(const ECLRECORD* record);
    // Sent unless the clip is "APPEND".
    static bool IsNotAppend(const ECLRECORD* record);
    // Every rule that reads the record decides "disabled" (and "not sent") when
    // there is none, before it reads a field.
    static bool HasRecord(const ECLRECORD* record) { return record != nullptr; }

    // Runs decide() under a catch-all and applies its answer to the control
    // (which may be absent). A failure applies onFailure when it is given.
    template <typename Decide>
    static std::optional<bool> ApplyEnable(IParamControl* control, Decide&& decide,
                                           std::optional<bool> onFailure = std::nullopt)
    {
        std::optional<bool> decision;
        try {
            decision = static_cast<bool>(decide());
        } catch (...) {
            decision = onFailure;
        }
        if (decision && control != nullptr)
            control->Enable(*decision);
        return decision;
    }

    // Runs an applicability test under a catch-all: a failure is "not sent".
    template <typename Decide>
    static bool Applicable(Decide&& decide)
    {
        try {
            return static_cast<bool>(decide());
        } catch (...) {
            return false;
        }
    }

protected:
    // Shows "The value %d is not valid" and fails the exchange when value lies
    // outside [low, high] and an exchange is given.
    static void ValidateRange(CDataExchange* exchange, int value, int low, int high);

    std::int32_t m_nValue = 0;
};

// The cases of the picture-control rule, tried in this order: A composite and
// component inputs; B composite and S-Video; C an ITU R-601 input; Other.
enum class PictureCase { A, B, C, Other };
PictureCase PictureCaseOf(std::int32_t caps);

// An encode is active (any non-zero flag) / an ECL batch is active.
bool EncodingActive();
bool EclBatchActive();
