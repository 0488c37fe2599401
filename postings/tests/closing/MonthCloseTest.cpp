/*
 * Tests the month-close run: closing moves the closed-to date and the current period, and the
 * chosen deletions export postings and ident postings to XML files before deleting them. A cleanup
 * then removes the deleted rows, switching secondary indexes off and on again around its read. The
 * fixture fills a client database, points the client folder at a temporary directory and fixes the
 * clock, so protocol lines can be compared word for word. Tests act at the run's named hook points
 * such as "before commit" and "indexes off", from other connections or threads. Kill tests start a
 * child process that stops at such a point, then a second child that must resolve the work files
 * left behind.
 */
#include "tests/LiveLockRows.h"
#include "ClosingClient.h"
#include "ClosingKill.h"
#include "framework/core/BasisDefs.h"
#include "framework/db/SecondaryIndexes.h"
#include "framework/formats/XmlDataReader.h"
#include "framework/table/Locking.h"
#include "postings/closing/DeletedRowsCleanup.h"
#include "postings/closing/MonthCloseRun.h"
#include "postings/closing/PostingDeletion.h"
#include "postings/closing/SoleOperator.h"
#include "postings/closing/WizardRecord.h"
#include "tests/DbFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <sys/stat.h>

using namespace vamo::postings::closing;
using vamo::ktools::FiscalYearSettings;

namespace {

const QDateTime kMonthCloseNow(QDate(2025, 2, 3), QTime(10, 11, 12));

// The closing client with a client folder.
class ClosingClient : public ::testing::Test {
protected:
    // Each test starts from the same state: the filled client, the temporary folder as client
    // folder, operator ADMIN, current period 7 and the month closed up to 31.12.2024.
    void SetUp() override
    {
        vamo::test::fillClosingClient(client);
        // The exports land in this folder; the tests then look for names such as
        // Buchungen_31.01.2025.XML in it. The other tests set a missing subfolder here to make the
        // export fail.
        defs.SetValue(QStringLiteral("MandPfad"), folder.path() + QLatin1Char('/'));
        // Both spellings get the same operator, and the protocol's start line shows "BEDIENER:
        // ADMIN".
        defs.SetValue(QStringLiteral("BEDNAME"), QStringLiteral("ADMIN"));
        defs.SetValue(QStringLiteral("BedName"), QStringLiteral("ADMIN"));
        // AKTPER is kept as text in the settings; the run's period rule compares it with the
        // period of the closed month (see PeriodAdvancesOnlyFromBelowAndBeforeTwelve).
        defs.SetValue(QStringLiteral("AKTPER"), QStringLiteral("7"));
        // As the client's opening leaves it.
        defs.SetValue(QStringLiteral("AbgerechBis"), QStringLiteral("31.12.2024"));
    }

    // Builds a run over the fixture's settings and database with the clock fixed. Each test takes
    // a fresh run, so protocol lines never carry over between runs.
    MonthCloseRun makeRun()
    {
        MonthCloseRun run(defs, client.db());
        run.Now = [] { return kMonthCloseNow; };
        return run;
    }

    // Reads the first column of the query's single row as a number; every query passed in is a
    // count(*).
    int count(const char* sql) { return client.value(QString::fromLatin1(sql)).toInt(); }
    // The sums of the derived cost and quantity tables, taken before and after a deletion to show
    // that deleting postings leaves them as they were.
    double costSum() { return client.value(QStringLiteral("select sum(FIXKOST + VARKOST) from K_AUTOBUCH")).toDouble(); }
    double quantitySum() { return client.value(QStringLiteral("select sum(ISTMENGE) from K_MENGEN")).toDouble(); }

    // Reads an export file row by row and collects each row's JOURNALNR. The list is sorted, so
    // the comparison does not depend on the order in which the rows were written.
    std::vector<int> journalsInFile(const QString& path)
    {
        std::vector<int> journals;
        vamo::exchange::XmlDataHandler h;
        h.row = [&](const vamo::exchange::XmlRow& row) {
            journals.push_back(row.value(u"JOURNALNR").toInt());
            return true;
        };
        vamo::exchange::readXmlDataFile(path, h);
        std::sort(journals.begin(), journals.end());
        return journals;
    }

