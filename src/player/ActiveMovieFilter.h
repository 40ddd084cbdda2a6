#pragma once
// Plays one MPEG file through the media filter graph into a child window of its owner: play,
// pause, stop, frame-accurate seeking, stepping by frames and a frame grab. The back-end of the
// decoder switch's media-player type.
//
// Called only through the decoder switch (or one thread of a test), which serialises the calls.
// Message boxes are not shown here: they are kept and handed over (TakeReports), so the switch
// shows them after releasing its lock.
//
// The end of the file is watched: playback that reaches it stops there, reports the end
// position, and the next Play starts again from the beginning.

#include "src/player/DecoderReport.h"

#include "platform/activemovie/AmTypes.h"
#include "platform/win/WinTypes.h"

#include <QRect>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CTimeCode;

namespace am {
class GraphBuilder;
class VideoWindow;
class BaseFilter;
class MediaControl;
class MediaPosition;
class BasicVideo;
class BasicAudio;
class MediaEvent;
} // namespace am

class CActiveMovieFilter {
public:
    enum State : std::int32_t { STATE_CLOSED = 0, STATE_STOPPED = 1, STATE_PAUSED = 2, STATE_RUNNING = 3 };

    CActiveMovieFilter();
    virtual ~CActiveMovieFilter();
    CActiveMovieFilter(const CActiveMovieFilter&) = delete;
    CActiveMovieFilter& operator=(const CActiveMovieFilter&) = delete;

    // owner is the native window id of the widget the picture goes into; the rectangle is the
    // owner's, right and bottom exclusive. Not audible: no audio renderer and no visible picture.
    bool Open(const std::string& path, win::HWND owner, int left, int top, int right, int bottom,
              bool audible);
    void Close();
    void Play();
    void Pause();
    void Stop();
    void StopPlayback();
    win::HRESULT SeekToFrame(double frame);
    win::HRESULT SeekToEnd();
    win::HRESULT StepFrames(double frames);
    win::HRESULT SeekExact(double seconds);
    // The frame number at the current position; -2147418113.0 without a file.
    double GetPosition(CTimeCode& out);
    int GetLength(CTimeCode& out);
    win::HRESULT SetVideoWindow(win::HWND owner, const QRect& rect);
    int RefreshVideo();
    // Seeks exactly to the time and grabs the picture as a packed device-independent bitmap,
    // which the caller then owns.
    win::HRESULT GetCurrentImage(double seconds, std::int32_t* size,
                                 std::unique_ptr<std::uint8_t[]>* image);
    void StartLivePreview() {}

    bool CanPlay();
    bool CanPause();
    bool CanStop();
    bool IsPlaying();
    bool IsIdle();
    bool IsActive();
    bool IsPal() const;
    bool IsOpen() const { return m_nState != STATE_CLOSED; }
    std::int32_t GetState();

    double GetFramesPerSecond() const { return m_dFramesPerSecond; }
    double GetFrameTime() const { return m_dFrameTime; }
    double GetDuration() const { return m_dDuration; }
    bool IsAudible() const { return m_bAudible; }

    std::vector<DecoderReport> TakeReports();

private:
    // Takes the graph's events: the end of the file (or an error) while running stops there.
    void PollEvents();
    // Interfaces of the file; false when the graph cannot be controlled.
    bool SetUpVideo(win::HWND owner, int left, int top, int right, int bottom);
    void ReleaseInterfaces();
    void ReleaseGraph();
    // The bounded wait for a state change; S_OK when it was reached.
    win::HRESULT WaitForState(std::int32_t* state);
    void Box(const std::string& text);

    std::int32_t m_nState = STATE_CLOSED;
    std::shared_ptr<am::GraphBuilder> m_pGraph;
    std::shared_ptr<am::VideoWindow> m_pVideoWindow;
    std::shared_ptr<am::BaseFilter> m_pVideoRenderer;
    std::shared_ptr<am::MediaControl> m_pMediaControl;
    std::shared_ptr<am::MediaPosition> m_pMediaPosition;
    std::shared_ptr<am::BasicVideo> m_pBasicVideo;
    std::shared_ptr<am::BasicAudio> m_pBasicAudio;
    std::shared_ptr<am::MediaEvent> m_pMediaEvent;
    std::int32_t m_nFilterState = 0;
    double m_dFramesPerSecond = 0;
    double m_dFrameTime = 0;
    double m_dDuration = 0;
    bool m_bAudible = true;

    bool m_bAtEnd = false; // played to the end: the next Play starts from the beginning
    std::vector<DecoderReport> m_reports;
};
