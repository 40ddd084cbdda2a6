#pragma once
// The tape-deck panel's transport toolbar: its buttons in order (0 for a separator) and their
// images.

#include "src/res/Resource.h"

#include <QIcon>

#include <vector>

const std::vector<res::Id>& TapedeckToolBarButtons();
QIcon TapedeckButtonIcon(res::Id id);
