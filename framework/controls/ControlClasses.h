#pragma once
// Registers the data-aware controls (TsEdit, TsText, TsCheck, TsMemo) with a component registry, with their
// published properties, so that form designs and masks create them by name.
namespace vamo::forms {
class ComponentRegistry;
}

namespace vamo::controls {

void registerControlClasses(vamo::forms::ComponentRegistry& registry);
// Registers them once with the program's registry.
void ensureControlClasses();

} // namespace vamo::controls
