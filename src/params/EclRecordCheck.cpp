/*
 * Brings a clip record back into a consistent state after an edit, by comparing it with the record
 * as it was before. Reconcile walks the fields in a fixed order, corrects the first one that
 * changed along with those tied to it, and stops; a GOP size or I-frame distance edit can run on
 * into later steps. Some rules clamp or restore a value here, others are handed to the parameter's
 * own type. The bitrate rules ask the encoder for matching rates and still leave a usable value
 * when it is absent or refuses.
 */
#include "src/params/EclRecordCheck.h"

#include "platform/win/MessageBox.h"
#include "src/params/EncoderInterface.h"
#include "src/params/GopDeckTypes.h"
#include "src/params/RecordText.h"
#include "src/params/ScheduleTypes.h"
#include "src/params/SimpleTypes.h"
#include "src/params/StreamTypes.h"
#include "src/params/VideoInputTypes.h"
#include "src/params/VtrNodeList.h"
#include "src/params/WindowTypes.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A distance of 0 (possible in a record read from a file) divides nothing but 0.
bool IsMultiple(int value, int divisor)
{
    // Zero is tested first because value % 0 is undefined. 12 % 5 leaves 2, so 12 is no multiple
    // of 5; 0 is a multiple of any other divisor.
    return divisor == 0 ? value == 0 : value % divisor == 0;
}

template <std::size_t N>
bool TextChanged(const char (&a)[N], const char (&b)[N])
{
    return RecordText(a) != RecordText(b);
}

struct Range {
    std::int32_t ECLRECORD::*field;
    int low;
    int high;
};

// Clamps the first field of the list that the edit changed; true when one had.
bool ClampFirstChanged(ECLRECORD* edited, const ECLRECORD* previous, std::initializer_list<Range> ranges)
{
    for (const Range& range : ranges) {
        if (edited->*range.field != previous->*range.field) {
            edited->*range.field = std::clamp(edited->*range.field, range.low, range.high);
            // A value already in range ends the search too, since the changed field has been
            // found; a second changed field in the same list is left alone.
            return true;
        }
    }
    return false;
}

enum class GivenRate { Video, Mux };

// Hands the encoder the record's multiplexer, audio rate and the given rate,
// then cues it so that it recomputes the rates. Stops at the first refusal.
bool SendRates(IEncoderControl* encoder, const ECLRECORD& record, GivenRate given)
{
    if (encoder->SetMultiplexerType(CMultiplexerType(&record).GetDriverCode()) != 0)
        return false;
    if (encoder->SetAudioBitrate(record.nAudioBitrate) != 0)
        return false;
    const win::HRESULT rate = given == GivenRate::Video ? encoder->SetVideoBitrate(record.nVideoBitrate)
                                                        : encoder->SetMuxBitrate(record.nSystemBitrate);
    if (rate != 0)
        return false;
    return encoder->Cue(1) == 0;
}

// Reads the encoder's rates back into the record, each only when it answers;
// true when every asked rate was read.
bool ReadRates(IEncoderControl* encoder, ECLRECORD* record, bool mux, bool video)
{
    bool all = true;
    if (mux) {
        std::int32_t value = 0;
        if (encoder->GetMuxBitrate(&value) == 0)
            record->nSystemBitrate = value;
        else
            all = false;
    }
    if (video) {
        std::int32_t value = 0;
        if (encoder->GetVideoBitrate(&value) == 0)
            record->nVideoBitrate = value;
        else
            all = false;
    }
    return all;
}

// The encoder's rates for the record; false without an encoder or when any
// step was refused or failed.
bool ExchangeRates(IEncoderControl* encoder, ECLRECORD* record, GivenRate given, bool readMux, bool readVideo)
{
    if (encoder == nullptr)
        return false;
    try {
        if (!SendRates(encoder, *record, given))
            return false;
        // Into a copy, so that a failed exchange stores nothing half-read.
        ECLRECORD answer = *record;
        const bool all = ReadRates(encoder, &answer, readMux, readVideo);
        // A rate that was refused or not asked for still has its old value in the copy, so storing
        // both changes only what was read. A false result can therefore come with one new rate.
        record->nSystemBitrate = answer.nSystemBitrate;
        record->nVideoBitrate = answer.nVideoBitrate;
        return all;
    } catch (...) {
        // An exception from the encoder counts as a refusal, and the record has not been touched
        // by then.
        return false;
    }
}

