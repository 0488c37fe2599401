// The registration of the program's data module.
#include "framework/core/Errors.h"
#include "shell/datamodule/TDM_Vamo.h"

namespace vamo::datamodule {

namespace {
TDM_Vamo* registered = nullptr;
} // namespace

TDM_Vamo& DM_Vamo()
{
    // Calling this before any registration, or after the last registration has ended, throws EVamo
    // instead of handing out a dangling module.
    if (!registered)
        throw EVamo(QStringLiteral("Das Datenmodul der Kostenrechnung ist nicht angelegt."));
    return *registered;
}

// Each registration keeps the module registered before it and puts that module back in its
// destructor, so nested registrations must end in reverse order.
DM_VamoRegistration::DM_VamoRegistration(TDM_Vamo& dataModule) : previous_(registered)
{
    registered = &dataModule;
}

DM_VamoRegistration::~DM_VamoRegistration() { registered = previous_; }

} // namespace vamo::datamodule
