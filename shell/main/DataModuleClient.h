#pragma once
// The client opening of the main window through the cost-accounting data module.
#include "shell/main/LogonService.h"

namespace vamo::datamodule {
class TDM_Vamo;
}

namespace vamo::shell {

class DataModuleClient : public ClientOpener {
public:
    explicit DataModuleClient(datamodule::TDM_Vamo& dataModule) : dm_(dataModule) {}
    void openClient() override;
    // The other programs of the family on the client database, when there are any.
    QString otherProgramsText() override;

private:
    datamodule::TDM_Vamo& dm_;
};

} // namespace vamo::shell
