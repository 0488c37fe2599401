/*
 * Registers the plan editor under the class name TFPlanBearbeitung, so that the form framework can
 * build it by name through TsForm::create, and loads its design resource first.
 */
#include "postings/plan/PlanEditForms.h"

#include "framework/forms/designs/BuiltInDesigns.h"
#include "postings/plan/TFPlanBearbeitung.h"

// Outside any namespace, as the resource initialiser requires.
static void initPlanEditDesigns() { Q_INIT_RESOURCE(planedit_designs); }

namespace vamo::postings::plan {

void registerPlanEditForms()
{
    // The function-local static runs the lambda only on the first call, so the resource and the
    // registration happen once and later calls do nothing.
    static const bool done = [] {
        initPlanEditDesigns();
        forms::registerFormClass(QStringLiteral("TFPlanBearbeitung"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TFPlanBearbeitung>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::postings::plan
