/*
 * Copies the encoder setup from one clip record to another and tells whether two records differ in
 * the fields that belong to one clip. The two functions work on separate sets of fields, so a copy
 * by the first does not change what the second reports. Both reach text fields through the
 * RecordText helpers and integers directly. A field added to the record has to be put into one of
 * the lists by hand, or it is neither carried over nor noticed.
 */
#include "src/params/EclRecord.h"

#include "src/params/RecordText.h"

namespace {

// N is deduced from both arrays, so pairing two fields of different sizes fails to compile instead
// of cutting a text short.
template <std::size_t N>
void CopyText(char (&destination)[N], const char (&source)[N])
{
    SetRecordText(destination, RecordText(source));
}

template <std::size_t N>
bool TextDiffers(const char (&a)[N], const char (&b)[N])
{
    return RecordText(a) != RecordText(b);
}

} // namespace

// Goes field by field because the encoder fields are not one block: bytes 780 to 787, 812 to 815,
// 984 to 1063 and 1076 to 1087 hold fields that must keep the destination's values, so a single
// block copy from 656 on would overwrite them.
void ECLRECORD::CopyEncoderParams(const ECLRECORD* source, ECLRECORD* destination)
{
    // With one record as both source and destination there is nothing to do, and each text field
    // would be written from its own buffer.
    if (source == nullptr || destination == nullptr || source == destination)
        return;
    const ECLRECORD& s = *source;
    ECLRECORD& d = *destination;
    d.nSystemBitrate = s.nSystemBitrate;
    CopyText(d.szMultiplexer, s.szMultiplexer);
    CopyText(d.szVideoType, s.szVideoType);
    d.nSpareBitrate = s.nSpareBitrate;
    CopyText(d.szVideoFormat, s.szVideoFormat);
    d.nGopSize = s.nGopSize;
    d.nReferenceDistance = s.nReferenceDistance;
    d.nIFrameDistance = s.nIFrameDistance;
    d.nVideoDelay = s.nVideoDelay;
    CopyText(d.szInputSelect, s.szInputSelect);
    d.nAudioBitrate = s.nAudioBitrate;
    CopyText(d.szAudioSampleRate, s.szAudioSampleRate);
    CopyText(d.szAudioMode, s.szAudioMode);
    // The audio gains lie just before this field in the record and are skipped.
    CopyText(d.szAudioAttenuation, s.szAudioAttenuation);
    d.nDetelecine = s.nDetelecine;
    d.nAltNonIntraQuantMatrix = s.nAltNonIntraQuantMatrix;
    // VTR # comes just before this field in the record and stays the destination's.
    CopyText(d.szVideoBitrateType, s.szVideoBitrateType);
    d.nVideoBitrate = s.nVideoBitrate;
    d.nPeakVideoBitrate = s.nPeakVideoBitrate;
    d.nTargetVideoBitrate = s.nTargetVideoBitrate;
    d.nMinQuant = s.nMinQuant;
    d.nScrStart = s.nScrStart;
    d.nUseDropFrameTimecodes = s.nUseDropFrameTimecodes;
    d.nSystemHeaderRate = s.nSystemHeaderRate;
    d.nAudioLock = s.nAudioLock;
    d.nVideoLock = s.nVideoLock;
    d.nOriginal = s.nOriginal;
    d.nCsps = s.nCsps;
    CopyText(d.szSystemPacketType, s.szSystemPacketType);
    d.nPacketSize = s.nPacketSize;
    d.nPacketsPerPack = s.nPacketsPerPack;
    d.nPacksPerSecond = s.nPacksPerSecond;
    d.nVideoPacketSize = s.nVideoPacketSize;
    d.nAudioPacketSize = s.nAudioPacketSize;
    d.nPidProgram = s.nPidProgram;
    d.nPidVideo = s.nPidVideo;
    d.nPidAudio = s.nPidAudio;
    d.nAllGopsClosed = s.nAllGopsClosed;
    d.nSequenceHeaderInterval = s.nSequenceHeaderInterval;
    d.nWindowHorOffset = s.nWindowHorOffset;
    d.nWindowVertOffset = s.nWindowVertOffset;
    d.nWindowHorzSize = s.nWindowHorzSize;
    d.nWindowVertSize = s.nWindowVertSize;
    CopyText(d.szVideoAspectRatio, s.szVideoAspectRatio);
    CopyText(d.szAnalogCompType, s.szAnalogCompType);
    d.nEnableVideoStabilizer = s.nEnableVideoStabilizer;
    // Time On, Time Off and the elapsed schedule time lie before this field; they are clip fields
    // and are passed over.
    d.nAutoSceneDetection = s.nAutoSceneDetection;
    d.nAutoColorDetection = s.nAutoColorDetection;
    d.nRemoveSetupPedestal = s.nRemoveSetupPedestal;
    // The three VTR numbers before this field are clip fields too.
    CopyText(d.szSmpteMode, s.szSmpteMode);
    CopyText(d.szEncodeMode, s.szEncodeMode);
    d.nMpeg2HorizontalResolution = s.nMpeg2HorizontalResolution;
    d.nVbvSize = s.nVbvSize;
    d.nVbvInitial = s.nVbvInitial;
    d.nInitialPaddingPackets = s.nInitialPaddingPackets;
    d.nPatPmtInterval = s.nPatPmtInterval;
    d.nPesHeaders = s.nPesHeaders;
    d.nPesEveryPicture = s.nPesEveryPicture;
    d.nPesEverySequence = s.nPesEverySequence;
    d.nPesPtsDts = s.nPesPtsDts;
    d.nPcrTimingEvenOnly = s.nPcrTimingEvenOnly;
    d.nSpareFlag = s.nSpareFlag;
    d.nAutoFadeDetection = s.nAutoFadeDetection;
    d.nExtFilterDelayComp = s.nExtFilterDelayComp;
    d.nMuxBitrateVariableVideo = s.nMuxBitrateVariableVideo;
    d.nAudioBitrateVariableVideo = s.nAudioBitrateVariableVideo;
    d.nCopyrightVideo = s.nCopyrightVideo;
    d.nCopyrightAudio = s.nCopyrightAudio;
    d.nAltDctCoefficientTable = s.nAltDctCoefficientTable;
}

