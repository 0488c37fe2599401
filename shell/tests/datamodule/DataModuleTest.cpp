// The client opening, settings, fiscal-year cache and table services of the data module on a client database
// with the shipped structure.
#include "tests/LiveLockRows.h"
#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/MemTable.h"
#include "framework/data/Field.h"
#include "framework/db/SecondaryIndexes.h"
#include "framework/table/Locking.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/ValueTexts.h"
#include "tests/client/ClientDb.h"
#include "tests/DbFixture.h"
#include "tests/TestApplication.h"

#include <QCoreApplication>
#include <QDate>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vamo::datamodule;
using vamo::test::ClientDb;

namespace {

// Every test gets a client database with the shipped structure. defs point to it, the operator is
// MAI and the program is VAMO. dm is a member built before SetUp runs, so it must read
// defs.Database when it is called, not when it is built. Executed commands and shown messages are
// recorded instead of opening forms or dialogs.
class DataModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        defs.Database = &client.db();
        defs.SetValue(QStringLiteral("ProgName"), QStringLiteral("VAMO"));
        defs.SetValue(QStringLiteral("BedName"), QStringLiteral("MAI"));
        defs.SetValue(QStringLiteral("BED_PROG"), QStringLiteral("MAI_VAMO"));
        defs.SetValue(QStringLiteral("MandPfad"), client.folder());
        // Each command is recorded as "Name|Zusatz". An empty Zusatz gives "TVamoMandantendaten|"
        // as the tests expect.
        defs.OnExecuteCommand = [this](const CommandRequest& r, QString&) { commands << r.Name + u'|' + r.Zusatz; };
        // Each message is recorded as "key|text", and the dialog's result is whatever the test put
        // in answer (No by default).
        setMessageSeam([this](const MessageRequest& m) {
            messages << m.key + u'|' + m.text;
            return int(answer);
        });
    }
    // The seam lambda captures this fixture, so it is cleared before the lists it writes to are
    // destroyed.
    void TearDown() override { setMessageSeam({}); }

    // Adds a KO1 row to BRQDEF holding the fiscal year's start (W1), end (W2) and M3 text. It then
    // sets the closing date ABGERECHBIS and the period AKTPER in K_BASIS. A null abgerechBis means
    // nothing is closed yet.
    void fiscalYear(const char* von, const char* bis, const QVariant& abgerechBis = {}, int aktper = 1,
                    const char* m3 = "")
    {
        client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, W1, W2, M3) "
                                   "values ('KO1', '', '', '', ?, ?, ?)"),
                    {QString::fromLatin1(von), QString::fromLatin1(bis), QString::fromLatin1(m3)});
        client.exec(QStringLiteral("update K_BASIS set ABGERECHBIS = ?, AKTPER = ?"), {abgerechBis, aktper});
        // The update does nothing on an empty K_BASIS, so the single row is inserted then.
        // Repeated calls keep one K_BASIS row, but each call adds another KO1 row, which is why
        // callers in loops clear BRQDEF first.
        if (client.value(QStringLiteral("select count(*) from K_BASIS")).toInt() == 0)
            client.exec(QStringLiteral("insert into K_BASIS (LFDNR, ABGERECHBIS, AKTPER) values (1, ?, ?)"),
                        {abgerechBis, aktper});
    }

    ClientDb client;
    TBasisDefs defs;
    TDM_Vamo dm{defs};
    QStringList commands;
    QStringList messages;
    MessageResult answer = mrNo;
};

// Midnight of the day, as the ABGERECHBIS values are stored.
QDateTime day(int y, int m, int d)
{
    return QDate(y, m, d).startOfDay();
}

// With empty start and end, the fiscal year is today's calendar year. For 2025 that gives 202501
// to 202512 and the setting Jahr "2025".
TEST_F(DataModule, FiscalYearWithoutDatesIsTheCurrentCalendarYear)
{
    fiscalYear("", "");
    dm.LoadClientSettings();
    const int y = QDate::currentDate().year();
    EXPECT_EQ(dm.FiscalYearStartMonat(), y * 100 + 1);
    EXPECT_EQ(dm.FiscalYearEndMonat(), y * 100 + 12);
    EXPECT_EQ(defs.GetValue(QStringLiteral("Jahr")), QString::number(y));
}

