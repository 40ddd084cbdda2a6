/*
 * Holds the rules that tie together the stream settings of an ECLRECORD: multiplex, MPEG type,
 * constant or variable rate, pack type, and the audio and video bit rates. The record is the
 * shared state. The Apply functions rewrite dependent fields once the multiplex or video type has
 * been changed in it, and the Enable functions read the same fields to decide which choices a page
 * offers. A change to one rule therefore usually needs its counterpart in another class checked
 * too.
 */
#include "src/params/StreamTypes.h"

#include "src/params/EncoderInterface.h"
#include "src/params/WindowTypes.h"

#include <cstdlib>
#include <string>

namespace {

// The record must not be null; callers place this after another test in an && chain.
bool VariableRate(const ECLRECORD* record)
{
    return RecordText(record->szVideoBitrateType) == "Variable";
}

bool SystemOrProgram(const ECLRECORD* record)
{
    const std::string_view mux = RecordText(record->szMultiplexer);
    return mux == "System" || mux == "Program";
}

// Leading blanks and a sign, then digits, as atoi reads them; no overflow.
int ReadDecimal(std::string_view text)
{
    // strtoll needs a terminated string, which a string_view does not promise. It saturates at the
    // long long limits, so the two comparisons below also catch longer numbers.
    const std::string copy(text);
    const long long value = std::strtoll(copy.c_str(), nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(value);
}

} // namespace

// --- CMultiplexerType

void CMultiplexerType::WriteToRecord(ECLRECORD* record) const
{
    if (record == nullptr)
        return;
    // Index 0 stands for both "System" and "Program", so the video type already in the record
    // picks the name; set that field first. An index outside the table is treated the same way,
    // while index 6 writes "Program" whatever the type.
    std::string_view name = Name();
    if (!kNames.Contains(m_nValue) || m_nValue == 0)
        name = RecordText(record->szVideoType) == "MPEG 2" ? "Program" : "System";
    SetRecordText(record->szMultiplexer, name);
}

void CMultiplexerType::Validate(CDataExchange* exchange, int value) const
{
    ValidateRange(exchange, value, 0, 6);
}

void CMultiplexerType::ApplyBitrateDefaults(ECLRECORD* record)
{
    if (record == nullptr)
        return;
    // Taken before the branches, so it reflects the video type the record had on entry.
    const bool mpeg2 = CMpegType(record).GetIndex() == 1;
    const std::string_view mux = RecordText(record->szMultiplexer);
    int system = 0;
    int audio = 0;
    if (mux == "System") {
        system = 1360800;
        audio = 192000;
    } else if (mux == "Transport") {
        system = 1410000;
        audio = 192000;
    } else if (mux == "Video CD") {
        // This choice fixes all three rates and forces constant MPEG 1. It must return here,
        // because the shared code below would store zero for the system and audio rates and
        // replace the video rate.
        record->nSystemBitrate = 1411200;
        record->nAudioBitrate = 224000;
        record->nVideoBitrate = 1151600;
        SetRecordText(record->szVideoBitrateType, "Constant");
        SetRecordText(record->szVideoType, "MPEG 1");
        return;
    } else if (mux == "A/V Split" || mux == "Video Only" || mux == "Audio Only") {
        system = 1342000;
        audio = 192000;
    } else {
        // Other names, "Program" among them, leave the record's rates as they were.
        return;
    }
    record->nSystemBitrate = system;
    record->nAudioBitrate = audio;
    // MPEG 2 keeps its video rate; the reserved field takes the default instead.
    if (mpeg2)
        record->nSpareBitrate = 1150000;
    else
        record->nVideoBitrate = 1150000;
}

std::optional<bool> CMultiplexerType::EnableSystemButton(IParamControl* button, const ECLRECORD* record)
{
    // The caption is updated whether or not the button ends up enabled.
    if (button != nullptr && record != nullptr)
        button->SetCaption(RecordText(record->szVideoType) == "MPEG 1" ? "System" : "Program");
    // A variable rate blocks this choice, since CVideoBitrateType::EnableVariableButton allows it
    // only with "Video Only" or "A/V Split". The rate has to return to constant first.
    return ApplyEnable(button, [&] { return IsCommonEnabled(record) && !VariableRate(record); });
}

std::optional<bool> CMultiplexerType::EnableTransportButton(IParamControl* button, const ECLRECORD* record)
{
    return ApplyEnable(button, [&] { return IsCommonEnabled(record) && !VariableRate(record); });
}

std::optional<bool> CMultiplexerType::EnableVideoCdButton(IParamControl* button, const ECLRECORD* record)
{
    // Requires MPEG 1, while EnableMpeg2Button refuses "Video CD"; together they keep the two from
    // being combined from either side.
    return ApplyEnable(button, [&] {
        return IsCommonEnabled(record) && !VariableRate(record)
               && RecordText(record->szVideoType) == "MPEG 1";
    });
}

std::optional<bool> CMultiplexerType::EnableAudioOnlyButton(IParamControl* button, const ECLRECORD* record)
{
    return EnableTransportButton(button, record);
}

// The other five types below apply this same test, so a change to the rule has to be repeated in
// each.
bool CMultiplexerType::IsApplicable(const ECLRECORD* record)
{
    return Applicable([&] { return IsNotAppend(record); });
}

// --- CMpegType

void CMpegType::Validate(CDataExchange* exchange, int value) const
{
    ValidateRange(exchange, value, 0, 1);
}

// Any video type other than the two names gets only the window reset. For the known types the rate
// returns to constant, and "System" and "Program" are swapped to suit the type, the same pairing
// WriteToRecord uses; other multiplex names stay.
void CMpegType::ApplyMpegDefaults(ECLRECORD* record, IEncoderControl* encoder)
{
    if (record == nullptr)
        return;
    ResetWindowToFullPicture(record, encoder);
    const std::int32_t caps = ReadCapabilities(encoder, 0);
    const std::string_view type = RecordText(record->szVideoType);
    const std::string_view mux = RecordText(record->szMultiplexer);
    if (type == "MPEG 1") {
        SetRecordText(record->szVideoBitrateType, "Constant");
        record->nVbvSize = 327680;
        record->nVbvInitial = 327680;
        record->nSequenceHeaderInterval = 1;
        if (mux == "Program")
            SetRecordText(record->szMultiplexer, "System");
    } else if (type == "MPEG 2") {
        SetRecordText(record->szVideoBitrateType, "Constant");
        record->nVbvSize = 1835008;
        // With the capability bit set, the initial value lies below the buffer size; otherwise the
        // two are equal.
        record->nVbvInitial = (caps & CAP_LARGE_MPEG2) != 0 ? 1651507 : 1835008;
        record->nSequenceHeaderInterval = 1;
        if (mux == "System")
            SetRecordText(record->szMultiplexer, "Program");
    }
}

std::optional<bool> CMpegType::EnableMpeg1Button(IParamControl* button, const ECLRECORD* record)
{
    // Variable rate is offered only for MPEG 2, so MPEG 1 stays blocked until the rate is
    // constant.
    return ApplyEnable(button, [&] { return IsCommonEnabled(record) && !VariableRate(record); });
}

std::optional<bool> CMpegType::EnableMpeg2Button(IParamControl* button, const ECLRECORD* record,
                                                 IEncoderControl* encoder)
{
    return ApplyEnable(button, [&] {
        return IsCommonEnabled(record) && (ReadCapabilities(encoder, 0) & CAP_MPEG2) != 0
               && RecordText(record->szMultiplexer) != "Video CD";
    });
}

std::optional<bool> CMpegType::EnableForMpeg2(IParamControl* control) const
{
    // Looks at this object's index and not at a record, so the object must be built from the
    // current record beforehand.
    return ApplyEnable(control, [&] { return m_nValue == 1 && !EncodingActive(); });
}

bool CMpegType::IsApplicable(const ECLRECORD* record)
{
    return Applicable([&] { return IsNotAppend(record); });
}

// --- CVideoBitrateType

void CVideoBitrateType::Validate(CDataExchange* exchange, int value) const
{
    ValidateRange(exchange, value, 0, 2);
}

std::optional<bool> CVideoBitrateType::EnableConstantButton(IParamControl* button, const ECLRECORD* record)
{
    // Adds no test of its own on multiplex or video type, unlike the variable button.
    return CEclDataType::EnableControl(button, record);
}

std::optional<bool> CVideoBitrateType::EnableVariableButton(IParamControl* button, const ECLRECORD* record)
{
    return ApplyEnable(button, [&] {
        // The multiplex is read before IsCommonEnabled runs, so a null record has to be turned
        // away first.
        if (!HasRecord(record))
            return false;
        const std::string_view mux = RecordText(record->szMultiplexer);
        return IsCommonEnabled(record) && (mux == "Video Only" || mux == "A/V Split")
               && RecordText(record->szVideoType) == "MPEG 2";
    });
}

bool CVideoBitrateType::IsApplicable(const ECLRECORD* record)
{
    return Applicable([&] { return IsNotAppend(record); });
}

// --- CSystemPackType

void CSystemPackType::Validate(CDataExchange* exchange, int value) const
{
    ValidateRange(exchange, value, 0, 1);
}

std::optional<bool> CSystemPackType::EnableFixedButton(IParamControl* button, const ECLRECORD* record)
{
    // Pack type is selectable only for the "System" and "Program" multiplexes; both buttons share
    // this rule.
    return ApplyEnable(button, [&] { return IsCommonEnabled(record) && SystemOrProgram(record); });
}

std::optional<bool> CSystemPackType::EnableVariableButton(IParamControl* button, const ECLRECORD* record)
{
    return EnableFixedButton(button, record);
}

bool CSystemPackType::IsApplicable(const ECLRECORD* record)
{
    return Applicable([&] { return IsNotAppend(record); });
}

// --- CAudioBitrate

CAudioBitrate::CAudioBitrate(const ECLRECORD* record)
{
    // The record itself is not changed, so its rate can differ from the snapped one held here.
    m_nValue = Snap(record != nullptr ? record->nAudioBitrate : 192000);
}

int CAudioBitrate::Snap(int rate)
{
    // Walks down from the highest rate and stops at the first midpoint reached, which relies on
    // kRates being ascending. Between 192000 and 224000 the midpoint is 208000: that value gives
    // 224000, and 207999 gives 192000. Rates beyond either end, negative ones included, take the
    // end rate.
    for (std::size_t i = kRates.size() - 1; i > 0; --i) {
        const int boundary = (kRates[i - 1] + kRates[i]) / 2;
        if (rate >= boundary)
            return kRates[i];
    }
    return kRates[0];
}

int CAudioBitrate::SetValue(int& rate)
{
    // The caller's variable receives the snapped rate too; SetValueGetText leaves its caller's
    // value alone.
    rate = Snap(rate);
    m_nValue = rate;
    return m_nValue;
}

std::string CAudioBitrate::SetValueGetText(int rate)
{
    m_nValue = Snap(rate);
    return GetText();
}

int CAudioBitrate::SetFromString(std::string_view text)
{
    // The number is taken as bits per second with no unit handling: "192 kbps" reads as 192 and
    // snaps to 32000, as does text without digits.
    m_nValue = Snap(ReadDecimal(text.substr(0, 16)));
    return m_nValue;
}

int* CAudioBitrate::GetValue(int* out) const
{
    if (out != nullptr)
        *out = m_nValue;
    return out;
}

std::string CAudioBitrate::GetText() const
{
    return std::to_string(m_nValue);
}

void CAudioBitrate::Validate(CDataExchange*, int value) const
{
    (void)Snap(value);
}

void CAudioBitrate::FillList(IParamCombo* combo)
{
    if (combo == nullptr)
        return;
    // Clearing first keeps a second fill from doubling the entries. They have the same plain
    // decimal form as GetText, and SetFromString reads them back unchanged.
    combo->ResetContent();
    for (int rate : kRates)
        combo->AddString(std::to_string(rate));
}

bool CAudioBitrate::IsApplicable(const ECLRECORD* record)
{
    return Applicable([&] { return IsNotAppend(record); });
}

// --- CVideoBitrate

CVideoBitrate::CVideoBitrate(const ECLRECORD* record)
{
    // The record's rate is taken unchecked; the range applies in SetValue and Validate.
    m_nValue = record != nullptr ? record->nVideoBitrate : 1150000;
}

int CVideoBitrate::SetValue(int& rate)
{
    // Replaced and not clamped: 16000000 becomes 1150000, not the maximum. Both limits themselves
    // are accepted.
    if (rate < kMinimum || rate > kMaximum)
        rate = 1150000;
    m_nValue = rate;
    return m_nValue;
}

int* CVideoBitrate::GetValue(int* out) const
{
    if (out != nullptr)
        *out = m_nValue;
    return out;
}

std::string CVideoBitrate::GetText() const
{
    return std::to_string(m_nValue);
}

void CVideoBitrate::Validate(CDataExchange* exchange, int value) const
{
    ValidateRange(exchange, value, kMinimum, kMaximum);
}

bool CVideoBitrate::IsApplicable(const ECLRECORD* record)
{
    return Applicable([&] { return IsNotAppend(record); });
}