    vamo::test::ClientDb client;
    TBasisDefs defs;
    QTemporaryDir folder;
    // The month after the last closed one in a fiscal year starting in July 2024: closed to
    // 31.12.2024, so the run closes January, "Abschluss Monat 31.01.2025".
    const ClosingMonth january = chooseClosingMonth(FiscalYearSettings::forStart(2024, 7), QDate(2024, 12, 31));
};

// Options {true, false, false, true} close the month and delete nothing. runMonthCloseChild shows
// the order: close, delete postings, delete ident postings, export first.
TEST_F(ClosingClient, CloseOnlyMovesTheDateAndThePeriod)
{
    MonthCloseRun run = makeRun();
    bool reloaded = false;
    // The run calls this once its new settings are stored; the failure tests check that it is not
    // called when the month stays open.
    run.ReloadSettings = [&] { reloaded = true; };
    EXPECT_TRUE(run.Run(january, {true, false, false, true}));
    // The whole protocol of a closing-only run: heading with the fixed time, the month, the start
    // line, the new period and the success line.
    EXPECT_EQ(run.Lines(), (QStringList{"Monatsabschluss Kostenrechnung vom 03.02.2025 10:11:12", "",
                                        "Abschluss Monat 31.01.2025", "",
                                        "START: 03.02.2025 10:11:12 - BEDIENER: ADMIN", "",
                                        "Aktuelle Periode umgestellt auf 8.", "Monatsabschluss erfolgreich."}));
    // The closed-to date is written to K_BASIS, to the KO1 row of BRQDEF as dd.MM.yyyy text, and
    // to the in-memory settings, and the period moves from 7 to 8 in both places.
    EXPECT_EQ(client.value(QStringLiteral("select ABGERECHBIS from K_BASIS")).toDateTime().date(), QDate(2025, 1, 31));
    EXPECT_EQ(client.value(QStringLiteral("select AKTPER from K_BASIS")).toInt(), 8);
    EXPECT_EQ(client.value(QStringLiteral("select W3 from BRQDEF where SATZART = 'KO1'")).toString(),
              QStringLiteral("31.01.2025"));
    EXPECT_EQ(defs.GetValue(QStringLiteral("AbgerechBis")), QStringLiteral("31.01.2025"));
    EXPECT_EQ(defs.GetValue(QStringLiteral("AKTPER")), QStringLiteral("8"));
    EXPECT_TRUE(reloaded);
    // All 8 postings are still there, since no deletion was chosen.
    EXPECT_EQ(count("select count(*) from K_BUCH"), 8);
}

// Closing January, period 7 when the year starts in July, moves the period to 8 from 7 or from 5
// but leaves 9 as it is. Closing June, period 12, would pass twelve, so 12 and 3 both stay.
TEST_F(ClosingClient, PeriodAdvancesOnlyFromBelowAndBeforeTwelve)
{
    struct Case {
        int aktper;
        QDate closed;
        int expected;
    };
    // Each case gives the period before the run, the last closed date and the period expected
    // after it.
    const Case cases[] = {{7, QDate(2024, 12, 31), 8}, {5, QDate(2024, 12, 31), 8}, {9, QDate(2024, 12, 31), 9},
                          {12, QDate(2025, 5, 31), 12}, {3, QDate(2025, 5, 31), 3}};
    for (const Case& c : cases) {
        defs.SetValue(QStringLiteral("AKTPER"), QString::number(c.aktper));
        // Database and settings are both set per case, since the run reads and writes both.
        client.exec(QStringLiteral("update K_BASIS set AKTPER = ?, ABGERECHBIS = ?"),
                    {c.aktper, QDateTime(c.closed, QTime(0, 0))});
        MonthCloseRun run = makeRun();
        // The run's result is not checked here; only the period it leaves in K_BASIS is.
        run.Run(chooseClosingMonth(FiscalYearSettings::forStart(2024, 7), c.closed), {true, false, false, true});
        EXPECT_EQ(client.value(QStringLiteral("select AKTPER from K_BASIS")).toInt(), c.expected) << c.aktper;
    }
}

// The deleted postings are the client's data from the export's first byte on: the work files the run writes and
// holds until its deletion commits are readable by their owner only, whatever the program's umask lets others read.
TEST_F(ClosingClient, TheExportsWorkFilesAreTheOwnersOnlyWhileTheRunHoldsThem)
{
    // With umask 022, new files would be readable by group and others. The run must restrict its
    // files all the same. The old mask is restored after the run.
    const mode_t umaskBefore = ::umask(022);
    QStringList seen;
    QStringList readable;
    MonthCloseRun run = makeRun();
    // At "before commit" the deletion's transaction is still open, so only the work files, named
    // with a leading "~", exist. Hidden files are listed too.
    run.Hook = [&](const QString& point) {
        if (point != QLatin1String("before commit"))
            return;
        for (const QFileInfo& fi : QDir(folder.path()).entryInfoList(QDir::Files | QDir::Hidden)) {
            seen << fi.fileName();
            // In Qt's permission flags, 0x0077 covers the group and other bits, so any of them set
            // marks the file as readable by someone other than the owner.
            if (fi.permissions() & 0x0077)
                readable << fi.fileName();
        }
    };
    EXPECT_TRUE(run.Run(january, {true, true, true, true}));
    ::umask(umaskBefore);
    // Both work files must have been there when the hook looked, so the empty list of readable
    // files is not empty merely because no file was seen.
    for (const char* work : {"~Buchungen_31.01.2025.XML", "~Identbuchungen_31.01.2025.XML"})
        EXPECT_TRUE(seen.contains(QString::fromLatin1(work))) << seen.join(u' ').toStdString();
    EXPECT_EQ(readable, QStringList{});
    // The published files keep the owner-only permissions after the rename.
    for (const char* name : {"Buchungen_31.01.2025.XML", "Identbuchungen_31.01.2025.XML"})
        EXPECT_EQ(QFile::permissions(folder.filePath(QString::fromLatin1(name))) & 0x0077, QFileDevice::Permissions{})
            << name;
}

// Of the 8 postings, the 6 of months up to January are exported and deleted, and 1 ident posting
// goes the same way. The protocol gives the same count for the export and for the delete.
TEST_F(ClosingClient, DeletionExportsExactlyTheDeletedRows)
{
    const double costs = costSum();
    const double quantities = quantitySum();
    MonthCloseRun run = makeRun();
    EXPECT_TRUE(run.Run(january, {true, true, true, true}));
    const QStringList lines = run.Lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("1. Buchungen löschen")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  Buchungen bis 31.01.2025 exportiert. (Anzahl 6)")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  Alle Buchungen bis 31.01.2025 gelöscht. (Anzahl 6)")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  Identbuchungen bis 31.01.2025 exportiert. (Anzahl 1)")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  Alle Identbuchungen bis 31.01.2025 gelöscht. (Anzahl 1)")));
    EXPECT_EQ(lines.last(), QStringLiteral("Monatsabschluss erfolgreich."));

    // Two postings remain, none of them up to month 202501.
    EXPECT_EQ(count("select count(*) from K_BUCH"), 2);
    EXPECT_EQ(count("select count(*) from K_BUCH where MONAT <= 202501"), 0);
    EXPECT_EQ(count("select count(*) from K_IDENTBUCH"), 1);
    // The export holds journals 101 to 104, 107 and 108; the remaining postings 105 and 106 are in
    // no file.
    EXPECT_EQ(journalsInFile(folder.filePath(QStringLiteral("Buchungen_31.01.2025.XML"))),
              (std::vector<int>{101, 102, 103, 104, 107, 108}));
    EXPECT_EQ(journalsInFile(folder.filePath(QStringLiteral("Identbuchungen_31.01.2025.XML"))),
              (std::vector<int>{202412}));
    // The exports hold the client's postings: no other user of the computer reads them.
    for (const char* name : {"Buchungen_31.01.2025.XML", "Identbuchungen_31.01.2025.XML"})
        EXPECT_EQ(QFile::permissions(folder.filePath(QString::fromLatin1(name))) & 0x0077, QFileDevice::Permissions{}) << name;
    // The derived values stay; the trigger switch is off again.
    EXPECT_DOUBLE_EQ(costSum(), costs);
    EXPECT_DOUBLE_EQ(quantitySum(), quantities);
    // Firebird's rdb$get_context gives null for a USER_SESSION variable that is not set, so this
    // checks that the run cleared it before it ended.
    EXPECT_TRUE(client.value(QStringLiteral("select rdb$get_context('USER_SESSION', 'BRQ_VAMO_AFTERDELETE') "
                                            "from rdb$database")).isNull());
}

