#pragma once
// The generated input: a moving test pattern with the running time code burnt in, and a tone,
// both made by libavfilter's own sources. The picture adjustments act live on the pattern.

#include "platform/board/EncodeSettings.h"

#include <cstdint>
#include <string>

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
                     bool audio);

    AVFilterGraph* m_videoGraph = nullptr;
    AVFilterContext* m_videoSink = nullptr;
    AVFilterGraph* m_audioGraph = nullptr;
    AVFilterContext* m_audioSink = nullptr;
    EncodeSettings m_settings;
    PictureAdjust m_adjust;
};

} // namespace board
