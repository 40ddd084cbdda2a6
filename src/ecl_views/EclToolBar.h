#pragma once
// The ECL panel's toolbar (resource 192): its buttons in order (0 for a separator) and their
// 32 by 32 images.

#include "src/res/Resource.h"

#include <QIcon>

#include <vector>

const std::vector<res::Id>& EclToolBarButtons();
QIcon EclButtonIcon(res::Id id);