// Fiscal year April 2024 to March 2025, where April is period 1. Closed through October is period
// 7, so 8 is the first open one. Closed through March 2025 gives 13. A null date, or one before
// the year starts, gives 1. The AKTPER setting is the larger of AKTPER and the first open period:
// 3 and 8 give "8", while 10 and 8 give "10".
TEST_F(DataModule, FirstOpenPeriodAndCurrentPeriod)
{
    struct {
        QVariant abgerechBis;
        int aktper;
        int firstOpen;
        const char* aktperSetting;
    } cases[] = {
        {QVariant(), 3, 1, "3"},
        {day(2025, 3, 31), 3, 13, "13"},
        {day(2024, 10, 31), 3, 8, "8"},
        {day(2024, 10, 31), 10, 8, "10"},
        {day(2024, 2, 29), 3, 1, "3"},
        // Closed beyond the year's end (a month of the next year closed): no period is open, the current one is 13,
        // which the writers refuse as closed.
        {day(2025, 4, 30), 2, vamo::ktools::kNoOpenPeriod, "13"},
    };
    for (const auto& c : cases) {
        // The null case traces as an empty text.
        SCOPED_TRACE(c.abgerechBis.toString().toStdString());
        // fiscalYear appends a KO1 row each call, so the previous case's row is removed first.
        client.exec(QStringLiteral("delete from BRQDEF"));
        fiscalYear("01.04.2024", "31.03.2025", c.abgerechBis, c.aktper);
        dm.LoadClientSettings();
        EXPECT_EQ(dm.FiscalYearStartMonat(), 202404);
        // The end year comes from the end date in March 2025, not from the start's 2024.
        EXPECT_EQ(dm.FiscalYearEndYear(), 2025);
        EXPECT_EQ(dm.FirstOpenPeriod(), c.firstOpen);
        EXPECT_EQ(defs.GetValue(QStringLiteral("AKTPER")), QString::fromLatin1(c.aktperSetting));
    }
}

// On first use, opening a client runs the company settings form, then the news help for the
// program version. The first use is marked in the KO1 row's M3 by MandantenNeuanlage=JA, and the
// version by Datenversion=3.1.0.5. Another opening of the same client and version shows neither.
TEST_F(DataModule, OpenClientShowsCompanySettingsAndNewsOncePerClientAndVersion)
{
    fiscalYear("01.04.2024", "31.03.2025");
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, W0) values ('VI', 'VAMO', '', '', '0')"));
    defs.SetValue(QStringLiteral("ProgVersion"), QStringLiteral("3.1.0.5"));
    defs.SetValue(QStringLiteral("ProgTitle"), QStringLiteral("Kostenrechnung 3.1"));

    // Without the company settings form the first use stays open: nothing is shown, nothing marked.
    QStringList asked;
    // The form is asked for by name. When it is not available, no command runs and M3 stays
    // unmarked, so the next opening asks again.
    dm.FormAvailable = [&asked](const QString& name) {
        asked << name;
        return false;
    };
    EXPECT_TRUE(dm.OpenClient());
    EXPECT_EQ(asked, QStringList{QStringLiteral("TVamoMandantendaten")});
    EXPECT_FALSE(commands.contains(QStringLiteral("TVamoMandantendaten|")));
    EXPECT_FALSE(client.value(QStringLiteral("select M3 from BRQDEF where SATZART = 'KO1'"))
                     .toString()
                     .contains(QStringLiteral("MandantenNeuanlage")));
    // Clears what the first opening may have written into M3, so the second opening meets the
    // client as new.
    client.exec(QStringLiteral("update BRQDEF set M3 = '' where SATZART = 'KO1'"));
    commands.clear();

    dm.FormAvailable = [](const QString&) { return true; };
    EXPECT_TRUE(dm.OpenClient());
    // Settings form first, then the news help named after ProgVersion.
    EXPECT_EQ(commands, (QStringList{QStringLiteral("TVamoMandantendaten|"),
                                     QStringLiteral("Hilfe|Neuerungen_Vamo_3.1.0.5")}));
    const QString m3 = client.value(QStringLiteral("select M3 from BRQDEF where SATZART = 'KO1'")).toString();
    EXPECT_TRUE(m3.contains(QStringLiteral("MandantenNeuanlage=JA")));
    EXPECT_TRUE(m3.contains(QStringLiteral("Datenversion=3.1.0.5")));
    // The archive year is the fiscal year's start year, 2024, not the end year 2025.
    EXPECT_EQ(defs.GetValue(QStringLiteral("ArchivJahr")), QStringLiteral("2024"));
    EXPECT_TRUE(defs.GetValue(QStringLiteral("ArchivPfad")).endsWith(QStringLiteral("/Archiv/")));
    // The VI row of program VAMO gets the version in F1, and in F4 the text "Kostenrechnung" taken
    // from the title "Kostenrechnung 3.1".
    const auto vi = client.rows(QStringLiteral("select F1, F4 from BRQDEF where SATZART = 'VI'"));
    ASSERT_EQ(vi.size(), 1u);
    EXPECT_EQ(vi[0][0].toString(), QStringLiteral("3.1.0.5"));
    EXPECT_EQ(vi[0][1].toString(), QStringLiteral("Kostenrechnung"));

    commands.clear();
    // A fresh module on the same database now finds both marks in M3, so no command is executed.
    TDM_Vamo again(defs);
    again.FormAvailable = [](const QString&) { return true; };
    again.OpenClient();
    EXPECT_TRUE(commands.isEmpty());
}

