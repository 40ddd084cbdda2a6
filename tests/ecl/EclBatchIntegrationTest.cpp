// Whole batches through the ECL engine, the software board and the V-LAN simulator, every file
// judged by ffprobe and decoded by ffmpeg without a complaint: scheduled clips joined by "APPEND",
// a deck clip rolled through an edit with preroll and postroll, a mixed batch on two decks, a
// "Scheduler & VTR" clip on a fast clock, and a link lost in the middle of a roll.

#include "EclEngineFixture.h"

#include "tests/platform/board/StreamCheck.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace fs = std::filesystem;

namespace {

constexpr int kFps = 30;

// Frames of the file's video stream, counted by decoding.
int CountFrames(const fs::path& file)
{
    const QJsonArray streams = Probe(file.string(), true)["streams"].toArray();
    for (const auto& s : streams) {
        const QJsonObject o = s.toObject();
        if (o["codec_type"].toString() == "video")
            return o["nb_read_frames"].toString().toInt();
    }
    return -1;
}

// A wall clock running `scale` times faster than real time from now on.
class FastClock : public IEclClock {
public:
    explicit FastClock(int scale) : m_scale(scale), m_base(CSystemEclClock().WallMs()),
                                    m_start(std::chrono::steady_clock::now()) {}
    std::int64_t WallMs() const override
    {
        const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - m_start).count();
        return m_base + real * m_scale;
    }
    win::DWORD WaitMsFor(std::int64_t wallMs) const override
    {
        return wallMs <= 0 ? 0 : static_cast<win::DWORD>((wallMs + m_scale - 1) / m_scale);
    }

private:
    const int m_scale;
    const std::int64_t m_base;
    const std::chrono::steady_clock::time_point m_start;
};

// A deck clip: marks as frame counts at 30 fps, preroll and postroll in frames.
ECLRECORD DeckClip(const std::string& name, const char* mode, int vtr, int in, int out,
                   int preroll, int postroll)
{
    ECLRECORD r = EclClip(name, mode);
    char text[kTimeCodeTextSize];
    CTimeCode(in, TIMECODE_MODE_30).Format(text);
    SetRecordText(r.szMarkIn, std::string(text).substr(1));
    CTimeCode(out, TIMECODE_MODE_30).Format(text);
    SetRecordText(r.szMarkOut, std::string(text).substr(1));
    r.nVtrNumber = vtr;
    r.nVtrPreroll = preroll;
    r.nVtrPostroll = postroll;
    return r;
}

class EclBatchTest : public EclEngineFixture {
protected:
    void ExpectCleanStream(const std::string& name)
    {
        ASSERT_TRUE(fs::exists(dir / name)) << name;
        EXPECT_FALSE(Probe(Path(name))["streams"].toArray().isEmpty()) << name;
        EXPECT_EQ(DecodeErrors(Path(name)), "") << name;
    }
    void ExpectFlagsClear()
    {
        EXPECT_FALSE(IsEclBatchActive());
        EXPECT_FALSE(IsEncodingActive());
    }
    static vlansim::SimOptions Decks(std::vector<int> nodes)
    {
        vlansim::SimOptions o;
        o.deckNodes = std::move(nodes);
        return o;
    }
};

TEST_F(EclBatchTest, TwoScheduledClipsJoinedByAppendMakeOneFileOfBothSpans)
{
    unsetenv("KIVBOARD_UNPACED"); // real time, as a schedule runs
    StartThread();
    const std::time_t t0 = EclNextSecond() + 1;
    ECLRECORD first = EclClip("Evening", "Scheduler Only");
    EclSchedule(first, t0, t0 + 3);
    ECLRECORD second = EclClip("APPEND", "Scheduler Only");
    EclSchedule(second, t0 + 5, t0 + 8);
    RunBatch({first, second});
    // Between the two spans the encoder is paused, not stopped.
    ASSERT_TRUE(Pump([&] { return EclCount(WM_ECL_CLIP_LOADED) == 2; }));
    EXPECT_FALSE(thread->IsEncoderStopped());
    ASSERT_TRUE(WaitFinished());
    EXPECT_EQ(EclParams(WM_ECL_CLIP_LOADED), (std::vector<win::WPARAM>{0, 1}));
    EXPECT_EQ(EclParams(WM_ECL_BATCH_FINISHED), std::vector<win::WPARAM>{1});
    ExpectFlagsClear();
    EndThread();
    ExpectCleanStream("Evening.mpg");
    EXPECT_FALSE(fs::exists(dir / "APPEND.mpg"));
    const int frames = CountFrames(dir / "Evening.mpg");
    EXPECT_NEAR(frames, 6 * kFps, 2) << "the two spans of 3 s each";
}

TEST_F(EclBatchTest, AVtrOnlyClipHoldsExactlyItsFramesAndTheDeckSawTheEdit)
{
    OpenLink(Decks({1}));
    StartThread();
    const int in = 108000 + 150, out = in + 60; // 01:00:05:00 to 01:00:07:00
    RunBatch({DeckClip("Roll", "VTR Only", 1, in, out, 30, 30)});
    ASSERT_TRUE(WaitFinished());
    EXPECT_EQ(EclParams(WM_ECL_CLIP_LOADED), std::vector<win::WPARAM>{0});
    EXPECT_EQ(EclCount(WM_ECL_BATCH_FINISHED), 1);
    EXPECT_TRUE(boxes.Boxes().empty());
    ExpectFlagsClear();
    const std::vector<std::string> edit = {"PR100", "PT100", "SY2", "NR30", "NS1", "RV", "OF"};
    // The last of them is queued as the clip ends; the link sends it on its next tick.
    Pump([&] {
        return std::all_of(edit.begin(), edit.end(),
                           [&](const std::string& c) { return sim->CountCommands(c) >= 1; });
    });
    for (const std::string& sent : edit)
        EXPECT_GE(sim->CountCommands(sent), 1) << sent;
    EXPECT_EQ(sim->CountCommands("AB"), 0);
    // The tape-deck panel was shown the marks and the deck.
    const auto marks = std::find_if(tapedeckMessages.begin(), tapedeckMessages.end(),
                                    [](const win::Message& m) { return m.message == WM_TAPEDECK_SET_MARKS; });
    ASSERT_NE(marks, tapedeckMessages.end());
    EXPECT_EQ(marks->wParam, static_cast<win::WPARAM>(in));
    EXPECT_EQ(marks->lParam, out);
    EndThread();
    ExpectCleanStream("Roll.mpg");
    EXPECT_EQ(CountFrames(dir / "Roll.mpg"), out - in);
}

