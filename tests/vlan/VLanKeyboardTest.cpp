// The edit keyboard: packets decoded into messages within their length, a key's time code into
// the record deck, the status replies switching it on, and the keyboard on the simulator's line.
#include "LinkFixture.h"

#include "src/vlan/VLanKeyboard.h"
#include "tools/vlansim/SimKeyboard.h"

#include <cstdio>

namespace {

struct Posted {
    win::UINT message;
    win::WPARAM wParam;
    win::LPARAM lParam;
    bool operator==(const Posted&) const = default;
};

std::string Describe(const std::vector<Posted>& list)
{
    std::string out;
    for (const Posted& p : list) {
        char text[64];
        std::snprintf(text, sizeof text, "{%#x %#lx %ld} ", p.message,
                      static_cast<unsigned long>(p.wParam), static_cast<long>(p.lParam));
        out += text;
    }
    return out;
}

class KeyboardTest : public ::testing::Test {
protected:
    KeyboardTest()
        : link(Options()),
          window([this](const win::Message& m) {
              if (m.message == WM_VLAN_KEYBOARD) {
                  statuses.push_back(static_cast<int>(m.wParam));
                  if (onKeyboard)
                      onKeyboard();
              } else if (m.message >= WM_VLAN_KEY && m.message <= WM_VLAN_KNOB) {
                  posted.push_back({m.message, m.wParam, m.lParam});
              }
              return 1;
          })
    {
    }
    static vlansim::SimOptions Options()
    {
        vlansim::SimOptions options;
        options.deckNodes = {2};
        return options;
    }
    std::vector<Posted> Decode(std::vector<unsigned char> bytes)
    {
        posted.clear();
        keyboard->DecodePacket(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        LinkFixture::PumpFor(30);
        return posted;
    }

    LinkFixture link;
    win::Window window;
    std::unique_ptr<VLanKeyboard> keyboard;
    std::vector<Posted> posted;
    std::vector<int> statuses;
    std::function<void()> onKeyboard;
};

} // namespace

TEST_F(KeyboardTest, PacketsBecomeMessagesWithinTheirLength)
{
    ASSERT_TRUE(link.OpenAndDiscover());
    keyboard = std::make_unique<VLanKeyboard>(link.link.get(), window.Handle());
    const struct {
        std::vector<unsigned char> packet;
        std::vector<Posted> messages;
    } cases[] = {
        {{0x01, 0x05}, {{WM_VLAN_KEY, 5, 0}}},
        {{0x01, 0x7F}, {{WM_VLAN_KEY, 127, 0}}},
        {{0x02, 0x83, 0xC1}, {{WM_VLAN_JOG, 253, 0}}},
        {{0x02, 0x83, 0xE0}, {{WM_VLAN_JOG, 0x2003, 0}}},
        {{0x02, 0xFF, 0x80}, {{WM_VLAN_KNOB, 255, 0}}},
        {{0x02, 0x83, 0xA0}, {{WM_VLAN_KNOB, 0x2003, 0}}},
        {{0x02, 0x8B, 0x02}, {{WM_VLAN_KEY, 0x020B, 0}}},
        {{0x04, 0x05, 0x83, 0xC1, 0x06}, {{WM_VLAN_KEY, 5, 0}, {WM_VLAN_JOG, 253, 0}, {WM_VLAN_KEY, 6, 0}}},
        // Short, empty or unknown packets change nothing.
        {{}, {}},
        {{0x00, 0x05}, {}},
        {{0x80, 0x05}, {}},
        {{0xFF, 0x05}, {}},
        {{0x02, 0x83}, {}},                   // the jog's second byte never came
        {{0x01, 0x83, 0xC1}, {}},             // a two-byte event past the declared length
        {{0x05, 0x8B, 0x12, 0x10, 0x0E}, {}}, // a time-code key cut short
        {{0x03, 0x05, 0x8B, 0x02}, {{WM_VLAN_KEY, 5, 0}, {WM_VLAN_KEY, 0x020B, 0}}},
        {{0x03, 0x05, 0x8B, 0x12}, {{WM_VLAN_KEY, 5, 0}}}, // its time code never came
        {{0x03, 0x05, 0x8B}, {{WM_VLAN_KEY, 5, 0}}},
        {{0x09, 0x05}, {{WM_VLAN_KEY, 5, 0}}}, // declares more than came
    };
    for (const auto& c : cases) {
        const std::vector<Posted> got = Decode(c.packet);
        EXPECT_EQ(got, c.messages) << "packet of " << c.packet.size() << " bytes: " << Describe(got);
    }
}

TEST_F(KeyboardTest, AKeysTimeCodeGoesToTheRecordDeck)
{
    ASSERT_TRUE(link.OpenAndDiscover());
    ASSERT_TRUE(link.WaitForDeckStatus(2));
    SetDefaultTimeCodeMode(0);
    keyboard = std::make_unique<VLanKeyboard>(link.link.get(), window.Handle());
    VTR* deck = link.Deck(2);
    const int before = deck->GetTimeCode().GetFrames();

    // No record node selected yet: the key comes without a deck and changes none.
    EXPECT_EQ(Decode({0x05, 0x8B, 0x12, 0x10, 0x0E, 0x00}),
              (std::vector<Posted>{{WM_VLAN_KEY, 0x120B, 0}}));
    EXPECT_EQ(deck->GetTimeCode().GetFrames(), before);

    ASSERT_EQ(link.link->SelectRecordNode(2), 1);
    LinkFixture::PumpFor(200);
    // Looked at before the deck's next status record replaces the position.
    posted.clear();
    keyboard->DecodePacket(std::string("\x05\x8B\x12\x10\x0E\x00", 6));
    EXPECT_EQ(deck->GetTimeCode().GetFrames(), 3600);
    EXPECT_EQ(deck->GetTimeCode().GetMode(), 1); // non-drop: m bit 6 clear
    keyboard->DecodePacket(std::string("\x05\x8B\x52\x10\x0E\x00", 6));
    EXPECT_EQ(deck->GetTimeCode().GetMode(), 2); // drop frame: m bit 6 set
    SetDefaultTimeCodeMode(3);
    keyboard->DecodePacket(std::string("\x05\x8B\x52\x10\x0E\x00", 6));
    EXPECT_EQ(deck->GetTimeCode().GetMode(), 3); // 25 fps operation wins
    SetDefaultTimeCodeMode(0);
    LinkFixture::PumpFor(30);
    const Posted withDeck{WM_VLAN_KEY, 0x120B, reinterpret_cast<win::LPARAM>(deck)};
    // Only the low five bits of m are modifiers.
    EXPECT_EQ(posted, (std::vector<Posted>{withDeck, withDeck, withDeck}));
    // Bit 5 names the source node, which is never selected.
    EXPECT_EQ(Decode({0x05, 0x8B, 0x32, 0x10, 0x0E, 0x00}),
              (std::vector<Posted>{{WM_VLAN_KEY, 0x120B, 0}}));
}

TEST_F(KeyboardTest, StatusRepliesSwitchTheKeyboardOnOnlyWhenTheyChange)
{
    // The line's keyboard answers the polls with the last digit below, so they change nothing.
    vlansim::SimKeyboard simKeyboard(link.sim, 7, {2});
    simKeyboard.SetStatus(2);
    ASSERT_TRUE(link.OpenAndDiscover());
    keyboard = std::make_unique<VLanKeyboard>(link.link.get(), window.Handle());
    EXPECT_EQ(keyboard->SendKJ('J', 0, 0), 0); // inactive: nothing sent
    link.sim.ClearCommands();
    std::vector<bool> active;
    for (int digit : {1, 1, 0, 2}) {
        keyboard->OnStatus(digit);
        active.push_back(keyboard->IsActive());
    }
    EXPECT_EQ(active, (std::vector<bool>{true, true, false, true}));
    EXPECT_EQ(statuses, (std::vector<int>{1, 2}));
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return link.sim.CountCommands("KIA") >= 2; }));
    LinkFixture::PumpFor(200);
    EXPECT_EQ(link.sim.CountCommands("KIA"), 2);
    EXPECT_EQ(link.sim.CountCommandsStartingWith("KJ"), 0);

    EXPECT_EQ(keyboard->SendKJ('J', 0, 0), 1);
    EXPECT_EQ(keyboard->SendKS('S', 1, 1), 1);
    EXPECT_TRUE(LinkFixture::PumpUntil([&] { return link.sim.CountCommands("KSSSG") == 1; }));
    EXPECT_EQ(link.sim.CountCommands("KJRJ"), 1);
    keyboard->Reset();
    EXPECT_FALSE(keyboard->IsActive());
    EXPECT_EQ(keyboard->SendKJ('J', 0, 0), 0);
}

