#pragma once
// The encoder thread: a thread with its own message loop that hosts the hidden encoder window.
// The viewer panel starts, stops and pauses encodes through it; by the encode type the operator
// chose it decides who runs the encode, and it answers the panel's enable queries accordingly.
// It also holds the decoder switch, to which the panel's player commands are forwarded and the
// encoder feeds its live preview.
//
// An "ECL" start runs on the ECL encode engine held here, a "VTR" start on the tape-deck
// sequencer held here.
//
// StartEncode, the queries, the registrations and the player forwarding run on the
// user-interface thread; the thread messages and the encoder window's messages on this thread.

#include "src/ecl/EclEncodeEngine.h"
#include "src/encoder/ClipRecordSource.h"
#include "src/encoder/Encoder.h"
#include "src/encoder/EncoderThreadMessages.h"
#include "src/encoder/PlayerSwitch.h"
#include "src/vlan/TapedeckEncode.h"

#include "platform/win/MessageThread.h"

#include <QRect>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class CEncoderThread : public win::MessageThread {
public:
    static constexpr std::size_t kMaxPath = 260;
    // How long the end of the thread is waited for.
    static constexpr win::DWORD kEndBoundMs = 5000;

    // decoder: the decoder switch (may be null: no player and no preview).
    explicit CEncoderThread(std::unique_ptr<IPlayerSwitch> decoder = nullptr);
    ~CEncoderThread() override;

    // Starts an encode of the given type; the path is used by an ECL start only.
    void StartEncode(int type, const std::string& eclPath = {});
    // A start with the deck a tape-deck encode rolls (on the link's thread, which owns the decks).
    void StartEncode(int type, const VTR* deck);
    // Applies the current clip record: output ready, record applied and the encoder cued.
    int ApplyCurrentSettings();
    void PostStop();
    void PostPause();

    // Enable queries of the viewer panel.
    bool IsActive();
    bool IsRunning();
    bool CanRecord();
    bool IsBusy();

    // Registrations, before the thread is resumed.
    int SetPreviewWnd(win::HWND wnd) { return m_encoder.SetPreviewWnd(wnd); }
    int SetOwnerWnd(win::HWND wnd) { return m_encoder.SetOwnerWnd(wnd); }
    int SetTimecodeWnd(win::HWND wnd) { return m_encoder.SetTimecodeWnd(wnd); }
    int SetElapsedWnd(win::HWND wnd) { return m_encoder.SetElapsedWnd(wnd); }
    int SetStateWnd(win::HWND wnd) { return m_encoder.SetStateWnd(wnd); }
    int SetDiskSpaceWnd(win::HWND wnd) { return m_encoder.SetDiskSpaceWnd(wnd); }
    int SetFileNameWnd(win::HWND wnd) { return m_encoder.SetFileNameWnd(wnd); }
    int SetRateWnd(win::HWND wnd) { return m_encoder.SetRateWnd(wnd); }
    int SetNotifyWnd(win::HWND wnd);
    void SetTapedeckWindow(win::HWND wnd)
    {
        m_tapedeckWnd.store(wnd);
        m_ecl.SetTapedeckWindow(wnd);
        m_sequencer.SetTapedeckWindow(wnd);
    }
    void SetTapedeckVisible(bool visible) { m_sequencer.SetTapedeckVisible(visible); }
    void SetEclWindow(win::HWND wnd)
    {
        m_eclWnd.store(wnd);
        m_ecl.SetEclWindow(wnd);
        m_sequencer.SetEclWindow(wnd);
    }
    // From the tape-deck panel when it builds its deck list: the link and the edit recorder.
    void SetVLanManager(VLanManager* link)
    {
        m_ecl.SetVLanManager(link);
        m_sequencer.SetVLanManager(link);
    }
    void SetRecorderVtr(const VTR* recorder)
    {
        m_ecl.SetRecorderVtr(recorder);
        m_sequencer.SetRecorderVtr(recorder);
    }
    // The source of the record a manual encode applies; without one nothing is applied.
    void SetEclTable(IClipRecordSource* table) { m_table.store(table); }
    // Run once when a start begins, so the enable state of the commands is refreshed at once.
    void SetStartingHook(std::function<void()> hook) { m_startingHook = std::move(hook); }
    // Before the thread is resumed: once running, it waits before it creates the encoder window
    // (which opens the driver and loads the board's libraries) until the creation is released,
    // so a program can show its window first. Ending the thread releases it too.
    void HoldEncoderWindow();
    void ReleaseEncoderWindow();

    // Player forwarding.
    bool OpenPlayer(const std::string& path, win::HWND videoWindow, const QRect& rect,
                    bool audible);
    void ClosePlayer();
    bool IsPlayerMode() const { return m_playerMode.load(); }
    bool IsPlayerIdle();
    bool IsPlayerPlayingOrPaused();
    bool IsEncoderStopped() const { return m_encoder.IsStopped(); }

    // Ends the thread: the encoder window is destroyed on its own thread (the encoder stops and
    // closes its files and the driver) and the loop ends. Works whether or not the encoder
    // window ever reported itself; the caller's thread keeps serving what is sent to it meanwhile.
    // True when the thread has ended (or never ran).
    bool EndThread(win::DWORD boundMs = kEndBoundMs);

    CEncoder& Encoder() { return m_encoder; }
    CEclEncodeEngine& EclEngine() { return m_ecl; }
    CTapedeckEncode& Sequencer() { return m_sequencer; }
    IPlayerSwitch* Decoder() { return m_decoder.get(); }
    int Mode() const { return m_mode.load(); }
    bool IsStarting() const { return m_starting.load(); }
    std::string EclFileName() const;

