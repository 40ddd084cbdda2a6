#pragma once
// How the frame comes by its panels: each panel registers a factory for its kind, and the frame
// creates the panels that have one. A kind with no factory is simply not there.

#include "src/app/PanelKind.h"

#include <functional>

class CPanel;
class QWidget;

using PanelFactory = std::function<CPanel*(QWidget* parent)>;

// Registers (or, with an empty factory, withdraws) the factory of a kind.
void RegisterPanel(PanelKind kind, PanelFactory factory);
PanelFactory RegisteredPanel(PanelKind kind);
