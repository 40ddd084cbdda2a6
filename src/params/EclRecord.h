/*
 * Defines the clip record and pins its memory layout at compile time. Because records are written
 * to files as raw bytes, the field order and sizes are part of the file format, and the assertions
 * below stop a build in which one of them moved. The text fields have lengths divisible by 4 and
 * the numbers are 4 bytes wide, which is why no padding arises. The fields themselves accept any
 * value; the ranges noted beside them are applied by CEclRecordCheck::Reconcile after an edit.
 */
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

class IEncoderControl;

// One clip: a fixed 1192-byte record of text fields and little-endian 32-bit
// integers, with no padding. It is the clip table's row, the record of clip
// list and default-settings files and an undo step's payload, so it is copied
// and written whole. Read and write its text fields through RecordText.h.
//
// Field groups: clip fields belong to one clip only (compared by
// ClipFieldsDiffer); encoder fields are the setup an "APPEND" clip shares with
// the clip it continues (copied by CopyEncoderParams); Audio Gain Left, Audio
// Gain Right and VTR # belong to neither.
struct ECLRECORD {
    // A file name, or the word "APPEND" in any letter case. There is room for 255 characters and a
    // terminator. After an edit, a name with a folder part is kept only when that folder exists
    // and can be written.
    char szClipName[256];
    char szMarkIn[16];
    char szMarkOut[16];
    char szElapsedSmpte[16];
    char szVtrName[16];
    char szComments[256];
    // An edit to one of the twelve numbers from here to nV is clamped to -128 to 127, so 200
    // becomes 127.
    std::int32_t nPedestalR;
    std::int32_t nPedestalG;
    std::int32_t nPedestalB;
    std::int32_t nGammaR;
    std::int32_t nGammaG;
    std::int32_t nGammaB;
    std::int32_t nGainR;
    std::int32_t nGainG;
    std::int32_t nGainB;
    std::int32_t nY;
    std::int32_t nU;
    std::int32_t nV;
    // Clamped to 0 to 6 on an edit, while the vertical filter stops at 2.
    std::int32_t nHorFilter;
    std::int32_t nVertFilter;
    std::int32_t nForceIFrame;
    std::int32_t nForceSequenceHeader;
    // This and the next three share the -128 to 127 range of the numbers from nPedestalR to nV.
    std::int32_t nBrightness;
    std::int32_t nContrast;
    std::int32_t nSaturation;
    std::int32_t nHue;
    // First of the encoder fields, at byte 656. An edit is held between the limits
    // CMuxBitrateConstant gives for the record, and the encoder's own mux rate then replaces it if
    // the encoder answers.
    std::int32_t nSystemBitrate;
    char szMultiplexer[16];
    char szVideoType[16];
    std::int32_t nSpareBitrate;
    char szVideoFormat[16];
    // This and the next two interlock: the GOP size is a multiple of nIFrameDistance, which is a
    // multiple of nReferenceDistance. 12, 6 and 3 fit together; 12, 5 and 3 do not. The rule is
    // applied when one of them is edited, so a record straight from a file need not keep it.
    std::int32_t nGopSize;
    std::int32_t nReferenceDistance;
    std::int32_t nIFrameDistance;
    std::int32_t nVideoDelay;
    char szInputSelect[16];
    // An edit sends this to the encoder and reads back the system bitrate alone; the video bitrate
    // stays.
    std::int32_t nAudioBitrate;
    char szAudioSampleRate[16];
    char szAudioMode[16];
    // Both gains are clamped to -10 to 10 on an edit.
    std::int32_t nAudioGainLeft;
    std::int32_t nAudioGainRight;
    char szAudioAttenuation[16];
    std::int32_t nDetelecine;
    std::int32_t nAltNonIntraQuantMatrix;
    // Held to 1 to 31 when no node list is given; with one, a number that is not a VTR node is
    // replaced by a neighbour of the previous number.
    std::int32_t nVtrNumber;
    char szVideoBitrateType[16];
    // Clamped to CVideoBitrate's limits on an edit; the encoder may then answer with another
    // value, which is stored instead.
    std::int32_t nVideoBitrate;
    // An edit of the peak cannot leave it below nVideoBitrate: a peak of 4000 beside a video
    // bitrate of 6000 becomes 6000.
    std::int32_t nPeakVideoBitrate;
    std::int32_t nTargetVideoBitrate;
    std::int32_t nMinQuant;
    std::int32_t nScrStart;
    std::int32_t nUseDropFrameTimecodes;
    std::int32_t nSystemHeaderRate;
    std::int32_t nAudioLock;
    std::int32_t nVideoLock;
    std::int32_t nOriginal;
    std::int32_t nCsps;
    char szSystemPacketType[16];
    // Edits are held to 1024 to 2324, as for nAudioPacketSize; nVideoPacketSize may reach 16384.
    std::int32_t nPacketSize;
    // Held to 1 to 32 on an edit, and the next field to 2 to 9.
    std::int32_t nPacketsPerPack;
    std::int32_t nPacksPerSecond;
    std::int32_t nVideoPacketSize;
    std::int32_t nAudioPacketSize;
    std::int32_t nPidProgram;
    std::int32_t nPidVideo;
    std::int32_t nPidAudio;
    std::int32_t nAllGopsClosed;
    std::int32_t nSequenceHeaderInterval;
    std::int32_t nWindowHorOffset;
    std::int32_t nWindowVertOffset;
    std::int32_t nWindowHorzSize;
    std::int32_t nWindowVertSize;
    char szVideoAspectRatio[16];
    char szAnalogCompType[16];
    std::int32_t nEnableVideoStabilizer;
    // Time On and Time Off have 32 bytes each, twice the room of the other short texts.
    char szTimeOn[32];
    char szTimeOff[32];
    char szElapsedScheduleTime[16];
    std::int32_t nAutoSceneDetection;
    std::int32_t nAutoColorDetection;
    std::int32_t nRemoveSetupPedestal;
    // Preroll and postroll are held to 0 to 9999 on an edit, seek accuracy to 0 to 10.
    std::int32_t nVtrPreroll;
    std::int32_t nVtrPostroll;
    std::int32_t nVtrSeekAccuracy;
    char szSmpteMode[16];
    char szEncodeMode[16];
    std::int32_t nMpeg2HorizontalResolution;
    // Both VBV numbers are held to 0 to 999999 on an edit, the initial padding packets to 0 to
    // 1000000.
    std::int32_t nVbvSize;
    std::int32_t nVbvInitial;
    std::int32_t nInitialPaddingPackets;
    std::int32_t nPatPmtInterval;
    std::int32_t nPesHeaders;
    std::int32_t nPesEveryPicture;
    std::int32_t nPesEverySequence;
    std::int32_t nPesPtsDts;
    std::int32_t nPcrTimingEvenOnly;
    std::int32_t nSpareFlag;
    std::int32_t nAutoFadeDetection;
    std::int32_t nExtFilterDelayComp;
    std::int32_t nMuxBitrateVariableVideo;
    std::int32_t nAudioBitrateVariableVideo;
    std::int32_t nCopyrightVideo;
    std::int32_t nCopyrightAudio;
    std::int32_t nAltDctCoefficientTable;