TEST_F(EclBatchTest, AMixedBatchOnTwoDecksContinuesTheAppendedFile)
{
    OpenLink(Decks({1, 2}));
    StartThread();
    const int in1 = 108000 + 150, out1 = in1 + 45;
    const int in2 = 108000 + 120, out2 = in2 + 30;
    const std::time_t now = EclNextSecond();
    ECLRECORD sched = EclClip("Opening", "Scheduler Only");
    // Two seconds ahead: a loaded machine may take that long to start the batch, and a clip
    // reached after its Time Off is skipped.
    EclSchedule(sched, now + 2, now + 3);
    sched.nVtrNumber = 2;
    RunBatch({sched, DeckClip("Mixed", "VTR Only", 1, in1, out1, 20, 10),
              DeckClip("append", "VTR Only", 2, in2, out2, 20, 10)});
    ASSERT_TRUE(WaitFinished(90000));
    EXPECT_EQ(EclCount(WM_ECL_BATCH_STARTED), 1);
    EXPECT_EQ(EclParams(WM_ECL_CLIP_LOADED), (std::vector<win::WPARAM>{0, 1, 2}));
    EXPECT_EQ(EclParams(WM_ECL_BATCH_FINISHED), std::vector<win::WPARAM>{2});
    EXPECT_TRUE(boxes.Boxes().empty());
    ExpectFlagsClear();
    // Both decks were selected for the panel in turn.
    std::vector<win::WPARAM> selected;
    for (const auto& m : tapedeckMessages)
        if (m.message == WM_TAPEDECK_SELECT_VTR)
            selected.push_back(m.wParam);
    EXPECT_EQ(selected, (std::vector<win::WPARAM>{2, 1, 2}));
    EndThread();
    ExpectCleanStream("Mixed.mpg");
    EXPECT_EQ(CountFrames(dir / "Mixed.mpg"), (out1 - in1) + (out2 - in2));
    EXPECT_FALSE(fs::exists(dir / "append.mpg"));
    ExpectCleanStream("Opening.mpg");
}

TEST_F(EclBatchTest, ASchedulerAndVtrClipStopsWakesPausesAndRollsItsDeck)
{
    OpenLink(Decks({1}));
    clock = std::make_shared<FastClock>(60); // five minutes in five seconds
    StartThread();
    const std::time_t on = static_cast<std::time_t>(clock->WallMs() / 1000) + 300;
    ECLRECORD clip = DeckClip("Timed", "Scheduler & VTR", 1, 108000 + 150, 108000 + 180, 20, 10);
    EclSchedule(clip, on, on + 3600);
    sim->ClearCommands();
    RunBatch({clip});
    ASSERT_TRUE(WaitFinished(90000));
    ExpectFlagsClear();
    EXPECT_TRUE(boxes.Boxes().empty());
    const std::int64_t lateMs = clock->WallMs() - std::int64_t{on} * 1000;
    EXPECT_GE(lateMs, 0) << "rolled before its Time On";
    // The deck: stopped while Time On was far, paused for the last 30 s, then rolled.
    const auto sent = sim->Commands();
    const auto find = [&](const std::string& c, std::size_t from = 0) {
        for (std::size_t i = from; i < sent.size(); ++i)
            if (sent[i] == c || sent[i].rfind(c, 0) == 0)
                return i;
        return sent.size();
    };
    const std::size_t stop = find("ST"), pause = find("PS"), review = find("RV");
    EXPECT_LT(stop, pause);
    EXPECT_LT(pause, review);
    EXPECT_LT(review, sent.size());
    EndThread();
    ExpectCleanStream("Timed.mpg");
    EXPECT_EQ(CountFrames(dir / "Timed.mpg"), 30);
}

TEST_F(EclBatchTest, ALinkLostDuringARollAbortsTheClipWithAValidFile)
{
    OpenLink(Decks({1}));
    bounds.betweenCountsMs = 1000;
    StartThread();
    const int in = 108000 + 150, out = in + 900; // 30 s: the link goes long before its end
    RunBatch({DeckClip("Cut", "VTR Only", 1, in, out, 30, 30)});
    // Once the encoder records, the transmitter falls silent.
    ASSERT_TRUE(Pump([&] { return thread->Encoder().IsRunning(); }, 60000));
    sim->SetSilent(true);
    ASSERT_TRUE(WaitFinished());
    EXPECT_EQ(EclParams(WM_ECL_BATCH_FINISHED), std::vector<win::WPARAM>{0});
    ExpectFlagsClear();
    ASSERT_TRUE(Pump([&] { return thread->IsEncoderStopped(); }));
    EndThread();
    ExpectCleanStream("Cut.mpg");
    EXPECT_LT(CountFrames(dir / "Cut.mpg"), out - in);
}

} // namespace
