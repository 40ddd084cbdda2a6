// CEncoder's parameter accessors: one driver parameter each, with the states that allow it.

#include "src/encoder/Encoder.h"

#include "platform/driver/EncoderParamIds.h"

namespace {

// Lifts only the state condition; Access still demands a driver instance.
bool AnyState(std::uint16_t)
{
    return true;
}

// States in which ordinary parameters may be written. Recording and paused are left out, so those
// writes are refused during a take.
bool SetStates(std::uint16_t s)
{
    return s == ENCSTATE_STOPPED || s == ENCSTATE_CUED || s == ENCSTATE_WAITING;
}

// Reading is allowed wherever writing is, and also while recording or paused.
bool GetStates(std::uint16_t s)
{
    return SetStates(s) || s == ENCSTATE_RECORDING || s == ENCSTATE_PAUSED;
}

} // namespace

// The common path of the single-parameter calls. It returns E_UNEXPECTED when the instance or
// state check refuses the call, the driver's own negative code when the driver fails, and 0
// otherwise. A refused call sends nothing, so it is not reported to the driver either.
win::HRESULT CEncoder::Access(bool set, std::uint16_t id, std::int32_t value,
                              std::int32_t* answer, bool (*allowed)(std::uint16_t))
{
    // Held from the state check through the error report, so other calls that take this lock
    // cannot put a message between the send and the report.
    std::lock_guard lock(m_lock);
    // Without a driver instance nothing reaches the driver, whatever the state.
    if (!m_driver.HasInstance() || !allowed(g_wEncoderState.load()))
        return win::E_UNEXPECTED;
    // A write ignores answer and a read ignores value, which is why the wrappers pass nullptr or 0
    // for the unused one.
    const std::int32_t r = set ? m_driver.SetParam(id, value) : m_driver.GetParam(id, answer);
    // Only negative results count as failures: -5 is reported and returned as -5, while a positive
    // result such as 3 becomes 0.
    if (r < 0) {
        m_driver.ReportError(r);
        return r;
    }
    return 0;
}

// The default for writes: accepted when stopped, cued or waiting.
win::HRESULT CEncoder::SetParam(std::uint16_t id, std::int32_t value)
{
    return Access(true, id, value, nullptr, SetStates);
}

// The default for reads. The pointer is handed on without a null test, so it must point to a
// variable that outlives the call.
win::HRESULT CEncoder::GetParam(std::uint16_t id, std::int32_t* value)
{
    return Access(false, id, 0, value, GetStates);
}

// For parameters that may change during a recording, such as picture adjustment and the filters.
win::HRESULT CEncoder::SetParamAnyState(std::uint16_t id, std::int32_t value)
{
    return Access(true, id, value, nullptr, AnyState);
}

// Sends two parameters, the bitrate mode and then the rate itself. It repeats the checks of Access
// instead of calling it twice, because both sends have to happen under one hold of the lock;
// otherwise another thread's mode could land between this mode and its rate.
win::HRESULT CEncoder::SetBitrate(std::uint16_t id, std::int32_t mode, std::int32_t value)
{
    std::lock_guard lock(m_lock);
    if (!m_driver.HasInstance() || !SetStates(g_wEncoderState.load()))
        return win::E_UNEXPECTED;
    m_driver.SetParam(ENC_PARAM_BITRATE_MODE, mode); // its result is not read
    // Only this result decides the outcome, so a rejected mode with an accepted rate still returns
    // 0.
    const std::int32_t r = m_driver.SetParam(id, value);
    if (r < 0) {
        m_driver.ReportError(r);
        return r;
    }
    return 0;
}

