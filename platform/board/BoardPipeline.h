#pragma once
// One encode from record to stop: the generated source, the encoders and the multiplexer, run
// by a worker thread in real time (or as fast as possible), with the transport the encoder
// window expects: recording, paused, flushing after a stop, and runs from Mark In that end by
// themselves at Mark Out.

#include "platform/board/BoardEncoder.h"
#include "platform/board/BoardMuxer.h"
#include "platform/board/BoardSource.h"
#include "platform/board/EncodeSettings.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace board {

class BufferQueue;

// A run between deck time codes, as frame numbers of the board's time code.
struct Segment {
    std::int64_t start = 0;  // the deck's time code when the command came
    std::int64_t markIn = 0;
    std::int64_t markOut = 0;
    bool stopAtEnd = true;   // stop at Mark Out; else pause there
};

class BoardPipeline {
public:
    struct Events {
        std::function<void(std::uintptr_t transport)> transport; // stopped / paused by itself
        std::function<void()> status;                            // its state changed by itself
        // The encode failed; with `complete` the stream was still ended properly and what
        // waits of it is whole.
        std::function<void(std::int32_t code, bool complete)> error;
    };
    struct Options {
        bool unpaced = false;
        std::int64_t errorAfterBuffers = -1;
    };

    BoardPipeline(const EncodeSettings& settings, BufferQueue& queue, Options options,
                  Events events);
    ~BoardPipeline();
    BoardPipeline(const BoardPipeline&) = delete;
    BoardPipeline& operator=(const BoardPipeline&) = delete;

    // Each returns 0 or a negative board error. Start opens everything and begins recording.
    std::int32_t Start(const std::optional<Segment>& segment);
    std::int32_t Pause();
    std::int32_t Resume(const std::optional<Segment>& segment);
    std::int32_t Stop();

    std::uint16_t State() const;
    // The time code of the last frame, packed.
    std::uint32_t Timecode() const;
    void SetAdjust(const PictureAdjust& adjust);
    // True once the worker has ended (stopped, or failed).
    bool Finished() const;

private:
    using Clock = std::chrono::steady_clock;

    void Run();
    // Encodes one frame of video with the audio up to its end; 0 or a negative AVERROR.
    int EncodeFrame();
    int Flush();
    std::int32_t BeginSegmentLocked(const std::optional<Segment>& segment);
    void ResetClockLocked();
    bool InterruptedLocked() const;

    EncodeSettings m_settings;
    BufferQueue& m_queue;
    Options m_options;
    Events m_events;

    BoardSource m_source;
    BoardEncoder m_encoder;
    BoardMuxer m_muxer;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_frameDone;
    bool m_inFrame = false;
    std::uint16_t m_state = 0;
    bool m_stopRequested = false;
    bool m_memoryFull = false;       // ending the stream early: the host is not fetching
    bool m_abort = false;
    bool m_finished = false;
    bool m_pauseFlushed = true;
    bool m_sourceStale = true;       // the pattern's time code must restart at m_deckFrame
    std::optional<Segment> m_segment;
    std::int64_t m_deckFrame = 0;    // time code of the next frame
    std::int64_t m_skip = 0;         // deck frames to let pass before Mark In
    std::int64_t m_lastFrame = 0;    // time code of the last frame encoded
    PictureAdjust m_adjust;
    bool m_adjustPending = false;
    Clock::time_point m_clockBase;
    std::int64_t m_clockFrames = 0;

    // Worker-only counters.
    std::int64_t m_videoFrames = 0;
    std::int64_t m_audioSamples = 0;

    std::thread m_worker;
};

} // namespace board