bool IsWritableFolder(const std::string& folder)
{
    struct stat info {};
    // stat follows links, so a link to a folder passes. access tests the real user's rights and
    // creates no file.
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && ::access(folder.c_str(), W_OK) == 0;
}

} // namespace

// Shortens a name that is too long and otherwise keeps it or puts the whole previous name back:
// "/video/new.mpg" stays if "/video" is a writable folder.
void CEclRecordCheck::ReconcileClipName(ECLRECORD* edited, const ECLRECORD* previous)
{
    std::string name(RecordText(edited->szClipName));
    const std::string previousName(RecordText(previous->szClipName));
    if (name.empty()) {
        SetRecordText(edited->szClipName, previousName);
        return;
    }
    // What the field holds with its terminator.
    if (name.size() > sizeof edited->szClipName - 1) {
        name.resize(sizeof edited->szClipName - 1);
        SetRecordText(edited->szClipName, name);
    }
    // Either separator marks a folder part; a name without one is taken as typed.
    const std::size_t last = name.find_last_of("\\/");
    if (last == std::string::npos)
        return;
    // A separator at position 0 means the root folder, for which substr(0, 0) would give an empty
    // path: "/new.mpg" is tested as "/".
    const std::string folder = last == 0 ? std::string(1, name[0]) : name.substr(0, last);
    // A name ending in a separator has a folder but no file, so it is turned down without asking
    // the file system.
    if (last + 1 == name.size() || !IsWritableFolder(folder))
        SetRecordText(edited->szClipName, previousName);
}

