/*
 * Drives a filter graph for one file and keeps its own record of the playback state beside it.
 * Open builds the graph and hands over to SetUpVideo, which fetches the interfaces and leaves the
 * graph paused at the start. From then on m_nState decides which commands are accepted; the Can
 * tests call PollEvents first, because the graph's own end-of-file event is what turns running
 * into stopped. Failures are kept in m_reports for TakeReports or go back to the caller as result
 * codes.
 */
#include "src/player/ActiveMovieFilter.h"

#include "platform/activemovie/BaseFilter.h"
#include "platform/activemovie/BasicAudio.h"
#include "platform/activemovie/BasicVideo.h"
#include "platform/activemovie/GraphBuilder.h"
#include "platform/activemovie/MediaControl.h"
#include "platform/activemovie/MediaEvent.h"
#include "platform/activemovie/MediaPosition.h"
#include "platform/activemovie/VideoWindow.h"
#include "platform/win/MessageBox.h"
#include "src/params/TimeCode.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// The framework's own boxes carry the application's name.
constexpr char kAppCaption[] = "Kivostream Pro";

// No state change may hang the caller: a pipeline that stalls is reported after this long.
constexpr win::DWORD kStateWaitMs = 10000;
constexpr int kExactSeekTries = 3;
constexpr std::int32_t kVolumeFull = 0;
constexpr std::int32_t kVolumeSilent = -10000;
constexpr double kNoPosition = -2147418113.0;
// Rates read from a stream's time base are rounded: 25 fps may come as 24.9999...
constexpr double kRateTolerance = 0.001;
// A file without pictures has no frame time; an exact seek then lands within this.
constexpr double kAudioSeekTolerance = 0.05;
// A grab larger than this is not a picture of an MPEG stream.
constexpr std::int32_t kMaxImageBytes = 64 * 1024 * 1024;
constexpr std::int32_t kInfoHeaderSize = 40;

// Frame counts computed from seconds land a hair below whole frames: count those as whole.
double WholeFrames(double frames)
{
    // 3 s at 25 fps may come out as 74.9999999, which a cast to int would make 74; it lies within
    // 1e-6 of 75 and is returned as 75. A true fraction such as 37.5 passes unchanged.
    const double nearest = std::round(frames);
    return std::fabs(frames - nearest) < 1e-6 ? nearest : frames;
}

} // namespace

CActiveMovieFilter::CActiveMovieFilter() = default;

CActiveMovieFilter::~CActiveMovieFilter()
{
    ReleaseGraph();
}

std::vector<DecoderReport> CActiveMovieFilter::TakeReports()
{
    std::vector<DecoderReport> reports;
    reports.swap(m_reports);
    return reports;
}

void CActiveMovieFilter::Box(const std::string& text)
{
    m_reports.push_back({text, kAppCaption, win::MB_OK});
}

void CActiveMovieFilter::ReleaseInterfaces()
{
    m_pVideoWindow.reset();
    m_pVideoRenderer.reset();
    m_pMediaControl.reset();
    m_pMediaPosition.reset();
    m_pBasicVideo.reset();
    m_pBasicAudio.reset();
    m_pMediaEvent.reset();
}

void CActiveMovieFilter::ReleaseGraph()
{
    ReleaseInterfaces();
    m_pGraph.reset();
}

// Callers compare the answer with S_OK instead of testing for success, because GetState can return
// a success code while the change is still under way.
win::HRESULT CActiveMovieFilter::WaitForState(std::int32_t* state)
{
    std::int32_t s = 0;
    const win::HRESULT hr = m_pMediaControl->GetState(kStateWaitMs, &s);
    m_nFilterState = s;
    if (state) *state = s;
    return hr;
}

