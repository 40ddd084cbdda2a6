#pragma once
// One command waiting in the link's queue, or the one sent and not yet answered.

#include <cstdint>
#include <string>

struct VLanCommand {
    // The node whose object receives the reply (1..31), or 0 when the reply is the link's own.
    int node = 0;
    // The text without its CR; short texts need no allocation of their own.
    std::string text;
    // Non-zero for a node command: the id of the "ND" selection it relies on. When that selection
    // fails, the command must not go out to whichever node the transmitter still points at.
    unsigned needsSelection = 0;
    // Non-zero for an "ND" command: the id of the selection it makes.
    unsigned selects = 0;

    // The first two characters as one value, first in the high byte; 0 for an empty text.
    std::uint16_t Code() const {
        if (text.empty())
            return 0;
        const auto c0 = static_cast<unsigned char>(text[0]);
        const auto c1 = text.size() > 1 ? static_cast<unsigned char>(text[1]) : 0u;
        return static_cast<std::uint16_t>(c0 * 256 + c1);
    }
};

constexpr std::uint16_t CommandCode(char c0, char c1) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(c0) * 256 +
                                      static_cast<unsigned char>(c1));
}
