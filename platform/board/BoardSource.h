#pragma once
// The generated input: a moving test pattern with the running time code burnt in, and a tone,
// both made by libavfilter's own sources. The picture adjustments act live on the pattern.
// The pattern with its adjustments is drawn one picture ahead on a thread of its own, so it
// overlaps encoding the picture before (each still on one thread). A change of the adjustments
// draws the picture ahead again from its raw pattern, so it still shows from the next picture
// on; the time code is burnt in as each picture is taken. Not thread-safe otherwise: one caller
// (the encode's worker) uses it.

#include "platform/board/EncodeSettings.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

struct AVFilterGraph;
struct AVFilterContext;
struct AVFrame;

namespace board {

class BoardSource {
public:
    BoardSource() = default;
    ~BoardSource();
    BoardSource(const BoardSource&) = delete;
    BoardSource& operator=(const BoardSource&) = delete;

    // Builds the video graph with the time code running from `startFrame` and the given
    // adjustments, and (once) the audio graph delivering frames of `audioFrameSize` samples. 0 or
    // a negative AVERROR.
    int OpenVideo(const EncodeSettings& settings, std::int64_t startFrame,
                  const PictureAdjust& adjust);
    int OpenAudio(const EncodeSettings& settings, int audioFrameSize);

    // The next frame, owned by the caller (av_frame_free); null on failure.
    AVFrame* NextVideo();
    AVFrame* NextAudio();

    // Applies the adjustments from the next picture on, whose time code is `nextFrame`. The
    // stages that cost time (the RGB pass, the level tables) are in the graph only while some
    // value of theirs is not 0: the graph is built again when one comes or goes, else the
    // filters take the new values as they run. 0 or a negative AVERROR.
    int Adjust(const PictureAdjust& adjust, std::int64_t nextFrame);

private:
    void CloseVideo();
    static int Build(AVFilterGraph** graph, AVFilterContext** sink, const std::string& desc,
                     bool audio, AVFilterContext* source = nullptr);
    // A graph fed with the pictures that `upstream` puts out.
    static int BuildFed(AVFilterGraph** graph, AVFilterContext** source, AVFilterContext** sink,
                        AVFilterContext* upstream, const std::string& desc);
    // Runs a raw pattern picture through the adjustments; the raw one stays the caller's.
    AVFrame* AdjustPicture(AVFrame* raw);
    // The next adjusted picture: the one drawn ahead, or drawn now.
    AVFrame* TakePicture();
    AVFrame* DrawPicture(AVFrame** raw);
    void StartDrawingAhead();
    // Waits until no picture is being drawn ahead: the pattern and adjustment graphs are then
    // the caller's.
    void WaitAhead();
    void DropAhead();
    void RunAhead();

    // The pattern and the adjustments (drawn ahead), then the time code (in the caller's turn).
    AVFilterGraph* m_patternGraph = nullptr;
    AVFilterContext* m_patternSink = nullptr;
    AVFilterGraph* m_videoGraph = nullptr; // the adjustments
    AVFilterContext* m_videoSource = nullptr;
    AVFilterContext* m_videoSink = nullptr;
    AVFilterGraph* m_stampGraph = nullptr; // the time code
    AVFilterContext* m_stampSource = nullptr;
    AVFilterContext* m_stampSink = nullptr;
    AVFilterGraph* m_audioGraph = nullptr;
    AVFilterContext* m_audioSink = nullptr;
    EncodeSettings m_settings;
    PictureAdjust m_adjust;

    std::thread m_ahead;
    std::mutex m_aheadMutex;
    std::condition_variable m_aheadWake;
    bool m_drawing = false;      // the thread ahead is using the pattern graph
    bool m_quit = false;
    AVFrame* m_drawn = nullptr;  // the adjusted picture drawn ahead, or null
    AVFrame* m_drawnRaw = nullptr; // its raw pattern, to draw it again after a change
};

} // namespace board
