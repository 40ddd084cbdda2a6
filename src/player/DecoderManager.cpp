/*
 * Routes player calls to one of two back-ends fixed at construction: the decoder board, or a media
 * player object that lives from an open until Close or a failed open. Most calls pass through
 * Locked, which runs them as a lambda under m_lock and shows their reports after unlocking. The
 * encoder calls StartLivePreview, then PlayBuffer for each block; the board drops buffers while no
 * preview runs. The mutex is not recursive, so a lambda must never call another method that uses
 * Locked.
 */
#include "src/player/DecoderManager.h"

#include "platform/win/MessageBox.h"
#include "src/encoder/Encoder.h"

#include <new>
#include <type_traits>
#include <vector>

namespace {

// Starting values for the board; opening a file or starting a preview can replace both.
constexpr std::int16_t kStandardNtsc = 13;
constexpr std::int16_t kStreamSystem = 1;
constexpr std::int32_t kMuxAvSplit = 2;

// Call this only after m_lock is released, so that an open box does not hold up the other thread's
// calls.
void Show(const std::vector<DecoderReport>& reports)
{
    for (const DecoderReport& r : reports) win::MessageBox(r.text, r.caption, r.type);
}

} // namespace

CDecoderManager::CDecoderManager() : CDecoderManager(DECODER_BOARD) {}

CDecoderManager::CDecoderManager(std::int32_t decoderType)
    : m_nDecoderType(decoderType), m_board(kStandardNtsc, kStreamSystem)
{
}

// The caller must hold m_lock. Taking a report also removes it from its source, so it is shown
// once: the board's first, then those of a deleted player, then those of the present one.
std::vector<DecoderReport> CDecoderManager::TakeReports()
{
    std::vector<DecoderReport> reports = m_board.TakeReports();
    reports.insert(reports.end(), m_closedPlayerReports.begin(), m_closedPlayerReports.end());
    m_closedPlayerReports.clear();
    if (m_pActiveMovie) {
        std::vector<DecoderReport> player = m_pActiveMovie->TakeReports();
        reports.insert(reports.end(), player.begin(), player.end());
    }
    return reports;
}

// The inner braces end the lock before Show runs. The result waits in a local until the boxes have
// been shown, so its type must be default-constructible and assignable; void operations need their
// own branch because no variable can be void.
template <class F>
auto CDecoderManager::Locked(F&& operation)
{
    std::vector<DecoderReport> reports;
    if constexpr (std::is_void_v<decltype(operation())>) {
        {
            std::lock_guard lock(m_lock);
            operation();
            reports = TakeReports();
        }
        Show(reports);
    } else {
        decltype(operation()) result;
        {
            std::lock_guard lock(m_lock);
            result = operation();
            reports = TakeReports();
        }
        Show(reports);
        return result;
    }
}

bool CDecoderManager::Open(std::string path, win::HWND videoWindow, const QRect& windowRect,
                           bool audible)
{
    return Locked([&] {
        if (!ActiveMovie()) return m_board.Open(std::move(path));
        // A player left from an earlier open is used again. If allocation fails, the open returns
        // false without a box.
        if (!m_pActiveMovie) m_pActiveMovie.reset(new (std::nothrow) CActiveMovieFilter);
        if (!m_pActiveMovie) return false;
        // The rectangle's right and bottom edges are exclusive.
        if (m_pActiveMovie->Open(path, videoWindow, windowRect.left(), windowRect.top(),
                                 windowRect.left() + windowRect.width(),
                                 windowRect.top() + windowRect.height(), audible))
            return true;
        // Take the reports before reset() destroys the player holding them. The assignment
        // overwrites nothing, because the preceding Locked call emptied this list.
        m_closedPlayerReports = m_pActiveMovie->TakeReports();
        m_pActiveMovie.reset();
        return false;
    });
}

void CDecoderManager::Close()
{
    Locked([&] {
        if (!ActiveMovie()) return m_board.Close();
        if (!m_pActiveMovie) return;
        m_pActiveMovie->Close();
        m_closedPlayerReports = m_pActiveMovie->TakeReports();
        m_pActiveMovie.reset();
    });
}

void CDecoderManager::Play()
{
    Locked([&] {
        if (!ActiveMovie()) return m_board.Play();
        if (m_pActiveMovie && m_pActiveMovie->CanPlay()) m_pActiveMovie->Play();
    });
}

void CDecoderManager::Pause()
{
    Locked([&] {
        if (!ActiveMovie()) return m_board.Pause();
        if (m_pActiveMovie && m_pActiveMovie->CanPause()) m_pActiveMovie->Pause();
    });
}

void CDecoderManager::Stop()
{
    Locked([&] {
        if (!ActiveMovie()) return m_board.Stop();
        if (m_pActiveMovie) m_pActiveMovie->StopPlayback();
    });
}

void CDecoderManager::GoToStart()
{
    Locked([&] {
        if (!ActiveMovie()) return m_board.GoToStart();
        if (m_pActiveMovie) m_pActiveMovie->SeekToFrame(0);
    });
}