// The cleanup reads through both tables within the run, so the back versions of deleted rows do
// not wait for the next reader.
TEST_F(ClosingClient, DeletedRowsAreCollectedWithinTheRun)
{
    MonthCloseRun run = makeRun();
    EXPECT_TRUE(run.Run(january, {true, true, true, true}));
    // The next reader finds nothing left to remove.
    EXPECT_EQ(vamo::test::garbageLeftForTheNextReader(client, {QStringLiteral("K_BUCH"), QStringLiteral("K_IDENTBUCH")}), 0);
    const QStringList lines = run.Lines();
    // For each table the "being removed" line must be followed directly by the "removed" line,
    // with 2 postings and 1 ident posting left.
    for (const auto& [title, left] : {std::pair{"Buchungen", 2}, std::pair{"Identbuchungen", 1}}) {
        const int at = lines.indexOf(
            QStringLiteral("  Gelöschte %1 werden aus der Datenbank entfernt ...").arg(QLatin1String(title)));
        ASSERT_GE(at, 0) << lines.join(u'\n').toStdString();
        EXPECT_EQ(lines.value(at + 1), QStringLiteral("  Gelöschte %1 entfernt. (Verbleibend %2)").arg(QLatin1String(title)).arg(left));
    }
    EXPECT_EQ(lines.last(), QStringLiteral("Monatsabschluss erfolgreich."));
}

// The cases draw the boundary at the deleted rows reaching a quarter of the rows left: 100 deleted
// against 400 left rebuilds, against 401 it does not. Nothing deleted gives false, and deleting
// from an empty remainder gives true.
TEST(DeletedRowsCleanup, IndexesAreBuiltAgainWhenTheDeletionTookALargeShare)
{
    struct {
        qint64 deleted, remaining;
        bool rebuild;
    } cases[] = {{0, 0, false}, {0, 10, false}, {1, 0, true}, {1000000, 0, true}, {100, 400, true},
                 {100, 401, false}, {10000, 2000000, false}};
    for (const auto& c : cases)
        EXPECT_EQ(RebuildIndexesForCleanup(c.deleted, c.remaining), c.rebuild) << c.deleted << " " << c.remaining;
}

// The cleanup reads the tables with their secondary indexes off (the rows deleted are most of them) and builds
// them again before its last line.
TEST_F(ClosingClient, TheCleanupSwitchesTheIndexesOffOnlyWhileItReads)
{
    // The active secondary indexes of K_BUCH before the run; with at least ten of them, switching
    // them off is a visible change.
    const QStringList indexes = vamo::db::SecondaryIndexes(client.db(), QStringLiteral("K_BUCH"), true);
    ASSERT_GE(indexes.size(), 10);
    // Another connection reads the postings through an index meanwhile, and reads on.
    const auto other = client.connect();
    TsTransaction tr(*other, TsTransactionOptions::readCommittedReadOnly());
    TsStatement reader(*other, QStringLiteral("select JOURNALNR from K_BUCH where MONAT > 0 "
                                              "plan (K_BUCH order K_BUCH_MONAT) order by MONAT"));
    reader.Execute(tr);
    ASSERT_TRUE(reader.Next());
    MonthCloseRun run = makeRun();
    QStringList offDuringCleanup;
    run.Hook = [&](const QString& point) {
        if (point == QLatin1String("indexes off"))
            offDuringCleanup << vamo::db::SecondaryIndexes(*other, QString(), false);
    };
    EXPECT_TRUE(run.Run(january, {true, true, true, true}));
    offDuringCleanup.sort();
    QStringList expected = indexes + vamo::db::SecondaryIndexes(client.db(), QStringLiteral("K_IDENTBUCH"), true);
    expected.sort();
    EXPECT_EQ(offDuringCleanup, expected);
    // After the run no index is left off anywhere, and K_BUCH has the same active indexes as
    // before.
    EXPECT_TRUE(vamo::db::SecondaryIndexes(client.db(), QString(), false).isEmpty());
    EXPECT_EQ(vamo::db::SecondaryIndexes(client.db(), QStringLiteral("K_BUCH"), true), indexes);
    // The row fetched before the run comes first; the cursor then reads on to its end.
    QList<int> read{reader.Value(0).toInt()};
    while (reader.Next())
        read << reader.Value(0).toInt();
    reader.Close();
    tr.Commit();
    // The cursor started at 101 and ends at 106, one of the two postings that remain after the
    // deletion.
    EXPECT_EQ(read.first(), 101);
    EXPECT_EQ(read.last(), 106) << read.size();
    EXPECT_EQ(vamo::test::garbageLeftForTheNextReader(client, {QStringLiteral("K_BUCH"), QStringLiteral("K_IDENTBUCH")}), 0);
    EXPECT_EQ(run.Lines().last(), QStringLiteral("Monatsabschluss erfolgreich."));
}

// When the engine refuses to switch the indexes off (here another connection has a change of one pending), the
// cleanup leaves them on and reads the table all the same (what it removes then is held back by the other
// connection's older transaction).
TEST_F(ClosingClient, IndexesTheEngineKeepsOnStayOnAndTheRunEnds)
{
    // A pending "set statistics" on one of K_BUCH's indexes in an uncommitted transaction keeps
    // the engine from switching K_BUCH's indexes off.
    const auto other = client.connect();
    TsTransaction pending(*other);
    TsStatement statistics(*other, QStringLiteral("set statistics index K_BUCH_MONAT"), false);
    statistics.Execute(pending);
    MonthCloseRun run = makeRun();
    QStringList postingIndexesOff;
    run.Hook = [&](const QString& point) {
        if (point == QLatin1String("indexes off"))
            postingIndexesOff << vamo::db::SecondaryIndexes(client.db(), QStringLiteral("K_BUCH"), false);
    };
    EXPECT_TRUE(run.Run(january, {true, true, true, true}));
    // K_BUCH's indexes are never reported off, yet the cleanup still reads the table and reports 2
    // postings remaining.
    EXPECT_TRUE(postingIndexesOff.isEmpty()) << postingIndexesOff.join(u' ').toStdString();
    EXPECT_TRUE(run.Lines().contains(QStringLiteral("  Gelöschte Buchungen entfernt. (Verbleibend 2)")))
        << run.Lines().join(u'\n').toStdString();
    // With the other transaction committed, no index is off and a query on KTNR still finds its
    // one row.
    pending.Commit();
    EXPECT_TRUE(vamo::db::SecondaryIndexes(client.db(), QString(), false).isEmpty());
    EXPECT_EQ(count("select count(*) from K_BUCH where KTNR = 'K100'"), 1);
}

