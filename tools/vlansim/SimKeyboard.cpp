/*
 * Plays an edit keyboard by answering some commands through the simulator's reply hook and queuing
 * binary packets on its line. Answer runs on the simulator's thread with its mutex held, so it
 * must not call back into the simulator's locking methods. The simulator must outlive this object.
 */
#include "tools/vlansim/SimKeyboard.h"

#include <cstdlib>

namespace vlansim {

namespace {
constexpr char ESC = 27;
constexpr char CR = 13;
} // namespace

SimKeyboard::SimKeyboard(VLanSimulator& sim, int node, std::vector<int> deckNodes)
    : m_sim(sim), m_node(node), m_deckNodes(std::move(deckNodes))
{
    m_sim.SetReplyHook([this](const std::string& command) { return Answer(command); });
}

SimKeyboard::~SimKeyboard()
{
    // Taking the hook out waits for the simulator's mutex, so no Answer call is still running when
    // the members go.
    m_sim.SetReplyHook({});
}

std::vector<std::string> SimKeyboard::Answer(const std::string& command) const
{
    if (command == "KG")
        return {std::to_string(m_status.load() % 10) + CR};
    if (command == "KIA" || command.rfind("KJ", 0) == 0 || command.rfind("KS", 0) == 0)
        return {std::string(1, CR)};
    if (command == "QV") {
        std::string types(31, '0');
        for (int node : m_deckNodes)
            if (node >= 1 && node <= 31)
                types[static_cast<std::size_t>(node - 1)] = '1';
        // Written last, so the keyboard's type replaces a deck's on the same node; node 5 is index
        // 4.
        types[static_cast<std::size_t>(m_node - 1)] = '3';
        return {types + CR};
    }
    if (command == "DT" + std::to_string(m_node))
        return {std::string(" EK01") + CR};
    return {}; // the transmitter's own answer
}

void SimKeyboard::SendPacket(const std::vector<unsigned char>& packet)
{
    std::string frame{ESC, 1};
    frame.append(packet.begin(), packet.end());
    frame += CR;
    m_sim.InjectBytes(frame);
}

} // namespace vlansim
