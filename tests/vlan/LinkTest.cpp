// The link against the simulated transmitter: identification, discovery, supervision, framing on
// the line, queueing rules and the life of the link and its decks.
#include "LinkFixture.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace std::string_literals;

namespace {

// Versions are written without the point, so 305 stands for 3.05. Unless a test says otherwise
// there is one deck on node 1, and its tape stands at frame 108000, one hour at 30 frames a
// second.
vlansim::SimOptions Options(int version, std::vector<int> decks = {1}, int startFrame = 108000) {
    vlansim::SimOptions options;
    options.version = version;
    options.deckNodes = std::move(decks);
    options.startFrame = startFrame;
    return options;
}

// One row per transmitter version: whether the link should be in QXA mode, and whether it should
// go on to ask the nodes for their types after "SN".
struct IdentCase {
    int version;
    bool qxaMode;
    bool asksNodeTypes;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter in failure
// messages, so it has to stay in the namespace of IdentCase.
void PrintTo(const IdentCase& c, std::ostream* os) { *os << "VLAN" << c.version; }

class Identification : public ::testing::TestWithParam<IdentCase> {};

TEST_P(Identification, VersionDecidesQxaModeAndNodeQuery) {
    const IdentCase& c = GetParam();
    LinkFixture f(Options(c.version));
    f.Open();
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.link->IsLinkUp(); }));
    EXPECT_EQ(f.link->GetVersion(), c.version);
    EXPECT_EQ(f.link->IsQxaMode(), c.qxaMode);
    EXPECT_EQ(f.link->GetIdentification(), "VLAN" + std::to_string(c.version));
    // "SN" always follows; the first answer always counts as a change.
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.link->GetSnState() == 1; }));
    EXPECT_EQ(f.StateCount(VLAN_STATE_SN_CHANGED), 1);
    EXPECT_EQ(f.StateCount(VLAN_STATE_IDENTIFIED), 1);
    if (c.asksNodeTypes) {
        // The deck object appears only when the fixture handles the models-complete message, so
        // its existence shows that the node query has run to its end.
        ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.Deck(1) != nullptr; }));
        ASSERT_TRUE(f.WaitForDeckStatus(1));
        // Below 3.05 each deck is asked with "SE"; from 3.05 the link's "QXA" serves them all.
        const char* used = c.qxaMode ? "QXA" : "SE1";
        // Three polls rather than one show that asking for status repeats. Only then does the zero
        // count for the other command mean something.
        ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.sim.CountCommands(used) >= 3; }));
        EXPECT_EQ(f.sim.CountCommands(c.qxaMode ? "SE1" : "QXA"), 0);
    } else {
        // "SN" is answered before anything queued after it could go out.
        ASSERT_EQ(f.link->QueueCommand("QE", 0), 1);
        ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.sim.CountCommands("QE") == 1; }));
        EXPECT_EQ(f.sim.CountCommands("QV"), 0);
        EXPECT_EQ(f.link->GetNodeType(1), 0);
    }
    EXPECT_EQ(f.StateCount(VLAN_STATE_LOST), 0);
}

// The three versions sit on both sides of two limits. Between 299 and 304 the node query comes in;
// between 304 and 305 polling changes from "SE" to "QXA".
INSTANTIATE_TEST_SUITE_P(Link, Identification,
                         ::testing::Values(IdentCase{299, false, false},
                                           IdentCase{304, false, true},
                                           IdentCase{305, true, true}));

// CR also ends a frame, so a link that cut binary data at the first CR would lose these positions.
// Version 304 takes the same decks through the text answers, 305 through binary records.
TEST(Link, DiscoversDecksOnTheirNodesWithTextAndBinaryStatus) {
    // 0x0D0D0D frames: every position byte of a status record is a CR.
    for (int version : {304, 305}) {
        SCOPED_TRACE(version);
        LinkFixture f(Options(version, {2, 7, 31}, 0x0D0D0D));
        ASSERT_TRUE(f.OpenAndDiscover());
        EXPECT_EQ(f.StateCount(VLAN_STATE_MODELS_COMPLETE), 1);
        for (int n = 1; n <= 31; ++n)
            EXPECT_EQ(f.link->GetNodeType(n), (n == 2 || n == 7 || n == 31) ? 1 : 0) << n;
        // The link keeps the node's model with its digits, "SIM01", while the deck object reports
        // only "SIM".
        EXPECT_EQ(f.link->GetNodeModel(7), "SIM01");
        for (int node : {2, 7, 31}) {
            ASSERT_TRUE(f.WaitForDeckStatus(node)) << node;
            VTR* deck = f.Deck(node);
            EXPECT_EQ(deck->GetStatus(), vlansim::SimDeck::kStop);
            EXPECT_EQ(deck->GetTimeCode().GetFrames(), 0x0D0D0D);
            EXPECT_EQ(deck->GetModel(), "SIM");
            EXPECT_TRUE(f.link->IsVtrNode(node));
        }
        // Play moves the tape, and the status follows it.
        VTR* deck = f.Deck(7);
        // A return of 1 means only that the command was accepted. The proof that it reached the
        // deck is the polled status together with a position more than five frames past the start.
        ASSERT_EQ(deck->Play(), 1);
        ASSERT_TRUE(LinkFixture::PumpUntil([&] {
            return deck->GetStatus() == vlansim::SimDeck::kPlay &&
                   deck->GetTimeCode().GetFrames() > 0x0D0D0D + 5;
        }));
        EXPECT_EQ(f.sim.Deck(2)->Status(), vlansim::SimDeck::kStop) << "only node 7 was selected";
        EXPECT_EQ(f.StateCount(VLAN_STATE_LOST), 0);
    }
}

