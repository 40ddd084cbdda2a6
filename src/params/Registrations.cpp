/*
 * Keeps two process-wide pointers, null until registered, in atomics so that threads can set and
 * read them; the objects behind them are never deleted here.
 */
#include "src/params/Registrations.h"

#include <atomic>

namespace {

std::atomic<IEncoderControl*> g_pPageEncoder{nullptr};
std::atomic<IVtrNodeList*> g_pVtrNodeList{nullptr};

} // namespace

void RegisterPageEncoder(IEncoderControl* encoder)
{
    g_pPageEncoder.store(encoder);
}

IEncoderControl* GetPageEncoder()
{
    return g_pPageEncoder.load();
}

void RegisterVtrNodeList(IVtrNodeList* link)
{
    g_pVtrNodeList.store(link);
}

IVtrNodeList* GetRegisteredVtrNodeList()
{
    return g_pVtrNodeList.load();
}
