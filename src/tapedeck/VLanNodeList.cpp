/*
 * Answers deck-node queries from the current link, holding the link lock from the lookup to the
 * answer so the link is not used outside it.
 */
#include "src/tapedeck/VLanNodeList.h"

#include "src/vlan/VLanManager.h"

bool VLanNodeList::IsVtrNode(int node)
{
    std::lock_guard lock(VLanManager::LinkLock());
    VLanManager* link = VLanManager::Current();
    return link && link->IsVtrNode(node);
}

int VLanNodeList::NextVtrNode(int node)
{
    std::lock_guard lock(VLanManager::LinkLock());
    VLanManager* link = VLanManager::Current();
    // Without a link the search lands on node 1, whatever node was given.
    return link ? link->NextVtrNode(node) : 1;
}

int VLanNodeList::PrevVtrNode(int node)
{
    std::lock_guard lock(VLanManager::LinkLock());
    VLanManager* link = VLanManager::Current();
    return link ? link->PrevVtrNode(node) : 1;
}