// A closing's cleanup that was killed leaves the postings' indexes off; the next opening builds them again.
TEST_F(DataModule, OpenClientBuildsTheIndexesACleanupLeftOff)
{
    // The M3 text marks the first use as done, so this opening only has to deal with the indexes.
    fiscalYear("01.01.2024", "31.12.2024", {}, 1, "MandantenNeuanlage=ja\r\n");
    const QStringList off{QStringLiteral("K_BUCH_KTNR"), QStringLiteral("K_BUCH_MONAT")};
    for (const QString& index : off)
        client.exec(QStringLiteral("alter index %1 inactive").arg(index));
    // Precondition: exactly the two postings indexes are inactive before the opening.
    ASSERT_EQ(vamo::db::SecondaryIndexes(client.db(), QStringLiteral("K_BUCH"), false), off);
    EXPECT_TRUE(dm.OpenClient());
    // With no table name the check covers the whole database, and none is left inactive.
    EXPECT_TRUE(vamo::db::SecondaryIndexes(client.db(), QString(), false).isEmpty());
    // Rebuilding the indexes shows no message.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// Opening fills defs.List under "TABLE.FIELD" keys, each entry being a code followed by its text.
// ComboCode takes the code, so "M  - manuelle Buchung" gives "M", and the 13 postings sources give
// the code list below.
TEST_F(DataModule, OpenClientBuildsTheValueLists)
{
    fiscalYear("01.01.2024", "31.12.2024", {}, 1, "MandantenNeuanlage=ja\r\n");
    dm.OpenClient();
    const QStringList& herkunft = defs.List(QStringLiteral("K_BUCH.HERKUNFT"));
    ASSERT_EQ(herkunft.size(), 13);
    EXPECT_EQ(herkunft[0], QStringLiteral("M  - manuelle Buchung"));
    QStringList codes;
    for (const QString& e : herkunft)
        codes << vamo::ktools::ComboCode(e);
    EXPECT_EQ(codes.join(u','), QStringLiteral("M,MU,MS,MP,E,EU,ES,EP,IA,IZ,IR,IV,IU"));
    EXPECT_EQ(defs.List(QStringLiteral("K_IDENTBUCH.HERKUNFT")).size(), 6);
    EXPECT_EQ(defs.List(QStringLiteral("K_AUTOBUCH.WERTE")).size(), 18);
    EXPECT_EQ(defs.List(QStringLiteral("K_AUTOBUCH.WERTE")).last(), QStringLiteral("18-Statistik variabel"));
    EXPECT_EQ(defs.List(QStringLiteral("KOART.KONTENART")).last(), QStringLiteral("8-Zuschläge"));
    EXPECT_EQ(defs.List(QStringLiteral("PLANUNG.WERTE")).size(), 3);
    EXPECT_FALSE(commands.contains(QStringLiteral("TVamoMandantendaten|")));
}

// A module built with the database as second argument gives TA_SQL that same database, with only
// refresh after post and delete set. All 60 rows stay loaded once read. Editing writes no LOCKING
// row, and Post writes straight to KST.
TEST_F(DataModule, SharedQueryKeepsEveryRowAndWritesWithoutLocking)
{
    TDM_Vamo module(defs, &client.db());
    TsTable& sql = module.TA_SQL;
    EXPECT_EQ(sql.GetDatabase(), &client.db());
    EXPECT_EQ(sql.Options, TsOptions(soRefreshAfterPost | soRefreshAfterDelete));

    for (int k = 1; k <= 60; ++k)
        client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1) values (?, ?)"),
                    {k, QStringLiteral("Stelle %1").arg(k)});
    sql.SetSQL(QStringLiteral("select * from KST order by KSTNR"));
    sql.Tablename = QStringLiteral("KST");
    sql.KeyFields = QStringLiteral("KSTNR");
    sql.Open();
    int read = 0;
    for (; !sql.Eof(); sql.Next())
        ++read;
    EXPECT_EQ(read, 60);
    // RecordCount counts the rows held, so 60 here means none were dropped while reading.
    EXPECT_EQ(sql.RecordCount(), 60); // no window: what was read stays loaded

    ASSERT_TRUE(sql.Locate(QStringLiteral("KSTNR"), 7));
    sql.Edit();
    // The edit has started, yet no lock row exists.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from LOCKING")).toInt(), 0);
    sql.FieldByName(QStringLiteral("BEZEICH1")).SetAsString(QStringLiteral("Werk"));
    sql.Post();
    sql.Close();
    EXPECT_EQ(client.value(QStringLiteral("select BEZEICH1 from KST where KSTNR = 7")).toString(),
              QStringLiteral("Werk"));
}

