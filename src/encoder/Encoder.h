#pragma once
// The hidden "Encoder Window": the one owner of the encoder board's driver connection. It runs the
// encoder's state machine (cue, record, pause, resume, stop, the waiting state), reacts to the
// driver's notifications, fetches the encoded buffers and hands them to the preview and the
// output files, offers one accessor per driver parameter, and reports its state, time code, free
// space, file name and multiplex rate to the windows registered with it.
//
// The object is built anywhere; Create() makes the window on the calling thread, which must run a
// message loop (the encoder thread), and DestroyWindow() must run on that thread too. The other
// operations may be called from any thread: each driver message with its state update is one
// operation under the encoder's lock, and nothing is sent to another thread's window, shown in a
// box or handed to the preview while that lock is held.

#include "platform/win/NamedEvent.h"
#include "platform/win/Window.h"
#include "src/encoder/EncoderDriver.h"
#include "platform/driver/EncoderProtocol.h"
#include "src/encoder/EncoderState.h"
#include "src/encoder/MpegOutput.h"
#include "src/encoder/MultiplexerTypeSource.h"
#include "src/encoder/PreviewSink.h"
#include "src/params/EncoderInterface.h"
#include "src/params/TimeCode.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class CEncoder : public IEncoderControl, public IMultiplexerTypeSource {
public:
    static constexpr const char* kWindowName = "Encoder Window";
    static constexpr const char* kErrorEventName = "ENCODER_ERROR";
    static constexpr const char* kReadyEventName = "ENCODE READY";
    static constexpr const char* kDriverFailedText =
        "MPEG Audio/Video Encoder Driver Failed To Open\n";
    // How long a stop the driver keeps refusing is repeated, and the pause between tries.
    static constexpr win::DWORD kStopBoundMs = 5000;
    static constexpr win::DWORD kStopRetryMs = 20;
    // How long closing the window waits for a running flush to end.
    static constexpr win::DWORD kCloseFlushBoundMs = 5000;
    // A descriptor claiming more than this is taken as broken.
    static constexpr std::uint32_t kMaxBufferLength = 64u << 20;

    CEncoder();
    ~CEncoder() override;
    CEncoder(const CEncoder&) = delete;
    CEncoder& operator=(const CEncoder&) = delete;

    // Window life, on the hosting thread. Create opens the driver and reports to the owner.
    bool Create();
    void DestroyWindow();
    win::HWND GetSafeHwnd() const { return m_hwnd.load(); }

    // Transport: 0, the driver's negative code when it refuses, or E_UNEXPECTED when the state
    // does not allow the command (nothing is then sent).
    win::HRESULT Cue(int now) override;
    // `sent`, when given, tells whether a record or resume reached the driver.
    win::HRESULT Record(const EncoderStartBlock* block = nullptr, bool* sent = nullptr);
    win::HRESULT Pause();
    win::HRESULT Stop();

    // The waiting state of unattended encodes.
    int SetWaiting() override;
    int ArmWaiting();
    int DisarmWaiting();

    // Output files.
    win::HRESULT OpenOutput(const std::string& baseName);
    int EnsureOutputOpen();
    int CloseOutput();
    void SetOutputDisposition(int disposition);

    // Clears the encoding-active flag, raises "ENCODER_ERROR" and hands the code to the driver's
    // error report.
    void ReportError(std::int32_t code, std::int32_t value = 0);
    // Stores the state word and tells the state display its text.
    void SetState(std::uint16_t code);
    std::string GetStateText() const;

    // Predicates on the state word as it stands.
    bool IsIdle() const;
    bool IsActive() const;
    bool IsRunning() const;
    bool CanRecord() const;
    int IsBusy() override;
    bool IsBusyOrInitializing() const;
    bool IsStopped() const;

    // Driver notifications (handled on the encoder thread).
    win::LRESULT OnDriverStatusChanged();
    win::LRESULT OnDriverStateNotify(win::WPARAM transport);
    win::LRESULT OnDriverError(std::int32_t code);
    win::LRESULT OnDriverDataReady();
    win::LRESULT OnDriverCallBack();

    // Parameters: 0, the driver's negative code (also handed to its error report), or
    // E_UNEXPECTED outside the states that allow the access.
    win::HRESULT SetParam(std::uint16_t id, std::int32_t value);
    win::HRESULT GetParam(std::uint16_t id, std::int32_t* value);
    win::HRESULT SetParamAnyState(std::uint16_t id, std::int32_t value);

    win::HRESULT SetAudioLock(std::int32_t value) override;
    win::HRESULT SetVideoLock(std::int32_t value) override;
    win::HRESULT SetPackSize(std::int32_t bytes) override;
    win::HRESULT SetCsps(std::int32_t value) override;
    win::HRESULT SetMultiplexerType(std::int32_t type) override;
    win::HRESULT GetMultiplexerType(std::int32_t* type) override;
    win::HRESULT SetSystemPackType(std::int32_t type) override;
    win::HRESULT SetPacksPerSecond(std::int32_t value) override;
    win::HRESULT SetSystemHeaderInterval(std::int32_t value) override;
    win::HRESULT SetScrStart(std::int32_t value) override;
    win::HRESULT SetMuxBitrate(std::int32_t bitsPerSecond) override;
    win::HRESULT GetMuxBitrate(std::int32_t* bitsPerSecond) override;
    win::HRESULT SetAudioPacketSize(std::int32_t value) override;
    win::HRESULT SetVideoPacketSize(std::int32_t value) override;
    win::HRESULT SetAudioSampleRate(std::int32_t hz) override;
    win::HRESULT SetAudioBitrate(std::int32_t bitsPerSecond) override;
    win::HRESULT SetAudioMode(std::int32_t mode) override;
    win::HRESULT SetVideoFormat(std::int32_t format) override;
    win::HRESULT SetDetelecine(std::int32_t flag) override;
    win::HRESULT GetVideoFormat(std::int32_t* format);
    win::HRESULT SetWindowVerticalOffset(std::int32_t value) override;
    win::HRESULT SetWindowHorizontalOffset(std::int32_t value) override;
    win::HRESULT SetVideoBitrate(std::int32_t bitsPerSecond) override;
    win::HRESULT SetTargetVideoBitrate(std::int32_t bitsPerSecond) override;
    win::HRESULT GetVideoBitrate(std::int32_t* bitsPerSecond) override;
    win::HRESULT SetVbvSize(std::int32_t value) override;
    win::HRESULT SetVbvInitial(std::int32_t value) override;
    win::HRESULT SetWindowHorizontalSize(std::int32_t value) override;
    win::HRESULT SetWindowVerticalSize(std::int32_t value) override;
    win::HRESULT SetGopSize(std::int32_t value) override;
    win::HRESULT SetIFrameDistance(std::int32_t value) override;
    win::HRESULT SetReferenceDistance(std::int32_t value) override;
    win::HRESULT SetSequenceHeaderInterval(std::int32_t value) override;
    win::HRESULT SetInputSource(std::int32_t input) override;
    win::HRESULT SetBrightness(std::int32_t value) override;
    win::HRESULT SetContrast(std::int32_t value) override;
    win::HRESULT SetSaturation(std::int32_t value) override;
    win::HRESULT SetHue(std::int32_t value) override;
    win::HRESULT GetCapabilities(std::int32_t* bits) override;
    win::HRESULT SetRedAdjust(std::int32_t word) override;
    win::HRESULT SetGreenAdjust(std::int32_t word) override;
    win::HRESULT SetBlueAdjust(std::int32_t word) override;
    win::HRESULT SetYLevel(std::int32_t value) override;
    win::HRESULT SetULevel(std::int32_t value) override;
    win::HRESULT SetVLevel(std::int32_t value) override;
    win::HRESULT GetVideoAdjustBlock(VideoAdjustBlock* block);
    win::HRESULT SetHorizontalFilter(std::int32_t value) override;
    win::HRESULT GetHorizontalFilter(std::int32_t* value);
    win::HRESULT SetVerticalFilter(std::int32_t value) override;
    win::HRESULT GetVerticalFilter(std::int32_t* value);
    win::HRESULT SetAudioAttenuation(std::int32_t code) override;
    win::HRESULT SetAudioGainLeft(std::int32_t gain) override;
    win::HRESULT SetAudioPid(std::int32_t pid) override;
    win::HRESULT GetAudioPid(std::int32_t* pid);
    win::HRESULT SetAudioGainRight(std::int32_t gain) override;
    win::HRESULT SetCopyrightAudio(std::int32_t value) override;
    win::HRESULT SetPaddingPackets(std::int32_t value) override;
    win::HRESULT SetOriginal(std::int32_t value) override;
    win::HRESULT SetPacketSize(std::int32_t value) override;
    win::HRESULT SetProgramPid(std::int32_t pid) override;
    win::HRESULT SetUseDropFrameTimecode(std::int32_t value) override;
    win::HRESULT SetAllGopsClosed(std::int32_t value) override;
    win::HRESULT SetAutoSceneDetection(std::int32_t value) override;
    win::HRESULT SetAltNonIntraQuantizerMatrix(std::int32_t value) override;
    win::HRESULT SetSyncStabilizer(std::int32_t value) override;
    win::HRESULT SetVideoAspectRatio(std::int32_t index) override;
    win::HRESULT SetAutoColorDetection(std::int32_t value) override;
    win::HRESULT SetRemoveSetupPedestal(std::int32_t value) override;
    win::HRESULT SetAnalogComponentType(std::int32_t type) override;
    win::HRESULT SetVideoDelay(std::int32_t value) override;
    win::HRESULT SetVideoPid(std::int32_t pid) override;
    win::HRESULT GetVideoPid(std::int32_t* pid);
    win::HRESULT SetMpegType(std::int32_t type) override;
    win::HRESULT GetMpegType(std::int32_t* type) override;
    win::HRESULT SetVideoBitrateType(std::int32_t type) override;
    win::HRESULT SetForceIFrame(std::int32_t value) override;
    win::HRESULT SetForceSequenceHeader(std::int32_t value) override;
    win::HRESULT SetAutoFadeDetection(std::int32_t value) override;
    win::HRESULT SetExternalFilterDelay(std::int32_t frames) override;
    win::HRESULT SetPcrTimingEvenOnly(std::int32_t value) override;
    win::HRESULT SetPesHeaders(std::int32_t value) override;
    win::HRESULT SetPesEveryPicture(std::int32_t value) override;
    win::HRESULT SetPesEverySequence(std::int32_t value) override;
    win::HRESULT SetPesPtsDts(std::int32_t value) override;
    win::HRESULT SetCopyrightAudio2(std::int32_t value) override;
    win::HRESULT SetCopyrightVideo(std::int32_t value) override;
    win::HRESULT SetAlternateDctTable(std::int32_t value) override;
    win::HRESULT SetMpeg2HorizontalResolution(std::int32_t width) override;
    win::HRESULT SetPeakVideoBitrate(std::int32_t bitsPerSecond) override;
    win::HRESULT SetMinQuant(std::int32_t value) override;

    // The windows reported to: each setter takes only an existing window (1), else keeps the old
    // one (0).
    int SetStateWnd(win::HWND wnd);
    int SetOwnerWnd(win::HWND wnd);
    int SetPreviewWnd(win::HWND wnd);
    int SetTimecodeWnd(win::HWND wnd);
    int SetElapsedWnd(win::HWND wnd);
    int SetFileNameWnd(win::HWND wnd);
    int SetDiskSpaceWnd(win::HWND wnd);
    int SetRateWnd(win::HWND wnd);
    int SetNotifyWnd(win::HWND wnd);
    // The live preview (the decoder switch); null for none. Set before Create.
    void SetPreviewSink(IPreviewSink* sink) { m_previewSink.store(sink); }

    bool IsPreviewEnabled() const { return m_previewEnabled.load(); }
    bool IsFileOutputEnabled() const { return m_fileOutputEnabled.load(); }

    // Reports.
    void UpdateTimecode(bool force, bool resetStart, bool clear);
    void PostDiskSpace(win::LPARAM argument);
    void PostFileName();
    void PostMuxRate();

    // Board commands, in any state; a refusal goes to the driver's error report.
    win::HRESULT BoardSetup();
    win::HRESULT BoardCommand3();

    // Handlers of the encoder window's messages.
    win::LRESULT OnCue();
    win::LRESULT OnStopRequest();
    win::LRESULT OnPauseRequest();
    win::LRESULT OnRecordRequest();
    win::LRESULT OnEncoderSetup();
    win::LRESULT OnBoardCommand3();
    win::LRESULT OnSetPreview(win::WPARAM on);
    win::LRESULT OnNewOutputStream(win::HWND owner);
    win::LRESULT OnSetFileOutput(win::WPARAM on);
    win::LRESULT OnApplyVideoAdjust(const VideoAdjustBlock& block);
    win::LRESULT OnSetVerticalFilter(std::int32_t value, win::HWND answer);
    win::LRESULT OnSetHorizontalFilter(std::int32_t value, win::HWND answer);

    // The edit keyboard's nudges. Row: 0 pedestal, 1 gain, 2 gamma. Filter: 0 vertical,
    // 1 horizontal.
    int IncreaseColorRow(int row);
    int DecreaseColorRow(int row);
    int IncreaseFilter(int filter);
    int DecreaseFilter(int filter);

