/*
 * Forms the abstract boundary between the parameter code and whatever drives the encoder board:
 * callers hold an IEncoderControl pointer and never depend on the class behind it. Values go in
 * through setters, one 32-bit integer per call, and come back through getters that write to a
 * caller's variable and keep the return value for status. The closing calls differ: they act on
 * the board or report its state, and IsBusy is a plain yes/no value rather than a status, which
 * CClipName::EnableControl uses to lock the clip name. The interface stores nothing and is purely
 * virtual, so a new method must be implemented in each concrete class before that class can be
 * created again.
 */
#pragma once

#include "platform/win/WinTypes.h"

#include <cstdint>

// What the parameter types, the record check and applying a record need of the
// encoder. The encoder window implements it; tests put a recording fake in its
// place. Setters and getters return 0 on success, a negative driver code when
// the driver refuses, or E_UNEXPECTED when the encoder's state forbids the call.
class IEncoderControl {
public:
    // Virtual so that deleting an implementation through an IEncoderControl pointer runs the
    // derived destructor.
    virtual ~IEncoderControl() = default;

    // Audio.
    virtual win::HRESULT SetAudioGainLeft(std::int32_t value) = 0;
    // Left and right gain are separate calls, each with its own status, so the second can be
    // refused after the first has taken effect.
    virtual win::HRESULT SetAudioGainRight(std::int32_t value) = 0;
    virtual win::HRESULT SetAudioAttenuation(std::int32_t value) = 0;
    virtual win::HRESULT SetAudioMode(std::int32_t value) = 0;
    virtual win::HRESULT SetAudioSampleRate(std::int32_t value) = 0;
    virtual win::HRESULT SetAudioBitrate(std::int32_t value) = 0;

    // Picture levels and adjustments.
    virtual win::HRESULT SetBrightness(std::int32_t value) = 0;
    virtual win::HRESULT SetContrast(std::int32_t value) = 0;
    virtual win::HRESULT SetHue(std::int32_t value) = 0;
    virtual win::HRESULT SetSaturation(std::int32_t value) = 0;
    virtual win::HRESULT SetYLevel(std::int32_t value) = 0;
    virtual win::HRESULT SetULevel(std::int32_t value) = 0;
    virtual win::HRESULT SetVLevel(std::int32_t value) = 0;
    virtual win::HRESULT SetRedAdjust(std::int32_t value) = 0;
    virtual win::HRESULT SetGreenAdjust(std::int32_t value) = 0;
    virtual win::HRESULT SetBlueAdjust(std::int32_t value) = 0;

    // Events and filters.
    virtual win::HRESULT SetForceSequenceHeader(std::int32_t value) = 0;
    virtual win::HRESULT SetForceIFrame(std::int32_t value) = 0;
    virtual win::HRESULT SetVerticalFilter(std::int32_t value) = 0;
    virtual win::HRESULT SetHorizontalFilter(std::int32_t value) = 0;
    virtual win::HRESULT SetAutoSceneDetection(std::int32_t value) = 0;
    virtual win::HRESULT SetDetelecine(std::int32_t value) = 0;
    // CAlternateDctCoefficientTable keeps its page control disabled through ParamRules::Never but
    // stays applicable under ParamRules::NotAppend, so a value can be due for sending although no
    // user could edit it.
    virtual win::HRESULT SetAlternateDctTable(std::int32_t value) = 0;
    virtual win::HRESULT SetAutoFadeDetection(std::int32_t value) = 0;
    // The argument is a count of frames; the neighbouring setters leave the unit of their value
    // open.
    virtual win::HRESULT SetExternalFilterDelay(std::int32_t frames) = 0;

    // Stream and bit rates.
    virtual win::HRESULT SetMpegType(std::int32_t value) = 0;
    // The answer arrives through the pointer and the return value carries only the status, so
    // check the status before using the variable.
    virtual win::HRESULT GetMpegType(std::int32_t* answer) = 0;
    virtual win::HRESULT SetMultiplexerType(std::int32_t value) = 0;
    virtual win::HRESULT SetVideoBitrateType(std::int32_t value) = 0;
    virtual win::HRESULT SetMinQuant(std::int32_t value) = 0;
    virtual win::HRESULT SetPeakVideoBitrate(std::int32_t value) = 0;
    virtual win::HRESULT SetVideoBitrate(std::int32_t value) = 0;
    virtual win::HRESULT SetTargetVideoBitrate(std::int32_t value) = 0;
    virtual win::HRESULT SetMuxBitrate(std::int32_t value) = 0;
    // Only the mux and video rates can be read back. The peak and target rates have setters but no
    // getter here, so code that needs them later must keep its own copy, for example in the
    // record.
    virtual win::HRESULT GetMuxBitrate(std::int32_t* answer) = 0;
    virtual win::HRESULT GetVideoBitrate(std::int32_t* answer) = 0;

