/*
 * Enters the period plan editor and its presets form into the form classes by name. Each factory
 * passes the owner and the mask name on to TsForm::create for its own class.
 */
#include "postings/plan/PlanForms.h"

#include "framework/forms/designs/BuiltInDesigns.h"
#include "postings/plan/TKPeriodenPlanung.h"
#include "postings/plan/TPlanVoreinstellungen.h"

// Outside any namespace, as the resource initialiser requires.
static void initPlanDesigns() { Q_INIT_RESOURCE(plan_designs); }

namespace vamo::postings::plan {

void registerPlanForms()
{
    // The lambda runs only on the first call, through the function-local static. It loads the
    // design resource before both classes are registered, so their designs are there when the
    // factories are first used.
    static const bool done = [] {
        initPlanDesigns();
        forms::registerFormClass(QStringLiteral("TKPeriodenPlanung"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TKPeriodenPlanung>(owner, maskName);
        });
        forms::registerFormClass(QStringLiteral("TPlanVoreinstellungen"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TPlanVoreinstellungen>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::postings::plan
