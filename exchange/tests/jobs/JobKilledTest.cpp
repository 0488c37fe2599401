// A child process running a job that imports 50,000 postings is killed (SIGKILL) in the middle of the import:
// the postings and cost lines are exactly as before, and the next run of the job books them all.
#include "JobClient.h"
#include "exchange/tests/import/KilledChild.h"

#include "exchange/import/Mapping.h"
#include "exchange/jobs/TKJobverwaltung.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/table/TsTable.h"
#include "tests/DbFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <csignal>
#include <cstdio>

namespace vamo::exchange::jobs::test {

namespace {

// The parent test passes the database path and the job folder to the child process through these
// two environment variables; without the database variable JobKilled.Child skips itself.
const char* const kChildDatabase = "VAMO_JOB_CHILD_DB";
const char* const kChildFolder = "VAMO_JOB_CHILD_FOLDER";

// Adapts JobClientBase to a database and folder chosen by the caller; `db` is a reference, so the
// TsDatabase must outlive the Client.
class Client : public JobClientBase {
public:
    Client(TsDatabase& db, const QString& folder) : db(db), path(folder) {}
    TsDatabase& database() override { return db; }
    QString folder() override { return path; }
    TsDatabase& db;
    QString path;
};

// Runs job 1 on the form; with `report` the records the running import has reached are printed every thousand
// (sampled by a timer, which fires while the import handles the input between its records).
bool runJob(bool report, QStringList* protocol = nullptr)
{
    // The form is created by its registered name and cast to the job form; the unique_ptr destroys
    // it when runJob returns.
    std::unique_ptr<TKJobverwaltung> form(
        static_cast<TKJobverwaltung*>(forms::CreateFormByName(QStringLiteral("TKJobverwaltung"), QString())));
    form->FormShow();
    // The timer and the reporter live on runJob's stack and the lambda captures them by reference,
    // so the reporting ends with this call.
    QTimer progress;
    vamo::exchange::test::SentReporter sent;
    if (report) {
        QObject::connect(&progress, &QTimer::timeout, [&] {
            import::TDM_ImpExp& dm = import::DM_ImpExp();
            // Reports the record number of TA_W1 while that table is active, and 0 otherwise (for
            // example before the import has opened it).
            sent.report(dm.TA_W1.Active() ? dm.TA_W1.RecNo() : 0);
        });
        // A 5 ms interval only takes effect when the event loop runs, which happens while the
        // import handles its input.
        progress.start(5);
    }
    // Moves the job table to JOBNR 1, because RunCurrentJob runs the job under the cursor.
    form->TA_Jobs->Locate(QStringLiteral("JOBNR"), 1);
    const bool ok = form->RunCurrentJob();
    // The protocol is copied whether the job succeeded or not, so the caller can print the lines
    // of a failed run.
    if (protocol)
        *protocol = form->Protocol();
    return ok;
}

// Turns K_BUCH and then K_AUTOBUCH into text lines, with the K_AUTOBUCH lines prefixed "A". The
// fixed ordering makes two snapshots comparable line by line; the manual row below becomes "K100
// 4000 202406 5".
QStringList postings(vamo::test::ClientDb& client)
{
    QStringList rows;
    for (const auto& r : client.rows(QStringLiteral("select KTNR, KOARTNR, MONAT, BETRAG from K_BUCH order by JOURNALNR")))
        rows << QStringLiteral("%1 %2 %3 %4").arg(r[0].toString().trimmed(), r[1].toString(), r[2].toString(), r[3].toString());
    for (const auto& r : client.rows(QStringLiteral("select KTNR, KOARTNR, MONAT, KOSTENDEF, FIXKOST, VARKOST from K_AUTOBUCH "
                                                    "order by KTNR, MONAT, JOURNALNR, POSNR")))
        rows << QStringLiteral("A %1 %2 %3 %4 %5 %6").arg(r[0].toString().trimmed(), r[1].toString(), r[2].toString(),
                                                         r[3].toString().trimmed(), r[4].toString(), r[5].toString());
    return rows;
}

} // namespace

// Runs only as the child of the kill test: it opens the database file the parent closed, runs job
// 1 with progress reporting, and then signals childDone.
TEST(JobKilled, Child)
{
    const QString path = qEnvironmentVariable(kChildDatabase);
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the child of the kill test";
    TsDatabase db;
    db.Open(path, vamo::test::embeddedParams());
    Client c(db, qEnvironmentVariable(kChildFolder));
    c.setUp();
    runJob(true);
    c.tearDown();
    vamo::exchange::test::childDone();
}

TEST(JobKilled, MidImportLeavesThePostingsAsBefore)
{
    vamo::test::ClientDb client;
    fillJobClient([&client](const QString& sql, const QVariantList& p) { client.exec(sql, p); });
    // Fills the file with 50,000 identical lines dated 15.07.2024 with amount 1, so a complete
    // import adds exactly 50,000 K_BUCH rows with MONAT 202407.
    QByteArray many = "KST;KTR;KOART;DATUM;TEXT;SH;BETRAG;KEY\r\n";
    for (int i = 0; i < 50000; ++i)
        many += "100;;4000;15.07.2024;Viele;S;1;\r\n";
    const QString file = client.folder() + QStringLiteral("/viele.csv");
    {
        // The inner scope closes the file, so all bytes are written before any import reads it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(many);
    }
    std::vector<import::MappingRow> mapping;
    // Maps each CSV column to its import target field by name.
    for (const auto& [q, z] : std::vector<std::pair<const char*, const char*>>{
             {"KST", "Kst"}, {"KTR", "Ktr"}, {"KOART", "Kostenart"}, {"DATUM", "Belegdatum"},
             {"TEXT", "Buchungstext"}, {"SH", "SollHaben"}, {"BETRAG", "Betrag"}, {"KEY", "KontierSL"}})
        mapping.push_back({QString::fromLatin1(q), 0, QString::fromLatin1(z), {}});
    // Import definition 1 reads the CSV file into K_BUCH, using the mapping above.
    client.exec(QStringLiteral("insert into K_IMPORT (SATZART, IMPORTNR, BEZEICHNUNG, TABELLE, IMPORTART, IMPORTDATEI, "
                               "DEFINITION, AUSWAHL) values ('K', 1, 'Viele', 'K_BUCH', 'CSV', ?, ?, '1')"),
                {file, import::mappingText(mapping)});
    // Job 1 has a single active import action using import 1; its period range from 06 to 12 2024
    // includes the July postings.
    client.exec(QStringLiteral("insert into K_JOBS (JOBNR, BEZEICHNUNG, DEFINITION) values (1, 'Import', ?)"),
                {actionListText({{{"Bezeichnung", QStringLiteral("Viele")},
                                  {"Art", QStringLiteral("Import")},
                                  {"Aktiv", QStringLiteral("1")},
                                  {"Satzart", QStringLiteral("K")},
                                  {"importnr", QStringLiteral("1")},
                                  {"ImportArt", QStringLiteral("2")},
                                  {"kzzeitraum", QStringLiteral("K")},
                                  {"vonperiode", QStringLiteral("06 (06.2024)")},
                                  {"bisperiode", QStringLiteral("12 (12.2024)")}}})});
    // A manual June posting that already exists, so the snapshot is not empty and would show it if
    // the killed import deleted or changed it.
    client.exec(QStringLiteral("insert into K_BUCH (KTNR, KOARTNR, MONAT, KZSH, BETRAG, HERKUNFT, IMPORTNR) "
                               "values ('K100', 4000, 202406, 'S', 5, 'M', 0)"));
    const QStringList before = postings(client);

    // The parent's connection is closed while the child works on the same embedded database file;
    // it is reopened below.
    client.db().Close();
    // The folder is passed with a trailing slash, the same form the Client below is given.
    vamo::exchange::test::killChildAfter(
        "JobKilled.Child", {{kChildDatabase, client.path()}, {kChildFolder, client.folder() + QLatin1Char('/')}}, 10000);

    client.db().Open(client.path(), vamo::test::embeddedParams());
    // A kill in the middle of the import must leave K_BUCH and K_AUTOBUCH exactly as they were
    // before.
    EXPECT_EQ(postings(client), before);

    // The next run books them all.
    Client c(client.db(), client.folder() + QLatin1Char('/'));
    c.setUp();
    QStringList protocol;
    // The second run happens in this process without progress reporting; its protocol explains any
    // shortfall.
    EXPECT_TRUE(runJob(false, &protocol));
    c.tearDown();
    // Only the protocol lines not starting with "[OK]" are collected, to be printed if the count
    // check fails.
    QStringList notBooked;
    for (const QString& line : protocol)
        if (!line.startsWith(QLatin1String("[OK]")))
            notBooked << line;
    // Counts only July rows, so the June manual posting does not affect the expected 50,000.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_BUCH where MONAT = 202407")).toInt(), 50000)
        << notBooked.join(u'\n').toStdString();
}

} // namespace vamo::exchange::jobs::test
