/*
 * Implements the rules that parameter types share, from reading capabilities to checking ranges.
 * The record tests check for null before they read the clip name. EnableControl passes its test
 * through ApplyEnable, so an exception there leaves the control as it was.
 */
#include "src/params/EclDataType.h"

#include "platform/win/MessageBox.h"
#include "src/encoder/EncodingFlags.h"
#include "src/params/EncoderInterface.h"

#include <cstdio>

std::int32_t ReadCapabilities(IEncoderControl* encoder, std::int32_t fallback)
{
    if (encoder == nullptr)
        return fallback;
    std::int32_t word = fallback;
    if (encoder->GetCapabilities(&word) != 0)
        return fallback;
    return word;
}

PictureCase PictureCaseOf(std::int32_t caps)
{
    // Several tests can match, so their order decides: caps 7 has composite, component and S-Video
    // and gives A, while caps 5 lacks component and gives B.
    if ((caps & CAP_COMPOSITE) && (caps & CAP_COMPONENT))
        return PictureCase::A;
    if ((caps & CAP_COMPOSITE) && (caps & CAP_SVIDEO))
        return PictureCase::B;
    if (caps & CAP_ITU_R601)
        return PictureCase::C;
    return PictureCase::Other;
}

bool EncodingActive()
{
    return IsEncodingActive() != 0;
}

bool EclBatchActive()
{
    return IsEclBatchActive() != 0;
}

void CEclDataType::Validate(CDataExchange*, int) const
{
}

int CEclDataType::IsAppend(std::string_view clipName)
{
    return RecordTextEqualsNoCase(clipName, "APPEND") ? 1 : 0;
}

int CEclDataType::IsAppend(const ECLRECORD* record)
{
    return record != nullptr && IsAppend(RecordText(record->szClipName)) ? 1 : 0;
}

bool CEclDataType::IsCommonEnabled(const ECLRECORD* record)
{
    return record != nullptr && !IsAppend(record) && !EncodingActive();
}

bool CEclDataType::IsNotAppend(const ECLRECORD* record)
{
    return record != nullptr && !IsAppend(record);
}

std::optional<bool> CEclDataType::EnableControl(IParamControl* control, const ECLRECORD* record)
{
    return ApplyEnable(control, [&] { return IsCommonEnabled(record); });
}

void CEclDataType::ValidateRange(CDataExchange* exchange, int value, int low, int high)
{
    // Both limits are accepted. Without an exchange there is nothing to fail, so even a value out
    // of range passes without a message.
    if (exchange == nullptr || (value >= low && value <= high))
        return;
    char text[64];
    std::snprintf(text, sizeof text, "The value %d is not valid", value);
    win::MessageBox(text, "Invalid Data", win::MB_OK);
    exchange->Fail();
}
