// Deck objects against simulated decks: cueing, stalls, transport texts, marks, roles and lookups.
#include "LinkFixture.h"

#include "platform/win/NamedEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Targets are built by adding frames to this hour, so that their texts are easy to follow: 600
// frames more is 01:00:20:00, which goes out on the line as 1002000 without its leading zero.
constexpr int kOneHour = 108000; // 01:00:00:00 at 30 fps

// The fixture brings up a link to one simulated deck at node 1 and waits for its first status, so
// every test starts with a known position. The pointer in deck is borrowed from the LinkFixture
// and must not be used after f has gone.
class DeckTest : public ::testing::Test {
protected:
    void SetUp() override {
        vlansim::SimOptions options;
        options.deckNodes = {1};
        f = std::make_unique<LinkFixture>(options);
        ASSERT_TRUE(f->OpenAndDiscover());
        ASSERT_TRUE(f->WaitForDeckStatus(1));
        deck = f->Deck(1);
        // The address of the handle picks the event name. This comes after discovery, because
        // OpenEvent looks up events that already exist, and both are reset so that a signal left
        // from start-up cannot end a test's wait.
        for (win::HANDLE* e : {&cued, &error}) {
            *e = win::OpenEvent(e == &cued ? "VTR QUED" : "VTR ERROR");
            ASSERT_TRUE(*e);
            win::ResetEvent(*e);
        }
    }

    std::unique_ptr<LinkFixture> f;
    VTR* deck = nullptr;
    win::HANDLE cued, error;
};

TEST_F(DeckTest, CueReachesItsPointAndSetsQued) {
    const CTimeCode target(kOneHour + 30 * 20, 1);
    ASSERT_EQ(deck->Goto(target), 1);
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return win::IsEventSet(cued); }));
    EXPECT_EQ(deck->GetStatus(), VTR::kStatusPaused);
    // A cue counts as reached anywhere within the deck's seek accuracy, so an exact match is not
    // required.
    EXPECT_LE(std::abs(deck->GetTimeCode().GetFrames() - target.GetFrames()),
              deck->GetSeekAccuracy());
    EXPECT_FALSE(win::IsEventSet(error));
    // One command for the whole cue: the deck must not send the target again while it is still
    // moving.
    EXPECT_EQ(f->sim.CountCommands("GT1002000"), 1);
}

TEST_F(DeckTest, StalledCueSetsError) {
    // The stall is set before the cue, so the deck makes no progress from the start and only the
    // stall timer can end the wait.
    f->sim.StallDeck(1, true);
    const std::uint64_t start = win::GetTickCount64();
    ASSERT_EQ(deck->Goto(CTimeCode(kOneHour + 300, 1)), 1);
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return win::IsEventSet(error); }, 9000));
    // The error must not come early: a deck that is merely slow gets the full kStallMs.
    EXPECT_GE(win::GetTickCount64() - start, VTR::kStallMs);
    EXPECT_FALSE(win::IsEventSet(cued));
}

TEST_F(DeckTest, RefusesTimecodeZero) {
    const CTimeCode zero(0, 1);
    EXPECT_EQ(deck->Goto(zero), 0);
    EXPECT_EQ(deck->SetInPoint(zero), 0);
    EXPECT_EQ(deck->SetOutPoint(zero), 0);
    // Whatever they might have sent would have gone before this.
    ASSERT_EQ(deck->Stop(), 1);
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f->sim.CountCommands("ST") == 1; }));
    EXPECT_EQ(f->sim.CountCommandsStartingWith("GT"), 0);
    EXPECT_EQ(f->sim.CountCommandsStartingWith("SI"), 0);
    EXPECT_FALSE(deck->AreMarksSet());
}

