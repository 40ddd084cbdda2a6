#pragma once
// The decoder board, driven through its SDK: plays an MPEG file with play, pause, stop, go to
// start and go to end, position and length; and the live preview of the stream being encoded,
// fed one buffer at a time. The board shows the picture on its own output.
//
// Called only through the decoder switch, which serialises the calls. Message boxes are not shown
// here: they are kept and handed to the switch (TakeReports), which shows them after its lock.

#include "src/player/DecoderReport.h"
#include "src/player/LivePreviewFormat.h"

#include <cstdint>
#include <string>
#include <vector>

class CTimeCode;
struct RTD_FILE_INFO;

class COptibaseDecoder {
public:
    enum State : std::int32_t {
        STATE_NOT_SET_UP = 0,
        STATE_STOPPED = 2,
        STATE_PLAYING = 3,
        STATE_PAUSED = 4,
        STATE_LIVE_PREVIEW = 5,
    };

    COptibaseDecoder(std::int16_t videoStandard, std::int16_t streamType);
    virtual ~COptibaseDecoder();
    COptibaseDecoder(const COptibaseDecoder&) = delete;
    COptibaseDecoder& operator=(const COptibaseDecoder&) = delete;

    bool Open(std::string path);
    // source 1 for a file, 0 for memory buffers.
    // false when the board could not be set up (reported).
    bool InitBoard(int source);
    void Play();
    void Pause();
    void Stop();
    void GoToStart();
    void GoToEnd();
    void Close();
    int GetPosition(CTimeCode& out);
    int GetLength(CTimeCode& out);
    void StartLivePreview(const LivePreviewFormat& encoder);
    void PlayBuffer(const void* data, int length);

    bool IsPlaying() const { return m_nState == STATE_PLAYING; }
    bool IsIdle() const { return m_nState == STATE_STOPPED || m_nState == STATE_PAUSED; }
    bool IsActive() const { return m_nState == STATE_PLAYING || m_nState == STATE_PAUSED; }
    bool IsPal() const { return m_fFrameRate == 25.0f; }

    std::int32_t GetState() const { return m_nState; }
    std::int16_t GetVideoStandard() const { return m_nVideoStandard; }
    std::int16_t GetStreamType() const { return m_nStreamType; }

    std::vector<DecoderReport> TakeReports();

private:
    // The SDK's text of the last error, to the debugger output and into an "Error report" box.
    void ReportError();
    void Box(std::string text, win::UINT type);

    std::int32_t m_nState = STATE_NOT_SET_UP;
    std::int16_t m_nVideoStandard;
    std::int16_t m_nStreamType;
    bool m_bFileOpen = false;
    std::string m_strPath;
    std::int32_t m_nAudioStreamId = 0xC0;
    std::int32_t m_nVideoStreamId = 0xE0;
    float m_fFrameRate = 29.97f;
    RTD_FILE_INFO* m_pFileInfo = nullptr;

    bool m_bSystemUp = false;         // rtdInitSystem since construction or the last rtdFreeSystem
    bool m_bPlayerFile = false;       // a file is open for playback, from Open to Close
    bool m_bPositionReported = false; // a failed position query was reported
    std::vector<DecoderReport> m_reports;
};