void CDecoderManager::GoToEnd()
{
    Locked([&] {
        if (!ActiveMovie()) return m_board.GoToEnd();
        if (m_pActiveMovie) m_pActiveMovie->SeekToEnd();
    });
}

void CDecoderManager::StepForward()
{
    Locked([&] { if (ActiveMovie() && m_pActiveMovie) m_pActiveMovie->StepFrames(m_nForwardStep); });
}

// The step counts are stored positive and the sign gives the direction: with the defaults,
// JumpBackward passes -30.
void CDecoderManager::StepBackward()
{
    Locked([&] { if (ActiveMovie() && m_pActiveMovie) m_pActiveMovie->StepFrames(-m_nReverseStep); });
}

void CDecoderManager::JumpForward()
{
    Locked([&] { if (ActiveMovie() && m_pActiveMovie) m_pActiveMovie->StepFrames(m_nForwardJump); });
}

void CDecoderManager::JumpBackward()
{
    Locked([&] { if (ActiveMovie() && m_pActiveMovie) m_pActiveMovie->StepFrames(-m_nReverseJump); });
}

void CDecoderManager::SeekToFrame(int frame)
{
    Locked([&] { if (ActiveMovie() && m_pActiveMovie) m_pActiveMovie->SeekToFrame(frame); });
}

// With no media player open, this returns 0 and leaves out untouched. The cast makes both returns
// int, as the lambda's deduced return type requires.
int CDecoderManager::GetPosition(CTimeCode& out)
{
    return Locked([&] {
        if (!ActiveMovie()) return m_board.GetPosition(out);
        return m_pActiveMovie ? static_cast<int>(m_pActiveMovie->GetPosition(out)) : 0;
    });
}

int CDecoderManager::GetLength(CTimeCode& out)
{
    return Locked([&] {
        if (!ActiveMovie()) return m_board.GetLength(out);
        return m_pActiveMovie ? m_pActiveMovie->GetLength(out) : 0;
    });
}

void CDecoderManager::StartLivePreview(const LivePreviewFormat& encoder)
{
    if (ActiveMovie()) return; // the media player has no live preview
    // Set before the board starts, so the preview's first buffers are already filtered by stream.
    m_videoOnly.store(encoder.multiplexerType == kMuxAvSplit);
    Locked([&] { m_board.StartLivePreview(encoder); });
}

// A null encoder is ignored. The encoder's getters have all returned before the other overload
// takes m_lock, so this path never holds both locks together.
void CDecoderManager::StartLivePreview(CEncoder* encoder)
{
    if (!encoder)
        return;
    // Read before the switch's lock: the encoder takes its own lock for each getter.
    std::int32_t audioPid = 0, videoPid = 0, videoFormat = 0, mux = 0;
    encoder->GetAudioPid(&audioPid);
    encoder->GetVideoPid(&videoPid);
    encoder->GetVideoFormat(&videoFormat);
    encoder->GetMultiplexerType(&mux);
    LivePreviewFormat format;
    format.audioPid = audioPid;
    format.videoPid = videoPid;
    format.videoFormat = videoFormat;
    format.multiplexerType = mux;
    StartLivePreview(format);
}

// For multiplexer type 2, stream 0 goes on to the board and stream 1 stops here. The flag is
// atomic, so a dropped buffer never waits for m_lock.
void CDecoderManager::PlayBuffer(const void* data, int length, int stream)
{
    if (stream != 0 && m_videoOnly.load())
        return;
    PlayBuffer(data, length);
}

void CDecoderManager::PlayBuffer(const void* data, int length)
{
    Locked([&] { m_board.PlayBuffer(data, length); });
}

void CDecoderManager::SetVideoWindow(win::HWND window, const QRect& rect)
{
    Locked([&] { if (ActiveMovie() && m_pActiveMovie) m_pActiveMovie->SetVideoWindow(window, rect); });
}

void CDecoderManager::RefreshVideo()
{
    Locked([&] { if (ActiveMovie() && m_pActiveMovie) m_pActiveMovie->RefreshVideo(); });
}

bool CDecoderManager::IsActive()
{
    return Locked([&] {
        if (!ActiveMovie()) return m_board.IsActive();
        return m_pActiveMovie && m_pActiveMovie->IsActive();
    });
}

bool CDecoderManager::IsPlaying()
{
    return Locked([&] {
        if (!ActiveMovie()) return m_board.IsPlaying();
        return m_pActiveMovie && m_pActiveMovie->IsPlaying();
    });
}

// With no media player open this is false, just like IsActive and IsPlaying, so false does not
// imply playback.
bool CDecoderManager::IsIdle()
{
    return Locked([&] {
        if (!ActiveMovie()) return m_board.IsIdle();
        return m_pActiveMovie && m_pActiveMovie->IsIdle();
    });
}

int CDecoderManager::GetFilterState()
{
    return Locked([&] {
        if (!ActiveMovie()) return 0;
        return m_pActiveMovie ? static_cast<int>(m_pActiveMovie->GetState()) : 0;
    });
}

bool CDecoderManager::IsPal()
{
    return Locked([&] {
        if (!ActiveMovie()) return m_board.IsPal();
        return m_pActiveMovie && m_pActiveMovie->IsPal();
    });
}
