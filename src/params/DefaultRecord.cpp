/*
 * Fills a record with a complete set of starting values for a new clip. It clears the whole record
 * first and then sets the fields whose default is not zero, along with a few zeros written out. A
 * null record is ignored.
 */
#include "src/params/DefaultRecord.h"

#include "src/params/RecordText.h"
#include "src/params/ScheduleTypes.h"

#include <cstring>

void FillDefaultRecord(ECLRECORD* record)
{
    if (record == nullptr)
        return;
    ECLRECORD& r = *record;
    // Must come before the assignments. Any field not named below keeps this zero, and text fields
    // start out empty.
    std::memset(&r, 0, sizeof r);

    SetRecordText(r.szClipName, "APPEND");
    SetRecordText(r.szMarkIn, "00:00:00:00");
    SetRecordText(r.szMarkOut, "00:00:00:00");
    SetRecordText(r.szElapsedSmpte, "00:00:00:00");
    SetRecordText(r.szVtrName, "VTR Name");
    SetRecordText(r.szComments, "Comments");
    // Picture levels, filters and force flags stay 0.

    r.nSystemBitrate = 1360800;
    SetRecordText(r.szMultiplexer, "System");
    SetRecordText(r.szVideoType, "MPEG 1");
    r.nSpareBitrate = 1150000;
    SetRecordText(r.szVideoFormat, "NTSC");
    r.nGopSize = 15;
    r.nReferenceDistance = 3;
    r.nIFrameDistance = 15;
    r.nVideoDelay = 0;
    SetRecordText(r.szInputSelect, "Composite");
    // With the video bitrate of 1150000 this makes 1342000, which leaves 18800 of the system
    // bitrate for multiplex overhead.
    r.nAudioBitrate = 192000;
    // Has to match a name in the CAudioSampleRate table; this one is index 1, sent as 44100.
    SetRecordText(r.szAudioSampleRate, "44.1 KHz");
    SetRecordText(r.szAudioMode, "Stereo");
    SetRecordText(r.szAudioAttenuation, "Auto");
    r.nVtrNumber = 1;
    SetRecordText(r.szVideoBitrateType, "Constant");
    r.nVideoBitrate = 1150000;
    r.nPeakVideoBitrate = 8000000;
    r.nTargetVideoBitrate = 1150000;
    r.nAudioLock = 1;
    r.nVideoLock = 1;
    SetRecordText(r.szSystemPacketType, "Fixed");
    r.nPacketSize = 2048;
    r.nPacketsPerPack = 1;
    r.nPacksPerSecond = 2;
    r.nVideoPacketSize = 2048;
    r.nAudioPacketSize = 2048;
    r.nPidProgram = 16;
    r.nPidVideo = 27;
    r.nPidAudio = 28;
    r.nSequenceHeaderInterval = 1;
    // 352 by 240 is the usual MPEG-1 picture size for NTSC, the format set above.
    r.nWindowHorzSize = 352;
    r.nWindowVertSize = 240;
    SetRecordText(r.szVideoAspectRatio, "4:3");
    SetRecordText(r.szAnalogCompType, "714.3mV Ref");
    r.nEnableVideoStabilizer = 1;

    // Read once so that the on and off times are identical, which agrees with the elapsed time of
    // zero.
    const std::string now = CScheduleTimeType().GetText();
    SetRecordText(r.szTimeOn, now);
    SetRecordText(r.szTimeOff, now);
    SetRecordText(r.szElapsedScheduleTime, "0 00:00:00");

    r.nAutoSceneDetection = 0;
    r.nAutoColorDetection = 1;
    r.nRemoveSetupPedestal = 1;
    r.nVtrPreroll = 30;
    r.nVtrPostroll = 30;
    r.nVtrSeekAccuracy = 1;
    SetRecordText(r.szSmpteMode, "SMPTE 30");
    SetRecordText(r.szEncodeMode, "VTR Only");
    r.nMpeg2HorizontalResolution = 352;
    r.nVbvSize = 327680;
    r.nVbvInitial = 327680;
    r.nInitialPaddingPackets = 0;
    r.nPatPmtInterval = 30;
    r.nPesHeaders = 0;
    r.nPesEveryPicture = 1;
    r.nPesEverySequence = 1;
    r.nPesPtsDts = 1;
    r.nPcrTimingEvenOnly = 1;
    r.nSpareFlag = 1;
    r.nAutoFadeDetection = 1;
    r.nExtFilterDelayComp = 30;
    r.nMuxBitrateVariableVideo = 5000000;
    r.nAudioBitrateVariableVideo = 192000;
}