// A file already open is given up whether or not the new one loads: the graph is released and the
// state set to closed first. An inaudible file that cannot be loaded leaves no report, only false.
bool CActiveMovieFilter::Open(const std::string& path, win::HWND owner, int left, int top,
                              int right, int bottom, bool audible)
{
    m_bAudible = audible;
    ReleaseGraph();
    m_nState = STATE_CLOSED;
    m_bAtEnd = false;
    m_dDuration = 0;
    m_dFrameTime = 0;
    m_dFramesPerSecond = 0;
    if (am::Failed(am::GraphBuilder::Create(&m_pGraph)) || !m_pGraph) {
        Box("Cannot Initialize ActiveMovie");
        return false;
    }
    const auto fail = [&] {
        if (m_bAudible) Box("Cannot Load File: " + path);
        ReleaseGraph();
        return false;
    };
    if (am::Failed(m_pGraph->RenderFile(path))) return fail();
    ReleaseInterfaces();
    // The audio renderer exists only once RenderFile has built the graph. Not finding one is fine,
    // but one that cannot be removed would be heard, so the open fails.
    if (!m_bAudible) {
        std::shared_ptr<am::BaseFilter> audio;
        if (am::Succeeded(m_pGraph->FindFilterByName(am::kAudioRendererName, &audio)) &&
            am::Failed(m_pGraph->RemoveFilter(audio)))
            return fail();
    }
    if (!SetUpVideo(owner, left, top, right, bottom)) return fail();
    // The record says stopped although SetUpVideo left the graph paused. Play and Pause both
    // accept this state; Stop does nothing in it.
    m_nState = STATE_STOPPED;
    return true;
}

bool CActiveMovieFilter::SetUpVideo(win::HWND owner, int left, int top, int right, int bottom)
{
    if (am::Failed(m_pGraph->QueryMediaControl(&m_pMediaControl)) ||
        am::Failed(m_pGraph->QueryMediaPosition(&m_pMediaPosition)) ||
        am::Failed(m_pGraph->QueryMediaEvent(&m_pMediaEvent)))
        return false;
    // A file without pictures has no video renderer, one without sound no audio: both still play.
    if (am::Succeeded(m_pGraph->FindFilterByName(am::kVideoRendererName, &m_pVideoRenderer))) {
        if (am::Failed(m_pGraph->QueryBasicVideo(&m_pBasicVideo))) m_pBasicVideo.reset();
        if (am::Failed(m_pVideoRenderer->QueryVideoWindow(&m_pVideoWindow))) m_pVideoWindow.reset();
    } else {
        m_pVideoRenderer.reset();
    }
    if (m_bAudible && am::Failed(m_pGraph->QueryBasicAudio(&m_pBasicAudio))) m_pBasicAudio.reset();

    if (m_pVideoWindow) {
        m_pVideoWindow->SetOwner(owner);
        m_pVideoWindow->SetWindowStyle(am::WS_CHILD);
        m_pVideoWindow->SetBackgroundPalette(-1);
        m_pVideoWindow->SetAutoShow(0);
        // The picture gets a one-pixel margin: a rectangle from 0 to 322 gives a width of 320.
        // Rectangles under two pixels give 0, not a negative size.
        if (m_bAudible)
            m_pVideoWindow->SetWindowPosition(1, 1, std::max(0, right - left - 2),
                                              std::max(0, bottom - top - 2));
        else
            m_pVideoWindow->SetWindowPosition(0, 0, 0, 0);
    }
    m_pMediaPosition->SetCurrentPosition(0);
    // The negated test also catches a NaN. StepFrames relies on a duration that is not negative,
    // as std::clamp needs its upper bound at or above 0.
    if (am::Failed(m_pMediaPosition->GetDuration(&m_dDuration)) || !(m_dDuration > 0)) m_dDuration = 0;
    double frameTime = 0;
    // 0.04 s per picture gives 25 fps. Otherwise both values stay 0, which the seek methods read
    // as a file without pictures.
    if (m_pBasicVideo && am::Succeeded(m_pBasicVideo->GetAvgTimePerFrame(&frameTime)) && frameTime > 0) {
        m_dFrameTime = frameTime;
        m_dFramesPerSecond = 1.0 / frameTime;
    }
    // Pausing makes the graph decode up to its first data, so a pipeline that cannot deliver is
    // found here and not at the first Play.
    m_pMediaControl->Pause();
    if (WaitForState(nullptr) != am::S_OK) return false;
    if (m_bAudible) {
        if (m_pBasicAudio) {
            m_pBasicAudio->SetVolume(kVolumeFull);
            m_pBasicAudio->SetBalance(0);
        }
        if (m_pVideoWindow) m_pVideoWindow->SetVisible(-1);
    }
    return true;
}

