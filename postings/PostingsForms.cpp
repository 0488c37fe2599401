#include "postings/PostingsForms.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "postings/closing/ClosingForms.h"
#include "postings/extract/ExtractForms.h"
#include "postings/journal/JournalForms.h"
#include "postings/mengen/MengenForms.h"
#include "postings/periodviews/PeriodViewForms.h"
#include "postings/plan/PlanEditForms.h"
#include "postings/plan/PlanForms.h"

namespace vamo::postings {

void registerPostingsForms()
{
    static const bool done = [] {
        plan::registerPlanForms();
        // The cost-centre and cost-type forms open the plan-cost editor by this word, modally with their start
        // text (ktnr, koartnr, Kostendef).
        forms::registerFormClass(QStringLiteral("ShowPeriodPlanning"), forms::formClassFactory(QStringLiteral("TKPeriodenPlanung")));
        plan::registerPlanEditForms();
        mengen::registerMengenForms();
        // The quantity tree and the cost-centre tabs open the quantity editor by this word, modally with their
        // start text (ktnr, leistnr, empfktnr).
        forms::registerFormClass(QStringLiteral("ShowPeriodQuantities"), forms::formClassFactory(QStringLiteral("TKMengenProPeriode")));
        registerJournalForms();
        registerExtractForms();
        closing::registerClosingForms();
        periodviews::registerPeriodViewForms();
        return true;
    }();
    (void)done;
}

} // namespace vamo::postings
