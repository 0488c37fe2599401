// vamo: the cost-accounting program.
#include "framework/controls/GuardedApplication.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/GermanLanguage.h"
#include "framework/core/Paths.h"
#include "framework/core/ProgramStart.h"
#include "framework/db/TsDatabase.h"
#include "admin/logon/RecordSessionLock.h"
#include "allocation/AllocationForms.h"
#include "exchange/ExchangeForms.h"
#include "exchange/import/TDM_ImpExp.h"
#include "masterdata/MasterDataForms.h"
#include "postings/PostingsForms.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/main/DataModuleClient.h"
#include "shell/main/DialogLogon.h"
#include "shell/main/TFHaupt.h"

#include <QApplication>
#include <cstdio>

namespace {

constexpr const char* usage =
    "usage: vamo [Bedname=<operator>] [Passwort=<password>]\n"
    "Starts the cost-accounting program (a desktop program: it needs a display) with its logon.\n"
    "  Bedname=<operator>   fills in the operator of the logon\n"
    "  Passwort=<password>  fills in the password and logs on at once (other users of the computer can read\n"
    "                       the arguments in the process list)\n"
    "The data root (clients, operators, designs) is VAMO_HOME when set, else the program's folder when it is\n"
    "writable, else ~/.local/share/vamo.\n";

} // namespace

int main(int argc, char** argv)
{
    if (vamo::programs::asksForHelp(argc, argv))
        return vamo::programs::printUsage(usage);
    // Without a platform chosen and without a display, Qt would abort; say what is missing instead.
    if (!vamo::programs::hasDisplay()) {
        std::fputs("vamo is a desktop program and needs a display (DISPLAY and WAYLAND_DISPLAY are unset).\n"
                   "Start it from a desktop session, or under a virtual display: xvfb-run -a bash scripts/run.sh\n",
                   stderr);
        return 1;
    }
    vamo::controls::GuardedApplication app(argc, argv);
    const GermanLanguage german;
    QApplication::setApplicationName(vamo::shell::ApplicationTitle);
    BasisDefs(); // the settings object, before any window
    // The cost-accounting forms join the form classes before the main window fills its registry from them.
    vamo::masterdata::registerMasterDataForms();
    vamo::postings::registerPostingsForms();
    vamo::allocation::registerAllocationForms();
    vamo::exchange::registerExchangeForms();

    // The one client connection, the session lock, the logon and the data module outlive the main window.
    TsDatabase database;
    vamo::logon::RecordSessionLock sessionLock;
    vamo::shell::DialogLogon logon({vamo::paths::withSlash(vamo::paths::dataRoot()), ConnectEnvironment::fromSettings(),
                                    &database, &sessionLock, {}});
    vamo::datamodule::TDM_Vamo dataModule(BasisDefs(), &database);
    const vamo::datamodule::DM_VamoRegistration dmVamo(dataModule); // DM_Vamo() for the forms
    vamo::exchange::import::TDM_ImpExp impExp(&database);
    const vamo::exchange::import::DM_ImpExpRegistration dmImpExp(impExp); // DM_ImpExp() for the import forms
    vamo::shell::DataModuleClient client(dataModule);
    vamo::shell::MainWindowSetup setup;
    setup.database = &database;
    setup.logon = &logon;
    setup.client = &client;
    vamo::shell::TFHaupt main(setup);
    if (main.terminated())
        return 1;
    main.showMaximized();
    main.ParseCommandLine(QApplication::arguments().mid(1));
    return app.exec();
}
