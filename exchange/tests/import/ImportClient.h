/*
 * Builds the shared setup for the importer tests: a client database seeded with cost centres, a
 * cost carrier, cost types, a service, an ident and two distribution keys. It also supplies a
 * services object whose prompts, clock and operator are fixed, so runs repeat exactly.
 * ImportClient owns the database, the import data module and its registration, and it points the
 * global BasisDefs database at that client for as long as it lives. Tests add definitions with
 * definition() and their files with file(), call run(), then read protocol, summary and
 * postings(). importPostingsOn and runPostingImportChild repeat a posting run on a connection of
 * their own, and the latter reports its progress on every event pump.
 */
#pragma once
// The "import client": a client database with the masters the importer tests post to, the import data module on
// it and run services that record what a run asks of the program.
#include <QWidget>

#include "exchange/import/ClientImport.h"
#include "exchange/import/Mapping.h"
#include "exchange/import/TDM_ImpExp.h"
#include "KilledChild.h"
#include "framework/core/BasisDefs.h"
#include "tests/DbFixture.h"
#include "tests/client/ClientDb.h"

#include <QFile>
#include <QFileInfo>
#include <functional>
#include <memory>

namespace vamo::exchange::test {

using namespace vamo::exchange::import;

// Program services answered without a user: no file is chosen, history is dropped, each message
// text is kept in messages, and the operator and clock are fixed. The operator TST is the same one
// ImportClient stores in the global settings.
class TestServices : public ClientImportServices {
public:
    // The database is captured by reference, so it must outlive these services.
    TestServices(TDM_ImpExp& dm, TsDatabase& db)
        : ClientImportServices(dm, [&db]() -> TsDatabase& { return db; })
    {
        // startMonth is read at each call, so a test may change it after construction, as long as
        // it does so before the run.
        fiscalStartMonth = [this] { return startMonth; };
    }
    void message(const QString&, const QString&, const QString& text, const QString&, const QVariantList&) override
    {
        messages << text;
    }
    QString chooseFile(const QString&) override { return {}; }
    bool fileExists(const QString& path) override { return QFileInfo::exists(path); }
    // Periods show as their bare number, so protocol lines stay predictable.
    QString periodLabel(int monat) override { return QString::number(monat); }
    QString operatorName() override { return QStringLiteral("TST"); }
    // A fixed instant, so run stamps and protocol heads do not depend on when the test runs.
    QDateTime now() override { return QDateTime(QDate(2024, 5, 2), QTime(10, 0)); }
    void saveHistory(const QStringList&, const QString&, const QString&, const QString&) override {}
    // Counts each pump and, through onProcess, lets a test act in the middle of a run.
    void processEvents() override
    {
        ++processed;
        if (onProcess)
            onProcess();
    }

    int startMonth = 1;
    int processed = 0;
    // Called on every processEvents when set; empty by default.
    std::function<void()> onProcess;
    QStringList messages;
};

// Imports the selected posting definitions over the months 2024 on a connection of its own, as the import form
// starts a run; the run's result and its protocol.
inline bool importPostingsOn(TsDatabase& db, QStringList& protocol)
{
    // The data module, its registration and the services are built in this order because each one
    // takes the module built before it.
    TDM_ImpExp dm(&db);
    DM_ImpExpRegistration registration(dm);
    TestServices services(dm, db);
    // Opened before the run is built, since the run is handed TA_ImpFiles.
    dm.OpenDefinitions(QStringLiteral("K"));
    ImportRun run(dm.TA_ImpFiles, services);
    run.satzart = QStringLiteral("K");
    // Plain import mode; unlike run(), no check flag or keepBlocked is set here.
    run.mode = ImportRun::Import;
    const bool ok = run.RunImport(202401, 202412, true);
    // The protocol is copied out before the run goes out of scope.
    protocol = run.protocol;
    // The definitions table is closed while the data module it belongs to still exists.
    dm.TA_ImpFiles.Close();
    return ok;
}

// Owns one client database per test. Members are declared so that the database exists before the
// data module, registration and services built on it.
class ImportClient {
public:
    ImportClient()
    {
        // The global settings point at this client until the destructor clears the pointer. The
        // destructor body runs before the members are destroyed, so the pointer never outlives the
        // database.
        BasisDefs().Database = &client.db();
        BasisDefs().SetValue(QStringLiteral("Bedname"), QStringLiteral("TST"));
        // Besides the plain rows, some rows set one extra column each (KZSPERREN, EROEFDATUM,
        // KONTENART, KZMORVA), for the tests that need that variant.
        const char* const statements[] = {
            "insert into KST (KSTNR, BEZEICH1) values (100, 'Hundert')",
            "insert into KST (KSTNR, BEZEICH1, KZSPERREN) values (200, 'Gesperrt', '2')",
            "insert into KST (KSTNR, BEZEICH1, EROEFDATUM) values (300, 'Ab Juni', '01.06.2024')",
            "insert into KTR (KTRNR, BEZEICH1) values ('A1', 'Auftrag')",
            "insert into KOART (KOARTNR, BEZEICH1) values (4711, 'Material')",
            "insert into KOART (KOARTNR, BEZEICH1, KONTENART) values (4712, 'Gesperrt', '6')",
            "insert into KOART (KOARTNR, BEZEICH1, KZMORVA) values (4800, 'Nicht aus Fibu', 'N')",
            "insert into KOART (KOARTNR, BEZEICH1, KONTENART) values (4900, 'Abgrenzung', '3')",
            "insert into K_LEISTUNG (LEISTNR, BEZEICH) values (1, 'Stunden')",
            "insert into IDENT (IDENTNR, BEZEICH1, KTNR, LEISTNR) values ('1001', 'Ident', 'K100', 1)",
        };
        for (const char* sql : statements)
            client.exec(QString::fromLatin1(sql));
        // Key 7 spreads over K100, K300 and TA1, and key 8 over K100 and K200, each target
        // weighted 1.
        key(7, "F", {{"K100", 1}, {"K300", 1}, {"TA1", 1}});
        key(8, "F", {{"K100", 1}, {"K200", 1}});
    }
    ~ImportClient() { BasisDefs().Database = nullptr; }

