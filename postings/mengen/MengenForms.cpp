/*
 * Registers the two quantity forms with the form factory, each under its class name, after loading
 * the compiled design resource their designs come from.
 */
#include "postings/mengen/MengenForms.h"

#include "framework/forms/designs/BuiltInDesigns.h"
#include "postings/mengen/TFMengenBearbeitung.h"
#include "postings/mengen/TKMengenProPeriode.h"

// Outside any namespace, as the resource initialiser requires.
static void initMengenDesigns() { Q_INIT_RESOURCE(mengen_designs); }

namespace vamo::postings::mengen {

void registerMengenForms()
{
    // The static's initialiser runs once per process, so later calls neither register the classes
    // again nor reload the resource; done exists only to hold that initialiser.
    static const bool done = [] {
        initMengenDesigns();
        forms::registerFormClass(QStringLiteral("TKMengenProPeriode"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TKMengenProPeriode>(owner, maskName);
        });
        forms::registerFormClass(QStringLiteral("TFMengenBearbeitung"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TFMengenBearbeitung>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::postings::mengen
