#include "src/player/OptibaseDecoder.h"

#include "platform/decoder/Rtd.h"
#include "platform/win/DebugOutput.h"
#include "platform/win/MessageBox.h"
#include "src/params/TimeCode.h"

#include <cstdio>

namespace {

constexpr char kErrorCaption[] = "Error report";
// The framework's own boxes carry the application's name.
constexpr char kAppCaption[] = "Kivostream Pro";
constexpr int kErrorTextSize = 1024;

constexpr std::int16_t kSourceMemory = 0;
constexpr std::int16_t kSourceFile = 1;

} // namespace

// The SDK comes up with the first file or preview, not here: the switch is built while the
// program starts, and the SDK's library (with the decoding libraries beneath it) is loaded by
// the first rtd* call, which must not delay the main window.
COptibaseDecoder::COptibaseDecoder(std::int16_t videoStandard, std::int16_t streamType)
    : m_nVideoStandard(videoStandard), m_nStreamType(streamType)
{
}

COptibaseDecoder::~COptibaseDecoder()
{
    if (m_pFileInfo) rtdFreeInfoBuf(m_pFileInfo);
    // Nobody else can have the board while this process holds it.
    if (m_bSystemUp) {
        rtdFreeBoard(RTD_BOARD0);
        rtdFreeSystem();
    }
}

std::vector<DecoderReport> COptibaseDecoder::TakeReports()
{
    std::vector<DecoderReport> reports;
    reports.swap(m_reports);
    return reports;
}

void COptibaseDecoder::ReportError()
{
    char text[kErrorTextSize] = {};
    rtdPrintErr(text, kErrorTextSize);
    win::OutputDebugString(text);
    m_reports.push_back({text, kErrorCaption, win::MB_ICONERROR});
}

void COptibaseDecoder::Box(std::string text, win::UINT type)
{
    m_reports.push_back({std::move(text), kAppCaption, type});
}

bool COptibaseDecoder::Open(std::string path)
{
    m_strPath = std::move(path);
    // Not up yet, or Close gave the SDK system back: a file needs it.
    if (!m_bSystemUp) {
        rtdInitSystem(1, 0, 0);
        m_bSystemUp = true;
    }
    RTD_FILE_INFO* info = nullptr;
    if (rtdFileInfo(m_strPath.c_str(), &info) < 0 || !info) {
        ReportError();
        return false;
    }
    if (m_pFileInfo) rtdFreeInfoBuf(m_pFileInfo);
    m_pFileInfo = info;

    switch (info->fileType) {
    case RTD_FILE_VIDEO: m_nStreamType = RTD_STREAM_VIDEO; break;
    case RTD_FILE_AUDIO: m_nStreamType = RTD_STREAM_AUDIO; break;
    case RTD_FILE_SYSTEM:
    case RTD_FILE_VCD:
    case RTD_FILE_PROGRAM: m_nStreamType = RTD_STREAM_SYSTEM; break;
    case RTD_FILE_TRANSPORT: m_nStreamType = RTD_STREAM_TRANSPORT; break;
    default: break;
    }
    // A file with one stream may come without the other's record.
    const RTD_VIDEO_INFO* video = info->video;
    const RTD_AUDIO_INFO* audio = info->audio;
    if (m_nStreamType == RTD_STREAM_TRANSPORT) {
        if (video) m_nVideoStreamId = video->pid;
        if (audio) m_nAudioStreamId = audio->pid;
    } else {
        if (video) m_nVideoStreamId = video->streamId;
        if (audio) m_nAudioStreamId = audio->streamId;
    }
    m_fFrameRate = video ? video->frameRate : 0.0f;
    m_nVideoStandard = m_fFrameRate == 25.0f ? RTD_STD_PAL : RTD_STD_NTSC;

    InitBoard(kSourceFile);
    // The board was set up afresh: whatever it played before has gone.
    m_bFileOpen = false;
    m_bPlayerFile = false;
    if (rtdOpen(RTD_BOARD0, m_strPath.c_str(), 0) < 0) {
        char text[kErrorTextSize] = {};
        rtdPrintErr(text, kErrorTextSize);
        win::OutputDebugString(text);
        Box("VideoPlex decoder failed to open", win::MB_ICONERROR);
        if (m_nState != STATE_NOT_SET_UP) m_nState = STATE_STOPPED;
        return false;
    }
    m_bFileOpen = true;
    m_bPlayerFile = true;
    m_bPositionReported = false;
    m_nState = STATE_STOPPED;
    return true;
}

