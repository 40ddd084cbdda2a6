#pragma once
// A link on the simulator's pseudo-terminal, run on the test's main thread, with a stand-in for
// the tape-deck panel: a window that records the link's notifications and builds a deck object
// for every deck node when the device models are complete.

#include "src/vlan/VLanManager.h"
#include "src/vlan/VLanMessages.h"
#include "src/vlan/VTR.h"
#include "tools/vlansim/VLanSimulator.h"

#include "platform/win/Tick.h"
#include "platform/win/Window.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class LinkFixture {
public:
    explicit LinkFixture(vlansim::SimOptions options = {}) : sim(std::move(options)) {
        EXPECT_TRUE(sim.Start());
        ::setenv("KIVOSTREAM_COM1", sim.DevicePath().c_str(), 1);
        panel = std::make_unique<win::Window>([this](const win::Message& msg) {
            return OnPanelMessage(msg);
        });
    }

    ~LinkFixture() {
        decks.clear();
        link.reset();
        sim.Stop();
    }

    void Open(int speed = 384) { link = std::make_unique<VLanManager>(1, speed, panel->Handle()); }

    // Runs the event loop until `done` holds; false when `ms` pass first.
    static bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
        const std::uint64_t deadline = win::GetTickCount64() + static_cast<std::uint64_t>(ms);
        while (!done()) {
            if (win::GetTickCount64() > deadline)
                return false;
            // Sleeps in the event loop rather than spinning.
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return true;
    }
    static void PumpFor(int ms) {
        PumpUntil([] { return false; }, ms);
    }

    int StateCount(win::WPARAM state) const {
        return static_cast<int>(std::count(states.begin(), states.end(), state));
    }

    bool OpenAndDiscover(int ms = 5000) {
        Open();
        return PumpUntil([this] { return StateCount(VLAN_STATE_MODELS_COMPLETE) > 0; }, ms);
    }

    VTR* Deck(int node) {
        for (auto& deck : decks)
            if (deck->GetNode() == node)
                return deck.get();
        return nullptr;
    }

    // Waits until the deck on `node` reports a deck and a status.
    bool WaitForDeckStatus(int node, int ms = 5000) {
        return PumpUntil(
            [&] {
                VTR* deck = Deck(node);
                return deck && deck->GetReportedType() == 1 &&
                       deck->GetStatus() != VTR::kStatusOffLine &&
                       deck->GetStatus() != VTR::kStatusUnknown;
            },
            ms);
    }

    vlansim::VLanSimulator sim;
    std::unique_ptr<win::Window> panel;
    std::unique_ptr<VLanManager> link;
    std::vector<std::unique_ptr<VTR>> decks;
    std::vector<win::WPARAM> states;
    std::vector<std::string> received;
    std::vector<long> sentResults;                      // WM_VLAN_SENT's byte counts
    std::vector<std::pair<win::WPARAM, win::LPARAM>> timecodes; // WM_VLAN_TIMECODE
    // Runs inside the link's dispatch (its lock held) for every frame received.
    std::function<void(const std::string&)> onReceived;
    bool buildRecorder = false;

private:
    win::LRESULT OnPanelMessage(const win::Message& msg) {
        if (msg.message == WM_VLAN_STATE) {
            states.push_back(msg.wParam);
            if (msg.wParam == VLAN_STATE_MODELS_COMPLETE)
                BuildDecks();
        } else if (msg.message == WM_VLAN_RECEIVED) {
            received.push_back(std::any_cast<std::string>(msg.payload));
            if (onReceived)
                onReceived(received.back());
        } else if (msg.message == WM_VLAN_SENT) {
            sentResults.push_back(static_cast<long>(msg.wParam));
        } else if (msg.message == WM_VLAN_TIMECODE) {
            timecodes.emplace_back(msg.wParam, msg.lParam);
        }
        return 0;
    }

    void BuildDecks() {
        decks.clear();
        for (int n = 1; n <= VLanManager::kNodes; ++n) {
            if (link->GetNodeType(n) != 1)
                continue;
            decks.push_back(std::make_unique<VTR>(n));
            decks.back()->SetIndex(n);
        }
        if (buildRecorder && !Deck(VLanManager::kRecorderNode)) {
            decks.push_back(std::make_unique<VTR>(VLanManager::kRecorderNode));
            decks.back()->SetIndex(VLanManager::kRecorderNode);
            decks.back()->SetRole(5);
        }
    }
};