// DM_Vamo() returns the module of the innermost living registration and throws EVamo when there is
// none. Ending the inner registration brings back the outer one.
TEST(DataModuleRegistration, DM_VamoIsTheRegisteredModuleWhileTheRegistrationLives)
{
    TBasisDefs defs;
    TDM_Vamo first(defs), second(defs);
    EXPECT_THROW(DM_Vamo(), EVamo);
    {
        const DM_VamoRegistration outer(first);
        EXPECT_EQ(&DM_Vamo(), &first);
        {
            const DM_VamoRegistration inner(second);
            EXPECT_EQ(&DM_Vamo(), &second);
        }
        EXPECT_EQ(&DM_Vamo(), &first);
    }
    EXPECT_THROW(DM_Vamo(), EVamo);
}

// Database adaptations run one by one, and a failing one does not stop the others or the opening.
// Every failure is shown as a KTOOL_1243 error with the database's text. ExpectedActionErrors
// takes the three expected failures, so they are counted instead of failing the test.
TEST_F(DataModule, EachAdaptationOfAnOlderDatabaseRunsOnItsOwn)
{
    const vamo::test::ExpectedActionErrors expectedFailures;
    fiscalYear("01.01.2024", "31.12.2024", {}, 1, "MandantenNeuanlage=JA\r\n");
    // An older database: no sender procedure, so the sender rows are added from K_MENGEN, and here they cannot be
    // written; and postings of cost centre 0 without cost object, so the postings adaptation asks.
    client.exec(QStringLiteral("drop procedure BRQ_VAMO_INSERT_LART_SENDER"));
    client.exec(QStringLiteral("create exception E_NO_SENDER 'keine Sender'"));
    client.exec(QStringLiteral("create trigger T_NO_SENDER for K_LEISTVOR before insert as "
                               "begin exception E_NO_SENDER; end"));
    // One L row in K_MENGEN gives the sender adaptation a row to write.
    client.exec(QStringLiteral("insert into K_MENGEN (SATZART, KTNR, LEISTNR, EMPFKTNR, MONAT) "
                               "values ('L', 'K1', 3, '', 202401)"));
    // A posting of cost centre 0 without cost object makes the postings adaptation ask before it
    // changes anything.
    client.exec(QStringLiteral("insert into K_BUCH (KTNR, MONAT, HERKUNFT) values ('K0', 202401, 'M')"));
    // The question is declined, so only the sender adaptation fails on this opening.
    answer = mrNo;

    EXPECT_TRUE(dm.OpenClient());
    ASSERT_EQ(messages.size(), 2) << messages.join(u'\n').toStdString();
    // The error text starts with "Fehler:\n\r" followed by the trigger's exception text.
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("KTOOL_1243|Fehler:\n\r"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("keine Sender"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("KTOOL_1243|Eine Datenbank anpassung"))) << messages[1].toStdString();
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_BUCH")).toInt(), 1); // answered No

    // The postings adaptation fails as well: both errors are shown alike, and the opening finishes.
    client.exec(QStringLiteral("create trigger T_NO_UPDATE for K_BUCH before update as "
                               "begin exception E_NO_SENDER; end"));
    messages.clear();
    // Yes lets the postings adaptation run into the update trigger. Its error follows the
    // question, after the sender error.
    answer = mrYes;
    EXPECT_TRUE(dm.OpenClient());
    ASSERT_EQ(messages.size(), 3) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("KTOOL_1243|Fehler:")));
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("KTOOL_1243|Eine Datenbank anpassung")));
    EXPECT_TRUE(messages[2].startsWith(QStringLiteral("KTOOL_1243|Fehler:")));
    // The failed adaptation leaves K_BUCH with its single posting.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_BUCH")).toInt(), 1); // rolled back
    // Three failures in all: the sender adaptation on both openings and the postings adaptation
    // once.
    EXPECT_EQ(expectedFailures.texts().size(), 3);
}