private:
    win::LRESULT WindowProc(const win::Message& msg);
    void OnCreate();
    void OnDestroy();

    // Driver access, each under the lock; false/-1 without an instance.
    std::int32_t QueryState(std::uint16_t* state);
    std::int32_t Control(std::uint16_t subCode, const EncoderStartBlock* block = nullptr);
    win::HRESULT Access(bool set, std::uint16_t id, std::int32_t value, std::int32_t* answer,
                        bool (*allowed)(std::uint16_t));
    win::HRESULT SetBitrate(std::uint16_t id, std::int32_t mode, std::int32_t value);
    win::HRESULT BoardCommand(std::uint16_t command);

    void RaiseError();
    std::uint16_t RunningState() const;
    // What the stopped notification does: the remaining buffers, the files (when a stop of
    // theirs was due), the ready event.
    void FinishStopped(bool closeFiles);
    void OnWriteFailure(int error, std::uint16_t stateBefore);
    // Tells the operator that the output lost data (a failed write or close).
    void ReportOutputFailure(int error);
    int CloseOutputQuietly();
    // Opens files through `open` on a staged output with no lock held, since creating a file
    // may ask the operator, then puts them in place of the (closed) files. One open at a time.
    win::HRESULT OpenStaged(const std::function<win::HRESULT(CMpegOutput&)>& open);
    win::HRESULT ReopenOutput();
    int NudgeColorRow(int row, int step);
    int NudgeFilter(int filter, int step);
    win::LRESULT AnswerFilter(std::uint16_t setId, std::int32_t value, win::HWND answer,
                              win::UINT reply);

    mutable std::mutex m_lock;        // the driver connection and the time codes
    std::mutex m_outputLock;          // the output files; taken before m_lock, never after
    mutable std::mutex m_textLock;    // the state text

    std::unique_ptr<win::Window> m_window;
    std::atomic<win::HWND> m_hwnd{0};
    CEncoderDriver m_driver;
    CMpegOutput m_output;
    std::string m_stateText;
    std::int32_t m_openValues[3] = {};
    win::HANDLE m_errorEvent;
    win::HANDLE m_readyEvent;

    std::atomic<win::HWND> m_timecodeWnd{0}, m_elapsedWnd{0}, m_stateWnd{0}, m_fileNameWnd{0},
        m_diskSpaceWnd{0}, m_ownerWnd{0}, m_previewWnd{0}, m_notifyWnd{0}, m_rateWnd{0};
    std::atomic<IPreviewSink*> m_previewSink{nullptr};
    std::atomic<bool> m_previewEnabled{false};
    std::atomic<bool> m_fileOutputEnabled{true};
    std::atomic<bool> m_armed{false};
    // Set when the driver accepts a record from STOPPED, cleared when its stopped (or error)
    // notification has been handled: until then buffers of that recording may still arrive.
    std::atomic<bool> m_awaitingStopped{false};
    std::atomic<bool> m_opening{false}; // files being opened, outside m_outputLock

    CTimeCode m_current, m_elapsed, m_start; // under m_lock
    std::atomic<std::int32_t> m_videoPid{0}, m_audioPid{0};
};
