/*
 * Registers the allocation run form: the first call loads the design resource and enters the
 * factory under "TFILVerrechnung".
 */
#include "allocation/ilv/IlvForms.h"

#include "allocation/ilv/TFILVerrechnung.h"
#include "framework/forms/designs/BuiltInDesigns.h"

// Outside any namespace, as the resource initialiser requires.
static void initIlvDesigns() { Q_INIT_RESOURCE(ilv_designs); }

namespace vamo::allocation {

void registerIlvForms()
{
    // The function-local static runs its lambda once, on the first call; later calls change
    // nothing.
    static const bool done = [] {
        initIlvDesigns();
        forms::registerFormClass(QStringLiteral("TFILVerrechnung"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TFILVerrechnung>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::allocation
