/*
 * Keeps the factories in a function-local static map, built on first use, so a registration made
 * during another file's static initialisation still finds a constructed map.
 */
#include "src/app/PanelRegistry.h"

#include <map>

namespace {
std::map<PanelKind, PanelFactory>& Factories()
{
    static std::map<PanelKind, PanelFactory> factories;
    return factories;
}
} // namespace

void RegisterPanel(PanelKind kind, PanelFactory factory)
{
    if (factory)
        Factories()[kind] = std::move(factory);
    else
        Factories().erase(kind);
}

PanelFactory RegisteredPanel(PanelKind kind)
{
    const auto it = Factories().find(kind);
    return it == Factories().end() ? PanelFactory() : it->second;
}