// The one-line setters from here on pass their value through unchanged and without a range check;
// what differs is the parameter id and whether SetParam or SetParamAnyState guards it.
win::HRESULT CEncoder::SetAudioLock(std::int32_t v) { return SetParam(ENC_PARAM_AUDIO_LOCK, v); }
win::HRESULT CEncoder::SetVideoLock(std::int32_t v) { return SetParam(ENC_PARAM_VIDEO_LOCK, v); }
win::HRESULT CEncoder::SetPackSize(std::int32_t v) { return SetParam(ENC_PARAM_PACK_SIZE, v); }
win::HRESULT CEncoder::SetCsps(std::int32_t v) { return SetParam(ENC_PARAM_CSPS, v); }
win::HRESULT CEncoder::SetMultiplexerType(std::int32_t v) { return SetParam(ENC_PARAM_MULTIPLEXER_TYPE, v); }
// Calls Access directly because GetParam would apply GetStates; the value can be read in any
// state, although writing it is restricted.
win::HRESULT CEncoder::GetMultiplexerType(std::int32_t* v)
{
    return Access(false, ENC_PARAM_MULTIPLEXER_TYPE, 0, v, AnyState);
}
win::HRESULT CEncoder::SetSystemPackType(std::int32_t v) { return SetParam(ENC_PARAM_SYSTEM_PACK_TYPE, v); }
win::HRESULT CEncoder::SetPacksPerSecond(std::int32_t v) { return SetParam(ENC_PARAM_PACKS_PER_SECOND, v); }
win::HRESULT CEncoder::SetSystemHeaderInterval(std::int32_t v) { return SetParam(ENC_PARAM_SYSTEM_HEADER_INTERVAL, v); }
win::HRESULT CEncoder::SetScrStart(std::int32_t v) { return SetParam(ENC_PARAM_SCR_START, v); }
// Mode 0 goes with the multiplex rate, mode 1 with the video rate in SetVideoBitrate.
win::HRESULT CEncoder::SetMuxBitrate(std::int32_t v) { return SetBitrate(ENC_PARAM_MUX_BITRATE, 0, v); }
win::HRESULT CEncoder::GetMuxBitrate(std::int32_t* v)
{
    return Access(false, ENC_PARAM_MUX_BITRATE, 0, v, AnyState);
}
win::HRESULT CEncoder::SetAudioPacketSize(std::int32_t v) { return SetParam(ENC_PARAM_AUDIO_PACKET_SIZE, v); }
win::HRESULT CEncoder::SetVideoPacketSize(std::int32_t v) { return SetParam(ENC_PARAM_VIDEO_PACKET_SIZE, v); }
// The audio sample rate, bitrate and mode are accepted in any state, unlike the packet sizes
// above.
win::HRESULT CEncoder::SetAudioSampleRate(std::int32_t v) { return SetParamAnyState(ENC_PARAM_AUDIO_SAMPLE_RATE, v); }
win::HRESULT CEncoder::SetAudioBitrate(std::int32_t v) { return SetParamAnyState(ENC_PARAM_AUDIO_BITRATE, v); }
win::HRESULT CEncoder::SetAudioMode(std::int32_t v) { return SetParamAnyState(ENC_PARAM_AUDIO_MODE, v); }
win::HRESULT CEncoder::SetVideoFormat(std::int32_t v) { return SetParam(ENC_PARAM_VIDEO_FORMAT, v); }
// Writes the same parameter as SetVideoFormat, so the later of the two calls wins. Only a flag of
// exactly 1 sends 1; a flag of 2 sends 0.
win::HRESULT CEncoder::SetDetelecine(std::int32_t flag)
{
    return SetParam(ENC_PARAM_VIDEO_FORMAT, flag == 1 ? 1 : 0);
}
win::HRESULT CEncoder::GetVideoFormat(std::int32_t* v)
{
    return Access(false, ENC_PARAM_VIDEO_FORMAT, 0, v, AnyState);
}
win::HRESULT CEncoder::SetWindowVerticalOffset(std::int32_t v) { return SetParam(ENC_PARAM_WINDOW_VERT_OFFSET, v); }
win::HRESULT CEncoder::SetWindowHorizontalOffset(std::int32_t v) { return SetParam(ENC_PARAM_WINDOW_HORZ_OFFSET, v); }
win::HRESULT CEncoder::SetVideoBitrate(std::int32_t v) { return SetBitrate(ENC_PARAM_VIDEO_BITRATE, 1, v); }
// Has no parameter of its own: it overwrites the rate set by SetVideoBitrate, and GetVideoBitrate
// reads that same parameter.
win::HRESULT CEncoder::SetTargetVideoBitrate(std::int32_t v) { return SetVideoBitrate(v); }
win::HRESULT CEncoder::GetVideoBitrate(std::int32_t* v)
{
    return Access(false, ENC_PARAM_VIDEO_BITRATE, 0, v, AnyState);
}
win::HRESULT CEncoder::SetVbvSize(std::int32_t v) { return SetParam(ENC_PARAM_VBV_SIZE, v); }
win::HRESULT CEncoder::SetVbvInitial(std::int32_t v) { return SetParam(ENC_PARAM_VBV_INITIAL, v); }
win::HRESULT CEncoder::SetWindowHorizontalSize(std::int32_t v) { return SetParam(ENC_PARAM_WINDOW_HORZ_SIZE, v); }
win::HRESULT CEncoder::SetWindowVerticalSize(std::int32_t v) { return SetParam(ENC_PARAM_WINDOW_VERT_SIZE, v); }
win::HRESULT CEncoder::SetGopSize(std::int32_t v) { return SetParam(ENC_PARAM_GOP_SIZE, v); }
win::HRESULT CEncoder::SetIFrameDistance(std::int32_t v) { return SetParam(ENC_PARAM_IFRAME_DISTANCE, v); }
win::HRESULT CEncoder::SetReferenceDistance(std::int32_t v) { return SetParam(ENC_PARAM_REFERENCE_DISTANCE, v); }
win::HRESULT CEncoder::SetSequenceHeaderInterval(std::int32_t v) { return SetParam(ENC_PARAM_SEQUENCE_HEADER_INTERVAL, v); }
// The input source and the picture controls after it can be changed in any state, so they also
// work while recording.
win::HRESULT CEncoder::SetInputSource(std::int32_t v) { return SetParamAnyState(ENC_PARAM_INPUT_SOURCE, v); }
win::HRESULT CEncoder::SetBrightness(std::int32_t v) { return SetParamAnyState(ENC_PARAM_BRIGHTNESS, v); }
win::HRESULT CEncoder::SetContrast(std::int32_t v) { return SetParamAnyState(ENC_PARAM_CONTRAST, v); }
win::HRESULT CEncoder::SetSaturation(std::int32_t v) { return SetParamAnyState(ENC_PARAM_SATURATION, v); }
win::HRESULT CEncoder::SetHue(std::int32_t v) { return SetParamAnyState(ENC_PARAM_HUE, v); }
// Goes through GetParam, so it needs one of the five states in GetStates as well as an instance.
win::HRESULT CEncoder::GetCapabilities(std::int32_t* v) { return GetParam(ENC_PARAM_CAPABILITIES, v); }
win::HRESULT CEncoder::SetRedAdjust(std::int32_t v) { return SetParamAnyState(ENC_PARAM_RED_ADJUST, v); }
win::HRESULT CEncoder::SetGreenAdjust(std::int32_t v) { return SetParamAnyState(ENC_PARAM_GREEN_ADJUST, v); }
win::HRESULT CEncoder::SetBlueAdjust(std::int32_t v) { return SetParamAnyState(ENC_PARAM_BLUE_ADJUST, v); }
win::HRESULT CEncoder::SetYLevel(std::int32_t v) { return SetParamAnyState(ENC_PARAM_Y_LEVEL, v); }
win::HRESULT CEncoder::SetULevel(std::int32_t v) { return SetParamAnyState(ENC_PARAM_U_LEVEL, v); }
win::HRESULT CEncoder::SetVLevel(std::int32_t v) { return SetParamAnyState(ENC_PARAM_V_LEVEL, v); }

