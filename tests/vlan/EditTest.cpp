// An edit roll on the simulated transmitter: the time-code callback sees every count of the roll.
#include "LinkFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

// The state that the test shares with its time-code callback. An endEditResult of -1 means the end
// of the roll has not been reached; any other value is what EndEdit returned, and the test waits
// for that change.
struct Roll {
    VLanManager* link = nullptr;
    VTR* deck = nullptr;
    int endCount = 0;
    std::vector<int> counts;
    int endEditResult = -1;
};

// Records each count and, at the last one, ends the edit from inside the callback, so EndEdit has
// to work while the link is still dispatching.
void OnCount(int count, void* context) {
    auto* roll = static_cast<Roll*>(context);
    roll->counts.push_back(count);
    if (count == roll->endCount) {
        roll->endEditResult = roll->link->EndEdit();
        roll->deck->Pause();
    }
}

TEST(Edit, RollReportsEveryCountFromZeroToItsEnd) {
    vlansim::SimOptions options;
    options.deckNodes = {1};
    LinkFixture f(options);
    f.buildRecorder = true;
    ASSERT_TRUE(f.OpenAndDiscover());
    ASSERT_TRUE(f.WaitForDeckStatus(1));
    VTR* deck = f.Deck(1);
    VTR* recorder = f.Deck(VLanManager::kRecorderNode);
    ASSERT_TRUE(recorder);

    ASSERT_EQ(deck->SetRole(2), 1);
    EXPECT_EQ(f.link->Review(1, 1), 0) << "the recorder has no marks yet";
    // From here on the recorded commands belong to the edit, which the order check below relies
    // on.
    f.sim.ClearCommands();

    const int in = 108000 + 300, out = in + 30, preroll = 15, postroll = 15;
    ASSERT_EQ(f.link->SetPreroll(CTimeCode(preroll, 1)), 1);
    ASSERT_EQ(f.link->SetPostroll(CTimeCode(postroll, 1)), 1);
    ASSERT_EQ(f.link->SetSyValue(2), 1);
    ASSERT_EQ(recorder->SetInPoint(CTimeCode("1:00:00", 1)), 1);
    ASSERT_EQ(recorder->SetOutPoint(CTimeCode("23:59:59:00", 1)), 1);
    ASSERT_EQ(deck->SetInPoint(CTimeCode(in, 1)), 1);
    ASSERT_EQ(deck->SetOutPoint(CTimeCode(out, 1)), 1);

    // The roll runs over preroll, the frames from in to out with both ends counted, and postroll:
    // 15 + 31 + 15 = 61.
    Roll roll{f.link.get(), deck, preroll + (out - in + 1) + postroll, {}, -1};
    f.link->SetTimecodeCallback(OnCount, &roll);
    ASSERT_EQ(f.link->Review(1, 1), 1);
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return roll.endEditResult != -1; }, 15000));
    EXPECT_EQ(roll.endEditResult, 1);
    ASSERT_FALSE(roll.counts.empty());
    // Counting from 0 to 61 takes 62 entries, hence the extra one.
    std::vector<int> expected(static_cast<std::size_t>(roll.endCount) + 1);
    std::iota(expected.begin(), expected.end(), 0);
    // Counts that arrive after the end are allowed, so only the beginning is compared. The min
    // keeps the range inside the recorded counts, and a roll that stopped short then fails on
    // length.
    EXPECT_EQ(std::vector<int>(roll.counts.begin(),
                               roll.counts.begin() +
                                   std::min<std::ptrdiff_t>(roll.counts.size(), expected.size())),
              expected);

    // The edit ends, and time-code reporting goes off with it.
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.sim.QlState() == 0; }));
    EXPECT_EQ(f.sim.SystemMode(), 0);
    // The edit commands in the order they must reach the transmitter: the settings, the marks
    // on their decks, the set-up with the recorder selected last, the roll, its end.
    std::vector<std::string> edit;
    for (const std::string& sent : f.sim.Commands()) {
        // Polls and other traffic mix with the edit at times that vary, so only commands starting
        // with these two letters are kept.
        static const char* const kinds[] = {"PR", "PT", "SY", "QE", "NR", "NS", "ND", "RV", "QL", "OF"};
        if (std::any_of(std::begin(kinds), std::end(kinds),
                        [&](const char* k) { return sent.compare(0, 2, k) == 0; }))
            edit.push_back(sent);
    }
    // PR15, PT15 and SY2 appear twice: once when the setters are called, and again when Review
    // sets up the edit.
    const std::vector<std::string> order = {"PR15", "PT15", "SY2",  "ND30", "ND1",
                                               "PR15", "PT15", "SY2",  "QE",   "NR30",
                                               "NS1",  "ND30", "RV",   "QL1",  "OF"};
    // Checked first, because the iterator below would otherwise point past the end of a short
    // list.
    ASSERT_GE(edit.size(), order.size()) << ::testing::PrintToString(edit);
    const auto end = edit.begin() + static_cast<std::ptrdiff_t>(order.size());
    EXPECT_EQ(std::vector<std::string>(edit.begin(), end), order);
    // Other commands may come between the end of the edit and QL0, so it is searched for in the
    // rest of the list and not expected at a fixed place.
    EXPECT_NE(std::find(end, edit.end(), "QL0"), edit.end())
        << "reporting goes off after the edit";
    EXPECT_EQ(f.StateCount(VLAN_STATE_LOST), 0);
}

} // namespace
