#pragma once
// A tape-deck panel on its own (no main frame), its link on a simulator's pseudo-terminal that
// stands in for COM2, its profile in a folder of its own. The pump drives the panel's 250 ms
// refresh as the frame would.

#include "src/params/DefaultTimeCodeMode.h"
#include "src/tapedeck/PanelTapedeck.h"
#include "src/vlan/VLanManager.h"
#include "src/vlan/VTR.h"
#include "tools/vlansim/VLanSimulator.h"

#include "platform/win/Profile.h"
#include "platform/win/ScriptedBoxes.h"
#include "platform/win/Tick.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class PanelFixture : public ::testing::Test {
protected:
    static vlansim::SimOptions TwoDecks()
    {
        vlansim::SimOptions options;
        options.deckNodes = {2, 10};
        return options;
    }

    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        qputenv("KIVOSTREAM_CONFIG_DIR", config.path().toLocal8Bit());
        SetDefaultTimeCodeMode(0);
    }
    void TearDown() override
    {
        panel.reset();
        if (sim)
            sim->Stop();
        qunsetenv("KIVOSTREAM_COM1");
        qunsetenv("KIVOSTREAM_COM2");
        qunsetenv("KIVOSTREAM_CONFIG_DIR");
        SetDefaultTimeCodeMode(0);
    }

    // The simulator on COM2, the profile's default port; the profile asks for 38400 baud.
    void StartSim(vlansim::SimOptions options = TwoDecks(), const char* env = "KIVOSTREAM_COM2")
    {
        sim = std::make_unique<vlansim::VLanSimulator>(options);
        ASSERT_TRUE(sim->Start());
        qputenv(env, sim->DevicePath().c_str());
        win::WriteProfileInt("VLAN SECTION", "BAUDRATE", options.baud);
    }
    void OpenPanel()
    {
        panel = std::make_unique<CPanelTapedeck>();
        panel->OnInitialUpdate();
        panel->OpenVLan();
    }
    // Runs the event loop and the panel's refresh until done holds; false after ms.
    bool Pump(const std::function<bool()>& done, int ms = 8000)
    {
        const std::uint64_t end = win::GetTickCount64() + static_cast<std::uint64_t>(ms);
        std::uint64_t nextRefresh = 0;
        while (!done()) {
            const std::uint64_t now = win::GetTickCount64();
            if (now > end)
                return false;
            if (now >= nextRefresh && panel) {
                panel->UpdateFromTimer();
                nextRefresh = now + 50;
            }
            QTest::qWait(5);
        }
        return true;
    }
    void PumpFor(int ms) { Pump([] { return false; }, ms); }
    // Until every listed deck has reported a status.
    bool WaitForDecks(const std::vector<int>& nodes)
    {
        return Pump([&] {
            for (int node : nodes) {
                VTR* deck = panel->Deck(node);
                if (!deck || deck->GetStatus() == VTR::kStatusUnknown ||
                    deck->GetStatus() == VTR::kStatusOffLine)
                    return false;
            }
            return true;
        });
    }
    // The deck list is built a second time when the panel's own second "QV" has been answered,
    // 3 s after the link's identification; tests that drive decks wait for that rebuild.
    bool WaitSettled(const std::vector<int>& nodes)
    {
        return Pump([&] { return sim->CountCommands("QV") >= 2; }, 10000) &&
               // The rebuilt decks register for status reports.
               Pump([&] { return sim->CountCommands("QW" + std::to_string(nodes.back())) >= 2; }) &&
               WaitForDecks(nodes);
    }
    std::vector<std::string> ListItems() const
    {
        std::vector<std::string> items;
        for (int i = 0; i < panel->VtrList()->count(); ++i)
            items.push_back(panel->VtrList()->itemText(i).toStdString());
        return items;
    }
    // The commands the simulator received since the last clear that start with prefix.
    std::vector<std::string> Received(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& c : sim->Commands())
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }
    bool WaitForCommand(const std::string& exact, int ms = 4000)
    {
        return Pump([&] { return sim->CountCommands(exact) > 0; }, ms);
    }

    // A display's text without the blanks that fill its row.
    static std::string Shown(const CLcd& display)
    {
        std::string text = display.GetText();
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }

    QTemporaryDir config;
    win::ScriptedBoxes boxes;
    std::unique_ptr<vlansim::VLanSimulator> sim;
    std::unique_ptr<CPanelTapedeck> panel;
};