// Only sessions of this program on other attachments count, and each one is named with the name
// from its USERTABLE row. The own logon row on the current connection, another program's session
// and a plain record lock do not count. Two other VAMO sessions give one KTOOL_712 message.
TEST_F(DataModule, OtherUsersLoggedInCountsOtherSessionsOfThisProgramOnly)
{
    for (const char* op : {"MAI", "OTT", "ZED"})
        client.exec(QStringLiteral("insert into USERTABLE (PROGRAMM, BEDIENERNR, BEDIENERNAME) values ('VAMO', ?, ?)"),
                    {QString::fromLatin1(op), QStringLiteral("Name ") + QString::fromLatin1(op)});
    // LiveLockRows writes its LOCKING rows over a second attachment to the same file, as another
    // running program would.
    vamo::test::LiveLockRows others(client.path(), vamo::test::embeddedParams());
    const auto session = [&](const char* ref, const char* rechner) {
        others.session(QString::fromLatin1(ref), QString::fromLatin1(ref), QString::fromLatin1(rechner));
    };
    // This program's own logon row, on its own attachment.
    client.exec(QStringLiteral("insert into LOCKING (DATEI, REFERENZ, BEDIENER, RECHNER, VERBINDUNG) values "
                               "('$BEDIENER$', 'MAI_VAMO', 'MAI_VAMO', 'pc1', current_connection)"));
    EXPECT_FALSE(dm.OtherUsersLoggedIn());
    EXPECT_TRUE(messages.isEmpty());

    session("OTT_MORVA", "pc2"); // another program
    others.add(QStringLiteral("KST"), QStringLiteral("OTT_VAMO"), QStringLiteral("OTT_VAMO"),
               QStringLiteral("pc2")); // a record lock, no session
    EXPECT_FALSE(dm.OtherUsersLoggedIn());

    session("OTT_VAMO", "pc2");
    // With no USERTABLE row for XY, the message lists only the code "XY".
    session("XY_VAMO", "pc3"); // a session without operator row still counts
    EXPECT_TRUE(dm.OtherUsersLoggedIn());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("KTOOL_712|")));
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("Angemeldete Bediener:\r\nOTT Name OTT\r\nXY")))
        << messages[0].toStdString();
}

