#pragma once
// The one player interface: file playback for the viewer panel and the live preview the
// encoder feeds. The decoder board is the back-end; on it step, jump, seek and the video window
// do nothing and there is no player state to report. A switch built for the media filter graph
// player (DECODER_ACTIVEMOVIE) plays files through that player instead, created by each open
// and deleted by a failed open and by Close; the live preview's buffers still go to the board.
//
// Called from the user-interface thread and the encoder thread: one lock serialises the calls,
// and no message box is shown while it is held.

#include "src/encoder/PlayerSwitch.h"
#include "src/player/ActiveMovieFilter.h"
#include "src/player/LivePreviewFormat.h"
#include "src/player/OptibaseDecoder.h"

#include "platform/win/WinTypes.h"

#include <QRect>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class CTimeCode;

class CDecoderManager : public IPlayerSwitch {
public:
    enum DecoderType : std::int32_t { DECODER_ACTIVEMOVIE = 0, DECODER_BOARD = 1 };

    // The board; a build that plays through the media filter graph asks for DECODER_ACTIVEMOVIE.
    CDecoderManager();
    explicit CDecoderManager(std::int32_t decoderType);
    ~CDecoderManager() override = default;
    CDecoderManager(const CDecoderManager&) = delete;
    CDecoderManager& operator=(const CDecoderManager&) = delete;

    // The window, rectangle and audible flag are for a back-end that draws into a window.
    bool Open(std::string path, win::HWND videoWindow, const QRect& windowRect,
              bool audible) override;
    void Close() override;
    void Play();
    void Pause() override;
    void Stop() override;
    void GoToStart();
    void GoToEnd();
    void StepForward();
    void StepBackward();
    void JumpForward();
    void JumpBackward();
    void SeekToFrame(int frame);
    int GetPosition(CTimeCode& out);
    int GetLength(CTimeCode& out);
    void StartLivePreview(const LivePreviewFormat& encoder);
    void PlayBuffer(const void* data, int length);
    // The encoder's side of the live preview: the format read from the encoder's getters; of an
    // "A/V Split" pair only the video stream (index 0) reaches the board.
    void StartLivePreview(CEncoder* encoder) override;
    void PlayBuffer(const void* data, int length, int stream) override;
    void SetVideoWindow(win::HWND window, const QRect& rect);
    // The media player draws into the window it is given (by its native id); the board shows
    // pictures on its own monitor and takes the preview window's message handle.
    bool DrawsInVideoWindow() const { return m_nDecoderType == DECODER_ACTIVEMOVIE; }
    void RefreshVideo();
    bool IsActive() override;
    bool IsPlayingOrPaused() override { return IsActive(); }
    bool IsPlaying() override;
    bool IsIdle() override;
    // 0 closed, 1 stopped, 2 paused, 3 running; the board reports none.
    int GetFilterState();
    bool IsPal();

private:
    // Runs one board operation under the lock, then shows what it has to report.
    template <class F>
    auto Locked(F&& operation);

    bool ActiveMovie() const { return m_nDecoderType == DECODER_ACTIVEMOVIE; }
    std::vector<DecoderReport> TakeReports();

    std::mutex m_lock;
    std::int32_t m_nDecoderType = DECODER_BOARD;
    std::int32_t m_nForwardStep = 1;
    std::int32_t m_nReverseStep = 1;
    std::int32_t m_nForwardJump = 30;
    std::int32_t m_nReverseJump = 30;
    std::vector<DecoderReport> m_closedPlayerReports; // of a player deleted under the lock
    std::atomic<bool> m_videoOnly{false}; // the preview's multiplex is an "A/V Split" pair
    COptibaseDecoder m_board;
    // Declared after the board so that it is deleted first.
    std::unique_ptr<CActiveMovieFilter> m_pActiveMovie;
};
