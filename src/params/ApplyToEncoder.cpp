/*
 * Sends the settings of one ECL record to the encoder and readies it for the clip. Audio gains,
 * picture levels and filters go out unconditionally; the other settings go out only when their
 * type class finds them applicable to the record. A clip that is not an append is then cued and
 * given time to settle, and both kinds end with SetWaiting. The settle wait is a process-wide
 * function pointer that SetCueSettleWait swaps.
 */
#include "src/params/ApplyToEncoder.h"

#include "platform/win/Tick.h"
#include "src/params/AudioTypes.h"
#include "src/params/EclRecord.h"
#include "src/params/EncoderInterface.h"
#include "src/params/GopDeckTypes.h"
#include "src/params/PidTypes.h"
#include "src/params/SimpleTypes.h"
#include "src/params/StreamTypes.h"
#include "src/params/VideoInputTypes.h"
#include "src/params/WindowTypes.h"

#include <atomic>

namespace {

// Has exactly the signature of CueSettleWait, so its address can be stored in the pointer below.
void RealSleep(std::uint32_t milliseconds)
{
    win::Sleep(milliseconds);
}

// Never null, because SetCueSettleWait turns nullptr into RealSleep; ApplyToEncoder therefore
// calls it without a check. Being atomic, it can be swapped on one thread while another loads it.
std::atomic<CueSettleWait> g_cueSettleWait{&RealSleep};

} // namespace

// The exchange stores the new function and fetches the old one in a single step. A caller that
// keeps the result can pass it back later to restore the earlier wait.
CueSettleWait SetCueSettleWait(CueSettleWait wait)
{
    return g_cueSettleWait.exchange(wait != nullptr ? wait : &RealSleep);
}

