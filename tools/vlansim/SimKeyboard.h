#pragma once
// An edit keyboard on the simulator's line: it shows as a keyboard node in the node types and
// models, answers "KG" with its status digit, takes "KIA", "KJ…" and "KS…", and sends its packets
// (binary frames of type 1) when a test asks. It answers through the simulator's reply hook, so
// a simulator with a keyboard has no other hook.

#include "tools/vlansim/VLanSimulator.h"

#include <atomic>
#include <string>
#include <vector>

namespace vlansim {

class SimKeyboard {
public:
    // deckNodes: the simulator's decks, which the node types must still show.
    SimKeyboard(VLanSimulator& sim, int node, std::vector<int> deckNodes);
    ~SimKeyboard();
    SimKeyboard(const SimKeyboard&) = delete;
    SimKeyboard& operator=(const SimKeyboard&) = delete;

    void SetStatus(int digit) { m_status = digit; }
    // A packet as the keyboard sends it: its length byte, then the events.
    void SendPacket(const std::vector<unsigned char>& packet);

private:
    std::vector<std::string> Answer(const std::string& command) const;

    VLanSimulator& m_sim;
    const int m_node;
    const std::vector<int> m_deckNodes;
    std::atomic<int> m_status{0};
};

} // namespace vlansim