bool COptibaseDecoder::InitBoard(int source)
{
    struct Setting {
        std::int16_t target;
        std::int16_t param;
        std::int32_t value;
    };
    const Setting settings[] = {
        {RTD_SYSTEM, RTD_SYS_IRQ, -1},       {RTD_SYSTEM, RTD_SYS_SOURCE, source},
        {RTD_SYSTEM, RTD_SYS_SYNC, 1},       {RTD_SYSTEM, RTD_SYS_LOOP, 0},
        {RTD_BOARD0, RTD_BRD_BIT_BUFFER, 0x10000}, {RTD_BOARD0, RTD_BRD_OUTPUT, 0},
    };
    for (const Setting& s : settings)
        if (rtdSetParams(s.target, s.param, s.value) < 0) ReportError();
    rtdFreeBoard(RTD_BOARD0);
    const RTDRESULT result = rtdInitBoard(RTD_BOARD0, 200, m_nVideoStandard, m_nStreamType, 1);
    if (result == RTD_BOARD_BUSY) {
        Box("VideoPlex - Board busy", win::MB_ICONINFORMATION);
        return false;
    }
    if (result != RTD_OK) {
        char text[kErrorTextSize] = {};
        rtdPrintErr(text, kErrorTextSize);
        Box(text, win::MB_ICONERROR);
        return false;
    }
    if (m_nStreamType == RTD_STREAM_SYSTEM || m_nStreamType == RTD_STREAM_TRANSPORT) {
        if (rtdSetParams(RTD_BOARD0, RTD_BRD_AUDIO_ID, m_nAudioStreamId) < 0) ReportError();
        if (rtdSetParams(RTD_BOARD0, RTD_BRD_VIDEO_ID, m_nVideoStreamId) < 0) ReportError();
    }
    return true;
}

void COptibaseDecoder::Play()
{
    // Only a file opened for playback is played; a board left to the live preview is not.
    if (!m_bPlayerFile) return;
    if (rtdSetParams(RTD_BOARD0, RTD_BRD_PLAY_MODE, 3) < 0) ReportError();
    if (rtdPlay(RTD_BOARD0, RTD_POS_CURRENT, RTD_POS_END, 3) < 0) {
        ReportError();
        return;
    }
    if (!m_bFileOpen) {
        // Stop closed the stream on the board; it starts playing as it opens.
        if (rtdOpen(RTD_BOARD0, m_strPath.c_str(), 0) < 0) {
            ReportError();
            return;
        }
        m_bFileOpen = true;
    }
    m_nState = STATE_PLAYING;
}

void COptibaseDecoder::Pause()
{
    if (rtdPause(RTD_BOARD0) < 0) {
        ReportError();
        return;
    }
    m_nState = STATE_PAUSED;
}

void COptibaseDecoder::Stop()
{
    rtdSetParams(RTD_BOARD0, RTD_BRD_STOP, 0);
    m_bFileOpen = false;
    m_nState = STATE_STOPPED;
}

void COptibaseDecoder::GoToStart()
{
    rtdPlay(RTD_BOARD0, 0, RTD_POS_END, 3);
}

void COptibaseDecoder::GoToEnd()
{
    if (rtdPlay(RTD_BOARD0, RTD_POS_END, RTD_POS_END, 3) < 0) ReportError();
}