// Returns 1 when the encoder has been set to waiting, and 0 for a null encoder or a refused cue.
// Only the cue's answer is checked, not those of the setters. A setting that is not applicable is
// not sent at all, so nothing here resets it to a default. Settings kept as text pass through
// their type class, which yields an index, a rate or a driver code; most plain numbers are sent as
// they stand in the record.
int ECLRECORD::ApplyToEncoder(IEncoderControl* encoder) const
{
    if (encoder == nullptr)
        return 0;
    const ECLRECORD* r = this;
    IEncoderControl& e = *encoder;

    // Sent for every clip, "APPEND" included: they adjust the running stream.
    e.SetAudioGainLeft(nAudioGainLeft);
    e.SetAudioGainRight(nAudioGainRight);
    // Attenuation, mode and sample rate depend on the clip not being an append, unlike the gains
    // before them and the picture levels after them.
    if (CAudioAttenuation::IsApplicable(r))
        e.SetAudioAttenuation(CAudioAttenuation(r).GetIndex());
    if (CAudioMode::IsApplicable(r))
        e.SetAudioMode(CAudioMode(r).GetIndex());
    // Goes out in Hz, not as a list index: "48 KHz" at index 2 is sent as 48000.
    if (CAudioSampleRate::IsApplicable(r))
        e.SetAudioSampleRate(CAudioSampleRate(r).GetSampleRate());
    e.SetBrightness(nBrightness);
    e.SetContrast(nContrast);
    e.SetHue(nHue);
    e.SetSaturation(nSaturation);
    e.SetYLevel(nY);
    e.SetULevel(nU);
    e.SetVLevel(nV);
    // The three adjustments come from one object built from the record, so they are derived
    // together.
    const CRgbColor colors(r);
    e.SetRedAdjust(colors.GetRed());
    e.SetGreenAdjust(colors.GetGreen());
    e.SetBlueAdjust(colors.GetBlue());
    e.SetForceSequenceHeader(nForceSequenceHeader);
    e.SetForceIFrame(nForceIFrame);
    e.SetVerticalFilter(nVertFilter);
    e.SetHorizontalFilter(nHorFilter);

    if (CAutoSceneChangeDetecion::IsApplicable(r))
        e.SetAutoSceneDetection(nAutoSceneDetection);
    if (CDetelecine::IsApplicable(r))
        e.SetDetelecine(nDetelecine);
    if (CAlternateDctCoefficientTable::IsApplicable(r))
        e.SetAlternateDctTable(nAltDctCoefficientTable);
    if (CMpegType::IsApplicable(r))
        e.SetMpegType(CMpegType(r).GetIndex());
    // CMpegOutput asks the encoder for its multiplexer type to decide how many files to open and
    // with which extensions, so this setting also shapes the output files.
    if (CMultiplexerType::IsApplicable(r))
        e.SetMultiplexerType(CMultiplexerType(r).GetDriverCode());
    if (CVideoBitrateType::IsApplicable(r))
        e.SetVideoBitrateType(CVideoBitrateType(r).GetDriverCode());
    if (CAverageMinimumQuantization::IsApplicable(r))
        e.SetMinQuant(CAverageMinimumQuantization(r).Value());
    if (CVideoBitrateMax::IsApplicable(r))
        e.SetPeakVideoBitrate(CVideoBitrateMax(r).Value());
    if (CAudioBitrate::IsApplicable(r))
        e.SetAudioBitrate(CAudioBitrate(r).GetBitrate());
    if (CVideoBitrate::IsApplicable(r))
        e.SetVideoBitrate(nVideoBitrate);
    if (CScrStart::IsApplicable(r))
        e.SetScrStart(nScrStart);
    if (CVideoDelay::IsApplicable(r))
        e.SetVideoDelay(nVideoDelay);
    if (CUseDropFrameTimecode::IsApplicable(r))
        e.SetUseDropFrameTimecode(nUseDropFrameTimecodes);
    if (CSystemHeaderInterval::IsApplicable(r))
        e.SetSystemHeaderInterval(nSystemHeaderRate);
    if (CAutoLockType::IsApplicable(r))
        e.SetAudioLock(nAudioLock);
    if (CVideoLock::IsApplicable(r))
        e.SetVideoLock(nVideoLock);
    if (CCsps::IsApplicable(r))
        e.SetCsps(nCsps);
    if (CCopyrightAudio::IsApplicable(r))
        e.SetCopyrightAudio(nCopyrightAudio);
    if (COriginal::IsApplicable(r))
        e.SetOriginal(nOriginal);
    if (CSystemPackType::IsApplicable(r))
        e.SetSystemPackType(CSystemPackType(r).GetIndex());
    if (CPacketSize::IsApplicable(r))
        e.SetPacketSize(nPacketSize);
    // The encoder is given a pack size, which is worked out from the record; nPacketsPerPack
    // itself is not sent.
    if (CPacketsPerPack::IsApplicable(r))
        e.SetPackSize(CPacketsPerPack::PackSize(r));
    if (CPacketsPerSecond::IsApplicable(r))
        e.SetPacksPerSecond(nPacksPerSecond);
    if (CVideoPacketSize::IsApplicable(r))
        e.SetVideoPacketSize(nVideoPacketSize);
    if (CAudioPacketSize::IsApplicable(r))
        e.SetAudioPacketSize(nAudioPacketSize);
    if (CVbvSize::IsApplicable(r))
        e.SetVbvSize(nVbvSize);
    if (CVbvInitial::IsApplicable(r))
        e.SetVbvInitial(nVbvInitial);
    if (CPaddingPackets::IsApplicable(r))
        e.SetPaddingPackets(nInitialPaddingPackets);
    if (CProgramPid::IsApplicable(r))
        e.SetProgramPid(nPidProgram);
    if (CVideoPid::IsApplicable(r))
        e.SetVideoPid(nPidVideo);
    if (CAudioPid::IsApplicable(r))
        e.SetAudioPid(nPidAudio);
    if (CVideoFormat::IsApplicable(r))
        e.SetVideoFormat(CVideoFormat(r).GetIndex());
    if (CGopSize::IsApplicable(r))
        e.SetGopSize(nGopSize);
    if (CIFrameDistance::IsApplicable(r))
        e.SetIFrameDistance(nIFrameDistance);
    if (CReferenceDistance::IsApplicable(r))
        e.SetReferenceDistance(nReferenceDistance);
    if (CAllGopsClosed::IsApplicable(r))
        e.SetAllGopsClosed(nAllGopsClosed);
    if (CAnalogComponentType::IsApplicable(r))
        e.SetAnalogComponentType(CAnalogComponentType(r).GetDriverCode());
    if (CInputSourceType::IsApplicable(r))
        e.SetInputSource(CInputSourceType(r).GetDriverCode());
    if (CAutomaticColorDetection::IsApplicable(r))
        e.SetAutoColorDetection(nAutoColorDetection);
    if (CRemoveSetupPedestal::IsApplicable(r))
        e.SetRemoveSetupPedestal(nRemoveSetupPedestal);
    if (CAltNonIntraQuantizerMatrix::IsApplicable(r))
        e.SetAltNonIntraQuantizerMatrix(nAltNonIntraQuantMatrix);
    if (CEnableSyncStabilizer::IsApplicable(r))
        e.SetSyncStabilizer(nEnableVideoStabilizer);
    if (CWindowHorizontalOffsetType::IsApplicable(r))
        e.SetWindowHorizontalOffset(nWindowHorOffset);
    if (CWindowVerticalOffsetType::IsApplicable(r))
        e.SetWindowVerticalOffset(nWindowVertOffset);
    if (CWindowHorizontalSizeType::IsApplicable(r))
        e.SetWindowHorizontalSize(nWindowHorzSize);
    if (CWindowVerticalSizeType::IsApplicable(r))
        e.SetWindowVerticalSize(nWindowVertSize);
    // The only guard here that also takes the encoder, so its answer can depend on more than the
    // record.
    if (CMpeg2HorizontalResolutionType::IsApplicable(r, encoder))
        e.SetMpeg2HorizontalResolution(nMpeg2HorizontalResolution);
    if (CSequenceHeaderInterval::IsApplicable(r))
        e.SetSequenceHeaderInterval(nSequenceHeaderInterval);
    if (CVideoAspectRatio::IsApplicable(r))
        e.SetVideoAspectRatio(CVideoAspectRatio(r).GetIndex());

    // The cue comes after all the settings. An append clip skips it, and the wait too, because it
    // continues a stream that is already running.
    if (!CEclDataType::IsAppend(r)) {
        // Any nonzero answer is a failure. The settings sent so far stay with the encoder, but it
        // is not set to waiting.
        if (e.Cue(1) != 0)
            return 0;
        // Blocks the calling thread for 1000 milliseconds with the real sleep. The pointer is
        // loaded at each call, so a replacement takes effect from the next cue.
        g_cueSettleWait.load()(kCueSettleMilliseconds);
    }
    e.SetWaiting();
    return 1;
}
