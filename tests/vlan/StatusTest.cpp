// A deck fed with binary status records injected on the line: status bytes, positions, record
// lengths, time-code modes, flag C, the cue and stall checks, the out point of a side-0 edit and
// the time-code message.
#include "LinkFixture.h"

#include "platform/win/NamedEvent.h"

#include <gtest/gtest.h>

#include <climits>

using namespace std::string_literals;

namespace {

constexpr int kOneHour = 108000; // 01:00:00:00 at 30 fps

// A full record for `node`: position as a signed 24-bit count, status byte, byte 5, byte 6.
std::string Full(int node, int frames, int status, int flags, int extra = -1) {
    const auto value = static_cast<std::uint32_t>(frames) & 0xFFFFFF;
    std::string record{static_cast<char>(0x20 | node), static_cast<char>(value & 0xFF),
                       static_cast<char>((value >> 8) & 0xFF),
                       static_cast<char>((value >> 16) & 0xFF), static_cast<char>(status),
                       static_cast<char>(flags)};
    if (extra >= 0)
        record += static_cast<char>(extra);
    return record;
}

class StatusRecords : public ::testing::Test {
protected:
    void SetUp() override {
        vlansim::SimOptions options;
        options.deckNodes = {1};
        f = std::make_unique<LinkFixture>(options);
        ASSERT_TRUE(f->OpenAndDiscover());
        ASSERT_TRUE(f->WaitForDeckStatus(1));
        deck = f->Deck(1);
        // From here the transmitter's own "QXA" answers carry no records: only injected ones count.
        f->sim.SetReplyHook([](const std::string& command) {
            return command == "QXA" ? std::vector<std::string>{"\x1b\x02\x00\r"s}
                                    : std::vector<std::string>{};
        });
        const int polls = f->sim.CountCommands("QXA");
        ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f->sim.CountCommands("QXA") >= polls + 2; }));
        for (win::HANDLE* e : {&cued, &error}) {
            *e = win::OpenEvent(e == &cued ? "VTR QUED" : "VTR ERROR");
            ASSERT_TRUE(*e);
            win::ResetEvent(*e);
        }
    }

    // Injects one type-2 frame with `records` and waits until the link has handled it: a closing
    // record for node 2, which has no object, comes back as "QZ2".
    void Inject(const std::string& records) {
        const std::string data = records + "\x42\x00"s;
        const int markers = f->sim.CountCommands("QZ2");
        f->sim.InjectBytes("\x1b\x02"s + static_cast<char>(data.size()) + data + "\r");
        ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f->sim.CountCommands("QZ2") > markers; }));
    }

    std::unique_ptr<LinkFixture> f;
    VTR* deck = nullptr;
    win::HANDLE cued, error;
};

TEST_F(StatusRecords, DecodeStatusPositionModeAndRecordLengths) {
    struct Step {
        const char* name;
        std::string records;
        int status;
        int frames;   // INT_MIN: not looked at
        int mode = 0; // 0: not looked at
    };
    const Step steps[] = {
        {"0x87 is PAUSED", Full(1, 1000, 0x87, 0x40), 7, 1000, 1},
        {"0x9A leaves the status", Full(1, 1000, 0x9A, 0x40), 7, 1000},
        {"0x20 leaves the status", Full(1, 1000, 0x20, 0x40), 7, 1000},
        {"0x99 is OFF LINE", Full(1, 1000, 0x99, 0x40), 25, 1000},
        {"0x82 is STOP", Full(1, 1000, 0x82, 0x40), 2, 1000},
        {"0xFF is OFF LINE", Full(1, 1000, 0xFF, 0x40), 25, 1000},
        {"00 00 80 is negative", Full(1, -8388608, 0x82, 0x40), 2, -8388608},
        {"10 0E 00 is 3600", Full(1, 3600, 0x82, 0x40), 2, 3600, 1},
        // The kind held before the record decides: 1 takes the deck's drop-frame mode...
        {"drop frame, kind 1", Full(1, 3600, 0x82, 0x42), 2, 3600, 2},
        {"drop frame, kind becomes 0", Full(1, 3600, 0x82, 0x02), 2, 3600, 2},
        // ...and 0 or 2 the base mode of the numbering.
        {"drop frame after kind 0", Full(1, 3600, 0x82, 0x02), 2, 3600, 1},
        {"drop frame after kind 2", Full(1, 3600, 0x82, 0x82), 2, 3600, 1},
        {"drop frame after kind 2, kind 3", Full(1, 3600, 0x82, 0xC2), 2, 3600, 1},
        {"drop frame after kind 3", Full(1, 3600, 0x82, 0xC2), 2, 3600, 2},
        // A 7-byte record (byte 5 with 0x10) and a 2-byte one (first byte 0x43) for node 3, which
        // has no object: deck 1's record behind each is found only with the right length.
        {"7-byte record before", "\x23\x00\x00\x00\x82\x10\x05"s + Full(1, 5000, 0x86, 0x40), 6, 5000},
        {"7-byte record with value C", "\x23\x00\x00\x00\x82\x30\x0d"s + Full(1, 5001, 0x87, 0x40), 7, 5001},
        {"2-byte record before", "\x43\x00"s + Full(1, 6000, 0x82, 0x40), 2, 6000},
        {"a record without bit 5 is off line", "\x41\x00"s, 25, INT_MIN},
        {"full again", Full(1, 6000, 0x82, 0x40), 2, 6000, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Inject(step.records);
        EXPECT_EQ(deck->GetStatus(), step.status);
        if (step.frames != INT_MIN) {
            EXPECT_EQ(deck->GetTimeCode().GetFrames(), step.frames);
        }
        if (step.mode != 0) {
            EXPECT_EQ(deck->GetTimeCode().GetMode(), step.mode);
        }
    }
    EXPECT_GE(f->sim.CountCommands("QZ3"), 3);
    EXPECT_EQ(f->StateCount(VLAN_STATE_LOST), 0);
}

TEST_F(StatusRecords, FlagCAsksForTheLimitsOnceWhenItComesOn) {
    Inject(Full(1, 1000, 0x82, 0x44));
    Inject(Full(1, 1000, 0x82, 0x44));
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f->sim.CountCommands("CA-99") == 1; }));
    Inject(Full(1, 1000, 0x82, 0x40));
    Inject(Full(1, 1000, 0x82, 0x44));
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f->sim.CountCommands("CA-99") == 2; }));
    EXPECT_EQ(f->sim.CountCommands("CA99"), 2);
}