void CActiveMovieFilter::Close()
{
    ReleaseGraph();
    m_nState = STATE_CLOSED;
    m_bAtEnd = false;
}

// The timeout of 0 means this does not wait for events, and those that arrive while not running
// are dropped. An error abort also stops playback but leaves m_bAtEnd false, so the next Play goes
// on without rewinding.
void CActiveMovieFilter::PollEvents()
{
    if (!m_pMediaEvent) return;
    std::int32_t code = 0;
    while (m_pMediaEvent->GetEvent(&code, 0) == am::S_OK) {
        if ((code != am::EC_COMPLETE && code != am::EC_ERRORABORT) || m_nState != STATE_RUNNING)
            continue;
        // Stopped where playback ended, so the position shows the end.
        if (m_pMediaControl) m_pMediaControl->Stop();
        m_nState = STATE_STOPPED;
        m_bAtEnd = code == am::EC_COMPLETE;
    }
}

void CActiveMovieFilter::Play()
{
    if (!CanPlay()) return;
    if (!m_pMediaControl) {
        Box("Cannot Play ActiveMovie File");
        return;
    }
    // Running on from the end would finish at once. The mark is cleared only after Run succeeds,
    // so a failed start rewinds again next time.
    if (m_bAtEnd && m_pMediaPosition) m_pMediaPosition->SetCurrentPosition(0);
    if (m_pBasicAudio && m_bAudible) m_pBasicAudio->SetVolume(kVolumeFull);
    if (am::Failed(m_pMediaControl->Run())) {
        Box("Cannot Play ActiveMovie File");
        return;
    }
    m_bAtEnd = false;
    m_nState = STATE_RUNNING;
}

// The sound is muted before the graph is paused, and Play restores it. m_nState changes only after
// the wait confirms the pause.
void CActiveMovieFilter::Pause()
{
    if (!CanPause()) return;
    if (m_pBasicAudio && m_bAudible) m_pBasicAudio->SetVolume(kVolumeSilent);
    if (!m_pMediaControl || am::Failed(m_pMediaControl->Pause()) || WaitForState(nullptr) != am::S_OK) {
        Box("Cannot Pause ActiveMovie");
        return;
    }
    m_nState = STATE_PAUSED;
}

// After playback has run to its end the state is already stopped, so this returns at once and the
// position stays at the end. On a failure m_nState keeps its value.
void CActiveMovieFilter::Stop()
{
    if (!CanStop()) return;
    if (!m_pMediaControl || am::Failed(m_pMediaControl->Stop()) ||
        am::Failed(m_pMediaPosition->SetCurrentPosition(0)) || WaitForState(nullptr) != am::S_OK) {
        Box("Cannot Stop ActiveMovie");
        return;
    }
    m_bAtEnd = false;
    m_nState = STATE_STOPPED;
}

// Unlike Stop, this goes through a confirmed pause before stopping, sets the volume back to full,
// and rewinds only an audible file; an inaudible one is not sent back to the start.
void CActiveMovieFilter::StopPlayback()
{
    if (!CanStop()) return;
    if (!m_pMediaControl) {
        Box("Cannot Stop ActiveMovie");
        return;
    }
    if (m_pBasicAudio && m_bAudible) m_pBasicAudio->SetVolume(kVolumeFull);
    m_pMediaControl->Pause();
    if (m_bAudible) m_pMediaPosition->SetCurrentPosition(0);
    if (WaitForState(nullptr) != am::S_OK) {
        Box("Cannot Stop ActiveMovie");
        return;
    }
    m_pMediaControl->Stop();
    m_bAtEnd = false;
    m_nState = STATE_STOPPED;
}

