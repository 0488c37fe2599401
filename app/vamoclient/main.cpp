// vamoclient: client tasks from the command line. --demo-client creates the demo client "Muster GmbH" in the data
// root (VAMO_HOME) when it has no client yet, and prints ADMIN's generated password once.
#include <QWidget> // before BasisDefs.h, which holds widget pointers

#include "admin/newclient/DemoClient.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Paths.h"
#include "framework/db/TsDatabase.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!QCoreApplication::arguments().contains(QStringLiteral("--demo-client"))) {
        std::fputs("usage: vamoclient --demo-client\n", stderr);
        return 2;
    }
    BasisDefs().SetValue(QStringLiteral("ProgName"), QStringLiteral("VAMO"));
    // Nobody is there to answer: messages are printed and take their default answer.
    setMessageSeam([](const MessageRequest& r) {
        std::fprintf(stderr, "%s\n", qPrintable(r.text));
        return int(r.style.unattendedResult());
    });

    TsDatabase session;
    vamo::logon::LogonProcess::Environment env;
    env.db = &session;
    env.dataRoot = vamo::paths::dataRoot();
    env.shippedDir = vamo::paths::shippedDir();
    env.connect = ConnectEnvironment::fromSettings();
    const auto result = vamo::newclient::CreateDemoClient(env);
    if (!result.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(result.error));
        return 1;
    }
    if (!result.created) {
        std::printf("The data root %s already has a client; nothing was changed.\n", qPrintable(env.dataRoot));
        return 0;
    }
    std::printf("Demo client \"%s\" created in %sMandanten.\n"
                "Log on as operator ADMIN with the password: %s\n"
                "(shown only this once)\n",
                qPrintable(result.folder), qPrintable(env.dataRoot), qPrintable(result.adminPassword));
    return 0;
}
