#include "src/player/DecoderManager.h"

#include "platform/win/MessageBox.h"
#include "src/encoder/Encoder.h"

#include <type_traits>
#include <vector>

namespace {

constexpr std::int16_t kStandardNtsc = 13;
constexpr std::int16_t kStreamSystem = 1;
constexpr std::int32_t kMuxAvSplit = 2;

void Show(const std::vector<DecoderReport>& reports)
{
    for (const DecoderReport& r : reports) win::MessageBox(r.text, r.caption, r.type);
}

} // namespace

CDecoderManager::CDecoderManager() : m_board(kStandardNtsc, kStreamSystem) {}

template <class F>
auto CDecoderManager::Locked(F&& operation)
{
    std::vector<DecoderReport> reports;
    if constexpr (std::is_void_v<decltype(operation())>) {
        {
            std::lock_guard lock(m_lock);
            operation();
            reports = m_board.TakeReports();
        }
        Show(reports);
    } else {
        decltype(operation()) result;
        {
            std::lock_guard lock(m_lock);
            result = operation();
            reports = m_board.TakeReports();
        }
        Show(reports);
        return result;
    }
}

bool CDecoderManager::Open(std::string path, win::HWND, const QRect&, bool)
{
    return Locked([&] { return m_board.Open(std::move(path)); });
}

void CDecoderManager::Close()
{
    Locked([&] { m_board.Close(); });
}

void CDecoderManager::Play()
{
    Locked([&] { m_board.Play(); });
}

void CDecoderManager::Pause()
{
    Locked([&] { m_board.Pause(); });
}

void CDecoderManager::Stop()
{
    Locked([&] { m_board.Stop(); });
}

void CDecoderManager::GoToStart()
{
    Locked([&] { m_board.GoToStart(); });
}

void CDecoderManager::GoToEnd()
{
    Locked([&] { m_board.GoToEnd(); });
}

int CDecoderManager::GetPosition(CTimeCode& out)
{
    return Locked([&] { return m_board.GetPosition(out); });
}

int CDecoderManager::GetLength(CTimeCode& out)
{
    return Locked([&] { return m_board.GetLength(out); });
}

void CDecoderManager::StartLivePreview(const LivePreviewFormat& encoder)
{
    m_videoOnly.store(encoder.multiplexerType == kMuxAvSplit);
    Locked([&] { m_board.StartLivePreview(encoder); });
}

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

bool CDecoderManager::IsActive()
{
    return Locked([&] { return m_board.IsActive(); });
}

bool CDecoderManager::IsPlaying()
{
    return Locked([&] { return m_board.IsPlaying(); });
}

bool CDecoderManager::IsIdle()
{
    return Locked([&] { return m_board.IsIdle(); });
}

bool CDecoderManager::IsPal()
{
    return Locked([&] { return m_board.IsPal(); });
}
