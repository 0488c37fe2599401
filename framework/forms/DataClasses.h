#pragma once
// Registers the data-set classes of stored designs (TkbmMemTable with its field definitions, TDataSource).
#include "framework/forms/ComponentClass.h"

namespace vamo::forms {

void registerDataClasses(ComponentRegistry& registry);

} // namespace vamo::forms