// While the cleanup has the indexes off, an operator opening the client leaves them to it (at once, without building
// them inside the logon), and another operator's change of the postings pending when the cleanup switches them on
// again is waited for: the run ends with every index on.
TEST_F(ClosingClient, TheCleanupKeepsItsIndexesFromALogonAndWaitsForAPendingChange)
{
    // The hook acts once, on the first "indexes off". A second connection runs the logon's index
    // activation there, and another connection starts a pending change that a thread commits 1.5
    // seconds later.
    const QStringList indexes = vamo::db::SecondaryIndexes(client.db(), QStringLiteral("K_BUCH"), true);
    const auto logon = client.connect();
    const auto other = client.connect();
    std::optional<TsTransaction> pending;
    std::thread ending;
    QStringList builtByLogon;
    qint64 logonMs = -1;
    QStringList offAfterLogon;
    MonthCloseRun run = makeRun();
    run.Hook = [&](const QString& point) {
        // logonMs is -1 until the hook has run, so a later "indexes off" does nothing.
        if (point != QLatin1String("indexes off") || logonMs >= 0)
            return;
        QElapsedTimer timer;
        timer.start();
        // The logon must build nothing and leave the indexes off to the cleanup. It is timed to
        // show it does not wait for the cleanup.
        builtByLogon = vamo::db::ActivateIndexesLeftOff(*logon);
        logonMs = timer.elapsed();
        offAfterLogon = vamo::db::SecondaryIndexes(*logon, QStringLiteral("K_BUCH"), false);
        pending.emplace(*other);
        // Setting BETRAG to itself still makes a pending change of the rows after January, which
        // the cleanup must wait for before it can switch the indexes on.
        TsStatement change(*other, QStringLiteral("update K_BUCH set BETRAG = BETRAG where MONAT > 202501"));
        change.Execute(*pending);
        // The thread captures by reference and commits through the optional after 1500 ms. It is
        // joined after Run, while the transaction and connection still live.
        ending = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            pending->Commit();
        });
    };
    EXPECT_TRUE(run.Run(january, {true, true, true, true}));
    if (ending.joinable())
        ending.join();
    // The logon built nothing, came back in under two seconds and found K_BUCH's indexes still
    // off.
    EXPECT_TRUE(builtByLogon.isEmpty()) << builtByLogon.join(u' ').toStdString();
    EXPECT_GE(logonMs, 0);
    EXPECT_LT(logonMs, 2000);
    EXPECT_EQ(offAfterLogon, indexes);
    EXPECT_TRUE(vamo::db::SecondaryIndexes(client.db(), QString(), false).isEmpty());
    EXPECT_EQ(vamo::db::SecondaryIndexes(client.db(), QStringLiteral("K_BUCH"), true), indexes);
    // "beim nächsten Öffnen" belongs to the protocol line that leaves the indexes to the next
    // opening; it must not appear, since the cleanup waited and built them.
    EXPECT_FALSE(run.Lines().join(u'\n').contains(QStringLiteral("beim nächsten Öffnen")))
        << run.Lines().join(u'\n').toStdString();
    EXPECT_EQ(count("select count(*) from K_BUCH where KTNR = 'K100'"), 1);
}

// Operators log on while the cleanup waits to build the postings' indexes again behind another operator's pending
// change (every logon tries to build indexes left off, ActivateIndexesLeftOff), all through the test server: the
// cleanup waits through whatever the engine refuses it meanwhile and ends with every index on, the logons leave the
// indexes to it without an error, and the protocol has no form's message.
TEST_F(ClosingClient, LogonsWhileTheCleanupWaitsLeaveNoIndexOff)
{
    // Logons through a server need the test server; without it the test is skipped with the reason
    // the helper gives.
    const auto server = vamo::test::testServer();
    if (!server)
        GTEST_SKIP() << vamo::test::noServerReason();
    // The connection name is the server followed by a colon and the database path, and every
    // connection of this test uses it.
    const QString name = server->server + u':' + client.path();
    const auto connect = [&] {
        auto db = std::make_unique<TsDatabase>();
        db->Open(name, server->params());
        return db;
    };
    // The closing's own connection is reopened through the server too, so it meets the logons and
    // the pending change in the same engine.
    client.db().Open(name, server->params()); // the closing's program
    const QStringList indexes = vamo::db::SecondaryIndexes(client.db(), QStringLiteral("K_BUCH"), true);
    const auto other = connect();
    std::optional<TsTransaction> pending;
    std::atomic<bool> stop{false};
    std::atomic<int> logons{0};
    QStringList refused;
    std::thread logging, ending;
    MonthCloseRun run = makeRun();
    run.Hook = [&](const QString& point) {
        // pending is set on the first "indexes off", so the hook starts its threads only once.
        if (point != QLatin1String("indexes off") || pending)
            return;
        pending.emplace(*other);
        TsStatement change(*other, QStringLiteral("update K_BUCH set BETRAG = BETRAG where MONAT > 202501"));
        change.Execute(*pending);
        // The logon thread runs the index activation about every 5 ms until told to stop. It
        // records each exception's text instead of ending the loop.
        logging = std::thread([&] {
            const auto logon = connect();
            while (!stop) {
                try {
                    vamo::db::ActivateIndexesLeftOff(*logon);
                } catch (const std::exception& e) {
                    refused << QString::fromUtf8(e.what());
                }
                ++logons;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        // After 2.5 seconds this thread stops the logons, joins their thread and only then commits
        // the pending change. No logon is left running when the cleanup can finally build the
        // indexes.
        ending = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            stop = true;
            logging.join();
            pending->Commit();
        });
    };
    EXPECT_TRUE(run.Run(january, {true, true, true, true}));
    if (ending.joinable())
        ending.join();
    const QString protocol = run.Lines().join(u'\n');
    // More than ten logons must have happened while the cleanup waited, and none of them raised an
    // error.
    EXPECT_GT(logons, 10);
    EXPECT_TRUE(refused.isEmpty()) << refused.join(u'\n').toStdString();
    EXPECT_TRUE(vamo::db::SecondaryIndexes(client.db(), QString(), false).isEmpty()) << protocol.toStdString();
    EXPECT_EQ(vamo::db::SecondaryIndexes(client.db(), QStringLiteral("K_BUCH"), true), indexes);
    // Neither the next-opening notice nor the engine's record or change messages may reach the
    // protocol.
    for (const char* text : {"beim nächsten Öffnen", "Der Datensatz", "Ihre Änderung"})
        EXPECT_FALSE(protocol.contains(QString::fromUtf8(text))) << protocol.toStdString();
    EXPECT_EQ(run.Lines().last(), QStringLiteral("Monatsabschluss erfolgreich."));
}

// Another operator's change of the postings stays pending for longer than the cleanup waits: the protocol says in
// the closing's words why the indexes are not built and when they will be; the next opening builds them.
TEST_F(ClosingClient, IndexesKeptOffLongerThanTheWaitAreNamedInTheClosingsWords)
{
    // collectDeletedRows is called directly with a step for K_BUCH and a deletion result. Nothing
    // was deleted here, so the table keeps its 8 rows.
    DeletionStep step;
    step.table = QStringLiteral("K_BUCH");
    step.filePrefix = QStringLiteral("Buchungen");
    DeletionResult deletion;
    deletion.ok = true;
    deletion.count = 6;
    deletion.remaining = 2;
    const auto other = client.connect();
    std::optional<TsTransaction> pending;
    QStringList lines;
    // Protocol lines go to the first callback; the second is the hook, which starts a pending
    // change of the rows after January; the last argument is the wait, which the protocol gives as
    // 2 seconds.
    collectDeletedRows(
        client.db(), step, deletion, [&](const QString& line) { lines << line; },
        [&](const QString&) {
            pending.emplace(*other);
            TsStatement change(*other, QStringLiteral("update K_BUCH set BETRAG = BETRAG where MONAT > 202501"));
            change.Execute(*pending);
        },
        2);
    // The hook must have run, and the transaction is committed only after the cleanup has given up
    // waiting.
    ASSERT_TRUE(pending);
    pending->Commit();
    // The cleanup names the table and the 2 seconds of waiting, then says when the indexes will be
    // built. Its remaining count is 8, the rows of the untouched table, not the result's remaining
    // 2.
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("  Gelöschte Buchungen werden aus der Datenbank entfernt ..."),
                         QStringLiteral("  Die Indizes von K_BUCH konnten nicht aufgebaut werden: andere Arbeitsplätze "
                                        "haben 2 Sekunden lang mit der Tabelle gearbeitet."),
                         QStringLiteral("  Die Indizes von K_BUCH werden beim nächsten Öffnen des Mandanten aufgebaut."),
                         QStringLiteral("  Gelöschte Buchungen entfernt. (Verbleibend 8)"),
                     }));
    // K_BUCH's indexes are still off after the cleanup; the next opening's activation builds a
    // non-empty list of them and leaves none off.
    EXPECT_FALSE(vamo::db::SecondaryIndexes(client.db(), QStringLiteral("K_BUCH"), false).isEmpty());
    EXPECT_FALSE(vamo::db::ActivateIndexesLeftOff(client.db()).isEmpty());
    EXPECT_TRUE(vamo::db::SecondaryIndexes(client.db(), QString(), false).isEmpty());
}

