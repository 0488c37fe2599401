/*
 * Registers the cost-object form class with the form factory and loads its built-in designs
 * resource, only on the first call.
 */
#include "masterdata/kostentraeger/TKKostentraeger.h"

#include "framework/forms/designs/BuiltInDesigns.h"

// Outside any namespace, as the resource initialiser requires.
static void initKostentraegerDesigns() { Q_INIT_RESOURCE(kostentraeger_designs); }

namespace vamo::masterdata {

void registerKostentraegerForm()
{
    // The static's lambda runs on the first call only; later calls do nothing.
    static const bool done = [] {
        initKostentraegerDesigns();
        forms::registerFormClass(QStringLiteral("TKKostentraeger"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TKKostentraeger>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::masterdata