// Follows the same steps as Access, which can only carry a 32-bit answer and so cannot take the
// block.
win::HRESULT CEncoder::GetVideoAdjustBlock(VideoAdjustBlock* block)
{
    std::lock_guard lock(m_lock);
    // A null block is refused here with the same code as a wrong state, before the driver sees the
    // pointer.
    if (!block || !m_driver.HasInstance() || !GetStates(g_wEncoderState.load()))
        return win::E_UNEXPECTED;
    const std::int32_t r = m_driver.GetVideoAdjust(block);
    if (r < 0) {
        m_driver.ReportError(r);
        return r;
    }
    return 0;
}

// Both filters can be written and read in any state, as long as an instance is open.
win::HRESULT CEncoder::SetHorizontalFilter(std::int32_t v) { return SetParamAnyState(ENC_PARAM_HORIZONTAL_FILTER, v); }
win::HRESULT CEncoder::GetHorizontalFilter(std::int32_t* v)
{
    return Access(false, ENC_PARAM_HORIZONTAL_FILTER, 0, v, AnyState);
}
win::HRESULT CEncoder::SetVerticalFilter(std::int32_t v) { return SetParamAnyState(ENC_PARAM_VERTICAL_FILTER, v); }
win::HRESULT CEncoder::GetVerticalFilter(std::int32_t* v)
{
    return Access(false, ENC_PARAM_VERTICAL_FILTER, 0, v, AnyState);
}
win::HRESULT CEncoder::SetAudioAttenuation(std::int32_t v) { return SetParam(ENC_PARAM_AUDIO_ATTENUATION, v); }
// The driver receives 18 times the gain: 2 is sent as 36 and -3 as -54. The product must fit in 32
// bits, so the gain has to stay within 119304647 either way. SetAudioGainRight scales the same
// way, and the two channels are set independently.
win::HRESULT CEncoder::SetAudioGainLeft(std::int32_t gain) { return SetParam(ENC_PARAM_AUDIO_GAIN_LEFT, gain * 18); }
win::HRESULT CEncoder::SetAudioGainRight(std::int32_t gain) { return SetParam(ENC_PARAM_AUDIO_GAIN_RIGHT, gain * 18); }