// Deleting postings without closing or exporting: the protocol starts at the start line with no
// heading, and no export line is written.
TEST_F(ClosingClient, DeletionWithoutClosingLeavesTheSettings)
{
    MonthCloseRun run = makeRun();
    EXPECT_TRUE(run.Run(january, {false, true, false, false}));
    EXPECT_EQ(run.Lines().first(), QStringLiteral("START: 03.02.2025 10:11:12 - BEDIENER: ADMIN"));
    EXPECT_FALSE(run.Lines().join(u'\n').contains(QStringLiteral("exportiert")));
    // The 6 postings up to January are gone while date and period stay; the client folder gets no
    // file since nothing was exported.
    EXPECT_EQ(count("select count(*) from K_BUCH"), 2);
    EXPECT_EQ(client.value(QStringLiteral("select ABGERECHBIS from K_BASIS")).toDateTime().date(), QDate(2024, 12, 31));
    EXPECT_EQ(client.value(QStringLiteral("select AKTPER from K_BASIS")).toInt(), 7);
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}

// The client folder does not exist, so the export cannot be written and the postings it should
// hold are not deleted.
TEST_F(ClosingClient, FailedExportDeletesNothing)
{
    defs.SetValue(QStringLiteral("MandPfad"), folder.filePath(QStringLiteral("missing/")));
    MonthCloseRun run = makeRun();
    run.Run(january, {false, true, false, true});
    EXPECT_TRUE(run.Lines().contains(QStringLiteral("  Löschen Fehlgeschlagen")));
    // All 8 postings remain and the session variable is not left set.
    EXPECT_EQ(count("select count(*) from K_BUCH"), 8);
    EXPECT_TRUE(client.value(QStringLiteral("select rdb$get_context('USER_SESSION', 'BRQ_VAMO_AFTERDELETE') "
                                            "from rdb$database")).isNull());
}

