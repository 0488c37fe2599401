#include "shell/main/ProgramForms.h"

#include "admin/logon/TBediener.h"
#include "admin/reorg/ReorgForm.h"
#include "admin/rights/TRechte.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "shell/company/TVamoMandantendaten.h"
#include "shell/design/TFDesign.h"
#include "shell/symbols/TSymbolDesigner.h"

namespace vamo::shell {

void registerProgramForms(FormRegistry& registry)
{
    reorg::registerReorgForm();
    logon::registerOperatorForm();
    rights::registerRightsForm();
    company::registerCompanyForm();
    symbols::registerSymbolDesignerForm();
    design::registerDesignForm();
    for (const QString& name : forms::registeredFormClasses()) {
        if (forms::FormFactory factory = forms::formClassFactory(name))
            registry.add(name, std::move(factory));
    }
}

} // namespace vamo::shell