    // Adds a distribution key. The K_VERRECH row is inserted without VERTEILNR, that number is
    // read back from the database, and the target rows get positions counted from 1; key 8 above
    // gets positions 1 and 2.
    void key(int nr, const char* kind, const std::vector<std::pair<const char*, double>>& rows)
    {
        client.exec(QStringLiteral("insert into K_VERRECH (KZVERRECH, VERRECHNR, KZVERTEIL) values ('V', ?, ?)"),
                    {nr, QString::fromLatin1(kind)});
        const int verteilnr =
            client.value(QStringLiteral("select VERTEILNR from K_VERRECH where KZVERRECH = 'V' and VERRECHNR = ?"), {nr})
                .toInt();
        int pos = 0;
        for (const auto& [ktnr, weight] : rows)
            client.exec(QStringLiteral("insert into K_VERTEIL (VERTEILNR, POSNR, KTNR, ISTWERT) values (?, ?, ?, ?)"),
                        {verteilnr, ++pos, QString::fromLatin1(ktnr), weight});
    }

    // A definition row of K_IMPORT; the mapping "Quelle=Ziel" pairs.
    void definition(const char* satzart, int nr, const char* table, const char* kind, const QString& file,
                    const std::vector<std::pair<const char*, const char*>>& mapping, const QVariantMap& flags = {})
    {
        // Each pair becomes a row whose second field is 0 and whose last field is empty,
        // serialised by mappingText.
        std::vector<MappingRow> rows;
        for (const auto& [quelle, ziel] : mapping)
            rows.push_back({QString::fromUtf8(quelle), 0, QString::fromUtf8(ziel), {}});
        // AUSWAHL is stored as '1' so the run picks the definition up. The name is derived from
        // the number, e.g. 3 gives "Def 3".
        client.exec(QStringLiteral("insert into K_IMPORT (SATZART, IMPORTNR, BEZEICHNUNG, TABELLE, IMPORTART, IMPORTDATEI, "
                                   "DEFINITION, AUSWAHL) values (?, ?, ?, ?, ?, ?, ?, '1')"),
                    {QString::fromLatin1(satzart), nr, QStringLiteral("Def %1").arg(nr), QString::fromLatin1(table),
                     QString::fromUtf8(kind), file, mappingText(rows)});
        // Each flag key names a K_IMPORT column and is written into the statement text while its
        // value is bound, one update per flag after the insert.
        for (auto it = flags.begin(); it != flags.end(); ++it)
            client.exec(QStringLiteral("update K_IMPORT set ") + it.key() + QStringLiteral(" = ? where SATZART = ? and IMPORTNR = ?"),
                        {it.value(), QString::fromLatin1(satzart), nr});
    }
    // Replaces the stored mapping, e.g. with rows whose other fields are filled.
    void definitionMapping(const char* satzart, int nr, const std::vector<MappingRow>& rows)
    {
        client.exec(QStringLiteral("update K_IMPORT set DEFINITION = ? where SATZART = ? and IMPORTNR = ?"),
                    {mappingText(rows), QString::fromLatin1(satzart), nr});
    }