// Each case makes one step fail and checks that the month stays open with every setting as before.
TEST_F(ClosingClient, FailedDeletionKeepsTheMonthOpen)
{
    // A step fails in its export (no client folder) or in its delete (the database refuses it).
    struct Case {
        const char* name;
        bool missingFolder;
        bool refuseDelete;
        MonthCloseOptions options;
        // The cases also choose whether the ident postings are deleted, to show that deletion
        // still runs after the postings' step failed.
        const char* reason; // a part of the line below the failure line
    };
    const Case cases[] = {{"export", true, false, {true, true, false, true}, "kann nicht angelegt werden"},
                          {"delete", false, true, {true, true, false, false}, "Loeschen verweigert"},
                          {"delete, ident postings after it", false, true, {true, true, true, false}, "Loeschen verweigert"}};
    // The exception is created once; each case only switches the trigger's state.
    client.exec(QStringLiteral("create exception E_TEST_NO_DELETE 'Loeschen verweigert'"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defs.SetValue(QStringLiteral("MandPfad"), c.missingFolder ? folder.filePath(QStringLiteral("missing/"))
                                                                  : folder.path() + QLatin1Char('/'));
        // "create or alter" lets each case redefine the trigger, active when the delete must be
        // refused and inactive otherwise, so a refusal never carries over between cases.
        client.exec(QStringLiteral("create or alter trigger T_TEST_NO_DELETE for K_BUCH %1 before delete as "
                                   "begin exception E_TEST_NO_DELETE; end")
                        .arg(c.refuseDelete ? QStringLiteral("active") : QStringLiteral("inactive")));
        MonthCloseRun run = makeRun();
        bool reloaded = false;
        run.ReloadSettings = [&] { reloaded = true; };
        // Run still returns true when a deletion fails; the failure shows in the protocol and in
        // the unchanged settings.
        EXPECT_TRUE(run.Run(january, c.options));
        const QStringList lines = run.Lines();
        // The failure line is followed by a line indented by four spaces that carries the reason,
        // the folder's or the database exception's text.
        const qsizetype failed = lines.indexOf(QStringLiteral("  Löschen Fehlgeschlagen"));
        ASSERT_GE(failed, 0);
        // The reason follows the failure line.
        EXPECT_TRUE(lines.value(failed + 1).startsWith(QStringLiteral("    ")));
        EXPECT_TRUE(lines.value(failed + 1).contains(QString::fromUtf8(c.reason))) << lines.join(u'\n').toStdString();
        EXPECT_FALSE(lines.contains(QStringLiteral("Monatsabschluss erfolgreich.")));
        EXPECT_EQ(lines.last(), QStringLiteral("Monatsabschluss fehlgeschlagen: der Monat bleibt offen."));
        EXPECT_EQ(count("select count(*) from K_BUCH"), 8);
        EXPECT_EQ(client.value(QStringLiteral("select ABGERECHBIS from K_BASIS")).toDateTime().date(),
                  QDate(2024, 12, 31));
        EXPECT_EQ(client.value(QStringLiteral("select AKTPER from K_BASIS")).toInt(), 7);
        EXPECT_EQ(client.value(QStringLiteral("select W3 from BRQDEF where SATZART = 'KO1'")).toString(),
                  QStringLiteral("31.12.2024"));
        EXPECT_EQ(defs.GetValue(QStringLiteral("AbgerechBis")), QStringLiteral("31.12.2024"));
        EXPECT_EQ(defs.GetValue(QStringLiteral("AKTPER")), QStringLiteral("7"));
        // No setting moved, and ReloadSettings was not called.
        EXPECT_FALSE(reloaded);
        // The other chosen deletion still runs: it does not depend on the failed one.
        if (c.options.deleteIdentPostings) {
            EXPECT_TRUE(lines.contains(QStringLiteral("  Alle Identbuchungen bis 31.01.2025 gelöscht. (Anzahl 1)")));
        }
    }
}

// An existing file with the export's name is not overwritten: the run puts a 1 after "Buchungen",
// and the old file keeps its content.
TEST_F(ClosingClient, ExistingFileGetsTheNextFreeName)
{
    QFile old(folder.filePath(QStringLiteral("Buchungen_31.01.2025.XML")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    MonthCloseRun run = makeRun();
    run.Run(january, {false, true, false, true});
    EXPECT_EQ(journalsInFile(folder.filePath(QStringLiteral("Buchungen1_31.01.2025.XML"))).size(), 6u);
    QFile check(old.fileName());
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), "old");
}

// In the child of a kill test: deletes the postings and ident postings up to January, with their exports into the
// folder "mandant" beside the database or without, and prints its protocol when it ends.
void runMonthCloseChild(bool exportFirst, bool deletes = true)
{
    // Runs in a separate process on the database the parent named, opened embedded. The client
    // folder is "mandant" beside that database, and the real clock is used.
    TsDatabase db;
    db.Open(vamo::test::killDatabase(), vamo::test::embeddedParams());
    TBasisDefs defs;
    defs.SetValue(QStringLiteral("MandPfad"), QFileInfo(vamo::test::killDatabase()).absolutePath() + QStringLiteral("/mandant/"));
    MonthCloseRun run(defs, db);
    // stopHere gets every hook point; the point the parent passed to runChild decides where the
    // child stops.
    run.Hook = [](const QString& point) { vamo::test::stopHere(point); };
    // Deleting runs delete both postings and ident postings and export first or not; the other
    // choice only closes the month.
    run.Run(chooseClosingMonth(FiscalYearSettings::forStart(2024, 7), QDate(2024, 12, 31)),
            deletes ? MonthCloseOptions{false, true, true, exportFirst} : MonthCloseOptions{true, false, false, true});
    // The protocol goes to stdout, where the parent searches it for the expected lines.
    std::fputs(qPrintable(run.Lines().join(u'\n') + u'\n'), stdout);
    vamo::test::sayFinished();
}

TEST(MonthCloseKill, Child)
{
    // An empty kill database name means the test runs alone, not as a child, so it is skipped.
    if (vamo::test::killDatabase().isEmpty())
        GTEST_SKIP() << "runs only as the child of a kill test";
    runMonthCloseChild(true);
}

TEST(MonthCloseKill, ChildWithoutExport)
{
    if (vamo::test::killDatabase().isEmpty())
        GTEST_SKIP() << "runs only as the child of a kill test";
    runMonthCloseChild(false);
}

// The month closed alone, without a deletion.
TEST(MonthCloseKill, ChildClosingOnly)
{
    if (vamo::test::killDatabase().isEmpty())
        GTEST_SKIP() << "runs only as the child of a kill test";
    runMonthCloseChild(true, false);
}

// A run that only closes the month deals with the export a killed deletion left first, as a deleting run does: it
// publishes the export of a deletion that committed and removes the one of a deletion that was rolled back.
TEST(MonthCloseKill, AClosingWithoutDeletionResolvesTheExportsLeftFirst)
{
    // Each case names the point where the first child is killed, the line the closing-only child
    // must print, the January postings left and the export files left.
    const struct {
        const char* killedAt;
        QByteArray said;
        int januaryLeft;
        QStringList files;
    } cases[] = {
        {"after commit", "  Exportdatei eines abgebrochenen Laufs gesichert als Buchungen_31.01.2025.XML\n", 0,
         {QStringLiteral("Buchungen_31.01.2025.XML")}},
        {"before commit",
         "  Exportdatei ~Buchungen_31.01.2025.XML eines abgebrochenen Laufs entfernt: seine Löschung wurde "
         "zurückgenommen, die Buchungen sind noch da.\n",
         6, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.killedAt);
        // Each case starts from a fresh client with a "mandant" folder beside its database.
        vamo::test::ClientDb client;
        vamo::test::fillClosingClient(client);
        const QDir mandant(QFileInfo(client.path()).absolutePath() + QStringLiteral("/mandant"));
        ASSERT_TRUE(mandant.mkpath(QStringLiteral(".")));
        const auto exports = [&mandant] {
            return mandant.entryList({QStringLiteral("*Buchungen*")}, QDir::Files, QDir::Name);
        };
        const auto killed = vamo::test::runChild(client.db(), client.path(), QStringLiteral("MonthCloseKill.Child"),
                                                 QString::fromLatin1(c.killedAt));
        // The killed child stopped at its point and left only its export under the work name.
        EXPECT_TRUE(killed.stopped) << killed.output.toStdString();
        ASSERT_EQ(exports(), QStringList{QStringLiteral("~Buchungen_31.01.2025.XML")});

        // The point "none" lets the second child run to its end.
        const auto next = vamo::test::runChild(client.db(), client.path(), QStringLiteral("MonthCloseKill.ChildClosingOnly"),
                                               QStringLiteral("none"));
        EXPECT_TRUE(next.finished) << next.output.toStdString();
        EXPECT_TRUE(next.output.contains(c.said)) << next.output.toStdString();
        EXPECT_TRUE(next.output.contains("Monatsabschluss erfolgreich.\n")) << next.output.toStdString();
        EXPECT_EQ(exports(), c.files);
        // No BRQDEF row of SATZART 'KEX' is left after the second run, and the month is closed to
        // 31.01.2025 in both cases.
        EXPECT_EQ(client.value(QStringLiteral("select count(*) from BRQDEF where SATZART = 'KEX'")).toInt(), 0);
        // After a kill before the commit the 6 January postings are still there, since a
        // closing-only run does not delete them.
        EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_BUCH where MONAT <= 202501")).toInt(),
                  c.januaryLeft);
        EXPECT_EQ(client.value(QStringLiteral("select ABGERECHBIS from K_BASIS")).toDateTime().date(),
                  QDate(2025, 1, 31));
    }
}

