/*
 * Forwards the client opening to the data module, and asks for the other programs' text only when
 * other programs share the client.
 */
#include "shell/main/DataModuleClient.h"

#include "framework/core/BasisDefs.h"
#include "shell/datamodule/TDM_Vamo.h"

namespace vamo::shell {

void DataModuleClient::openClient() { dm_.OpenClient(); }

QString DataModuleClient::otherProgramsText()
{
    if (!dm_.OtherProgramsUseClient(BasisDefs().GetValue(QStringLiteral("PROGNAME"))))
        return {};
    return dm_.OtherProgramsText(QStringLiteral("VAMO"));
}

} // namespace vamo::shell
