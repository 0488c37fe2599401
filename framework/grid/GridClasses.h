#pragma once
// Registers the grid, the navigation bar and the panel (TsGrid with its Columns collection of TColumnEh,
// TsNavBar, TsToolButton when no class of that name is known, TsPanel) with a component registry; the program
// registers them once with the program's registry at start.
#include "framework/forms/ComponentClass.h"

namespace vamo::grid {

void registerGridClasses(forms::ComponentRegistry& registry);

// Registers them once with vamo::forms::componentClasses().
void ensureGridClasses();

} // namespace vamo::grid