// Keeps a copy of the PID beside the driver's own, which GetAudioPid falls back on.
win::HRESULT CEncoder::SetAudioPid(std::int32_t pid)
{
    m_audioPid.store(pid); // kept even when the state refuses the send
    return SetParam(ENC_PARAM_AUDIO_PID, pid);
}

// Puts the stored PID into the output first and then asks the driver. If the call is refused for
// its state or for want of an instance, the caller gets E_UNEXPECTED but still finds the stored
// PID: after SetAudioPid(100) without a driver, *pid is 100.
win::HRESULT CEncoder::GetAudioPid(std::int32_t* pid)
{
    // Tested here because the pointer is written before Access runs.
    if (!pid)
        return win::E_UNEXPECTED;
    *pid = m_audioPid.load();
    // A driver answer replaces the value in *pid only; m_audioPid keeps what SetAudioPid last
    // stored.
    return GetParam(ENC_PARAM_AUDIO_PID, pid);
}

win::HRESULT CEncoder::SetCopyrightAudio(std::int32_t v) { return SetParam(ENC_PARAM_COPYRIGHT_AUDIO, v); }
win::HRESULT CEncoder::SetPaddingPackets(std::int32_t v) { return SetParam(ENC_PARAM_PADDING_PACKETS, v); }
win::HRESULT CEncoder::SetOriginal(std::int32_t v) { return SetParam(ENC_PARAM_ORIGINAL, v); }
win::HRESULT CEncoder::SetPacketSize(std::int32_t v) { return SetParam(ENC_PARAM_PACKET_SIZE, v); }
win::HRESULT CEncoder::SetProgramPid(std::int32_t v) { return SetParam(ENC_PARAM_PROGRAM_PID, v); }
win::HRESULT CEncoder::SetUseDropFrameTimecode(std::int32_t v) { return SetParam(ENC_PARAM_DROP_FRAME_TIMECODE, v); }
win::HRESULT CEncoder::SetAllGopsClosed(std::int32_t v) { return SetParam(ENC_PARAM_ALL_GOPS_CLOSED, v); }
win::HRESULT CEncoder::SetAutoSceneDetection(std::int32_t v) { return SetParam(ENC_PARAM_AUTO_SCENE_DETECTION, v); }
win::HRESULT CEncoder::SetAltNonIntraQuantizerMatrix(std::int32_t v) { return SetParam(ENC_PARAM_ALT_NON_INTRA_QUANT_MATRIX, v); }
win::HRESULT CEncoder::SetSyncStabilizer(std::int32_t v) { return SetParam(ENC_PARAM_SYNC_STABILIZER, v); }
// Reduces the list index to a yes or no: index 0 sends 1, while index 1, 3 or a negative one sends
// 0.
win::HRESULT CEncoder::SetVideoAspectRatio(std::int32_t index)
{
    return SetParam(ENC_PARAM_ASPECT_SQUARE, index == 0 ? 1 : 0);
}
win::HRESULT CEncoder::SetAutoColorDetection(std::int32_t v) { return SetParam(ENC_PARAM_AUTO_COLOR_DETECTION, v); }
win::HRESULT CEncoder::SetRemoveSetupPedestal(std::int32_t v) { return SetParam(ENC_PARAM_REMOVE_SETUP_PEDESTAL, v); }
win::HRESULT CEncoder::SetAnalogComponentType(std::int32_t v) { return SetParam(ENC_PARAM_ANALOG_COMPONENT_TYPE, v); }
win::HRESULT CEncoder::SetVideoDelay(std::int32_t v) { return SetParam(ENC_PARAM_VIDEO_DELAY, v); }