// A run killed before or after its deletion's commit leaves its export under its work name; the next run, with
// export or without, tells the two apart by what the deletion's transaction recorded: the export of a deletion
// that committed is published (it holds the only copy of the deleted rows), the one of a deletion that was rolled
// back is removed (its rows are still there). Each posting ends up in exactly one export file.
TEST(MonthCloseKill, TheNextRunPublishesOnlyTheExportOfACommittedDeletion)
{
    // The two protocol lines of a next run: publishing the work file of a committed deletion, or
    // removing the one of a deletion that was rolled back.
    const QByteArray published = "  Exportdatei eines abgebrochenen Laufs gesichert als Buchungen_31.01.2025.XML\n";
    const QByteArray removed = "  Exportdatei ~Buchungen_31.01.2025.XML eines abgebrochenen Laufs entfernt: seine "
                               "Löschung wurde zurückgenommen, die Buchungen sind noch da.\n";
    struct Case {
        const char* killedAt;
        const char* nextRun;
        QByteArray said;
        int januaryLeftByTheKilledRun;
        QStringList files;
    };
    // Killed before the commit and then a run with export: the work file is removed, and the run
    // deletes and exports afresh, leaving both final files. Without export nothing is left. Killed
    // after the commit, the work file is published.
    const Case cases[] = {
        {"before commit", "MonthCloseKill.Child", removed, 6,
         {QStringLiteral("Buchungen_31.01.2025.XML"), QStringLiteral("Identbuchungen_31.01.2025.XML")}},
        {"before commit", "MonthCloseKill.ChildWithoutExport", removed, 6, {}},
        {"after commit", "MonthCloseKill.ChildWithoutExport", published, 0, {QStringLiteral("Buchungen_31.01.2025.XML")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.killedAt) + ", then " + c.nextRun);
        vamo::test::ClientDb client;
        vamo::test::fillClosingClient(client);
        const QDir mandant(QFileInfo(client.path()).absolutePath() + QStringLiteral("/mandant"));
        ASSERT_TRUE(mandant.mkpath(QStringLiteral(".")));
        const auto exports = [&mandant] {
            return mandant.entryList({QStringLiteral("*Buchungen*")}, QDir::Files, QDir::Name);
        };
        const auto count = [&client](const char* sql) { return client.value(QString::fromLatin1(sql)).toInt(); };

        const auto killed = vamo::test::runChild(client.db(), client.path(), QStringLiteral("MonthCloseKill.Child"),
                                                 QString::fromLatin1(c.killedAt));
        EXPECT_TRUE(killed.stopped) << killed.output.toStdString();
        // Before the commit the killed run left all 6 January postings; after it, none.
        EXPECT_EQ(count("select count(*) from K_BUCH where MONAT <= 202501"), c.januaryLeftByTheKilledRun);
        EXPECT_EQ(exports(), QStringList{QStringLiteral("~Buchungen_31.01.2025.XML")});

        const auto next = vamo::test::runChild(client.db(), client.path(), QString::fromLatin1(c.nextRun),
                                               QStringLiteral("none"));
        EXPECT_TRUE(next.finished) << next.output.toStdString();
        EXPECT_TRUE(next.output.contains(c.said)) << next.output.toStdString();
        EXPECT_EQ(exports(), c.files);
        // Whichever case, the second run leaves no January posting and no KEX row.
        EXPECT_EQ(count("select count(*) from K_BUCH where MONAT <= 202501"), 0);
        EXPECT_EQ(count("select count(*) from BRQDEF where SATZART = 'KEX'"), 0);
        // Where a postings file remains, it holds exactly the six deleted journals, whichever run
        // wrote it.
        if (!c.files.isEmpty()) {
            vamo::exchange::XmlDataHandler h;
            std::vector<int> journals;
            h.row = [&](const vamo::exchange::XmlRow& row) {
                journals.push_back(row.value(u"JOURNALNR").toInt());
                return true;
            };
            vamo::exchange::readXmlDataFile(mandant.filePath(QStringLiteral("Buchungen_31.01.2025.XML")), h);
            std::sort(journals.begin(), journals.end());
            EXPECT_EQ(journals, (std::vector<int>{101, 102, 103, 104, 107, 108}));
        }
    }
}

// Killed after the deletion's commit, before its export got its name: the next run publishes the work file under
// its name and says so, so that the deleted rows are in that file.
TEST_F(ClosingClient, KilledAfterTheCommitKeepsItsExport)
{
    // The child's client folder is "mandant" beside the fixture's database, not the fixture's
    // temporary folder.
    const QDir mandant(QFileInfo(client.path()).absolutePath() + QStringLiteral("/mandant"));
    ASSERT_TRUE(mandant.mkpath(QStringLiteral(".")));
    const auto exports = [&mandant] { return mandant.entryList({QStringLiteral("*Buchungen*")}, QDir::Files, QDir::Name); };
    const auto killed = vamo::test::runChild(client.db(), client.path(), QStringLiteral("MonthCloseKill.Child"),
                                             QStringLiteral("after commit"));
    EXPECT_TRUE(killed.stopped) << killed.output.toStdString();
    EXPECT_EQ(count("select count(*) from K_BUCH where MONAT <= 202501"), 0);
    EXPECT_EQ(exports(), QStringList{QStringLiteral("~Buchungen_31.01.2025.XML")});

    // The second child finds no January postings left to delete. It exports 0 rows, and its
    // zero-row file does not replace the published one.
    const auto second = vamo::test::runChild(client.db(), client.path(), QStringLiteral("MonthCloseKill.Child"),
                                             QStringLiteral("none"));
    EXPECT_TRUE(second.finished) << second.output.toStdString();
    EXPECT_TRUE(second.output.contains(
        "  Exportdatei eines abgebrochenen Laufs gesichert als Buchungen_31.01.2025.XML\n"))
        << second.output.toStdString();
    EXPECT_TRUE(second.output.contains("  Buchungen bis 31.01.2025 exportiert. (Anzahl 0)\n"));
    // The ident postings' export is written by the second run, since the killed one stopped before
    // reaching it.
    EXPECT_EQ(exports(), (QStringList{QStringLiteral("Buchungen_31.01.2025.XML"),
                                      QStringLiteral("Identbuchungen_31.01.2025.XML")}));
    EXPECT_EQ(journalsInFile(mandant.filePath(QStringLiteral("Buchungen_31.01.2025.XML"))),
              (std::vector<int>{101, 102, 103, 104, 107, 108}));
    EXPECT_EQ(journalsInFile(mandant.filePath(QStringLiteral("Identbuchungen_31.01.2025.XML"))),
              (std::vector<int>{202412}));
}