// Decks are looked up with f.Deck(3) at each use instead of through a kept pointer, because
// another models-complete message makes the fixture destroy and rebuild its deck objects.
TEST(Link, LostLinkIsRecoveredWithOneLossNotification) {
    LinkFixture f(Options(305, {3}));
    ASSERT_TRUE(f.OpenAndDiscover());
    ASSERT_TRUE(f.WaitForDeckStatus(3));
    ASSERT_EQ(f.Deck(3)->Play(), 1);
    // The selection must have gone out before the reset. Otherwise the final count of two "ND3"
    // would not show that the link selected the node again after recovery.
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.sim.CountCommands("ND3") == 1; }));

    f.sim.ResetTransmitter(1500);
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.StateCount(VLAN_STATE_LOST) == 1; }));
    EXPECT_FALSE(f.link->IsLinkUp());
    EXPECT_EQ(f.Deck(3)->GetStatus(), VTR::kStatusOffLine);
    EXPECT_EQ(f.Deck(3)->Play(), 0) << "commands are refused while the link is down";

    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.link->IsLinkUp(); }));
    ASSERT_TRUE(f.WaitForDeckStatus(3));
    EXPECT_EQ(f.StateCount(VLAN_STATE_LOST), 1);
    // One identification came from opening the link and one from the recovery.
    EXPECT_EQ(f.StateCount(VLAN_STATE_IDENTIFIED), 2);
    // The transmitter forgot its selection, and so did the link.
    ASSERT_EQ(f.Deck(3)->Pause(), 1);
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.sim.CountCommands("PS") == 1; }));
    EXPECT_EQ(f.sim.CountCommands("ND3"), 2);
}

// A link that was never up has nothing to lose, so the silence must show as repeated "ID" commands
// and not as a loss notification.
TEST(Link, SilenceBeforeIdentificationKeepsAskingWithoutLossNotifications) {
    LinkFixture f(Options(305));
    f.sim.SetSilent(true);
    f.Open();
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.sim.CountCommands("ID") >= 2; }));
    EXPECT_FALSE(f.link->IsLinkUp());
    EXPECT_EQ(f.link->QueueCommand("ST", 0), 0);
    f.sim.SetSilent(false);
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.link->IsLinkUp(); }));
    EXPECT_EQ(f.StateCount(VLAN_STATE_LOST), 0);
    // "QE" is the marker here: had the refused "ST" been kept in the queue, it would have gone out
    // ahead of it.
    ASSERT_EQ(f.link->QueueCommand("QE", 0), 1);
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.sim.CountCommands("QE") == 1; }));
    EXPECT_EQ(f.sim.CountCommands("ST"), 0) << "a command refused while down never goes out";
}

TEST(Link, FramingOnTheLine) {
    // The strings in firstIdReply are the pieces in which the first "ID" is answered.
    // identifiedByIt tells whether that answer alone should bring the link up.
    struct Case {
        const char* name;
        std::vector<std::string> firstIdReply;
        bool identifiedByIt;
    };
    const Case cases[] = {
        {"split reply", {"VLA", "N305\r"}, true},
        // "ID" is answered by text: a bare CR is some earlier command's and is dropped.
        {"bare CR", {"\r"}, false},
        {"two replies in one read", {"\rVLAN305\r"}, true},
        {"oversize line", {std::string(300, 'V') + "\r"}, false},
        {"not a transmitter", {"VLANX05\r"}, false},
        {"ten characters", {"VLAN305000\r"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkFixture f(Options(305));
        int idCount = 0;
        // An empty vector leaves the answer to the simulator, so every "ID" after the first gets a
        // proper reply. The && keeps idCount from counting other commands.
        f.sim.SetReplyHook([&, chunks = c.firstIdReply](const std::string& command) {
            return command == "ID" && idCount++ == 0 ? chunks : std::vector<std::string>{};
        });
        f.Open();
        ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.link->IsLinkUp(); }));
        // Exactly one "ID" means the first reply was accepted; a second one means it was thrown
        // away and the link asked again. "VLA" and "N305\r" join into one valid reply, while the
        // ten characters of "VLAN305000" are refused.
        EXPECT_EQ(f.sim.CountCommands("ID") == 1, c.identifiedByIt);
        EXPECT_EQ(f.StateCount(VLAN_STATE_IDENTIFIED), 1);
        for (const std::string& frame : f.received)
            EXPECT_LT(frame.size(), 259u) << "oversize frames are never delivered";
    }
}