// Each test reads the current value of edited, so a field altered by an earlier step counts as
// changed in a later one. Every path returns 1, whether or not something was corrected, so the
// result tells nothing about the edit.
int CEclRecordCheck::Reconcile(ECLRECORD* edited, const ECLRECORD* previous, IEncoderControl* encoder,
                               IVtrNodeList* link)
{
    if (edited == nullptr || previous == nullptr)
        return 1;
    ECLRECORD& e = *edited;
    const ECLRECORD& p = *previous;

    // The GOP numbers interlock: the GOP a multiple of the I-frame distance,
    // that a multiple of the reference distance.
    if (e.nGopSize != p.nGopSize) {
        e.nGopSize = std::clamp(e.nGopSize, 0, CGopSize::kMaximum);
        // Take GOP 15, I-frame 3, reference 3 and a new GOP of 14, within the limits. 14 is no
        // multiple of 3, so the I-frame distance becomes 14, and for the same reason the reference
        // distance becomes 1.
        if (!IsMultiple(e.nGopSize, e.nIFrameDistance)) {
            e.nIFrameDistance = e.nGopSize;
            if (!IsMultiple(e.nIFrameDistance, e.nReferenceDistance))
                e.nReferenceDistance = 1;
        }
    }
    // Also entered when the step above changed this distance. If the clamp then lowers it, the GOP
    // size follows, so the two still fit.
    if (e.nIFrameDistance != p.nIFrameDistance) {
        e.nIFrameDistance = std::clamp(e.nIFrameDistance, 0, CIFrameDistance::kMaximum);
        if (!IsMultiple(e.nGopSize, e.nIFrameDistance))
            e.nGopSize = e.nIFrameDistance;
        if (!IsMultiple(e.nIFrameDistance, e.nReferenceDistance))
            e.nReferenceDistance = 1;
    }
    // Entered for an edit or for a reset to 1 above. 1 divides everything, so a reset moves
    // nothing more; an edit from 3 to 2 beside an I-frame distance of 15 sets all three numbers to
    // 2.
    if (e.nReferenceDistance != p.nReferenceDistance) {
        // A reference distance below 1 means nothing to the encoder.
        e.nReferenceDistance = std::max(e.nReferenceDistance, 1);
        if (!IsMultiple(e.nIFrameDistance, e.nReferenceDistance)) {
            e.nGopSize = e.nReferenceDistance;
            e.nIFrameDistance = e.nReferenceDistance;
        }
        return 1;
    }

    // From here on a branch that applies returns at once, so values set by a type's defaults are
    // not taken for further edits by the tests below.
    if (TextChanged(e.szVideoFormat, p.szVideoFormat)) {
        CVideoFormat::ApplyFormatDefaults(edited, encoder);
        return 1;
    }
    if (TextChanged(e.szVideoType, p.szVideoType)) {
        CMpegType::ApplyMpegDefaults(edited, encoder);
        return 1;
    }
    if (TextChanged(e.szClipName, p.szClipName)) {
        ReconcileClipName(edited, previous);
        return 1;
    }
    if (TextChanged(e.szSmpteMode, p.szSmpteMode)) {
        CSmpteModeType::ApplySmpteDefaults(edited);
        return 1;
    }
    if (TextChanged(e.szVideoAspectRatio, p.szVideoAspectRatio)) {
        CVideoAspectRatio::ApplyAspectDefaults(edited, encoder);
        return 1;
    }
    if (e.nMpeg2HorizontalResolution != p.nMpeg2HorizontalResolution) {
        CMpeg2HorizontalResolutionType::ApplyResolutionDefaults(edited, encoder);
        return 1;
    }
    if (e.nUseDropFrameTimecodes != p.nUseDropFrameTimecodes) {
        CUseDropFrameTimecode::ApplyDropFrame(edited);
        return 1;
    }
    if (ClampFirstChanged(edited, previous,
                          {{&ECLRECORD::nVtrPreroll, 0, 9999},
                           {&ECLRECORD::nVtrPostroll, 0, 9999},
                           {&ECLRECORD::nVtrSeekAccuracy, 0, 10}}))
        return 1;

    if (e.nWindowHorzSize != p.nWindowHorzSize) {
        CWindowHorizontalSizeType().Adjust(edited, encoder);
        return 1;
    }
    if (e.nWindowVertSize != p.nWindowVertSize) {
        CWindowVerticalSizeType().Adjust(edited, encoder);
        return 1;
    }
    if (e.nWindowVertOffset != p.nWindowVertOffset) {
        CWindowVerticalOffsetType().Adjust(edited, encoder);
        return 1;
    }
    if (e.nWindowHorOffset != p.nWindowHorOffset) {
        CWindowHorizontalOffsetType().Adjust(edited, encoder);
        return 1;
    }

    if (ClampFirstChanged(edited, previous,
                          {{&ECLRECORD::nPacketSize, 1024, 2324},
                           {&ECLRECORD::nPacketsPerPack, 1, 32},
                           {&ECLRECORD::nPacksPerSecond, 2, 9},
                           {&ECLRECORD::nVideoPacketSize, 1024, 16384},
                           {&ECLRECORD::nAudioPacketSize, 1024, 2324}}))
        return 1;

    // With a list, a number that is no node is replaced by one sought from the previous number,
    // not from the typed one: 5 typed over 3 asks for the node after 3.
    if (e.nVtrNumber != p.nVtrNumber) {
        if (link == nullptr)
            e.nVtrNumber = std::clamp(e.nVtrNumber, 1, 31);
        else if (!link->IsVtrNode(e.nVtrNumber))
            e.nVtrNumber = e.nVtrNumber > p.nVtrNumber ? link->NextVtrNode(p.nVtrNumber)
                                                       : link->PrevVtrNode(p.nVtrNumber);
        return 1;
    }

    if (e.nDetelecine != p.nDetelecine) {
        CDetelecine detelecine;
        detelecine.SetValue(e.nDetelecine);
        detelecine.ApplyDetelecine(edited);
        return 1;
    }

    if (ClampFirstChanged(edited, previous,
                          {{&ECLRECORD::nPedestalR, -128, 127}, {&ECLRECORD::nPedestalG, -128, 127},
                           {&ECLRECORD::nPedestalB, -128, 127}, {&ECLRECORD::nGammaR, -128, 127},
                           {&ECLRECORD::nGammaG, -128, 127},    {&ECLRECORD::nGammaB, -128, 127},
                           {&ECLRECORD::nGainR, -128, 127},     {&ECLRECORD::nGainG, -128, 127},
                           {&ECLRECORD::nGainB, -128, 127},     {&ECLRECORD::nY, -128, 127},
                           {&ECLRECORD::nU, -128, 127},         {&ECLRECORD::nV, -128, 127},
                           {&ECLRECORD::nBrightness, -128, 127}, {&ECLRECORD::nContrast, -128, 127},
                           {&ECLRECORD::nSaturation, -128, 127}, {&ECLRECORD::nHue, -128, 127}}))
        return 1;

    if (ClampFirstChanged(edited, previous,
                          {{&ECLRECORD::nVertFilter, 0, 2},
                           {&ECLRECORD::nHorFilter, 0, 6},
                           {&ECLRECORD::nAudioGainLeft, -10, 10},
                           {&ECLRECORD::nAudioGainRight, -10, 10},
                           {&ECLRECORD::nVbvSize, 0, 999999},
                           {&ECLRECORD::nVbvInitial, 0, 999999},
                           {&ECLRECORD::nInitialPaddingPackets, 0, 1000000}}))
        return 1;

    if (e.nPeakVideoBitrate != p.nPeakVideoBitrate) {
        if (e.nVideoBitrate > e.nPeakVideoBitrate)
            e.nPeakVideoBitrate = e.nVideoBitrate;
        else
            e.nPeakVideoBitrate = std::min(e.nPeakVideoBitrate, CVideoBitrate::kMaximum);
        return 1;
    }

    if (TextChanged(e.szMultiplexer, p.szMultiplexer)) {
        // Only this exchange has a fallback: on any failure the multiplexer type's bitrate
        // defaults are applied. The other bitrate edits ignore the result and keep what the record
        // holds.
        if (!ExchangeRates(encoder, edited, GivenRate::Video, true, true))
            CMultiplexerType::ApplyBitrateDefaults(edited);
        return 1;
    }
    if (e.nVideoBitrate != p.nVideoBitrate) {
        e.nVideoBitrate = std::clamp(e.nVideoBitrate, CVideoBitrate::kMinimum, CVideoBitrate::kMaximum);
        ExchangeRates(encoder, edited, GivenRate::Video, true, true);
        return 1;
    }
    if (e.nSystemBitrate != p.nSystemBitrate) {
        const int minimum = CMuxBitrateConstant::GetMinimum(edited);
        const int maximum = CMuxBitrateConstant::GetMaximum(edited);
        // The minimum is applied last and so wins if the limits ever cross, a case in which
        // std::clamp would be undefined.
        if (e.nSystemBitrate > maximum)
            e.nSystemBitrate = maximum;
        if (e.nSystemBitrate < minimum)
            e.nSystemBitrate = minimum;
        ExchangeRates(encoder, edited, GivenRate::Mux, true, true);
        return 1;
    }
    if (e.nAudioBitrate != p.nAudioBitrate) {
        // The video bitrate is the fixed input here, so only the mux bitrate is read back.
        ExchangeRates(encoder, edited, GivenRate::Video, true, false);
        return 1;
    }
    // Reached by edits to fields without a rule above, and by a GOP or I-frame edit that left the
    // reference distance alone.
    return 1;
}

void CEclRecordCheck::ShowError() const
{
    win::MessageBox(m_strError, m_strCaption, win::MB_OK | win::MB_ICONERROR);
}