    // Copies every encoder field from source to destination; the clip fields,
    // the audio gains and the VTR number of destination stay as they were.
    static void CopyEncoderParams(const ECLRECORD* source, ECLRECORD* destination);

    // 1 when any clip field differs (texts compared exactly, case-sensitive),
    // else 0. A missing record counts as different.
    static int ClipFieldsDiffer(const ECLRECORD* a, const ECLRECORD* b);

    // Sends every encoder parameter that applies to this clip in a fixed
    // order, then (unless "APPEND") cues the encoder and lets the board settle
    // for a second, and leaves it "WAITING...". 1 when applied, 0 when the cue
    // was refused or there is no encoder. Refused parameters do not stop it.
    int ApplyToEncoder(IEncoderControl* encoder) const;
};

// A field added, removed or resized changes the total and stops the build here, before records of
// another size reach existing files.
static_assert(sizeof(ECLRECORD) == 1192);
// Records go to files as they lie in memory, and the files are little-endian.
static_assert(std::endian::native == std::endian::little);
// offsetof is only guaranteed for a standard-layout type, so virtual functions and mixed access
// levels must stay out of the struct.
static_assert(std::is_standard_layout_v<ECLRECORD>);
// Lets the record be copied as raw bytes; a std::string member would break this, since its pointer
// means nothing in a file.
static_assert(std::is_trivially_copyable_v<ECLRECORD>);
// Each field's position is pinned as well, because swapping two fields of equal size would leave
// the total at 1192 and go unnoticed.
static_assert(offsetof(ECLRECORD, szClipName) == 0);
static_assert(offsetof(ECLRECORD, szMarkIn) == 256);
static_assert(offsetof(ECLRECORD, szMarkOut) == 272);
static_assert(offsetof(ECLRECORD, szElapsedSmpte) == 288);
static_assert(offsetof(ECLRECORD, szVtrName) == 304);
static_assert(offsetof(ECLRECORD, szComments) == 320);
// The 256 bytes of comments start at 320, so the numbers begin at 576.
static_assert(offsetof(ECLRECORD, nPedestalR) == 576);
static_assert(offsetof(ECLRECORD, nPedestalG) == 580);
static_assert(offsetof(ECLRECORD, nPedestalB) == 584);
static_assert(offsetof(ECLRECORD, nGammaR) == 588);
static_assert(offsetof(ECLRECORD, nGammaG) == 592);
static_assert(offsetof(ECLRECORD, nGammaB) == 596);
static_assert(offsetof(ECLRECORD, nGainR) == 600);
static_assert(offsetof(ECLRECORD, nGainG) == 604);
static_assert(offsetof(ECLRECORD, nGainB) == 608);
static_assert(offsetof(ECLRECORD, nY) == 612);
static_assert(offsetof(ECLRECORD, nU) == 616);
static_assert(offsetof(ECLRECORD, nV) == 620);
static_assert(offsetof(ECLRECORD, nHorFilter) == 624);
static_assert(offsetof(ECLRECORD, nVertFilter) == 628);
static_assert(offsetof(ECLRECORD, nForceIFrame) == 632);
static_assert(offsetof(ECLRECORD, nForceSequenceHeader) == 636);
static_assert(offsetof(ECLRECORD, nBrightness) == 640);
static_assert(offsetof(ECLRECORD, nContrast) == 644);
static_assert(offsetof(ECLRECORD, nSaturation) == 648);
static_assert(offsetof(ECLRECORD, nHue) == 652);
static_assert(offsetof(ECLRECORD, nSystemBitrate) == 656);
static_assert(offsetof(ECLRECORD, szMultiplexer) == 660);
static_assert(offsetof(ECLRECORD, szVideoType) == 676);
static_assert(offsetof(ECLRECORD, nSpareBitrate) == 692);
static_assert(offsetof(ECLRECORD, szVideoFormat) == 696);
static_assert(offsetof(ECLRECORD, nGopSize) == 712);
static_assert(offsetof(ECLRECORD, nReferenceDistance) == 716);
static_assert(offsetof(ECLRECORD, nIFrameDistance) == 720);
static_assert(offsetof(ECLRECORD, nVideoDelay) == 724);
static_assert(offsetof(ECLRECORD, szInputSelect) == 728);
static_assert(offsetof(ECLRECORD, nAudioBitrate) == 744);
static_assert(offsetof(ECLRECORD, szAudioSampleRate) == 748);
static_assert(offsetof(ECLRECORD, szAudioMode) == 764);
static_assert(offsetof(ECLRECORD, nAudioGainLeft) == 780);
static_assert(offsetof(ECLRECORD, nAudioGainRight) == 784);
static_assert(offsetof(ECLRECORD, szAudioAttenuation) == 788);
static_assert(offsetof(ECLRECORD, nDetelecine) == 804);
static_assert(offsetof(ECLRECORD, nAltNonIntraQuantMatrix) == 808);
static_assert(offsetof(ECLRECORD, nVtrNumber) == 812);
static_assert(offsetof(ECLRECORD, szVideoBitrateType) == 816);
static_assert(offsetof(ECLRECORD, nVideoBitrate) == 832);
static_assert(offsetof(ECLRECORD, nPeakVideoBitrate) == 836);
static_assert(offsetof(ECLRECORD, nTargetVideoBitrate) == 840);
static_assert(offsetof(ECLRECORD, nMinQuant) == 844);
static_assert(offsetof(ECLRECORD, nScrStart) == 848);
static_assert(offsetof(ECLRECORD, nUseDropFrameTimecodes) == 852);
static_assert(offsetof(ECLRECORD, nSystemHeaderRate) == 856);
static_assert(offsetof(ECLRECORD, nAudioLock) == 860);
static_assert(offsetof(ECLRECORD, nVideoLock) == 864);
static_assert(offsetof(ECLRECORD, nOriginal) == 868);
static_assert(offsetof(ECLRECORD, nCsps) == 872);
static_assert(offsetof(ECLRECORD, szSystemPacketType) == 876);
static_assert(offsetof(ECLRECORD, nPacketSize) == 892);
static_assert(offsetof(ECLRECORD, nPacketsPerPack) == 896);
static_assert(offsetof(ECLRECORD, nPacksPerSecond) == 900);
static_assert(offsetof(ECLRECORD, nVideoPacketSize) == 904);
static_assert(offsetof(ECLRECORD, nAudioPacketSize) == 908);
static_assert(offsetof(ECLRECORD, nPidProgram) == 912);
static_assert(offsetof(ECLRECORD, nPidVideo) == 916);
static_assert(offsetof(ECLRECORD, nPidAudio) == 920);
static_assert(offsetof(ECLRECORD, nAllGopsClosed) == 924);
static_assert(offsetof(ECLRECORD, nSequenceHeaderInterval) == 928);
static_assert(offsetof(ECLRECORD, nWindowHorOffset) == 932);
static_assert(offsetof(ECLRECORD, nWindowVertOffset) == 936);
static_assert(offsetof(ECLRECORD, nWindowHorzSize) == 940);
static_assert(offsetof(ECLRECORD, nWindowVertSize) == 944);
static_assert(offsetof(ECLRECORD, szVideoAspectRatio) == 948);
static_assert(offsetof(ECLRECORD, szAnalogCompType) == 964);
static_assert(offsetof(ECLRECORD, nEnableVideoStabilizer) == 980);
static_assert(offsetof(ECLRECORD, szTimeOn) == 984);
// 984 plus the 32 bytes of Time On gives 1016.
static_assert(offsetof(ECLRECORD, szTimeOff) == 1016);
static_assert(offsetof(ECLRECORD, szElapsedScheduleTime) == 1048);
static_assert(offsetof(ECLRECORD, nAutoSceneDetection) == 1064);
static_assert(offsetof(ECLRECORD, nAutoColorDetection) == 1068);
static_assert(offsetof(ECLRECORD, nRemoveSetupPedestal) == 1072);
static_assert(offsetof(ECLRECORD, nVtrPreroll) == 1076);
static_assert(offsetof(ECLRECORD, nVtrPostroll) == 1080);
static_assert(offsetof(ECLRECORD, nVtrSeekAccuracy) == 1084);
static_assert(offsetof(ECLRECORD, szSmpteMode) == 1088);
static_assert(offsetof(ECLRECORD, szEncodeMode) == 1104);
static_assert(offsetof(ECLRECORD, nMpeg2HorizontalResolution) == 1120);
static_assert(offsetof(ECLRECORD, nVbvSize) == 1124);
static_assert(offsetof(ECLRECORD, nVbvInitial) == 1128);
static_assert(offsetof(ECLRECORD, nInitialPaddingPackets) == 1132);
static_assert(offsetof(ECLRECORD, nPatPmtInterval) == 1136);
static_assert(offsetof(ECLRECORD, nPesHeaders) == 1140);
static_assert(offsetof(ECLRECORD, nPesEveryPicture) == 1144);
static_assert(offsetof(ECLRECORD, nPesEverySequence) == 1148);
static_assert(offsetof(ECLRECORD, nPesPtsDts) == 1152);
static_assert(offsetof(ECLRECORD, nPcrTimingEvenOnly) == 1156);
static_assert(offsetof(ECLRECORD, nSpareFlag) == 1160);
static_assert(offsetof(ECLRECORD, nAutoFadeDetection) == 1164);
static_assert(offsetof(ECLRECORD, nExtFilterDelayComp) == 1168);
static_assert(offsetof(ECLRECORD, nMuxBitrateVariableVideo) == 1172);
static_assert(offsetof(ECLRECORD, nAudioBitrateVariableVideo) == 1176);
static_assert(offsetof(ECLRECORD, nCopyrightVideo) == 1180);
static_assert(offsetof(ECLRECORD, nCopyrightAudio) == 1184);
static_assert(offsetof(ECLRECORD, nAltDctCoefficientTable) == 1188);