int ECLRECORD::ClipFieldsDiffer(const ECLRECORD* a, const ECLRECORD* b)
{
    // Two missing records also count as different, so 0 means that two records were really
    // compared.
    if (a == nullptr || b == nullptr)
        return 1;
    // Encoder fields, audio gains and VTR # are absent here, so records that differ only in those
    // give 0.
    const bool differ =
        TextDiffers(a->szClipName, b->szClipName)
        || TextDiffers(a->szMarkIn, b->szMarkIn)
        || TextDiffers(a->szMarkOut, b->szMarkOut)
        || TextDiffers(a->szElapsedSmpte, b->szElapsedSmpte)
        || TextDiffers(a->szVtrName, b->szVtrName)
        || TextDiffers(a->szComments, b->szComments)
        || a->nPedestalR != b->nPedestalR
        || a->nPedestalG != b->nPedestalG
        || a->nPedestalB != b->nPedestalB
        || a->nGammaR != b->nGammaR
        || a->nGammaG != b->nGammaG
        || a->nGammaB != b->nGammaB
        || a->nGainR != b->nGainR
        || a->nGainG != b->nGainG
        || a->nGainB != b->nGainB
        || a->nY != b->nY
        || a->nU != b->nU
        || a->nV != b->nV
        || a->nHorFilter != b->nHorFilter
        || a->nVertFilter != b->nVertFilter
        || a->nForceIFrame != b->nForceIFrame
        || a->nForceSequenceHeader != b->nForceSequenceHeader
        || a->nBrightness != b->nBrightness
        || a->nContrast != b->nContrast
        || a->nSaturation != b->nSaturation
        || a->nHue != b->nHue
        || TextDiffers(a->szTimeOn, b->szTimeOn)
        || TextDiffers(a->szTimeOff, b->szTimeOff)
        || TextDiffers(a->szElapsedScheduleTime, b->szElapsedScheduleTime)
        || a->nVtrPreroll != b->nVtrPreroll
        || a->nVtrPostroll != b->nVtrPostroll
        || a->nVtrSeekAccuracy != b->nVtrSeekAccuracy;
    return differ ? 1 : 0;
}