TEST(Link, GarbageOnTheLineIsDroppedAndTheLinkCarriesOn) {
    LinkFixture f(Options(305, {1}));
    ASSERT_TRUE(f.OpenAndDiscover());
    ASSERT_TRUE(f.WaitForDeckStatus(1));
    // No CR ends these 2100 bytes, so they run straight into the bytes injected next.
    f.sim.InjectBytes(std::string(2100, 'g'));
    // The length byte announces five data bytes, "ab\rxy", which leaves "z" where the closing CR
    // belongs. The literal is split after \x05 because a and b are hex digits and would otherwise
    // become part of the escape.
    f.sim.InjectBytes("\x1b\x1e\x05" "ab\rxyz");
    ASSERT_EQ(f.Deck(1)->Play(), 1);
    ASSERT_TRUE(LinkFixture::PumpUntil([&] {
        return f.Deck(1)->GetStatus() == vlansim::SimDeck::kPlay;
    }));
    EXPECT_EQ(f.StateCount(VLAN_STATE_LOST), 0);
}

// The frames built here are ESC, a type byte, a data length, the data and a CR. Type 0x1F carries
// the system mode, 0x1E a time code and 0x02 status records.
TEST(Link, UnsolicitedBinaryFrames) {
    LinkFixture f(Options(305, {}));
    f.Open();
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.link->IsLinkUp(); }));
    std::vector<int> counts;
    f.link->SetTimecodeCallback(
        [](int count, void* context) { static_cast<std::vector<int>*>(context)->push_back(count); },
        &counts);
    // System mode 2 switches reporting on; then time codes of three bytes reach the callback,
    // and any other length is dropped.
    f.sim.InjectBytes("\x1b\x1f\x01\x02\r"s);
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.sim.QlState() == 1; }));
    // Counts are signed 24-bit numbers, low byte first: FF FF FF is -1, 10 0E 00 is 0x0E10 or
    // 3600, and 0D 00 00 is 13, whose first byte equals the closing CR. The frames of two and four
    // bytes between them must leave no entry in counts.
    f.sim.InjectBytes("\x1b\x1e\x03\xff\xff\xff\r"s + "\x1b\x1e\x02\x05\x00\r"s +
                      "\x1b\x1e\x03\x10\x0e\x00\r"s + "\x1b\x1e\x04\x01\x00\x00\x00\r"s +
                      "\x1b\x1e\x03\x0d\x00\x00\r"s);
    // A record for node 9, which has no object, comes back as "QZ9" once all before it are in.
    f.sim.InjectBytes("\x1b\x02\x02\x49\xff\r"s);
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.sim.CountCommands("QZ9") == 1; }));
    EXPECT_EQ(counts, (std::vector<int>{-1, 3600, 13}));
    // Mode 0 switches it off again; a status record for a node without an object is handed back.
    f.sim.InjectBytes("\x1b\x1f\x01\x00\r"s + "\x1b\x02\x02\x45\xff\r"s);
    ASSERT_TRUE(LinkFixture::PumpUntil([&] {
        return f.sim.QlState() == 0 && f.sim.CountCommands("QZ5") == 1;
    }));
}

TEST(Link, QueueRules) {
    LinkFixture f(Options(305, {}));
    f.Open();
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.link->IsLinkUp(); }));
    // 258 characters is the longest command accepted. A CR inside a command is refused too, since
    // it would end the command early and turn "ST\rEJ" into two.
    EXPECT_EQ(f.link->QueueCommand(std::string(258, 'A'), 0), 1);
    EXPECT_EQ(f.link->QueueCommand(std::string(259, 'A'), 0), 0);
    EXPECT_EQ(f.link->QueueCommand("ST\rEJ", 0), 0);
    EXPECT_EQ(f.link->QueueNodeCommand("ST", 0), 0);
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.sim.CountCommandsStartingWith("AAAA") == 1; }));
    EXPECT_EQ(f.sim.CountCommandsStartingWith("ST"), 0);
}

