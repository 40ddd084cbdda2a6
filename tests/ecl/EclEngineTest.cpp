// The ECL engine's batch control with the software board: refused batches, the messages of a
// batch, Stop while idle and while the engine waits for the encoder, an encoder error during a
// clip, skipped clips that leave files alone, deck clips that cannot be rolled, and the end of the
// engine while it waits for a Time On far ahead.

#include "EclEngineFixture.h"

#include "tests/platform/board/StreamCheck.h"

#include <QJsonArray>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class EclEngineTest : public EclEngineFixture {};

TEST_F(EclEngineTest, BatchesThatCannotRunAreRefusedWithTheFlagsCleared)
{
    struct Case {
        const char* name;
        const char* file; // nullptr: saved from the records; "": no file at all; else these bytes
        std::vector<ECLRECORD> records;
        const char* text;    // the box shown, or nullptr for none
        const char* caption;
    };
    const Case cases[] = {
        {"zero records, no decks", nullptr, {},
         "The ECL could not be encoded.  Please check the VTR setup", "ECL Error"},
        {"a deck clip, no decks", nullptr,
         {EclClip("A", "Scheduler Only"), EclClip("B", "VTR Only")},
         "The ECL could not be encoded.  Please check the VTR setup", "ECL Error"},
        {"no such file", "", {}, nullptr, nullptr},
        {"not a list", "just some text, not a clip list", {}, "The file %s is not an ECL file",
         "FILE OPEN ERROR"},
    };
    StartThread();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        eclMessages.clear();
        const std::string name = std::string(c.name) + ".ecl";
        if (!c.file) {
            RunBatch(c.records, name);
        } else {
            if (*c.file)
                std::ofstream(dir / name) << c.file;
            thread->StartEncode(ENCTYPE_ECL, Path(name));
        }
        ASSERT_TRUE(Pump([&] {
            return !IsEclBatchActive() && !IsEncodingActive() && thread->CanRecord();
        }));
        const auto shown = boxes.Boxes();
        if (c.text) {
            std::string text = c.text;
            if (const auto at = text.find("%s"); at != std::string::npos)
                text.replace(at, 2, Path(name));
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, text);
            EXPECT_EQ(shown[0].caption, c.caption);
            EXPECT_EQ(shown[0].type & win::MB_TYPEMASK, win::MB_OK);
        } else {
            EXPECT_TRUE(shown.empty());
        }
        EXPECT_TRUE(thread->EclEngine().IsIdle());
        EXPECT_EQ(EclCount(WM_ECL_BATCH_STARTED), 0);
        EXPECT_TRUE(thread->IsEncoderStopped());
    }
    // Nothing was recorded: the folder holds only the lists.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().extension(), ".ecl") << entry.path();
}

TEST_F(EclEngineTest, StopWhileIdleDoesNothingAndAOneClipBatchReportsOnce)
{
    StartThread();
    // Stop with no batch: nothing is aborted, nothing reported, and nothing is left to end the
    // next batch.
    win::PostThreadMessage(thread->ThreadId(), WM_ENCTHREAD_STOP_ECL);
    thread->EclEngine().Stop();
    const std::time_t on = EclNextSecond();
    ECLRECORD clip = EclClip("Once", "Scheduler Only");
    EclSchedule(clip, on + 1, on + 2); // a second ahead: room to start the batch
    RunBatch({clip});
    EXPECT_TRUE(thread->IsBusy());
    EXPECT_FALSE(thread->CanRecord());
    ASSERT_TRUE(WaitFinished());
    EXPECT_EQ(EclParams(WM_ECL_BATCH_STARTED).size(), 1u);
    EXPECT_EQ(EclParams(WM_ECL_CLIP_LOADED), std::vector<win::WPARAM>{0});
    EXPECT_EQ(EclParams(WM_ECL_BATCH_FINISHED), std::vector<win::WPARAM>{0});
    // The order: started, loaded, finished.
    ASSERT_EQ(eclMessages.size(), 3u);
    EXPECT_EQ(eclMessages.front().message, WM_ECL_BATCH_STARTED);
    EXPECT_EQ(eclMessages.back().message, WM_ECL_BATCH_FINISHED);
    EXPECT_FALSE(IsEclBatchActive());
    EXPECT_FALSE(IsEncodingActive());
    EXPECT_TRUE(thread->CanRecord());
    EndThread();
    EXPECT_GT(fs::file_size(dir / "Once.mpg"), 0u);
    EXPECT_EQ(DecodeErrors((dir / "Once.mpg").string()), "");
}

