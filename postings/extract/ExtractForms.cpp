/*
 * Enters the two extract form classes into the form factory under their class names, each building
 * its subclass from an owner and a mask name. Control, grid and table classes and the compiled
 * design resource are made ready before the registration.
 */
#include "postings/extract/ExtractForms.h"

#include "framework/controls/ControlClasses.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridClasses.h"
#include "framework/table/TableClasses.h"
#include "postings/extract/TKMengenBelegAuszug.h"
#include "postings/extract/TKostenBelegAuszug.h"

// Outside any namespace, as the resource initialiser requires.
static void initExtractDesigns() { Q_INIT_RESOURCE(extract_designs); }

namespace vamo::postings {

void registerExtractForms()
{
    // A function-local static is initialised once, even with concurrent callers, so the block runs
    // on the first call only.
    static const bool done = [] {
        controls::ensureControlClasses();
        grid::ensureGridClasses();
        table::ensureTableClasses();
        initExtractDesigns();
        forms::registerFormClass(QStringLiteral("TKostenBelegAuszug"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<extract::TKostenBelegAuszug>(owner, maskName);
        });
        forms::registerFormClass(QStringLiteral("TKMengenBelegAuszug"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<extract::TKMengenBelegAuszug>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::postings
