/*
 * Registers the two period view forms with the form framework under their class words, after
 * loading their design resources. Each factory builds its form for the given owner and mask name.
 */
#include "postings/periodviews/PeriodViewForms.h"

#include "framework/forms/designs/BuiltInDesigns.h"
#include "postings/periodviews/TKKostenProPeriode.h"
#include "postings/periodviews/TKMengenAnzeige.h"

// Outside any namespace, as the resource initialiser requires.
static void initPeriodViewDesigns() { Q_INIT_RESOURCE(periodviews_designs); }

namespace vamo::postings::periodviews {

void registerPeriodViewForms()
{
    // The function-local static runs the lambda exactly once, even when two threads make the first
    // call together; later calls only read the flag.
    static const bool done = [] {
        initPeriodViewDesigns();
        forms::registerFormClass(QStringLiteral("TKKostenProPeriode"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TKKostenProPeriode>(owner, maskName);
        });
        forms::registerFormClass(QStringLiteral("ShowQuantityOverview"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TKMengenAnzeige>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::postings::periodviews