// Frame 75 at 25 fps becomes 3.0 s. Clearing m_bAtEnd makes the next Play start from the new
// position instead of rewinding. The method returns without waiting for the graph.
win::HRESULT CActiveMovieFilter::SeekToFrame(double frame)
{
    if (!m_pMediaPosition) return am::E_UNEXPECTED;
    // Without pictures there are no frames to go to but the first.
    if (!(m_dFramesPerSecond > 0)) return frame == 0 ? m_pMediaPosition->SetCurrentPosition(0) : am::E_UNEXPECTED;
    m_bAtEnd = false;
    return m_pMediaPosition->SetCurrentPosition(frame / m_dFramesPerSecond);
}

win::HRESULT CActiveMovieFilter::SeekToEnd()
{
    if (!m_pMediaPosition) return am::E_UNEXPECTED;
    if (!(m_dFramesPerSecond > 0)) return m_pMediaPosition->SetCurrentPosition(m_dDuration);
    return SeekToFrame(m_dFramesPerSecond * m_dDuration);
}

win::HRESULT CActiveMovieFilter::StepFrames(double frames)
{
    if (!m_pMediaPosition) return am::E_UNEXPECTED;
    if (!(m_dFramesPerSecond > 0)) return am::E_UNEXPECTED;
    double current = 0;
    const win::HRESULT hr = m_pMediaPosition->GetCurrentPosition(&current);
    if (am::Failed(hr)) return hr;
    // At 10.0 s and 25 fps, -5 frames lead to 9.8 s; at 0.1 s the same step would lead below zero
    // and is held at 0.
    const double target = std::clamp(current + frames / m_dFramesPerSecond, 0.0, m_dDuration);
    m_bAtEnd = false;
    return m_pMediaPosition->SetCurrentPosition(target);
}

// A try counts as a hit when the graph reports paused and its position lies less than one frame
// from the target; otherwise the graph is paused again and the seek repeated. The result is that
// of the last wait, or E_NOTIMPL from a graph that cannot seek.
win::HRESULT CActiveMovieFilter::SeekExact(double seconds)
{
    if (!m_pMediaControl || !m_pMediaPosition) return am::E_UNEXPECTED;
    const double tolerance = m_dFrameTime > 0 ? m_dFrameTime : kAudioSeekTolerance;
    win::HRESULT hr = m_pMediaControl->Pause();
    // The graph is paused now, whatever it was doing.
    if (am::Succeeded(hr) && m_nState == STATE_RUNNING) m_nState = STATE_PAUSED;
    m_bAtEnd = false;
    for (int attempt = 0; attempt < kExactSeekTries; ++attempt) {
        hr = m_pMediaPosition->SetCurrentPosition(seconds);
        if (hr == am::E_NOTIMPL) break;
        std::int32_t state = 0;
        hr = WaitForState(&state);
        double current = 0;
        const bool read = am::Succeeded(m_pMediaPosition->GetCurrentPosition(&current));
        if (hr == am::S_OK && state == am::State_Paused && read && std::fabs(seconds - current) < tolerance)
            break;
        m_pMediaControl->Pause();
    }
    return hr;
}

// The returned value keeps a fraction, the time code does not: 1.5 s at 25 fps returns 37.5 and
// sets the time code from 37. On a failure out is left untouched.
double CActiveMovieFilter::GetPosition(CTimeCode& out)
{
    PollEvents();
    if (!m_pMediaPosition) return kNoPosition;
    double seconds = 0;
    if (am::Failed(m_pMediaPosition->GetCurrentPosition(&seconds))) return kNoPosition;
    const double frames = WholeFrames(seconds * m_dFramesPerSecond);
    out = CTimeCode(static_cast<int>(frames), IsPal() ? TIMECODE_MODE_25 : TIMECODE_MODE_30);
    return frames;
}