TEST_F(KeyboardTest, AKeyboardOnTheLineIsPolledSwitchedOnAndHeard)
{
    vlansim::SimKeyboard simKeyboard(link.sim, 7, {2});
    simKeyboard.SetStatus(1);
    ASSERT_TRUE(link.OpenAndDiscover());
    EXPECT_EQ(link.link->GetNodeType(7), 3);
    EXPECT_EQ(link.link->GetNodeModel(7), "KBD01");

    // Without a keyboard object a packet is refused with "KQ".
    link.sim.ClearCommands();
    simKeyboard.SendPacket({0x01, 0x05});
    EXPECT_TRUE(LinkFixture::PumpUntil([&] { return link.sim.CountCommands("KQ") == 1; }));

    keyboard = std::make_unique<VLanKeyboard>(link.link.get(), window.Handle());
    onKeyboard = [&] { keyboard->SendKJ('J', 0, 0); };
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return link.sim.CountCommands("KJRJ") == 1; }));
    EXPECT_EQ(link.sim.CountCommands("KG"), 1);
    EXPECT_EQ(link.sim.CountCommands("KIA"), 1);
    EXPECT_EQ(statuses, (std::vector<int>{1}));

    posted.clear();
    simKeyboard.SendPacket({0x05, 0x8B, 0x12, 0x10, 0x0E, 0x00});
    simKeyboard.SendPacket({0x02, 0xFF, 0x80});
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return posted.size() == 2; }));
    EXPECT_EQ(posted[0], (Posted{WM_VLAN_KEY, 0x120B, 0}));
    EXPECT_EQ(posted[1], (Posted{WM_VLAN_KNOB, 255, 0}));
}

// The keyboard and the link may go in either order.
TEST_F(KeyboardTest, EitherTheLinkOrTheKeyboardMayGoFirst)
{
    ASSERT_TRUE(link.OpenAndDiscover());
    keyboard = std::make_unique<VLanKeyboard>(link.link.get(), window.Handle());
    EXPECT_EQ(link.link->GetKeyboard(), keyboard.get());
    keyboard.reset();
    EXPECT_EQ(link.link->GetKeyboard(), nullptr);

    keyboard = std::make_unique<VLanKeyboard>(link.link.get(), window.Handle());
    keyboard->OnStatus(1);
    link.link.reset();
    EXPECT_EQ(keyboard->SendKJ('J', 0, 0), 0);
    keyboard->Poll();
    keyboard->DecodePacket(std::string("\x05\x8B\x12\x10\x0E\x00", 6));
    keyboard.reset();
}