void COptibaseDecoder::Close()
{
    // A SDK that never came up holds nothing; asking it would load its library at shut-down.
    if (m_bSystemUp) {
        rtdFreeBoard(RTD_BOARD0);
        rtdFreeSystem();
    }
    m_bSystemUp = false;
    m_bFileOpen = false;
    m_bPlayerFile = false;
    m_nState = STATE_NOT_SET_UP;
}

int COptibaseDecoder::GetPosition(CTimeCode& out)
{
    std::int32_t frames = 0;
    rtdGetParams(RTD_BOARD0, RTD_BRD_POSITION_FRAMES, &frames);
    std::int32_t time = 0;
    if (rtdGetParams(RTD_BOARD0, RTD_BRD_POSITION_TIME, &time) < 0) {
        // The frame timer asks four times a second: one box until the query works again.
        if (!m_bPositionReported) ReportError();
        m_bPositionReported = true;
        time = 0;
    } else {
        m_bPositionReported = false;
    }
    const auto t = static_cast<std::uint32_t>(time);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", static_cast<int>(t >> 24),
                  static_cast<int>(t >> 16 & 0xFF), static_cast<int>(t >> 8 & 0xFF),
                  static_cast<int>(t & 0xFF));
    out.Parse(text, TIMECODE_MODE_DEFAULT);
    return out.GetFrames();
}

int COptibaseDecoder::GetLength(CTimeCode& out)
{
    const RTD_VIDEO_INFO* video = m_pFileInfo ? m_pFileInfo->video : nullptr;
    if (!video) {
        out.Parse("00:00:00:00", TIMECODE_MODE_DEFAULT);
        return out.GetFrames();
    }
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", video->hours, video->minutes,
                  video->seconds, video->frames);
    int mode = TIMECODE_MODE_DEFAULT;
    if (m_fFrameRate == 25.0f)
        mode = TIMECODE_MODE_25;
    else if (m_fFrameRate == 29.97f)
        mode = video->dropFrame == 1 ? TIMECODE_MODE_30_DROP : TIMECODE_MODE_30;
    out.Parse(text, mode);
    return out.GetFrames();
}

void COptibaseDecoder::StartLivePreview(const LivePreviewFormat& encoder)
{
    // A cue does not take the board away from a file opened for playback.
    if (m_bPlayerFile) return;
    if (m_nState != STATE_STOPPED) Stop();
    rtdFreeBoard(RTD_BOARD0);
    rtdInitSystem(1, 0, 0);
    m_bSystemUp = true;

    m_nAudioStreamId = encoder.audioPid;
    m_nVideoStreamId = encoder.videoPid;
    switch (encoder.videoFormat) {
    case 0:
    case 1: m_nVideoStandard = RTD_STD_NTSC; break;
    case 2: m_nVideoStandard = RTD_STD_PAL; break;
    case 3: m_nVideoStandard = RTD_STD_PAL_M; break;
    default: break;
    }
    switch (encoder.multiplexerType) {
    case 0: // System
    case 1: // Video CD
        m_nStreamType = RTD_STREAM_SYSTEM;
        m_nAudioStreamId = 0xC0;
        m_nVideoStreamId = 0xE0;
        break;
    case 2: // A/V Split: only its video stream is fed
    case 3: m_nStreamType = RTD_STREAM_VIDEO; break;
    case 4: m_nStreamType = RTD_STREAM_AUDIO; break;
    case 5: m_nStreamType = RTD_STREAM_TRANSPORT; break;
    case 6: m_nStreamType = RTD_STREAM_SYSTEM; break;
    default: break;
    }
    if (!InitBoard(kSourceMemory)) return;
    if (rtdPlay(RTD_BOARD0, RTD_POS_CURRENT, RTD_POS_END, 3) < 0) {
        ReportError();
        return;
    }
    m_nState = STATE_LIVE_PREVIEW;
}

void COptibaseDecoder::PlayBuffer(const void* data, int length)
{
    if (m_nState != STATE_LIVE_PREVIEW) return;
    rtdPlayBuf(RTD_BOARD0, data, length);
}
