#include "shell/main/ProgramForms.h"

#include "admin/logon/TBediener.h"
#include "admin/numberranges/TNummernkreise.h"
#include "admin/reorg/ReorgForm.h"
#include "admin/systemdata/TSystemdaten.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "shell/company/TVamoMandantendaten.h"

namespace vamo::shell {

void registerProgramForms(FormRegistry& registry)
{
    reorg::registerReorgForm();
    logon::registerOperatorForm();
    systemdata::registerSystemdatenForm();
    numberranges::registerNummernkreiseForm();
    company::registerCompanyForm();
    for (const QString& name : forms::registeredFormClasses()) {
        if (forms::FormFactory factory = forms::formClassFactory(name))
            registry.add(name, std::move(factory));
    }
}

} // namespace vamo::shell