TEST_F(EclEngineTest, StopWhileWaitingForTheEncoderAbortsAtOnce)
{
    StartThread();
    // An encoder that never reports itself ready.
    win::ResetEvent(win::OpenEvent("ENCODE READY"));
    const std::time_t on = EclNextSecond();
    ECLRECORD clip = EclClip("Never", "Scheduler Only");
    EclSchedule(clip, on, on + 60);
    RunBatch({clip});
    ASSERT_TRUE(Pump([&] { return EclCount(WM_ECL_BATCH_STARTED) == 1; }));
    thread->PostStop();
    ASSERT_TRUE(WaitFinished());
    EXPECT_EQ(EclCount(WM_ECL_BATCH_FINISHED), 1);
    EXPECT_EQ(EclCount(WM_ECL_CLIP_LOADED), 0);
    EXPECT_FALSE(IsEclBatchActive());
    EXPECT_FALSE(IsEncodingActive());
    EXPECT_TRUE(thread->IsEncoderStopped());
    EXPECT_FALSE(fs::exists(dir / "Never.mpg"));
}

TEST_F(EclEngineTest, AnEncoderErrorDuringAClipAbortsTheBatchAndKeepsTheFileValid)
{
    setenv("KIVBOARD_ERROR_AFTER", "40", 1);
    StartThread();
    const std::time_t on = EclNextSecond();
    ECLRECORD first = EclClip("Broken", "Scheduler Only");
    EclSchedule(first, on, on + 600);
    ECLRECORD second = EclClip("Later", "Scheduler Only");
    EclSchedule(second, on, on + 600);
    RunBatch({first, second});
    ASSERT_TRUE(WaitFinished());
    EXPECT_EQ(EclParams(WM_ECL_CLIP_LOADED), std::vector<win::WPARAM>{0});
    EXPECT_EQ(EclParams(WM_ECL_BATCH_FINISHED), std::vector<win::WPARAM>{0});
    EXPECT_FALSE(IsEclBatchActive());
    EXPECT_FALSE(IsEncodingActive());
    EndThread();
    EXPECT_FALSE(fs::exists(dir / "Later.mpg"));
    // The board's error cuts its stream short; what reached the file is still a stream.
    if (fs::exists(dir / "Broken.mpg")) {
        EXPECT_FALSE(Probe((dir / "Broken.mpg").string())["streams"].toArray().isEmpty());
    }
}

TEST_F(EclEngineTest, SkippedClipsLeaveTheFilesTheyWouldHaveWrittenUntouched)
{
    // Files of an earlier day under the names of the clips that are skipped.
    std::ofstream(dir / "Old.mpg") << "an earlier recording";
    std::ofstream(dir / "Stream.mpg") << "the manual recording";
    StartThread();
    const std::time_t now = EclNextSecond();
    ECLRECORD old = EclClip("Old", "Scheduler Only");
    EclSchedule(old, now - 120, now - 60); // its Time Off has passed
    ECLRECORD orphan = EclClip("append", "Scheduler Only");
    EclSchedule(orphan, now + 1, now + 2); // continues a clip that was skipped
    ECLRECORD fresh = EclClip("New", "Scheduler Only");
    EclSchedule(fresh, now + 1, now + 2); // a second ahead: room to start the batch
    RunBatch({old, orphan, fresh});
    ASSERT_TRUE(WaitFinished());
    EXPECT_EQ(EclParams(WM_ECL_CLIP_LOADED), std::vector<win::WPARAM>{2});
    EXPECT_EQ(EclCount(WM_ECL_BATCH_FINISHED), 1);
    EndThread();
    EXPECT_EQ(Slurp(dir / "Old.mpg"), "an earlier recording");
    EXPECT_EQ(Slurp(dir / "Stream.mpg"), "the manual recording");
    EXPECT_FALSE(fs::exists(dir / "append.mpg"));
    ASSERT_TRUE(fs::exists(dir / "New.mpg"));
    EXPECT_EQ(DecodeErrors((dir / "New.mpg").string()), "");
}

