/*
 * Makes the test pictures and the tone with libavfilter. A picture passes through three graphs,
 * fed by hand from one to the next: the pattern, the picture adjustments and the time code stamp.
 * A helper thread takes the next picture through the first two while the caller stamps and encodes
 * the present one. The m_drawing flag says who may touch those two graphs and the picture drawn
 * ahead: the helper while it is set, the caller otherwise. OpenVideo and OpenAudio have to succeed
 * before NextVideo and NextAudio can give frames.
 */
#include "platform/board/BoardSource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

namespace board {

namespace {

// Picture values -128..127 as the filters take them: brightness and the levels and pedestals as
// offsets, contrast, saturation and gain as factors 0..2, gamma as an exponent 1/4..4, hue as an
// angle of up to half a turn.
int Limit(int v) { return std::clamp(v, -128, 127); }
// Full travel is half the brightness range either way: -128 gives -0.5 and 127 about 0.496.
double Brightness(int v) { return Limit(v) / 256.0; }
// 0 gives 1 and changes nothing, -128 gives 0, and 64 gives 1.5.
double Gain(int v) { return 1.0 + Limit(v) / 128.0; }
double HueDegrees(int v) { return Limit(v) * 180.0 / 128.0; }
// Each 64 steps double or halve the exponent: 64 gives 2, -64 gives 0.5.
double Gamma(int v) { return std::pow(2.0, Limit(v) / 64.0); }

std::string Num(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

// A plane's level: its value moved by the offset, kept within the plane's range.
std::string LevelExpr(int offset)
{
    // A negative offset comes out as "val+-5.0000", which the expression parser reads as a signed
    // number.
    return "clip(val+" + Num(Limit(offset)) + ",minval,maxval)";
}

// A colour channel: gain, then pedestal, then gamma.
std::string ChannelExpr(int pedestal, int gain, int gamma)
{
    // With gain 64, pedestal 10 and gamma 64, a value of 100 becomes 150, then 160, then 255 *
    // (160/255)^0.5, about 202. The inner clip keeps the base of pow from going negative, where a
    // fractional exponent has no real result.
    return "clip(255*pow(clip(val*" + Num(Gain(gain)) + "+" + Num(Limit(pedestal)) +
           ",0,255)/255," + Num(1.0 / Gamma(gamma)) + "),0,255)";
}

// An option value for the graph description, quoted so its commas stay inside it.
std::string Quoted(const std::string& v)
{
    return "'" + v + "'";
}

// These names serve both as options when a graph is built and as command names when Adjust changes
// it in place.
constexpr const char* kChannels[3] = {"r", "g", "b"};
constexpr const char* kPlanes[3] = {"y", "u", "v"};

// Decides whether the graph has an RGB stage at all, so OpenVideo and Adjust must both ask it.
bool NeedsRgb(const PictureAdjust& a)
{
    for (int c = 0; c < 3; ++c)
        if (a.pedestal[c] != 0 || a.gain[c] != 0 || a.gamma[c] != 0)
            return true;
    return false;
}

bool NeedsLevels(const PictureAdjust& a)
{
    return a.y != 0 || a.u != 0 || a.v != 0;
}

// drawtext takes ':' as an option separator: the time code's colons are escaped and the whole
// value quoted, which also keeps a drop-frame ';' away from the graph parser.
std::string EscapeTimecode(const std::string& tc)
{
    // 01:00:00:00 becomes '01\:00\:00\:00'.
    std::string out = "'";
    for (char c : tc) {
        if (c == ':')
            out += '\\';
        out += c;
    }
    return out + "'";
}

} // namespace

BoardSource::~BoardSource()
{
    if (m_ahead.joinable()) {
        {
            std::lock_guard lock(m_aheadMutex);
            m_quit = true;
        }
        m_aheadWake.notify_all();
        m_ahead.join();
    }
    CloseVideo();
    avfilter_graph_free(&m_audioGraph);
}

// Once this returns, the helper is idle until StartDrawingAhead is called again, so the caller can
// use the first two graphs, m_drawn and m_drawnRaw without the lock. It returns at once if no
// drawing is under way.
void BoardSource::WaitAhead()
{
    std::unique_lock lock(m_aheadMutex);
    m_aheadWake.wait(lock, [&] { return !m_drawing; });
}

void BoardSource::DropAhead()
{
    WaitAhead();
    av_frame_free(&m_drawn);
    av_frame_free(&m_drawnRaw);
}

// The helper must be idle before the graphs it draws with are freed. Sources and sinks belong to
// their graphs and go with them, hence the pointers set to null; NextVideo relies on that to see
// that nothing is open. The audio graph is left alone, so the tone runs on when the picture is
// reopened.
void BoardSource::CloseVideo()
{
    DropAhead();
    avfilter_graph_free(&m_patternGraph);
    m_patternSink = nullptr;
    avfilter_graph_free(&m_videoGraph);
    m_videoSource = nullptr;
    m_videoSink = nullptr;
    avfilter_graph_free(&m_stampGraph);
    m_stampSource = nullptr;
    m_stampSink = nullptr;
}

AVFrame* BoardSource::AdjustPicture(AVFrame* raw)
{
    // A reference of its own goes in, so the raw picture can be drawn again.
    AVFrame* in = av_frame_clone(raw);
    if (!in || av_buffersrc_add_frame(m_videoSource, in) < 0) {
        av_frame_free(&in);
        return nullptr;
    }
    // The buffer source has taken over the frame's data, but the emptied frame itself is still
    // ours to free.
    av_frame_free(&in);
    AVFrame* f = av_frame_alloc();
    if (f && av_buffersink_get_frame(m_videoSink, f) < 0)
        av_frame_free(&f);
    return f;
}

// Gives the caller two frames to free: the adjusted one as the result and the untouched one in
// *raw. The raw picture can be set even when the result is null, since the adjustment may fail
// after the pattern was drawn.
AVFrame* BoardSource::DrawPicture(AVFrame** raw)
{
    *raw = av_frame_alloc();
    if (*raw && av_buffersink_get_frame(m_patternSink, *raw) < 0)
        av_frame_free(raw);
    return *raw ? AdjustPicture(*raw) : nullptr;
}

void BoardSource::RunAhead()
{
    std::unique_lock lock(m_aheadMutex);
    for (;;) {
        m_aheadWake.wait(lock, [&] { return m_quit || m_drawing; });
        if (m_quit)
            return;
        // Drawing goes on without the lock; m_drawing stays set meanwhile and keeps the caller off
        // the graphs.
        lock.unlock();
        AVFrame* raw = nullptr;
        AVFrame* f = DrawPicture(&raw);
        lock.lock();
        // Both results are stored before m_drawing is cleared, so a caller let through by
        // WaitAhead finds them in place.
        m_drawn = f;
        m_drawnRaw = raw;
        m_drawing = false;
        m_aheadWake.notify_all();
    }
}

AVFrame* BoardSource::TakePicture()
{
    WaitAhead();
    AVFrame* f = m_drawn;
    m_drawn = nullptr;
    // The picture is now settled and will not be redrawn, so its raw form can go. A later
    // adjustment applies from the next picture on.
    av_frame_free(&m_drawnRaw);
    if (!f) { // the first picture, or the one after a failure
        AVFrame* raw = nullptr;
        f = DrawPicture(&raw);
        av_frame_free(&raw);
    }
    return f;
}

// Call it with the picture drawn ahead already taken, as NextVideo does: the helper overwrites
// m_drawn and m_drawnRaw without freeing them. The thread is created on first use and then kept.
void BoardSource::StartDrawingAhead()
{
    if (!m_ahead.joinable())
        m_ahead = std::thread(&BoardSource::RunAhead, this);
    {
        std::lock_guard lock(m_aheadMutex);
        m_drawing = true;
    }
    m_aheadWake.notify_all();
}

// Without a source it allocates the graph; with one, the graph exists already and holds that
// source. On failure the graph may be half built, and freeing it is left to the caller.
int BoardSource::Build(AVFilterGraph** graph, AVFilterContext** sink, const std::string& desc,
                       bool audio, AVFilterContext* source)
{
    if (!source) {
        *graph = avfilter_graph_alloc();
        if (!*graph)
            return AVERROR(ENOMEM);
        (*graph)->nb_threads = 1;
    }
    const AVFilter* sinkFilter = avfilter_get_by_name(audio ? "abuffersink" : "buffersink");
    int ret = avfilter_graph_create_filter(sink, sinkFilter, "out", nullptr, nullptr, *graph);
    if (ret < 0)
        return ret;
    AVFilterInOut* inputs = avfilter_inout_alloc();
    if (!inputs)
        return AVERROR(ENOMEM);
    // The lists are named from outside the description: its open output goes to the sink, called
    // "out", and its open input comes from the source, called "in". Those are the labels the
    // parser assumes for unlabelled ends.
    inputs->name = av_strdup("out");
    inputs->filter_ctx = *sink;
    inputs->pad_idx = 0;
    inputs->next = nullptr;
    AVFilterInOut* outputs = nullptr;
    if (source) {
        outputs = avfilter_inout_alloc();
        if (!outputs) {
            avfilter_inout_free(&inputs);
            return AVERROR(ENOMEM);
        }
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source;
        outputs->pad_idx = 0;
        outputs->next = nullptr;
    }
    ret = avfilter_graph_parse_ptr(*graph, desc.c_str(), &inputs, &outputs, nullptr);
    // Parsing may leave unlinked entries in either list, so both are freed whether it succeeded or
    // not.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (ret < 0)
        return ret;
    return avfilter_graph_config(*graph, nullptr);
}

// Builds the graphs in the order the picture runs, because each later one takes its format from
// the configured sink before it. A failure on the way closes everything again.
int BoardSource::OpenVideo(const EncodeSettings& s, std::int64_t startFrame,
                           const PictureAdjust& adjust)
{
    CloseVideo();
    m_settings = s;
    m_adjust = adjust;
    const std::string rate = std::to_string(s.frameRate.num) + "/" + std::to_string(s.frameRate.den);
    const int fontSize = s.height >= 400 ? 40 : 20;
    std::string pattern = "testsrc2=size=" + std::to_string(s.inputWidth) + "x" +
                          std::to_string(s.inputHeight) + ":rate=" + rate;
    // A window smaller than the input is cut out at windowX, windowY; at equal sizes the crop is
    // left out.
    if (s.width != s.inputWidth || s.height != s.inputHeight)
        pattern += ",crop=" + std::to_string(s.width) + ":" + std::to_string(s.height) + ":" +
                   std::to_string(s.windowX) + ":" + std::to_string(s.windowY);
    // Pedestal, gain and gamma act on the pattern's own RGB, the levels and the processing amplifier
    // on the YUV picture that is encoded.
    const bool rgb = NeedsRgb(m_adjust);
    pattern += rgb ? ",format=rgb24" : ",format=yuv420p";
    int ret = Build(&m_patternGraph, &m_patternSink, pattern, false);
    if (ret < 0) {
        CloseVideo();
        return ret;
    }
    std::string desc;
    if (rgb) {
        desc += "lutrgb@rgb=";
        for (int c = 0; c < 3; ++c)
            desc += std::string(c ? ":" : "") + kChannels[c] + "=" +
                    Quoted(ChannelExpr(m_adjust.pedestal[c], m_adjust.gain[c], m_adjust.gamma[c]));
        desc += ",";
    }
    desc += "format=yuv420p";
    if (NeedsLevels(m_adjust)) {
        desc += ",lutyuv@levels=";
        const int levels[3] = {m_adjust.y, m_adjust.u, m_adjust.v};
        for (int c = 0; c < 3; ++c)
            desc += std::string(c ? ":" : "") + kPlanes[c] + "=" + Quoted(LevelExpr(levels[c]));
    }
    // These two stages are built in even at neutral values, under fixed instance names, so that
    // Adjust has something to send its commands to.
    desc += ",eq@adjust=brightness=" + Num(Brightness(m_adjust.brightness)) +
            ":contrast=" + Num(Gain(m_adjust.contrast)) +
            ":saturation=" + Num(Gain(m_adjust.saturation));
    desc += ",hue@adjust=h=" + Num(HueDegrees(m_adjust.hue));
    // The stamp has a graph of its own because drawtext advances the time code with every frame it
    // gets. Redrawing an adjusted picture before this point leaves the count right.
    const std::string stamp =
        "drawtext=font=Mono:fontsize=" + std::to_string(fontSize) +
        ":fontcolor=white:box=1:boxcolor=black@0.6:boxborderw=4:x=(w-tw)/2:y=h-th-8" +
        ":rate=" + rate + ":timecode=" + EscapeTimecode(TextFromFrames(startFrame, s.timecode)) +
        ",format=yuv420p";
    ret = BuildFed(&m_videoGraph, &m_videoSource, &m_videoSink, m_patternSink, desc);
    if (ret >= 0)
        ret = BuildFed(&m_stampGraph, &m_stampSource, &m_stampSink, m_videoSink, stamp);
    if (ret < 0)
        CloseVideo();
    return ret;
}

int BoardSource::BuildFed(AVFilterGraph** graph, AVFilterContext** source, AVFilterContext** sink,
                          AVFilterContext* upstream, const std::string& desc)
{
    const AVRational tb = av_buffersink_get_time_base(upstream);
    const AVRational fr = av_buffersink_get_frame_rate(upstream);
    AVRational sar = av_buffersink_get_sample_aspect_ratio(upstream);
    // An unknown aspect ratio is reported with a zero, so square pixels are assumed.
    if (sar.num <= 0 || sar.den <= 0)
        sar = {1, 1};
    const std::string args =
        "video_size=" + std::to_string(av_buffersink_get_w(upstream)) + "x" +
        std::to_string(av_buffersink_get_h(upstream)) +
        ":pix_fmt=" + std::to_string(av_buffersink_get_format(upstream)) +
        ":time_base=" + std::to_string(tb.num) + "/" + std::to_string(tb.den) +
        ":frame_rate=" + std::to_string(fr.num) + "/" + std::to_string(fr.den) +
        ":pixel_aspect=" + std::to_string(sar.num) + "/" + std::to_string(sar.den);
    *graph = avfilter_graph_alloc();
    if (!*graph)
        return AVERROR(ENOMEM);
    (*graph)->nb_threads = 1;
    const int ret = avfilter_graph_create_filter(source, avfilter_get_by_name("buffer"), "in",
                                                 args.c_str(), nullptr, *graph);
    if (ret < 0)
        return ret;
    return Build(graph, sink, desc, false, *source);
}

// A second call keeps the running tone and ignores its arguments.
int BoardSource::OpenAudio(const EncodeSettings& s, int audioFrameSize)
{
    if (m_audioGraph)
        return 0;
    const bool mono = s.audioMode == 3;
    const std::string desc = "sine=frequency=1000:beep_factor=4:sample_rate=" +
                             std::to_string(s.sampleRate) +
                             ",aformat=sample_fmts=s16:channel_layouts=" +
                             (mono ? "mono" : "stereo");
    int ret = Build(&m_audioGraph, &m_audioSink, desc, true);
    if (ret < 0) {
        avfilter_graph_free(&m_audioGraph);
        return ret;
    }
    // Makes the sink hand out frames of the size the encoder works with, whatever size the tone
    // generator produces.
    av_buffersink_set_frame_size(m_audioSink, static_cast<unsigned>(audioFrameSize));
    return 0;
}

AVFrame* BoardSource::NextVideo()
{
    if (!m_videoSink)
        return nullptr;
    AVFrame* picture = TakePicture();
    if (!picture)
        return nullptr;
    // The helper is started before the stamping, so it draws the next picture while this one is
    // stamped and encoded.
    StartDrawingAhead();
    const int ret = av_buffersrc_add_frame(m_stampSource, picture); // takes the picture's data
    av_frame_free(&picture);
    AVFrame* f = ret < 0 ? nullptr : av_frame_alloc();
    if (f && av_buffersink_get_frame(m_stampSink, f) < 0)
        av_frame_free(&f);
    return f;
}

AVFrame* BoardSource::NextAudio()
{
    if (!m_audioSink)
        return nullptr;
    AVFrame* f = av_frame_alloc();
    if (f && av_buffersink_get_frame(m_audioSink, f) < 0)
        av_frame_free(&f);
    return f;
}

// Changes the values in the running graph where it can. nextFrame matters only when the graphs
// have to be rebuilt.
int BoardSource::Adjust(const PictureAdjust& a, std::int64_t nextFrame)
{
    if (!m_videoGraph || a == m_adjust)
        return 0;
    // Commands can change a stage's values but not add or remove the stage. Taking y from 0 to 5
    // adds the levels stage and so rebuilds, which also restarts the pattern; going from 5 to 9 is
    // done by command.
    if (NeedsRgb(a) != NeedsRgb(m_adjust) || NeedsLevels(a) != NeedsLevels(m_adjust))
        return OpenVideo(m_settings, nextFrame, a);
    WaitAhead(); // the adjustment graph is ours until the next picture is taken
    m_adjust = a;
    char res[64];
    avfilter_graph_send_command(m_videoGraph, "eq@adjust", "brightness",
                                Num(Brightness(a.brightness)).c_str(), res, sizeof res, 0);
    avfilter_graph_send_command(m_videoGraph, "eq@adjust", "contrast",
                                Num(Gain(a.contrast)).c_str(), res, sizeof res, 0);
    avfilter_graph_send_command(m_videoGraph, "eq@adjust", "saturation",
                                Num(Gain(a.saturation)).c_str(), res, sizeof res, 0);
    avfilter_graph_send_command(m_videoGraph, "hue@adjust", "h",
                                Num(HueDegrees(a.hue)).c_str(), res, sizeof res, 0);
    const int levels[3] = {a.y, a.u, a.v};
    for (int c = 0; c < 3; ++c) {
        if (NeedsLevels(a))
            avfilter_graph_send_command(m_videoGraph, "lutyuv@levels", kPlanes[c],
                                        LevelExpr(levels[c]).c_str(), res, sizeof res, 0);
        if (NeedsRgb(a))
            avfilter_graph_send_command(m_videoGraph, "lutrgb@rgb", kChannels[c],
                                        ChannelExpr(a.pedestal[c], a.gain[c], a.gamma[c]).c_str(),
                                        res, sizeof res, 0);
    }
    // The picture drawn ahead is the next one: drawn again with the new values.
    if (m_drawnRaw) {
        // Without this the new values would show one picture late. The kept raw picture is used,
        // as pulling another from the pattern would skip one.
        av_frame_free(&m_drawn);
        m_drawn = AdjustPicture(m_drawnRaw);
    }
    return 0;
}

} // namespace board