TEST_F(DeckTest, TransportCommandTexts) {
    struct Case {
        std::function<int()> call;
        const char* sent;
    };
    // Out-of-range speeds are limited before they are sent: shuttle 12 and -20 become 9 and -9,
    // and variable speed 40 becomes 31. In the range command, 150 frames are five seconds, giving
    // 1000500 as its end.
    const Case cases[] = {
        {[&] { return deck->Shuttle(12); }, "SH9"},
        {[&] { return deck->Shuttle(-20); }, "SH-9"},
        {[&] { return deck->VariableSpeed(40); }, "VS31"},
        {[&] { return deck->PlayRange(CTimeCode(kOneHour, 1), CTimeCode(kOneHour + 150, 1)); },
         "PG1000000,1000500"},
        {[&] { return deck->Rewind(); }, "RW"},
        {[&] { return deck->FastForward(); }, "FF"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.call(), 1) << c.sent;
        // Each text is waited for before the next call, which ties it to the call that sent it.
        EXPECT_TRUE(LinkFixture::PumpUntil([&] { return f->sim.CountCommands(c.sent) == 1; }))
            << c.sent;
    }
    EXPECT_EQ(deck->GetShuttleSpeed(), 0) << "any other command clears the shuttle speed";
}

TEST_F(DeckTest, StepsRepeatFourHundredMillisecondsApart) {
    deck->SetForwardStep(3);
    // Dropping the commands from start-up makes the recorded list hold only what follows, so the
    // JF count starts at 0.
    f->sim.ClearCommands();
    ASSERT_EQ(deck->StepForward(), 1);
    // The panel's timer calls RepeatSteps far more often than steps may go out.
    const auto repeat = [&] {
        // The condition does work as well as testing: every pass of the pump calls RepeatSteps, in
        // the way the panel's timer would.
        deck->RepeatSteps();
        return f->sim.CountCommands("JF") == 3;
    };
    ASSERT_TRUE(LinkFixture::PumpUntil(repeat, 5000));
    // Keeps calling RepeatSteps for another 600 ms, longer than one step interval, so a fourth
    // step would have time to go out. The wait ends early only if the count leaves 3, which the
    // next line then reports.
    LinkFixture::PumpUntil([&] { return !repeat(); }, 600);
    ASSERT_EQ(f->sim.CountCommands("JF"), 3) << "three steps in all";
    EXPECT_EQ(f->sim.Deck(1)->Position(), kOneHour + 3);
    const std::vector<std::string> sent = f->sim.Commands();
    // Commands and CommandTimes are matched by index, so times[i] is when sent[i] arrived.
    const std::vector<std::int64_t> times = f->sim.CommandTimes();
    std::vector<std::int64_t> steps;
    for (std::size_t i = 0; i < sent.size(); ++i)
        if (sent[i] == "JF")
            steps.push_back(times[i]);
    ASSERT_EQ(steps.size(), 3u);
    // 400 ms apart when queued; each may wait up to a timer period and a reply to go out.
    for (std::size_t i = 1; i < steps.size(); ++i)
        EXPECT_GE(steps[i] - steps[i - 1], 370) << "step " << i;
}

TEST_F(DeckTest, MarksStayConsistent) {
    // The out point is set first on purpose of the next check: a duration needs both marks and
    // stays 0 until the in point arrives.
    ASSERT_EQ(deck->SetOutPoint(CTimeCode(kOneHour + 300, 1)), 1);
    EXPECT_EQ(deck->GetDuration().GetFrames(), 0) << "no in point yet";
    ASSERT_EQ(deck->SetInPoint(CTimeCode(kOneHour, 1)), 1);
    EXPECT_EQ(deck->GetDuration().GetFrames(), 300);
    ASSERT_EQ(deck->SetOutPoint(CTimeCode(kOneHour + 600, 1)), 1);
    // Moving one mark recomputes the duration as out minus in, 600 - 0 frames from the hour; the
    // out frame itself is not added.
    EXPECT_EQ(deck->GetDuration().GetFrames(), 600);
    EXPECT_TRUE(deck->AreMarksSet());
    // The second out point is the last mark sent, so once it has arrived the in point must be
    // there too.
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f->sim.Deck(1)->outPoint == kOneHour + 600; }));
    EXPECT_EQ(f->sim.Deck(1)->inPoint, kOneHour);

    // A mark the link refuses changes nothing.
    f->link.reset();
    EXPECT_EQ(deck->SetInPoint(CTimeCode(kOneHour + 30, 1)), 0);
    EXPECT_EQ(deck->GetInPoint().GetFrames(), kOneHour);
}

