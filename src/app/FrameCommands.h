#pragma once
// The frame's command data: menus, accelerators, toolbar buttons, and which panel owns the
// commands and queries the frame forwards.

#include "src/app/PanelKind.h"
#include "src/res/Resource.h"

#include <QKeySequence>

#include <vector>

namespace frame {

struct MenuItem {
    res::Id id; // 0: separator
    const char* text;
};

struct Menu {
    const char* title;
    std::vector<MenuItem> items;
};

struct Accelerator {
    res::Id id;
    std::vector<QKeySequence> keys;
};

struct ToolButton {
    res::Id id;         // 0: separator
    const char* bitmap; // resource name of its image
};

struct Forward {
    res::Id id;
    PanelKind panel;
    bool command; // the command itself is forwarded
    bool update;  // the enable/check query is forwarded
};

const std::vector<Menu>& MainMenu();
const std::vector<Accelerator>& Accelerators();
const std::vector<ToolButton>& ToolBar();
// The forwarder of a command, or nullptr when the frame forwards nothing for it.
const Forward* FindForward(res::Id id);

} // namespace frame
