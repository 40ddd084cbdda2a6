#pragma once
// One stream playing on the board: a thread that demuxes, decodes and shows the pictures.
// A file is paced by its time stamps and can be held, resumed and moved; memory buffers (the
// live preview) are shown as soon as they are decoded.

#include "platform/decoder/AvPtr.h"
#include "platform/decoder/FileProbe.h"
#include "platform/decoder/PictureOut.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct AVIOContext;

namespace decoder {

class BufferQueue;

// Which streams the board decodes: by stream id in a program stream, by PID in a transport;
// an elementary stream has only one.
struct StreamSelection {
    int streamType = 0; // RTD_STREAM_*
    int videoId = 0xE0;
    int audioId = 0xC0;
};

class Playback {
public:
    // Opens the file at once; on failure the code is returned with the text kept.
    static RTDRESULT OpenFile(const std::string& path, const FileFacts& facts,
                              const StreamSelection& selection, std::unique_ptr<Playback>& out);
    static std::unique_ptr<Playback> OpenLive(std::shared_ptr<BufferQueue> queue,
                                              const StreamSelection& selection);
    ~Playback();
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    void Run();
    void Hold();
    bool IsRunning() const;
    // Moves to a frame (kEnd: the last one) and shows it; a running playback goes on from there.
    static constexpr std::int64_t kEnd = -1;
    void MoveTo(std::int64_t frame);
    // The playback holds once it has shown this frame; kEnd: play to the end.
    void SetStopFrame(std::int64_t frame);
    // Frames from the start of the stream to the picture shown last.
    std::int64_t Position() const { return m_position.load(); }
    bool IsFile() const { return !m_queue; }

private:
    Playback(const StreamSelection& selection, std::shared_ptr<BufferQueue> queue);
    void Start();
    void Loop();
    bool OpenLiveInput();
    void FindStreams();
    bool OpenVideoDecoder();
    // Reads and handles one packet; false at the end of the stream.
    bool Step(AVPacket* pkt);
    // Decodes what the packet gives (NULL: drains) and shows it paced; false when interrupted.
    bool Decode(const AVPacket* pkt);
    bool WaitUntilDue(std::int64_t position);
    void Shown(std::int64_t position);
    void Seek(std::int64_t target);
    std::int64_t FramePosition(const AVFrame* frame);
    std::int64_t PacketPosition(const AVPacket* pkt);
    bool Interrupted();
    static int ReadLive(void* opaque, std::uint8_t* buf, int size);

    const StreamSelection m_selection;
    const std::shared_ptr<BufferQueue> m_queue; // live input, NULL for a file
    FileFacts m_facts;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    bool m_running = false;
    bool m_seekPending = false;
    std::int64_t m_seekTarget = 0;
    std::int64_t m_stopFrame = kEnd;
    bool m_atEnd = false;
    // The pacing clock: m_posBase was due at m_wallBase.
    bool m_clockValid = false;
    std::chrono::steady_clock::time_point m_wallBase;
    std::int64_t m_posBase = 0;

    std::atomic<std::int64_t> m_position{0};

    // Decoding thread only (set up before it starts).
    FormatPtr m_fmt;
    AVIOContext* m_io = nullptr;
    CodecPtr m_codec;
    FramePtr m_frame;
    int m_videoIndex = -1;
    int m_audioIndex = -1;
    AVRational m_rate{30, 1};
    std::int64_t m_startPts = AV_NOPTS_VALUE;
    std::int64_t m_lastPosition = -1;
    bool m_countFrames = false; // a raw video stream: positions are counted pictures
    PictureOut m_out;

    std::thread m_thread;
};

} // namespace decoder