// EnsureYearRow adds the K_JAHRE row of a fiscal year, named by its start year, with the
// configured start and end months. The dates are moved to that year, and the end day follows the
// month length. A fiscal year ending 28.02.2023, asked for 2023, ends on 29.02.2024, while asked
// for 2024 it ends on 28.02.2025. The view's years are added too, and a repeat call adds nothing.
TEST_F(DataModule, EnsureYearRowInsertsTheMissingYearWithClampedDates)
{
    struct {
        const char* von;
        const char* bis;
        int year;
        int vmon, bmon;
        const char* zeitraum;
    } cases[] = {
        {"01.04.2024", "31.03.2025", 2025, 4, 3, "01.04.2025 - 31.03.2026"},
        {"01.01.2024", "31.12.2024", 2026, 1, 12, "01.01.2026 - 31.12.2026"},
        {"01.03.2023", "28.02.2024", 2024, 3, 2, "01.03.2024 - 28.02.2025"},
        {"01.03.2022", "28.02.2023", 2023, 3, 2, "01.03.2023 - 29.02.2024"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zeitraum);
        client.exec(QStringLiteral("delete from BRQDEF"));
        client.exec(QStringLiteral("delete from K_JAHRE"));
        fiscalYear(c.von, c.bis);
        dm.LoadClientSettings();
        dm.EnsureYearRow(c.year);
        const auto rows =
            client.rows(QStringLiteral("select VMON, BMON, ZEITRAUM from K_JAHRE where JAHR = ?"), {c.year});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0].toInt(), c.vmon);
        EXPECT_EQ(rows[0][1].toInt(), c.bmon);
        EXPECT_EQ(rows[0][2].toString(), QString::fromLatin1(c.zeitraum));
        // The view's years are there too, and a second call adds nothing.
        const int count = client.value(QStringLiteral("select count(*) from K_JAHRE")).toInt();
        // At least the configured year and the requested one are present.
        EXPECT_GE(count, 2);
        dm.EnsureYearRow(c.year);
        EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_JAHRE")).toInt(), count);
    }
    // A year created ahead of its postings is one of the view's years (the next "new fiscal year" follows it).
    const int next = client.value(QStringLiteral("select max(JAHR) from BRQ_VA_JAHRESTABELLE")).toInt() + 1;
    dm.EnsureYearRow(next);
    EXPECT_EQ(client.value(QStringLiteral("select max(JAHR) from BRQ_VA_JAHRESTABELLE")).toInt(), next);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from BRQ_VA_JAHRESTABELLE where JAHR = ?"), {next}).toInt(),
              1);
}

// CopyQueryIntoTable updates a row whose key exists and inserts the others. It logs each change,
// then the counts. An abort requested before the run writes nothing and logs only "keine neuen
// Datensätze angelegt". StartRun clears the request.
TEST_F(DataModule, CopyQueryIntoTableUpdatesByKeyAndStopsOnAbort)
{
    client.exec(QStringLiteral("insert into K_LEISTUNG (LEISTNR, BEZEICH) values (1, 'alt')"));
    const QString select = QStringLiteral("select LEISTNR + 0 LEISTNR, 'neu' BEZEICH from K_LEISTUNG "
                                          "union all select 2, 'zwei' from RDB$DATABASE");
    QStringList log;
    dm.RequestAbort();
    EXPECT_EQ(dm.CopyQueryIntoTable(select, QStringLiteral("K_LEISTUNG"), {}, [&](const QString& l) { log << l; }),
              CopyCounts{});
    EXPECT_EQ(log, QStringList{QStringLiteral("keine neuen Datensätze angelegt")});
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_LEISTUNG")).toInt(), 1);

    log.clear();
    dm.StartRun();
    // Row 1 exists and is changed to "neu", and row 2 is new, so one insert and one change.
    EXPECT_EQ(dm.CopyQueryIntoTable(select, QStringLiteral("K_LEISTUNG"), {}, [&](const QString& l) { log << l; }),
              (CopyCounts{1, 1}));
    EXPECT_EQ(log, (QStringList{QStringLiteral("Änderung: LEISTNR=\"1\" BEZEICH=\"neu\""),
                                QStringLiteral("Neu: LEISTNR=\"2\" BEZEICH=\"zwei\""),
                                QStringLiteral("1 neue Datensätze angelegt"), QStringLiteral("1 Datensatz geändert")}));
    EXPECT_EQ(client.value(QStringLiteral("select BEZEICH from K_LEISTUNG where LEISTNR = 1")).toString(),
              QStringLiteral("neu"));
    // This table name is refused with EVamo.
    EXPECT_THROW(dm.CopyQueryIntoTable(select, QStringLiteral("K_LEISTUNG; drop"), {}), EVamo);
}