win::HRESULT CEncoder::SetVideoPid(std::int32_t pid)
{
    // Stored before the send, as with the audio PID, so the value survives a refused or failed
    // call.
    m_videoPid.store(pid);
    return SetParam(ENC_PARAM_VIDEO_PID, pid);
}

// Works like GetAudioPid: the stored PID is the starting value, and the result code tells whether
// the driver was asked successfully.
win::HRESULT CEncoder::GetVideoPid(std::int32_t* pid)
{
    if (!pid)
        return win::E_UNEXPECTED;
    *pid = m_videoPid.load();
    return GetParam(ENC_PARAM_VIDEO_PID, pid);
}

win::HRESULT CEncoder::SetMpegType(std::int32_t v) { return SetParam(ENC_PARAM_MPEG_TYPE, v); }
// Narrower than the other reads: it uses the write states, so it returns E_UNEXPECTED while
// recording or paused.
win::HRESULT CEncoder::GetMpegType(std::int32_t* v)
{
    return Access(false, ENC_PARAM_MPEG_TYPE, 0, v, SetStates);
}
win::HRESULT CEncoder::SetVideoBitrateType(std::int32_t v) { return SetParam(ENC_PARAM_VIDEO_BITRATE_TYPE, v); }
win::HRESULT CEncoder::SetForceIFrame(std::int32_t v) { return SetParam(ENC_PARAM_FORCE_IFRAME, v); }
win::HRESULT CEncoder::SetForceSequenceHeader(std::int32_t v) { return SetParam(ENC_PARAM_FORCE_SEQUENCE_HEADER, v); }
win::HRESULT CEncoder::SetAutoFadeDetection(std::int32_t v) { return SetParam(ENC_PARAM_AUTO_FADE_DETECTION, v); }
win::HRESULT CEncoder::SetExternalFilterDelay(std::int32_t v) { return SetParam(ENC_PARAM_EXTERNAL_FILTER_DELAY, v); }
win::HRESULT CEncoder::SetPcrTimingEvenOnly(std::int32_t v) { return SetParam(ENC_PARAM_PCR_EVEN_ONLY, v); }
win::HRESULT CEncoder::SetPesHeaders(std::int32_t v) { return SetParam(ENC_PARAM_PES_HEADERS, v); }
win::HRESULT CEncoder::SetPesEveryPicture(std::int32_t v) { return SetParam(ENC_PARAM_PES_EVERY_PICTURE, v); }
win::HRESULT CEncoder::SetPesEverySequence(std::int32_t v) { return SetParam(ENC_PARAM_PES_EVERY_SEQUENCE, v); }
win::HRESULT CEncoder::SetPesPtsDts(std::int32_t v) { return SetParam(ENC_PARAM_PES_PTS_DTS, v); }
// Writes a different parameter id from SetCopyrightAudio; setting one sends nothing for the other.
win::HRESULT CEncoder::SetCopyrightAudio2(std::int32_t v) { return SetParam(ENC_PARAM_COPYRIGHT_AUDIO_2, v); }
win::HRESULT CEncoder::SetCopyrightVideo(std::int32_t v) { return SetParam(ENC_PARAM_COPYRIGHT_VIDEO, v); }
win::HRESULT CEncoder::SetAlternateDctTable(std::int32_t v) { return SetParam(ENC_PARAM_ALTERNATE_DCT_TABLE, v); }
win::HRESULT CEncoder::SetMpeg2HorizontalResolution(std::int32_t v) { return SetParam(ENC_PARAM_MPEG2_HORIZONTAL_RESOLUTION, v); }
// Sent as a plain parameter, without the bitrate mode message that SetVideoBitrate and
// SetMuxBitrate send first.
win::HRESULT CEncoder::SetPeakVideoBitrate(std::int32_t v) { return SetParam(ENC_PARAM_PEAK_VIDEO_BITRATE, v); }
win::HRESULT CEncoder::SetMinQuant(std::int32_t v) { return SetParam(ENC_PARAM_MIN_QUANT, v); }