int CActiveMovieFilter::GetLength(CTimeCode& out)
{
    const int frames = static_cast<int>(WholeFrames(m_dFramesPerSecond * m_dDuration));
    out = CTimeCode(frames, IsPal() ? TIMECODE_MODE_25 : TIMECODE_MODE_30);
    return frames;
}

// Only the size of rect is used; the window keeps the position SetUpVideo gave it.
win::HRESULT CActiveMovieFilter::SetVideoWindow(win::HWND owner, const QRect& rect)
{
    if (!m_pVideoWindow) return am::E_UNEXPECTED;
    win::HWND current = 0;
    if (am::Failed(m_pVideoWindow->GetOwner(&current)) || current != owner)
        m_pVideoWindow->SetOwner(owner);
    m_pVideoWindow->SetWidth(std::max(0, rect.width()));
    m_pVideoWindow->SetHeight(std::max(0, rect.height()));
    m_pVideoWindow->SetVisible(0);
    return m_pVideoWindow->SetVisible(-1);
}

// This works without PollEvents: an event can only turn running into stopped, never lead into or
// out of paused.
int CActiveMovieFilter::RefreshVideo()
{
    if (m_nState != STATE_PAUSED || !m_pVideoWindow) return 0;
    m_pVideoWindow->SetVisible(0);
    m_pVideoWindow->SetVisible(-1);
    return 1;
}

// A file that was playing is paused afterwards, by SeekExact. On a failure the caller's size and
// image keep their values.
win::HRESULT CActiveMovieFilter::GetCurrentImage(double seconds, std::int32_t* size,
                                                 std::unique_ptr<std::uint8_t[]>* image)
{
    if (!size || !image) return am::E_POINTER;
    if (!m_pBasicVideo) return am::E_UNEXPECTED;
    SeekExact(seconds);
    std::int32_t needed = 0;
    // Without a buffer the call only reports how many bytes it needs; the second call fills the
    // buffer.
    win::HRESULT hr = m_pBasicVideo->GetCurrentImage(&needed, nullptr);
    if (am::Failed(hr)) return hr;
    // The size comes from the renderer: checked before anything is allocated for it.
    if (needed <= kInfoHeaderSize) return am::E_UNEXPECTED;
    if (needed > kMaxImageBytes) return am::E_OUTOFMEMORY;
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(needed)]);
    if (!buffer) return am::E_OUTOFMEMORY;
    std::int32_t written = needed;
    hr = m_pBasicVideo->GetCurrentImage(&written, buffer.get());
    if (am::Failed(hr)) return hr;
    *size = written;
    *image = std::move(buffer);
    return am::S_OK;
}

bool CActiveMovieFilter::CanPlay()
{
    PollEvents();
    return m_nState == STATE_STOPPED || m_nState == STATE_PAUSED;
}

bool CActiveMovieFilter::CanPause()
{
    PollEvents();
    return m_nState == STATE_RUNNING || m_nState == STATE_STOPPED;
}

bool CActiveMovieFilter::CanStop()
{
    PollEvents();
    return m_nState == STATE_RUNNING || m_nState == STATE_PAUSED;
}

bool CActiveMovieFilter::IsPlaying()
{
    PollEvents();
    return m_nState == STATE_RUNNING;
}

bool CActiveMovieFilter::IsIdle()
{
    PollEvents();
    return m_nState == STATE_STOPPED || m_nState == STATE_PAUSED;
}

bool CActiveMovieFilter::IsActive()
{
    PollEvents();
    return m_nState == STATE_PAUSED || m_nState == STATE_RUNNING;
}

// 24.9999 differs by 0.0001 and passes; 29.97, or 0 for a file without pictures, does not and
// takes the 30 mode.
bool CActiveMovieFilter::IsPal() const
{
    return std::fabs(m_dFramesPerSecond - 25.0) < kRateTolerance;
}

std::int32_t CActiveMovieFilter::GetState()
{
    PollEvents();
    return m_nState;
}
