/*
 * Registers the cost-centre form class with the form factory and loads its built-in designs
 * resource, only on the first call.
 */
#include "masterdata/kostenstellen/TKKostenstellen.h"

#include "framework/forms/designs/BuiltInDesigns.h"

// Outside any namespace, as the resource initialiser requires.
static void initKostenstellenDesigns() { Q_INIT_RESOURCE(kostenstellen_designs); }

namespace vamo::masterdata {

void registerKostenstellenForm()
{
    // The static's lambda runs on the first call only; later calls do nothing.
    static const bool done = [] {
        initKostenstellenDesigns();
        forms::registerFormClass(QStringLiteral("TKKostenstellen"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TKKostenstellen>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::masterdata
