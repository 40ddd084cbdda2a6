#pragma once
// The three panels the frame stacks, in creation and stacking order.

#include "src/res/Resource.h"

enum class PanelKind { Viewer, Tapedeck, Ecl };

inline constexpr PanelKind kAllPanels[] = {PanelKind::Viewer, PanelKind::Tapedeck,
                                           PanelKind::Ecl};

inline constexpr res::Id PanelId(PanelKind kind)
{
    return kind == PanelKind::Viewer     ? res::IDD_PANEL_VIEWER
           : kind == PanelKind::Tapedeck ? res::IDD_PANEL_TAPEDECK
                                         : res::IDD_PANEL_ECL;
}
