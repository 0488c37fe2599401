#include "admin/newclient/DemoClient.h"

#include "admin/newclient/NewClientProcess.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/db/Connect.h"
#include "framework/db/TsDatabase.h"

#include <sodium.h>

namespace vamo::newclient {

namespace {

void insertRows(TsDatabase& db, TsTransaction& tr, const QString& sql, std::initializer_list<QVariantMap> rows)
{
    TsStatement st(db, sql);
    for (const QVariantMap& row : rows) {
        for (auto it = row.begin(); it != row.end(); ++it)
            st.SetParam(it.key(), it.value());
        st.Execute(tr);
    }
}

QVariantMap row(std::initializer_list<std::pair<const char*, QVariant>> values)
{
    QVariantMap m;
    for (const auto& [k, v] : values)
        m.insert(QString::fromLatin1(k), v);
    m.insert(QStringLiteral("BED"), QStringLiteral("ADMIN"));
    return m;
}

// A few master rows so that the lists of the program show something.
void insertMasterData(TsDatabase& db)
{
    TsTransaction tr(db);
    insertRows(db, tr,
               QStringLiteral("insert into KST (KSTNR, SUCHNAME, BEZEICH1, ANLBED) values (:NR, :SUCH, :BEZ, :BED)"),
               {row({{"NR", 1000}, {"SUCH", QStringLiteral("VERWALT")}, {"BEZ", QStringLiteral("Verwaltung")}}),
                row({{"NR", 2000}, {"SUCH", QStringLiteral("VERTRIEB")}, {"BEZ", QStringLiteral("Vertrieb")}}),
                row({{"NR", 3000}, {"SUCH", QStringLiteral("FERTIG")}, {"BEZ", QStringLiteral("Fertigung")}}),
                row({{"NR", 4000}, {"SUCH", QStringLiteral("LAGER")}, {"BEZ", QStringLiteral("Lager")}})});
    insertRows(db, tr,
               QStringLiteral("insert into KTR (KTRNR, SUCHNAME, BEZEICH1, ANLBED) values (:NR, :SUCH, :BEZ, :BED)"),
               {row({{"NR", QStringLiteral("100")}, {"SUCH", QStringLiteral("STANDARD")},
                     {"BEZ", QStringLiteral("Standardprodukt")}}),
                row({{"NR", QStringLiteral("200")}, {"SUCH", QStringLiteral("SONDER")},
                     {"BEZ", QStringLiteral("Sonderanfertigung")}}),
                row({{"NR", QStringLiteral("300")}, {"SUCH", QStringLiteral("SERVICE")},
                     {"BEZ", QStringLiteral("Kundendienst")}})});
    insertRows(db, tr,
               QStringLiteral("insert into KOART (KOARTNR, SUCHNAME, BEZEICH1, KONTENART, KZKOSTAUFT, ANLBED) "
                              "values (:NR, :SUCH, :BEZ, :ART, :AUFT, :BED)"),
               {row({{"NR", 4000}, {"SUCH", QStringLiteral("LOHN")}, {"BEZ", QStringLiteral("Löhne")},
                     {"ART", QStringLiteral("1")}, {"AUFT", QStringLiteral("1")}}),
                row({{"NR", 4100}, {"SUCH", QStringLiteral("GEHALT")}, {"BEZ", QStringLiteral("Gehälter")},
                     {"ART", QStringLiteral("1")}, {"AUFT", QStringLiteral("3")}}),
                row({{"NR", 4200}, {"SUCH", QStringLiteral("MIETE")}, {"BEZ", QStringLiteral("Raumkosten")},
                     {"ART", QStringLiteral("1")}, {"AUFT", QStringLiteral("3")}}),
                row({{"NR", 4300}, {"SUCH", QStringLiteral("ENERGIE")}, {"BEZ", QStringLiteral("Energie")},
                     {"ART", QStringLiteral("1")}, {"AUFT", QStringLiteral("4")}}),
                row({{"NR", 8000}, {"SUCH", QStringLiteral("ERLOES")}, {"BEZ", QStringLiteral("Umsatzerlöse")},
                     {"ART", QStringLiteral("2")}, {"AUFT", QStringLiteral("1")}})});
    insertRows(db, tr,
               QStringLiteral("insert into K_LEISTUNG (LEISTNR, BEZEICH, EINHEIT, ANLBED) "
                              "values (:NR, :BEZ, :EINH, :BED)"),
               {row({{"NR", 1}, {"BEZ", QStringLiteral("Fertigungsstunden")}, {"EINH", QStringLiteral("Std")}}),
                row({{"NR", 2}, {"BEZ", QStringLiteral("Maschinenstunden")}, {"EINH", QStringLiteral("Std")}}),
                row({{"NR", 3}, {"BEZ", QStringLiteral("Lagerbewegungen")}, {"EINH", QStringLiteral("Stk")}})});
    tr.Commit();
}

} // namespace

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
        insertMasterData(db);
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