// An abort that arrives during the copy ends it with zero counts and takes back every row it
// wrote, even when all rows were already written.
TEST_F(DataModule, CopyQueryIntoTableAbortedInTheCopyTakesBackItsRows)
{
    client.exec(QStringLiteral("insert into K_LEISTUNG (LEISTNR, BEZEICH) values (1, 'alt')"));
    const QString one = QStringLiteral("select 1 LEISTNR, 'neu' BEZEICH from RDB$DATABASE");
    const QString three = one + QStringLiteral(" union all select 2, 'zwei' from RDB$DATABASE "
                                               "union all select 3, 'drei' from RDB$DATABASE");
    // The cancel arrives while the copy lets pending events run before its first row: with more rows it stops
    // before the second, with one row it has written them all.
    for (const QString& select : {three, one}) {
        SCOPED_TRACE(select.toStdString());
        dm.StartRun();
        QStringList log;
        // The timer fires only once the copy lets pending events run, so the abort is set inside
        // the copy, not before it.
        QTimer::singleShot(0, [this] { dm.RequestAbort(); });
        EXPECT_EQ(dm.CopyQueryIntoTable(select, QStringLiteral("K_LEISTUNG"), {}, [&](const QString& l) { log << l; }),
                  CopyCounts{});
        // The request stays set after the copy returns.
        EXPECT_TRUE(dm.AbortRequested());
        EXPECT_EQ(log, QStringList{QStringLiteral("keine neuen Datensätze angelegt")});
        EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_LEISTUNG")).toInt(), 1);
        EXPECT_EQ(client.value(QStringLiteral("select BEZEICH from K_LEISTUNG where LEISTNR = 1")).toString(),
                  QStringLiteral("alt"));
    }
}

