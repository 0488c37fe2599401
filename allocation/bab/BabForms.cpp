/*
 * Registers the form classes TKFBAB and TKFKALK by name after loading the bab_designs resource.
 * Each factory builds its form for an owner and a mask name, and a static guard makes repeat calls
 * do nothing.
 */
#include "allocation/bab/TKFBAB.h"
#include "allocation/bab/TKFKALK.h"

#include "framework/forms/designs/BuiltInDesigns.h"

// Outside any namespace, as the resource initialiser requires.
static void initBabDesigns() { Q_INIT_RESOURCE(bab_designs); }

namespace vamo::allocation {

void registerBabForms()
{
    static const bool done = [] {
        initBabDesigns();
        // The factory is stored under the class name and passes owner and mask name straight to
        // TsForm::create.
        forms::registerFormClass(QStringLiteral("TKFBAB"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TKFBAB>(owner, maskName);
        });
        forms::registerFormClass(QStringLiteral("TKFKALK"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TKFKALK>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::allocation
