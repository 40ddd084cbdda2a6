#pragma once
// The deck-node lookups of the record check and the parameter pages, answered by whatever link
// is current when they ask; with no link every node reads as no deck. It never holds a link, so
// it cannot outlive one.

#include "src/params/VtrNodeList.h"

class VLanNodeList : public IVtrNodeList {
public:
    bool IsVtrNode(int node) override;
    int NextVtrNode(int node) override;
    int PrevVtrNode(int node) override;
};