protected:
    bool InitInstance() override;
    void OnThreadMessage(const win::Message& msg) override;
    int ExitInstance() override;

private:
    void OnStop();
    void OnPause();
    void OnStartManualEncode(bool fresh);
    void OnStartVtrEncode(int node);
    void OnStartEcl(const win::Message& msg);
    void OnStopEcl();
    bool Post(win::UINT message, win::WPARAM wParam = 0, win::LPARAM lParam = 0,
              std::any payload = {});
    win::LRESULT OnControl(const win::Message& msg);
    void StartEncode(int type, const std::string& eclPath, const VTR* deck);

    // The encoder as the sequencer sees it.
    class SequencerEncoder : public ISequencerEncoder {
    public:
        explicit SequencerEncoder(CEncoder& encoder) : m_encoder(encoder) {}
        int EnsureOutputOpen() override { return m_encoder.EnsureOutputOpen(); }
        int SetWaiting() override { return m_encoder.SetWaiting(); }
        std::int32_t Record(const EncoderStartBlock* block) override
        {
            return m_encoder.Record(block);
        }
        std::int32_t Stop() override { return m_encoder.Stop(); }

    private:
        CEncoder& m_encoder;
    };

    CEncoder m_encoder;
    CEclEncodeEngine m_ecl; // after the encoder: its worker ends before the encoder goes
    SequencerEncoder m_sequencerEncoder{m_encoder};
    // After the encoder: it goes first, ending its worker while the encoder still exists.
    CTapedeckEncode m_sequencer;
    std::atomic<IClipRecordSource*> m_table{nullptr};
    std::unique_ptr<IPlayerSwitch> m_decoder;
    std::atomic<win::HWND> m_notifyWnd{0};
    std::atomic<win::HWND> m_eclWnd{0};
    std::atomic<win::HWND> m_tapedeckWnd{0};
    mutable std::mutex m_nameLock;
    std::string m_eclFileName;
    std::atomic<int> m_mode{ENCTYPE_MANUAL};
    std::atomic<bool> m_starting{false};
    std::mutex m_holdMutex;
    std::condition_variable m_holdWake;
    bool m_holdWindow = false;
    std::atomic<bool> m_playerMode{false};
    // An ECL start posted and not yet taken or refused by the engine: the batch counts as busy.
    std::atomic<bool> m_eclStartPending{false};
    std::function<void()> m_startingHook;

    // A window of this thread through which the thread is ended; it exists from the first step
    // of the thread's start, so an end request never depends on the encoder window.
    std::unique_ptr<win::Window> m_control;
    std::atomic<win::HWND> m_controlHwnd{0};
};
