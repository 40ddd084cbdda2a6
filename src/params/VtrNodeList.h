#pragma once

// The V-LAN link's deck-node lookups, as the deck-number rules use them.
// Every lookup ends after one search in each direction; with no deck at all
// Next and Prev give 1.
class IVtrNodeList {
public:
    virtual ~IVtrNodeList() = default;
    // True only for 1 <= node <= 31 and a node that reports a deck.
    virtual bool IsVtrNode(int node) = 0;
    // The nearest deck above node; else node itself when it is a deck; else the
    // nearest deck below; else 1.
    virtual int NextVtrNode(int node) = 0;
    // The mirror image of NextVtrNode.
    virtual int PrevVtrNode(int node) = 0;
};
