/*
 * Converts the audio settings of a record for the encoder and decides when their controls are
 * enabled and when the values are sent. Mode, sample rate and attenuation are tied to clips that
 * are not appends, while the gain keeps its own range and its own enable rule.
 */
#include "src/params/AudioTypes.h"

std::optional<bool> CAudioMode::EnableControl(IParamControl* control, const ECLRECORD* record)
{
    return CEclDataType::EnableControl(control, record);
}

bool CAudioMode::IsApplicable(const ECLRECORD* record)
{
    return Applicable([&] { return IsNotAppend(record); });
}

int CAudioSampleRate::GetSampleRate() const
{
    switch (m_nValue) {
    // Index 1 and any unexpected index give 44100, in line with kFallback.
    case 0: return 32000;
    case 2: return 48000;
    default: return 44100;
    }
}

std::optional<bool> CAudioSampleRate::EnableControl(IParamControl* control, const ECLRECORD* record)
{
    return CEclDataType::EnableControl(control, record);
}

bool CAudioSampleRate::IsApplicable(const ECLRECORD* record)
{
    return Applicable([&] { return IsNotAppend(record); });
}

std::optional<bool> CAudioAttenuation::EnableControl(IParamControl* control, const ECLRECORD* record,
                                                     IEncoderControl* encoder)
{
    return ApplyEnable(control, [&] {
        const std::int32_t caps = ReadCapabilities(encoder, CAP_AUDIO_ATTENUATION);
        // Needs both the common rule for the record and the board's capability bit. IsApplicable
        // below does not look at the capability.
        return IsCommonEnabled(record) && (caps & CAP_AUDIO_ATTENUATION) != 0;
    });
}

bool CAudioAttenuation::IsApplicable(const ECLRECORD* record)
{
    return Applicable([&] { return IsNotAppend(record); });
}

int CAudioGain::SetValue(int& value)
{
    // Out of range means no gain, not the nearest limit: 11 becomes 0, not 10.
    if (value < kMinimum || value > kMaximum)
        value = 0;
    m_nValue = value;
    return m_nValue;
}

int* CAudioGain::GetValue(int* out) const
{
    if (out != nullptr)
        *out = m_nValue;
    return out;
}

std::string CAudioGain::GetText() const
{
    return std::to_string(m_nValue) + " dB";
}

void CAudioGain::Validate(CDataExchange* exchange, int value) const
{
    ValidateRange(exchange, value, kMinimum, kMaximum);
}

std::optional<bool> CAudioGain::EnableControl(IParamControl* control, const ECLRECORD*)
{
    return ApplyEnable(control, [] { return !EclBatchActive(); });
}
