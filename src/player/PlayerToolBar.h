#pragma once
// The viewer panel's player toolbar: its buttons in order (0 for a separator) and their images.

#include "src/res/Resource.h"

#include <QIcon>

#include <vector>

struct PlayerButton {
    res::Id id;
};

const std::vector<PlayerButton>& PlayerToolBarButtons();
// A 32 by 32 image for a button's command.
QIcon PlayerButtonIcon(res::Id id);