TEST(Link, PortAndSpeedRules) {
    LinkFixture f(Options(305, {}));
    // Ports 0 and 5 both fall back to 1, and speed 120 becomes 96, while 192 and 384 are kept. All
    // three rows therefore open the simulator's device, which the fixture put behind port 1.
    for (auto [port, speed, wantPort, wantSpeed] :
         {std::tuple{0, 120, 1, 96}, {5, 192, 1, 192}, {1, 384, 1, 384}}) {
        VLanManager link(port, speed, 0);
        EXPECT_TRUE(link.IsOpen());
        EXPECT_EQ(link.GetPort(), wantPort);
        EXPECT_EQ(link.GetSpeed(), wantSpeed);
    }
    ::setenv("KIVOSTREAM_COM2", "/nonexistent/tty", 1);
    // A port that can't be opened does not make the constructor throw. The object exists, reports
    // the error and refuses commands.
    VLanManager closed(2, 384, 0);
    EXPECT_FALSE(closed.IsOpen());
    EXPECT_NE(closed.GetLastCommError(), 0);
    EXPECT_EQ(closed.QueueCommand("ST", 0), 0);
}

TEST(Link, SelectionIsSentOnceAndNeverSkipped) {
    LinkFixture f(Options(305, {4, 5}));
    ASSERT_TRUE(f.OpenAndDiscover());
    ASSERT_TRUE(f.WaitForDeckStatus(4));
    ASSERT_TRUE(f.WaitForDeckStatus(5));
    // Forgetting the commands sent during discovery lets the counts below start from zero.
    f.sim.ClearCommands();
    EXPECT_EQ(f.Deck(4)->Play(), 1);
    EXPECT_EQ(f.Deck(4)->Stop(), 1);
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.sim.CountCommands("ST") == 1; }));
    // "Stop" goes to the node that "Play" already selected, so one "ND4" serves both.
    EXPECT_EQ(f.sim.CountCommands("ND4"), 1);

    // A selection the transmitter refuses takes the command it was made for with it.
    std::atomic<int> refusals{0};
    // Only the first "ND5" is refused; the later one gets the simulator's normal answer.
    f.sim.SetReplyHook([&](const std::string& command) {
        return command == "ND5" && refusals++ == 0 ? std::vector<std::string>{"COM ERROR\r"}
                                                   : std::vector<std::string>{};
    });
    // Eject still returns 1, because the refusal comes after the command has been queued.
    EXPECT_EQ(f.Deck(5)->Eject(), 1);
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return refusals == 1; }));
    // Two polls later the queue has moved past where "EJ" stood.
    const int polls = f.sim.CountCommands("QXA");
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.sim.CountCommands("QXA") >= polls + 2; }));
    EXPECT_EQ(f.sim.CountCommands("EJ"), 0);
    // Node 4 was the last one selected. An "EJ" sent despite the refusal would have ejected that
    // deck instead of deck 5.
    EXPECT_EQ(f.sim.Deck(4)->Status(), vlansim::SimDeck::kStop);
    // The next command selects again.
    EXPECT_EQ(f.Deck(5)->Eject(), 1);
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.sim.CountCommands("EJ") == 1; }));
    // One "ND5" is the refused one, the other belongs to the second Eject.
    EXPECT_EQ(f.sim.CountCommands("ND5"), 2);
    EXPECT_EQ(f.sim.Deck(5)->Status(), vlansim::SimDeck::kEjected);

    // A node without a deck object cannot be selected, so nothing is sent to it.
    VTR stray(9);
    EXPECT_EQ(stray.Play(), 0);
}

TEST(Link, ClosingAndDeletingDecksInEitherOrder) {
    for (bool linkFirst : {true, false}) {
        SCOPED_TRACE(linkFirst ? "link first" : "decks first");
        LinkFixture f(Options(305, {1, 2}));
        ASSERT_TRUE(f.OpenAndDiscover());
        ASSERT_TRUE(f.WaitForDeckStatus(1));
        if (linkFirst) {
            f.link.reset();
            // Looking up node 0 relies on the decks giving up their node number when the link is
            // destroyed; Deck(1) is not expected to find them any more.
            EXPECT_EQ(f.Deck(0)->Play(), 0) << "a deck without a link sends nothing";
            EXPECT_EQ(f.decks[0]->SetIndex(1), 0);
            f.decks.clear();
        } else {
            f.decks.clear();
            EXPECT_FALSE(f.link->IsVtrObject(1));
            EXPECT_EQ(f.link->GetVtr(2), nullptr);
            // The link keeps running for a while with no deck objects, so that answers still
            // arriving for nodes 1 and 2 are handled without them.
            LinkFixture::PumpFor(100);
            f.link.reset();
        }
        // Either order must leave no current link behind, as the next pass opens a new one.
        EXPECT_EQ(VLanManager::Current(), nullptr);
    }
}

} // namespace