    // Writes the content into the client folder, replacing any earlier file of that name, and
    // returns the full path for IMPORTDATEI.
    QString file(const QString& name, const QByteArray& content)
    {
        const QString path = client.folder() + QLatin1Char('/') + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content);
        return path;
    }

    // Runs the selected definitions of the kind in the mode over the months.
    bool run(const char* satzart, int mode, int from = 202401, int to = 202412)
    {
        // Opened before the run is built on TA_ImpFiles.
        dm.OpenDefinitions(QString::fromLatin1(satzart));
        ImportRun r(dm.TA_ImpFiles, services);
        r.satzart = QString::fromLatin1(satzart);
        r.mode = mode;
        // The check flag is set only in CheckRun mode.
        r.checkFlag = mode == ImportRun::CheckRun;
        r.keepBlocked = keepBlocked;
        // prepare sees the run fully set up, so it may override the mode, the flags or
        // keepBlocked.
        if (prepare)
            prepare(r);
        // current is valid only while RunImport runs, since r is local, and callbacks can reach
        // the run through it meanwhile.
        current = &r;
        const bool ok = r.RunImport(from, to, true);
        // Protocol and summary are copied out before r is destroyed.
        protocol = r.protocol;
        summary = r.summary;
        current = nullptr;
        return ok;
    }

    // K_BUCH and K_AUTOBUCH as text rows, for before/after comparisons.
    QStringList postings()
    {
        // One line per posting: centre K100, cost type 4711, month 202401, S, amount 12.5 from
        // import 5 reads "K100 4711 202401 S 12.50 5". KTNR is trimmed and amounts get two
        // decimals, so comparisons depend neither on padding nor on how doubles print.
        QStringList rows;
        for (const auto& r : client.rows(QStringLiteral(
                 "select KTNR, KOARTNR, MONAT, KZSH, BETRAG, IMPORTNR from K_BUCH order by JOURNALNR")))
            rows << QStringLiteral("%1 %2 %3 %4 %5 %6").arg(r[0].toString().trimmed(), r[1].toString(), r[2].toString(),
                                                            r[3].toString(), QString::number(r[4].toDouble(), 'f', 2),
                                                            r[5].toString());
        // The automatic postings follow, each prefixed with A and ordered by journal and position.
        for (const auto& r : client.rows(QStringLiteral(
                 "select KTNR, KOARTNR, MONAT, FIXKOST, VARKOST from K_AUTOBUCH order by JOURNALNR, POSNR")))
            rows << QStringLiteral("A %1 %2 %3 %4 %5").arg(r[0].toString().trimmed(), r[1].toString(), r[2].toString(),
                                                           QString::number(r[3].toDouble(), 'f', 2),
                                                           QString::number(r[4].toDouble(), 'f', 2));
        return rows;
    }

    vamo::test::ClientDb client;
    TDM_ImpExp dm{&client.db()};
    DM_ImpExpRegistration registration{dm};
    TestServices services{dm, client.db()};
    // Copied into each run by run().
    bool keepBlocked = false;
    // Called with each run before it starts (observers, flags).
    std::function<void(ImportRun&)> prepare;
    // Set by run() only during RunImport.
    ImportRun* current = nullptr;
    QStringList protocol;
    QStringList summary;
};

// The child side of an import kill test: runs the selected posting definitions in `mode` over 2024 on the client
// database at `path`, as the import form starts a run, and reports the records sent. `prepare` sets up the data
// module before the definitions are opened.
inline void runPostingImportChild(const QString& path, int mode, const std::function<void(TDM_ImpExp&)>& prepare = {})
{
    // A connection of its own on the database at path, apart from any connection the caller holds.
    TsDatabase db;
    db.Open(path, vamo::test::embeddedParams());
    // The global settings point at this connection for the run, and the pointer is cleared before
    // childDone.
    BasisDefs().Database = &db;
    TDM_ImpExp dm(&db);
    if (prepare)
        prepare(dm);
    DM_ImpExpRegistration registration(dm);
    TestServices services(dm, db);
    SentReporter sent;
    // Each event pump reports TA_W1's current record number, or 0 while TA_W1 is closed, so the
    // count reaches SentReporter as the run moves on.
    services.onProcess = [&] { sent.report(dm.TA_W1.Active() ? dm.TA_W1.RecNo() : 0); };
    dm.OpenDefinitions(QStringLiteral("K"));
    ImportRun run(dm.TA_ImpFiles, services);
    run.satzart = QStringLiteral("K");
    run.mode = mode;
    // The result of RunImport is not used here; only the reported counts matter.
    run.RunImport(202401, 202412, true);
    dm.TA_ImpFiles.Close();
    BasisDefs().Database = nullptr;
    childDone();
}

} // namespace vamo::exchange::test
