/*
 * Registers the charging and surcharge definition forms and their built-in designs with the form
 * class registry, once per process.
 */
#include "allocation/definitions/ChargingForms.h"

#include "allocation/definitions/DefinitionCopy.h"
#include "allocation/definitions/TFVerrechnung.h"
#include "allocation/definitions/TFZuschlag.h"
#include "framework/forms/designs/BuiltInDesigns.h"

// Outside any namespace, as the resource initialiser requires.
static void initChargingDesigns() { Q_INIT_RESOURCE(charging_designs); }

namespace vamo::allocation {

namespace {

template <class F>
void registerForm(const QString& name)
{
    // The factory builds an F with the owner and mask name that the registry passes.
    forms::registerFormClass(name, [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
        return forms::TsForm::create<F>(owner, maskName);
    });
}

} // namespace

void registerChargingForms()
{
    // The function-local static runs the lambda only on the first call.
    static const bool done = [] {
        initChargingDesigns();
        registerDefinitionCopyForm(); // COPY opens it
        registerForm<TFVerrechnung>(QStringLiteral("TFVerrechnung"));
        registerForm<TFZuschlag>(QStringLiteral("TFZuschlag"));
        return true;
    }();
    (void)done;
}

} // namespace vamo::allocation