// Killed while the cleanup had the indexes off: the deletion stands, the indexes are off, and the next opening of
// the client builds them again (ActivateIndexesLeftOff).
TEST_F(ClosingClient, KilledWhileTheIndexesAreOffTheNextOpeningBuildsThem)
{
    // The active K_BUCH indexes before the run, compared with those the kill leaves off and with
    // those the next opening builds.
    const QStringList indexes = vamo::db::SecondaryIndexes(client.db(), QStringLiteral("K_BUCH"), true);
    ASSERT_TRUE(QDir(QFileInfo(client.path()).absolutePath()).mkpath(QStringLiteral("mandant")));
    const auto killed = vamo::test::runChild(client.db(), client.path(), QStringLiteral("MonthCloseKill.Child"),
                                             QStringLiteral("indexes off"));
    // The kill came after the deletion committed: 2 postings remain and all of K_BUCH's indexes
    // are off.
    EXPECT_TRUE(killed.stopped) << killed.output.toStdString();
    EXPECT_EQ(count("select count(*) from K_BUCH where MONAT <= 202501"), 0);
    EXPECT_EQ(count("select count(*) from K_BUCH"), 2);
    EXPECT_EQ(vamo::db::SecondaryIndexes(client.db(), QStringLiteral("K_BUCH"), false), indexes);

    // The activation run at an opening returns exactly the indexes it built, here the K_BUCH
    // indexes listed before the run.
    EXPECT_EQ(vamo::db::ActivateIndexesLeftOff(client.db()), indexes);
    EXPECT_EQ(vamo::db::SecondaryIndexes(client.db(), QStringLiteral("K_BUCH"), true), indexes);
    EXPECT_EQ(count("select count(*) from K_BUCH where KTNR = 'K100'"), 1);
}

TEST_F(ClosingClient, AbortChangesNoSetting)
{
    MonthCloseRun run = makeRun();
    // Every abort check answers yes, so the run ends at its first check.
    run.AbortRequested = [] { return true; };
    // Run returns false, ends with the abort line stamped with the fixed time, and leaves period
    // and date as they were.
    EXPECT_FALSE(run.Run(january, {true, false, false, true}));
    EXPECT_EQ(run.Lines().last(), QStringLiteral("Monatsabschluss abgebrochen (03.02.2025 10:11:12)."));
    EXPECT_EQ(client.value(QStringLiteral("select AKTPER from K_BASIS")).toInt(), 7);
    EXPECT_EQ(defs.GetValue(QStringLiteral("AbgerechBis")), QStringLiteral("31.12.2024"));
}

TEST_F(ClosingClient, OtherSessionsAreListed)
{
    // One logon time for all three rows, so every listed line carries the same "seit" text.
    const QDateTime since(QDate(2025, 2, 3), QTime(8, 0));
    // The caller's own row, and two other programs'.
    client.exec(QStringLiteral("insert into LOCKING (DATEI, REFERENZ, BEDIENER, RECHNER, DATUM, VERBINDUNG) values "
                               "('$BEDIENER$', 'ME-VAMO', 'ADMIN', 'PC1', ?, current_connection)"),
                {since});
    // Two sessions held from another attachment, one of them of a different program, which is
    // listed as well.
    vamo::test::LiveLockRows others(client.path(), vamo::test::embeddedParams());
    others.session(QStringLiteral("S2-VAMO"), QStringLiteral("MEIER"), QStringLiteral("PC2"), since);
    others.session(QStringLiteral("S3-FIBU"), QStringLiteral("HUBER"), QStringLiteral("PC3"), since);
    // Each other session gives one line with quoted operator, a tab, the logon time and the quoted
    // computer, ended by CR LF.
    const QStringList lines = otherSessionLines(client.db(), QStringLiteral("ME-VAMO"), QStringLiteral("kmonatab_81"));
    EXPECT_EQ(lines, (QStringList{"\"MEIER\"\t seit 03.02.2025 08:00:00 an Rechner \"PC2\"\r\n",
                                  "\"HUBER\"\t seit 03.02.2025 08:00:00 an Rechner \"PC3\"\r\n"}));
}

TEST_F(ClosingClient, TheLogonRowOfAProgramThatEndedWithoutLogoffIsNotListed)
{
    // The logon identity a killed program and then a running one both register under session
    // S2-VAMO.
    const vamo::table::LockIdentity meier{QStringLiteral("MEIER"), QStringLiteral("Meier"), QStringLiteral("PC2"),
                                          QDateTime(QDate(2025, 2, 3), QTime(8, 0))};
    {
        // The attachment closes at the end of the block; its logon row stays behind.
        TsDatabase ended; // a program killed on PC2: its attachment is gone, its logon row stays
        ended.Open(client.path(), vamo::test::embeddedParams());
        ASSERT_EQ(vamo::table::callLockProcedure(ended, vamo::table::sessionDatei, QStringLiteral("S2-VAMO"), meier,
                                                 true)
                      .errCode,
                  0);
    }
    // A logon row whose attachment is gone is not listed.
    EXPECT_TRUE(otherSessionLines(client.db(), QStringLiteral("ME-VAMO"), QStringLiteral("kmonatab_81")).isEmpty());

    // The same identity from an attachment that is still open is listed.
    TsDatabase running;
    running.Open(client.path(), vamo::test::embeddedParams());
    ASSERT_EQ(vamo::table::callLockProcedure(running, vamo::table::sessionDatei, QStringLiteral("S2-VAMO"), meier, true)
                  .errCode,
              0);
    EXPECT_EQ(otherSessionLines(client.db(), QStringLiteral("ME-VAMO"), QStringLiteral("kmonatab_81")),
              QStringList{"\"MEIER\"\t seit 03.02.2025 08:00:00 an Rechner \"PC2\"\r\n"});
}

TEST_F(ClosingClient, HistoryIsInsertedThenUpdated)
{
    // Nothing is stored under M1 before the first write.
    EXPECT_TRUE(readWizardMemo(client.db(), monthEndRecord(), QStringLiteral("M1")).isEmpty());
    // The first write inserts the memo and the second replaces it; a single KMA row holds the
    // newer text.
    writeWizardMemo(client.db(), monthEndRecord(), QStringLiteral("M1"), QStringLiteral("first run"));
    writeWizardMemo(client.db(), monthEndRecord(), QStringLiteral("M1"), QStringLiteral("first run\nsecond run"));
    EXPECT_EQ(readWizardMemo(client.db(), monthEndRecord(), QStringLiteral("M1")),
              QStringLiteral("first run\nsecond run"));
    EXPECT_EQ(count("select count(*) from BRQDEF where SATZART = 'KMA'"), 1);
    // A key with a semicolon and a space is refused with EDatabaseError rather than written.
    EXPECT_THROW(writeWizardMemo(client.db(), monthEndRecord(), QStringLiteral("W1; drop"), QString()),
                 EDatabaseError);
}

} // namespace