// A later clip of an earlier clip's name would truncate that recording: it is left out with its
// continuation, the rest of the list still runs, and the operator is told at the end.
TEST_F(EclEngineTest, ALaterClipOfAnEarlierClipsNameNeverTruncatesItsRecording)
{
    StartThread();
    const std::time_t now = EclNextSecond();
    // Time On a second ahead leaves a loaded machine room to start the batch before it.
    ECLRECORD first = EclClip("Same", "Scheduler Only");
    EclSchedule(first, now + 1, now + 2);
    ECLRECORD again = EclClip("Same", "Scheduler Only");
    EclSchedule(again, now + 2, now + 3);
    ECLRECORD continuation = EclClip("APPEND", "Scheduler Only");
    EclSchedule(continuation, now + 3, now + 4);
    ECLRECORD other = EclClip("Other", "Scheduler Only");
    EclSchedule(other, now + 3, now + 4);
    RunBatch({first, again, continuation, other});
    // The first recording has ended (and its file is closed) before the last clip is loaded.
    ASSERT_TRUE(Pump([&] { return EclCount(WM_ECL_CLIP_LOADED) == 2; }));
    const std::string recorded = Slurp(dir / "Same.mpg");
    ASSERT_TRUE(WaitFinished());
    EXPECT_EQ(EclParams(WM_ECL_CLIP_LOADED), (std::vector<win::WPARAM>{0, 3}));
    ASSERT_TRUE(Pump([&] { return boxes.Boxes().size() == 1; }));
    EXPECT_EQ(boxes.Boxes()[0].caption, "ECL Error");
    EXPECT_NE(boxes.Boxes()[0].text.find("Same"), std::string::npos) << boxes.Boxes()[0].text;
    EndThread();
    EXPECT_FALSE(recorded.empty());
    EXPECT_EQ(Slurp(dir / "Same.mpg"), recorded);
    EXPECT_EQ(DecodeErrors((dir / "Same.mpg").string()), "");
    EXPECT_EQ(DecodeErrors((dir / "Other.mpg").string()), "");
}

// Deck clips whose roll cannot be prepared end the batch with a message; a deck or a link the
// panel has deleted meanwhile is never touched (ASan proves it).
TEST_F(EclEngineTest, ADeckClipThatCannotBeRolledEndsTheBatchWithAMessage)
{
    enum class Panel { Keeps, DeletesDeck, ClosesLink };
    struct Case {
        const char* name;
        const char* markIn;
        const char* markOut;
        int vtr;
        Panel panel;
    };
    const Case cases[] = {
        {"Mark In not set", "00:00:00:00", "01:00:05:00", 1, Panel::Keeps},
        {"Mark Out before Mark In", "01:00:05:00", "01:00:04:00", 1, Panel::Keeps},
        {"no deck for its VTR #", "01:00:04:00", "01:00:05:00", 5, Panel::Keeps},
        {"the deck deleted by the panel", "01:00:04:00", "01:00:05:00", 1, Panel::DeletesDeck},
        {"the link closed by the panel", "01:00:04:00", "01:00:05:00", 1, Panel::ClosesLink},
    };
    vlansim::SimOptions options;
    options.deckNodes = {1};
    OpenLink(options);
    StartThread();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        eclMessages.clear();
        const std::time_t now = EclNextSecond();
        // The lead clip runs while the panel changes its decks; its Time On leaves a loaded
        // machine room to start the batch before it.
        ECLRECORD lead = EclClip("Lead", "Scheduler Only");
        EclSchedule(lead, now + 1, now + 3);
        ECLRECORD rolled = EclClip("Rolled", "VTR Only");
        SetRecordText(rolled.szMarkIn, c.markIn);
        SetRecordText(rolled.szMarkOut, c.markOut);
        rolled.nVtrNumber = c.vtr;
        RunBatch({lead, rolled}, std::string(c.name) + ".ecl");
        if (c.panel != Panel::Keeps) {
            // The panel changes its decks while the first clip runs.
            ASSERT_TRUE(Pump([&] { return EclCount(WM_ECL_CLIP_LOADED) == 1; }));
            std::weak_ptr<VTR> given = Deck(1);
            decks.clear();
            EXPECT_TRUE(given.expired());
            if (c.panel == Panel::ClosesLink)
                link.reset();
        }
        ASSERT_TRUE(WaitFinished());
        EXPECT_EQ(EclParams(WM_ECL_CLIP_LOADED), (std::vector<win::WPARAM>{0, 1}));
        EXPECT_EQ(EclParams(WM_ECL_BATCH_FINISHED), std::vector<win::WPARAM>{1});
        const auto shown = boxes.Boxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, "ECL Error");
        EXPECT_NE(shown[0].text.find("Rolled"), std::string::npos) << shown[0].text;
        EXPECT_FALSE(IsEclBatchActive());
        EXPECT_FALSE(IsEncodingActive());
        ASSERT_TRUE(Pump([&] { return thread->IsEncoderStopped(); }));
        if (c.panel == Panel::DeletesDeck)
            RebuildDecks(); // for the next case
    }
    EndThread();
    // Nothing was recorded for the clip that did not roll.
    EXPECT_FALSE(fs::exists(dir / "Rolled.mpg"));
}

