#pragma once
// Registers the paged table's classes as stored designs name them (TsCustomTable, abstract, and TsTable with its
// published properties, its record-kind parameters and its events), so that masks holding tables can be read
// and written.
#include "framework/forms/ComponentClass.h"

namespace vamo::table {

void registerTableClasses(forms::ComponentRegistry& registry);

// Registers them once with vamo::forms::componentClasses().
void ensureTableClasses();

} // namespace vamo::table