// A memory table with the four K_VERTEIL columns, opened ready for rows.
void distributionFields(TMemTable& t)
{
    t.FieldDefs().Add(QStringLiteral("VERTEILNR"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("POSNR"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("KTNR"), ftString, 40);
    t.FieldDefs().Add(QStringLiteral("PLANWERT"), ftFloat);
    t.Open();
}

// Values go in field order: VERTEILNR, POSNR, KTNR, PLANWERT.
void addRow(TMemTable& t, int v, int pos, const QString& ktnr, double wert)
{
    t.AppendRecord({v, pos, ktnr, wert});
}

// The edited rows carry 0 for number and position, so SaveDistributionTable gives them
// distribution 7. It rewrites the stored rows: from K1, K2, K3 only K1 and K3 remain, with K3
// second. A row the table rejects makes the whole save fail, shows KTOOL_609 and leaves the stored
// rows as they were.
TEST_F(DataModule, SaveDistributionTableRewritesChangedRowsInOneTransaction)
{
    const vamo::test::ExpectedActionErrors expectedFailures;
    for (int i = 1; i <= 3; ++i)
        client.exec(QStringLiteral("insert into K_VERTEIL (VERTEILNR, POSNR, KTNR, PLANWERT) values (7, ?, ?, ?)"),
                    {i, QStringLiteral("K%1").arg(i), i * 10.0});
    TMemTable old, edited;
    distributionFields(old);
    distributionFields(edited);
    for (int i = 1; i <= 3; ++i)
        addRow(old, 7, i, QStringLiteral("K%1").arg(i), i * 10.0);
    addRow(edited, 0, 0, QStringLiteral("K1"), 10.0);
    addRow(edited, 0, 0, QStringLiteral("K3"), 30.0);
    ASSERT_TRUE(dm.SaveDistributionTable(7, old, edited));
    auto rows = client.rows(QStringLiteral("select POSNR, KTNR from K_VERTEIL where VERTEILNR = 7 order by POSNR"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][1].toString(), QStringLiteral("K3"));

    // A row the table cannot take: nothing is deleted either.
    TMemTable old2, bad;
    distributionFields(old2);
    distributionFields(bad);
    addRow(old2, 7, 1, QStringLiteral("K1"), 10.0);
    addRow(old2, 7, 2, QStringLiteral("K3"), 30.0);
    // A KTNR the K_VERTEIL table cannot take, although the memory field of 40 accepts it.
    addRow(bad, 0, 0, QStringLiteral("K12345678901234567890"), 1.0);
    EXPECT_FALSE(dm.SaveDistributionTable(7, old2, bad));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("KTOOL_609|Fehler beim Speichern der Verteilungstabelle.")));
    rows = client.rows(QStringLiteral("select POSNR, KTNR from K_VERTEIL where VERTEILNR = 7 order by POSNR"));
    // The deletes ran in the same transaction as the failed insert, so both stored rows are still
    // there.
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

// CompanyListValue reads name=value lines from M1 of the FA1 row and gives an empty string for a
// missing name. OtherProgramsUseClient ignores the program's own VI row, even in lower case. The
// other two programs' names are joined with ", " in either order.
TEST_F(DataModule, CompanyValuesAndSiblingPrograms)
{
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, W1, F1, M1) values "
                               "('FA1', '', '', '', '12', 'Firma', ?)"),
                {QStringLiteral("A=1\r\nKzILVAbgrenzungKomplett=J\r\n")});
    EXPECT_EQ(dm.CompanyListValue(QStringLiteral("KzILVAbgrenzungKomplett")), QStringLiteral("J"));
    EXPECT_EQ(dm.CompanyListValue(QStringLiteral("fehlt")), QString());

    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3) values ('VI', 'vamo', '', '')"));
    EXPECT_FALSE(dm.OtherProgramsUseClient(QStringLiteral("VAMO")));
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3) values ('VI', 'MORVA', '', '')"));
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3) values ('VI', 'TESKA', '', '')"));
    EXPECT_TRUE(dm.OtherProgramsUseClient(QStringLiteral("VAMO")));
    const QString text = dm.OtherProgramsText(QStringLiteral("VAMO"));
    EXPECT_TRUE(text == QStringLiteral("Finanzbuchhaltung, Anlagenbuchhaltung") ||
                text == QStringLiteral("Anlagenbuchhaltung, Finanzbuchhaltung"))
        << text.toStdString();
}

// A program that ended without logging off (killed, power lost) leaves its logon row: it is no operator at work, and
// the row is cleared when the check meets it; a program that still runs counts.
TEST_F(DataModule, OtherUsersLoggedInIgnoresTheLogonRowOfAnEndedProgram)
{
    client.exec(QStringLiteral("insert into USERTABLE (PROGRAMM, BEDIENERNR, BEDIENERNAME) values ('VAMO', 'OTT', 'Ott')"));
    const vamo::table::LockIdentity ott{QStringLiteral("OTT_VAMO"), QStringLiteral("OTT"), QStringLiteral("pc2"),
                                        QDateTime(QDate(2026, 2, 1), QTime(8, 0))};
    {
        TsDatabase ended;
        ended.Open(client.path(), vamo::test::embeddedParams());
        ASSERT_EQ(vamo::table::callLockProcedure(ended, vamo::table::sessionDatei, QStringLiteral("OTT"), ott, true)
                      .errCode,
                  0);
    }
    // Meeting that row, the check counts nothing and deletes it.
    EXPECT_FALSE(dm.OtherUsersLoggedIn());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from LOCKING")).toInt(), 0);

    // This attachment stays open to the end of the test, so its session row belongs to a running
    // program.
    TsDatabase running;
    running.Open(client.path(), vamo::test::embeddedParams());
    ASSERT_EQ(
        vamo::table::callLockProcedure(running, vamo::table::sessionDatei, QStringLiteral("OTT"), ott, true).errCode, 0);
    EXPECT_TRUE(dm.OtherUsersLoggedIn());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("Angemeldete Bediener:\r\nOTT Ott"))) << messages[0].toStdString();
}

} // namespace