    // System layer.
    virtual win::HRESULT SetScrStart(std::int32_t value) = 0;
    virtual win::HRESULT SetVideoDelay(std::int32_t value) = 0;
    // Carries the flag alone. The matching Smpte Mode text lives in the record and is set
    // separately by CUseDropFrameTimecode::ApplyDropFrame.
    virtual win::HRESULT SetUseDropFrameTimecode(std::int32_t value) = 0;
    virtual win::HRESULT SetSystemHeaderInterval(std::int32_t value) = 0;
    virtual win::HRESULT SetAudioLock(std::int32_t value) = 0;
    virtual win::HRESULT SetVideoLock(std::int32_t value) = 0;
    virtual win::HRESULT SetCsps(std::int32_t value) = 0;
    virtual win::HRESULT SetCopyrightAudio(std::int32_t value) = 0;
    virtual win::HRESULT SetOriginal(std::int32_t value) = 0;
    virtual win::HRESULT SetSystemPackType(std::int32_t value) = 0;
    virtual win::HRESULT SetPacketSize(std::int32_t value) = 0;
    virtual win::HRESULT SetPackSize(std::int32_t value) = 0;
    virtual win::HRESULT SetPacksPerSecond(std::int32_t value) = 0;
    virtual win::HRESULT SetVideoPacketSize(std::int32_t value) = 0;
    virtual win::HRESULT SetAudioPacketSize(std::int32_t value) = 0;
    virtual win::HRESULT SetVbvSize(std::int32_t value) = 0;
    virtual win::HRESULT SetVbvInitial(std::int32_t value) = 0;
    virtual win::HRESULT SetPesHeaders(std::int32_t value) = 0;
    virtual win::HRESULT SetPesEveryPicture(std::int32_t value) = 0;
    virtual win::HRESULT SetPesEverySequence(std::int32_t value) = 0;
    virtual win::HRESULT SetPesPtsDts(std::int32_t value) = 0;
    virtual win::HRESULT SetPcrTimingEvenOnly(std::int32_t value) = 0;
    virtual win::HRESULT SetCopyrightAudio2(std::int32_t value) = 0;
    virtual win::HRESULT SetCopyrightVideo(std::int32_t value) = 0;

    // Transport.
    virtual win::HRESULT SetPaddingPackets(std::int32_t value) = 0;
    // A transport stream PID is 13 bits wide, so usable values lie within 0 to 8191 although the
    // parameter type admits far more.
    virtual win::HRESULT SetProgramPid(std::int32_t value) = 0;
    virtual win::HRESULT SetVideoPid(std::int32_t value) = 0;
    virtual win::HRESULT SetAudioPid(std::int32_t value) = 0;

    // Video.
    virtual win::HRESULT SetVideoFormat(std::int32_t value) = 0;
    // CGopSize declares a maximum of 3000 and CIFrameDistance one of 999, but nothing in these
    // signatures enforces either bound.
    virtual win::HRESULT SetGopSize(std::int32_t value) = 0;
    virtual win::HRESULT SetIFrameDistance(std::int32_t value) = 0;
    virtual win::HRESULT SetReferenceDistance(std::int32_t value) = 0;
    virtual win::HRESULT SetAllGopsClosed(std::int32_t value) = 0;
    virtual win::HRESULT SetAnalogComponentType(std::int32_t value) = 0;
    virtual win::HRESULT SetInputSource(std::int32_t value) = 0;
    virtual win::HRESULT SetAutoColorDetection(std::int32_t value) = 0;
    virtual win::HRESULT SetRemoveSetupPedestal(std::int32_t value) = 0;
    virtual win::HRESULT SetAltNonIntraQuantizerMatrix(std::int32_t value) = 0;
    virtual win::HRESULT SetSyncStabilizer(std::int32_t value) = 0;
    // The window's offsets and sizes travel in four separate calls, so a sequence that stops
    // halfway can leave old and new values mixed.
    virtual win::HRESULT SetWindowHorizontalOffset(std::int32_t value) = 0;
    virtual win::HRESULT SetWindowVerticalOffset(std::int32_t value) = 0;
    virtual win::HRESULT SetWindowHorizontalSize(std::int32_t value) = 0;
    virtual win::HRESULT SetWindowVerticalSize(std::int32_t value) = 0;
    virtual win::HRESULT SetMpeg2HorizontalResolution(std::int32_t value) = 0;
    virtual win::HRESULT SetSequenceHeaderInterval(std::int32_t value) = 0;
    virtual win::HRESULT SetVideoAspectRatio(std::int32_t value) = 0;

    // The board's capability bits.
    virtual win::HRESULT GetCapabilities(std::int32_t* answer) = 0;

    // Cues the board (now != 0: at once, on the calling thread).
    virtual win::HRESULT Cue(int now) = 0;
    // "WAITING..." when the driver reports STOPPED; returns 1.
    virtual int SetWaiting() = 0;
    // Recording, paused, cueing, flushing, starting, preview only, test mode,
    // aborting or waiting.
    virtual int IsBusy() = 0;
};