TEST(Deck, RolesAndDeckLookups) {
    // Deck objects at 3 (a reporting deck) and 30 (the edit recorder, which reports none).
    vlansim::SimOptions options;
    options.deckNodes = {3};
    LinkFixture f(options);
    f.buildRecorder = true;
    ASSERT_TRUE(f.OpenAndDiscover());
    ASSERT_TRUE(f.WaitForDeckStatus(3));
    VTR* deck3 = f.Deck(3);
    VTR* recorder = f.Deck(30);
    ASSERT_TRUE(recorder);
    EXPECT_EQ(f.link->GetEditRecorderNode(), 30);
    // The two questions differ: IsVtrNode asks for a node that reported a deck, IsVtrObject for a
    // node that has a deck object. The recorder at 30 has only the object.
    EXPECT_FALSE(f.link->IsVtrNode(30));
    EXPECT_TRUE(f.link->IsVtrObject(30));
    struct Lookup {
        int node, next, prev;
    };
    // The results are not symmetrical. Next from 30 wraps round to 3, but previous from 3 stays at
    // 3, and next from 31 gives 1 although no deck is there.
    for (const Lookup& l : {Lookup{3, 30, 3}, Lookup{30, 3, 3}, Lookup{31, 1, 30}})
        EXPECT_EQ(std::pair(f.link->NextVtrNode(l.node), f.link->PrevVtrNode(l.node)),
                  std::pair(l.next, l.prev))
            << l.node;

    // A second edit recorder takes the role over; the first is left out of edits.
    ASSERT_EQ(deck3->SetRole(5), 1);
    EXPECT_EQ(recorder->GetRole(), 3);
    EXPECT_EQ(f.link->GetEditRecorderNode(), 3);

    // A real deck answering on node 30 takes the recorder's entry.
    auto real30 = std::make_unique<VTR>(30);
    // The object displaced by SetIndex is not deleted. It falls back to node 0 and its owner still
    // has to release it.
    ASSERT_EQ(real30->SetIndex(30), 1);
    EXPECT_EQ(recorder->GetNode(), 0);
    EXPECT_EQ(f.link->GetVtr(30), real30.get());

    real30.reset();
    // With every deck object gone, both lookups answer 1 whatever node they start from.
    f.decks.clear();
    for (int node : {1, 15, 31})
        EXPECT_EQ(std::pair(f.link->NextVtrNode(node), f.link->PrevVtrNode(node)),
                  std::pair(1, 1));
}

} // namespace

namespace {

TEST(Deck, WorkerThreadDrivesADeckWhileTheLinkRuns) {
    vlansim::SimOptions options;
    options.deckNodes = {2};
    LinkFixture f(options);
    ASSERT_TRUE(f.OpenAndDiscover());
    ASSERT_TRUE(f.WaitForDeckStatus(2));
    VTR* deck = f.Deck(2);
    std::atomic<bool> done{false};
    std::atomic<int> sent{0};
    // As the ECL engine and the sequencer do: commands and reads from their own thread.
    std::thread worker([&] {
        for (int i = 0; i < 40; ++i) {
            // Even passes play and odd ones pause, so 40 passes give 20 of each. Every accepted
            // command returns 1, which makes the sum 40.
            sent += (i % 2 ? deck->Pause() : deck->Play());
            (void)deck->GetTimeCode();
            (void)deck->GetStatus();
            win::Sleep(5);
        }
        done = true;
    });
    // This thread has to go on pumping while the worker runs. The join comes before the assertion,
    // because leaving the test with a joinable thread would end the program.
    const bool finished = LinkFixture::PumpUntil([&] { return done.load(); }, 10000);
    worker.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(sent, 40);
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.sim.CountCommands("PS") == 20; }));
    EXPECT_EQ(f.sim.CountCommands("PY"), 20);
    // The node is selected once and stays selected; commands to the same deck do not repeat the
    // selection.
    EXPECT_EQ(f.sim.CountCommands("ND2"), 1);
}

} // namespace
