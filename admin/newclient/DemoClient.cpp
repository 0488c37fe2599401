/*
 * Creates a demo client only when the data root lists none. A LogonProcess drives NewClientProcess
 * through start, the data page and database creation. The new database is then filled by
 * InsertDemoData, and only after that are AfterRun and Finish called. Every failure returns a
 * result with created left false.
 */
#include "admin/newclient/DemoClient.h"

#include "admin/newclient/DemoData.h"
#include "admin/newclient/NewClientProcess.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/db/Connect.h"
#include "framework/db/TsDatabase.h"

#include <sodium.h>

namespace vamo::newclient {

QString GeneratePassword(int length)
{
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    if (sodium_init() < 0)
        throw EVamo(QStringLiteral("The random source cannot be initialised"));
    QString out;
    for (int i = 0; i < length; ++i)
        out.append(QLatin1Char(alphabet[randombytes_uniform(sizeof(alphabet) - 1)]));
    return out;
}

DemoClientResult CreateDemoClient(const logon::LogonProcess::Environment& env)
{
    DemoClientResult result;
    logon::LogonProcess logon(env);
    logon.LoadClientList();
    if (!logon.clients().isEmpty())
        return result;

    NewClientProcess wizard(logon);
    QStringList log;
    wizard.onLog = [&log](const QString& text, int level) {
        // Only messages of level 10 are kept; they become the error text when creation fails.
        if (level == 10)
            log.append(text);
    };
    if (!wizard.Start(QStringLiteral("ADMIN")))
        return result;
    ClientData data;
    data.number = QStringLiteral("1");
    data.name1 = QStringLiteral("Muster GmbH");
    data.street = QStringLiteral("Musterstraße 1");
    data.town = QStringLiteral("12345 Musterstadt");
    data.adminPassword = GeneratePassword();
    if (!wizard.AcceptNewClientPage(data) || !wizard.CreateClientDatabase(data, {}, {})) {
        result.error = QStringLiteral("The demo client could not be created.\n") + log.join(QLatin1Char('\n'));
        return result;
    }
    try {
        ConnectRequest req;
        req.databaseName = logon.FullDatabaseName;
        TsDatabase db;
        if (!ConnectDatabase(&db, req, env.connect))
            throw EVamo(QStringLiteral("The demo database cannot be opened"));
        InsertDemoData(db, QDate::currentDate());
        db.Close();
    } catch (const EVamo& e) {
        result.error = e.text();
        return result;
    }
    wizard.AfterRun();
    wizard.Finish();
    result.created = true;
    result.folder = wizard.folder;
    result.adminPassword = data.adminPassword;
    return result;
}

} // namespace vamo::newclient