// While the engine waits for a Time On far ahead, the operator's Stop ends the batch and the
// program's close ends the engine, each at once and with the batch finished.
TEST_F(EclEngineTest, StopAndQuitEndTheWaitForATimeOnFarAhead)
{
    StartThread();
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "stop");
        eclMessages.clear();
        ECLRECORD clip = EclClip("Future", "Scheduler Only");
        EclSchedule(clip, CScheduleTimeType::MakeLocal(2037, 12, 31, 0, 0, 0),
                    CScheduleTimeType::MakeLocal(2037, 12, 31, 1, 0, 0));
        RunBatch({clip}, quit ? "quit.ecl" : "stop.ecl");
        ASSERT_TRUE(Pump([&] { return EclCount(WM_ECL_CLIP_LOADED) == 1; }));
        EXPECT_TRUE(thread->IsActive());
        EXPECT_TRUE(thread->EclEngine().IsBusy());
        if (quit) {
            // The worker ends within its bound, the batch finished.
            EXPECT_TRUE(thread->EclEngine().Quit());
            EXPECT_TRUE(thread->EclEngine().IsIdle());
        } else {
            thread->PostStop();
        }
        ASSERT_TRUE(Pump([&] { return EclCount(WM_ECL_BATCH_FINISHED) == 1 &&
                                      thread->EclEngine().IsIdle(); }));
        EXPECT_FALSE(IsEclBatchActive());
        EXPECT_FALSE(IsEncodingActive());
        EXPECT_TRUE(thread->CanRecord());
    }
    EndThread();
    EXPECT_FALSE(fs::exists(dir / "Future.mpg"));
}

// The panel rebuilds its deck objects in the middle of a roll: the engine's hold on the old ones
// lapses, nothing freed is touched (ASan proves it), and the roll still ends on its counts.
TEST_F(EclEngineTest, DecksRebuiltDuringARollAreNeverUsedAfterwards)
{
    vlansim::SimOptions options;
    options.deckNodes = {1};
    OpenLink(options);
    StartThread();
    const int in = 108000 + 150, out = in + 60;
    ECLRECORD clip = EclClip("Rebuilt", "VTR Only");
    char text[kTimeCodeTextSize];
    CTimeCode(in, TIMECODE_MODE_30).Format(text);
    SetRecordText(clip.szMarkIn, std::string(text).substr(1));
    CTimeCode(out, TIMECODE_MODE_30).Format(text);
    SetRecordText(clip.szMarkOut, std::string(text).substr(1));
    clip.nVtrNumber = 1;
    clip.nVtrPreroll = 20;
    clip.nVtrPostroll = 10;
    RunBatch({clip});
    ASSERT_TRUE(Pump([&] { return thread->Encoder().IsRunning(); }, 60000));
    std::weak_ptr<VTR> old = Deck(1);
    RebuildDecks();
    EXPECT_TRUE(old.expired());
    ASSERT_TRUE(WaitFinished());
    EXPECT_EQ(EclParams(WM_ECL_BATCH_FINISHED), std::vector<win::WPARAM>{0});
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_FALSE(IsEclBatchActive());
    EXPECT_FALSE(IsEncodingActive());
    EndThread();
    ASSERT_TRUE(fs::exists(dir / "Rebuilt.mpg"));
    EXPECT_EQ(DecodeErrors(Path("Rebuilt.mpg")), "");
}

} // namespace