TEST_F(StatusRecords, CueIsReachedWithinTheSeekAccuracyOnly) {
    deck->SetSeekAccuracy(2);
    Inject(Full(1, kOneHour - 300, 0x82, 0x40));
    ASSERT_EQ(deck->Goto(CTimeCode(kOneHour, 1)), 1);
    for (int off : {3, -3, 2}) {
        Inject(Full(1, kOneHour + off, 0x87, 0x40));
        EXPECT_EQ(win::IsEventSet(cued), off == 2) << off;
    }
    EXPECT_FALSE(win::IsEventSet(error));
    win::ResetEvent(cued);
    // A second cue: -2 is reached too, and "SEARCHING" at the very frame is not.
    ASSERT_EQ(deck->Goto(CTimeCode(kOneHour, 1)), 1);
    Inject(Full(1, kOneHour, 0x8C, 0x40));
    EXPECT_FALSE(win::IsEventSet(cued));
    Inject(Full(1, kOneHour - 2, 0x87, 0x40));
    EXPECT_TRUE(win::IsEventSet(cued));
}

TEST_F(StatusRecords, DeckMovingAtLeastEveryFiveSecondsNeverStalls) {
    Inject(Full(1, 1000, 0x8C, 0x40));
    ASSERT_EQ(deck->Goto(CTimeCode(kOneHour, 1)), 1);
    const std::uint64_t start = win::GetTickCount64();
    Inject(Full(1, 1000, 0x8C, 0x40));
    LinkFixture::PumpFor(3000);
    Inject(Full(1, 2000, 0x8C, 0x40)); // moved
    LinkFixture::PumpUntil([&] { return win::GetTickCount64() - start > 5300; }, 10000);
    Inject(Full(1, 2000, 0x8C, 0x40)); // over 5 s since the cue, not since it last moved
    EXPECT_FALSE(win::IsEventSet(error));
    EXPECT_FALSE(win::IsEventSet(cued));
}

TEST_F(StatusRecords, EndOfASideZeroEditTakesTheOutPointFromTheDeck) {
    ASSERT_EQ(deck->SetRole(0), 1);
    EXPECT_EQ(f->link->GetRecordDeckNode(), 1);
    ASSERT_EQ(deck->SetOutPoint(CTimeCode(kOneHour + 900, 1)), 1);
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f->sim.Deck(1)->outPoint == kOneHour + 900; }));
    Inject(Full(1, kOneHour + 450, 0x86, 0x40));
    EXPECT_EQ(f->link->EndEdit(), 0) << "only in system mode 6";
    f->sim.InjectBytes("\x1b\x1f\x01\x06\r"s);
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f->link->GetSystemMode() == 6; }));
    ASSERT_EQ(f->link->EndEdit(), 1);
    EXPECT_EQ(deck->GetOutPoint().GetFrames(), kOneHour + 450) << "the position, until the deck says";
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return deck->GetOutPoint().GetFrames() == kOneHour + 900; }));
    const std::vector<std::string> sent = f->sim.Commands();
    const auto of = std::find(sent.begin(), sent.end(), "OF");
    ASSERT_NE(of, sent.end());
    EXPECT_NE(std::find(of, sent.end(), "RO"), sent.end()) << "\"RO\" follows \"OF\"";
}

TEST_F(StatusRecords, TimecodeMessageIsPostedOnceWhileRolling) {
    std::vector<int> counts;
    f->link->SetTimecodeCallback([](int count, void* c) { static_cast<std::vector<int>*>(c)->push_back(count); },
                                 &counts);
    f->sim.InjectBytes("\x1b\x1f\x01\x02\r"s); // mode 2 arms the message and starts reporting
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f->sim.QlState() == 1; }));
    f->sim.InjectBytes("\x1b\x1e\x03\x05\x00\x00\r"s); // not yet rolling: no message
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return counts.size() == 1; }));
    f->sim.InjectBytes("\x1b\x1f\x01\x04\r"s + "\x1b\x1e\x03\x10\x0e\x00\r"s + "\x1b\x1e\x03\x11\x0e\x00\r"s);
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return counts.size() == 3 && !f->timecodes.empty(); }));
    Inject(""); // everything posted before it has been delivered
    EXPECT_EQ(counts, (std::vector<int>{5, 3600, 3601}));
    ASSERT_EQ(f->timecodes.size(), 1u);
    EXPECT_EQ(f->timecodes[0].second, 3600);
    f->link->SetTimecodeCallback(nullptr, nullptr);
}

} // namespace
