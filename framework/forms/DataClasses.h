#pragma once
// Registers the data-set classes of stored designs (TkbmMemTable with its field definitions, TDataSource).
#include "framework/forms/ComponentClass.h"

namespace vamo::forms {

void registerDataClasses(ComponentRegistry& registry);

// For the classes of data sets: the design position of a non-visual component (Tag, Left, Top) ...
void addDesignPosition(ClassInfo& info);
// ... the Active property, stored and applied as below ...
PropertyInfo storedActiveProperty();
// ... and the stored Active flag, applied once the whole design is read (statement, field definitions, master,
// index and parameters first).
void applyStoredActive(QObject* component);

} // namespace vamo::forms
