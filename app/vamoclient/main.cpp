// vamoclient: client tasks from the command line.
//   --demo-client                  creates the demo client "Muster GmbH" in the data root (VAMO_HOME) when it has
//                                  no client yet, and prints ADMIN's generated password once
//   --put-on-server <folder> <host[/port]:path> --user <user>
//                                  copies the client of Mandanten/<folder> onto a Firebird server as the database of
//                                  <user>, points its client file there and renames the local database it copied
//                                  to <file>.vor_server_<time>
//   --use-server <folder> <host[/port]:path> --user <user>
//                                  points this workstation's Mandanten/<folder> at a client database on a server
// <user> is the client's own database user on the server (never SYSDBA, whose password the client file would
// give away), its password taken from the environment variable VAMO_DB_PASSWORD (kept out of the shell's history
// and the process list).
#include <QWidget> // before BasisDefs.h, which holds widget pointers

#include "admin/newclient/DemoClient.h"
#include "admin/newclient/ServerClient.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Paths.h"
#include "framework/core/ProgramStart.h"
#include "framework/db/TsDatabase.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

constexpr const char* usage = "usage: vamoclient --demo-client\n"
                              "       vamoclient --put-on-server <folder> <host[/port]:path> --user <user>\n"
                              "       vamoclient --use-server <folder> <host[/port]:path> --user <user>\n"
                              "(<user>: the client's database user on the server, not SYSDBA; its password in the\n"
                              "environment variable VAMO_DB_PASSWORD)\n";

int demoClient()
{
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

int serverClient(const QStringList& args, bool put)
{
    const qsizetype at = args.indexOf(put ? QStringLiteral("--put-on-server") : QStringLiteral("--use-server"));
    if (at + 2 >= args.size()) {
        std::fputs(usage, stderr);
        return 2;
    }
    const QString folder = args[at + 1];
    const QString name = args[at + 2];
    vamo::newclient::ServerLogin login;
    const qsizetype user = args.indexOf(QStringLiteral("--user"));
    if (user >= 0 && user + 1 < args.size())
        login.user = args[user + 1];
    login.password = qEnvironmentVariable("VAMO_DB_PASSWORD");
    const QString dataRoot = vamo::paths::dataRoot();
    QString keptLocal;
    const QString error = put ? vamo::newclient::PutClientOnServer(dataRoot, folder, name, login, &keptLocal)
                              : vamo::newclient::UseServerDatabase(dataRoot, folder, name, login);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("The client %sMandanten/%s now uses %s.\n", qPrintable(dataRoot), qPrintable(folder),
                qPrintable(name));
    if (!keptLocal.isEmpty())
        std::printf("Its old local database is kept as %s (no longer used).\n", qPrintable(keptLocal));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (vamo::programs::asksForHelp(argc, argv))
        return vamo::programs::printUsage(usage);
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    BasisDefs().SetValue(QStringLiteral("ProgName"), QStringLiteral("VAMO"));
    // Nobody is there to answer: messages are printed and take their default answer.
    setMessageSeam([](const MessageRequest& r) {
        std::fprintf(stderr, "%s\n", qPrintable(r.text));
        return int(r.style.unattendedResult());
    });
    if (args.contains(QStringLiteral("--demo-client")))
        return demoClient();
    if (args.contains(QStringLiteral("--put-on-server")))
        return serverClient(args, true);
    if (args.contains(QStringLiteral("--use-server")))
        return serverClient(args, false);
    std::fputs(usage, stderr);
    return 2;
}
