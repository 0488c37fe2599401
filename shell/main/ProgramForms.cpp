/*
 * Registers the form classes of the admin, company, symbol and design layers with the forms
 * framework. It then copies every class name the framework knows at that point, with its factory,
 * into the main window's registry. The individual register calls must run before the loop, which
 * sees only names registered by then.
 */
#include "shell/main/ProgramForms.h"

#include "admin/logon/TBediener.h"
#include "admin/numberranges/TNummernkreise.h"
#include "admin/reorg/ReorgForm.h"
#include "admin/systemdata/TSystemdaten.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "shell/company/TVamoMandantendaten.h"
#include "shell/design/TFDesign.h"
#include "shell/symbols/TSymbolDesigner.h"
#include "shell/symbols/TsImageDlg.h"

namespace vamo::shell {

void registerProgramForms(FormRegistry& registry)
{
    reorg::registerReorgForm();
    logon::registerOperatorForm();
    symbols::registerRightsFormWithImageDialog();
    systemdata::registerSystemdatenForm();
    numberranges::registerNummernkreiseForm();
    company::registerCompanyForm();
    symbols::registerSymbolDesignerForm();
    design::registerDesignForm();
    for (const QString& name : forms::registeredFormClasses()) {
        // A name with an empty factory is left out of the registry.
        if (forms::FormFactory factory = forms::formClassFactory(name))
            registry.add(name, std::move(factory));
    }
}

} // namespace vamo::shell
