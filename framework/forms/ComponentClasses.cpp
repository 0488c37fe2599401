/*
 * Builds the one component registry on first use, registering the standard classes, the base form
 * class and the data classes in that order, and never frees it.
 */
#include "framework/forms/DataClasses.h"
#include "framework/forms/StandardClasses.h"
#include "framework/forms/TsForm.h"

namespace vamo::forms {

ComponentRegistry& componentClasses()
{
    static ComponentRegistry* registry = [] {
        auto* r = new ComponentRegistry;
        registerStandardClasses(*r);
        registerBaseFormClass(*r);
        registerDataClasses(*r);
        return r;
    }();
    return *registry;
}

} // namespace vamo::forms
