// The year-end closing on the closing client (07.2024 - 06.2025) and on calendar and February clients: what the
// run carries, deletes, exports and switches, its protocol lines; the window from the shipped menu with its
// defaults, a second run, an abort and a failing step; and the run killed at its named points.
#include "tests/LiveLockRows.h"
#include "ClosingFormFixture.h"
#include "LateLogon.h"
#include "ClosingKill.h"
#include "framework/data/MemTable.h"
#include "framework/formats/XmlDataReader.h"
#include "GroupOperator.h"
#include "postings/closing/TKGeschaeftsjahreswechsel.h"
#include "postings/closing/TKJahresabschluss.h"
#include "postings/closing/TKMonatsabschluss.h"
#include "postings/closing/YearEndRun.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

using namespace vamo::postings::closing;

namespace {

// Every run's Now returns this fixed instant, so the start line in kHeader, the abort line and the
// archive reference can be compared as exact text.
const QDateTime kYearEndNow(QDate(2025, 7, 3), QTime(10, 11, 12));

// Inserts a cost line for kind 4711 with position 1, origin 'M' and variable cost 1; kind goes
// into KOSTENDEF (PLAN, APLAN, STAT or IST) and fix into FIXKOST.
void autobuch(vamo::test::ClientDb& client, const QString& ktnr, const char* kind, int monat, int journal, double fix)
{
    client.exec(QStringLiteral("insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, HERKUNFT, "
                               "FIXKOST, VARKOST) values (?, 4711, ?, ?, ?, 1, 'M', ?, 1)"),
                {ktnr, monat, QString::fromLatin1(kind), journal, fix});
}

// Plan, alternative-plan, statistical and actual lines, an accrual plan "A5", quantities of kind L and lines of
// the closing periods 202413 and 202513 (which are never carried).
void fillYearData(vamo::test::ClientDb& client)
{
    autobuch(client, QStringLiteral("K100"), "PLAN", 202408, 0, 20);
    autobuch(client, QStringLiteral("T7"), "PLAN", 202501, 0, 30);
    autobuch(client, QStringLiteral("K100"), "APLAN", 202409, 0, 40);
    autobuch(client, QStringLiteral("K100"), "STAT", 202410, 0, 7);
    // Two actual lines in the same month under different journals: a carry-over of actual into
    // plan adds them, 100 + 50 = 150 fixed and 1 + 1 = 2 variable, as "K100 PLAN 202511 150 2"
    // expects.
    autobuch(client, QStringLiteral("K100"), "IST", 202411, 5001, 100);
    autobuch(client, QStringLiteral("K100"), "IST", 202411, 5002, 50);
    autobuch(client, QStringLiteral("A5"), "PLAN", 202412, 0, 12);
    // Lines in the closing periods 202413 and 202513; the tests check that a run never creates
    // 202613 and that nextYearLines leaves 202513 out.
    autobuch(client, QStringLiteral("K100"), "PLAN", 202413, 0, 99);
    autobuch(client, QStringLiteral("K100"), "PLAN", 202513, 0, 98);
    // A quantity of kind L in 202408; a run that carries quantities puts it into 202508.
    client.exec(QStringLiteral("insert into K_MENGEN (SATZART, KTNR, LEISTNR, EMPFKTNR, MONAT, JOURNALNR, PLANMENGE, "
                               "ISTMENGE) values ('L', 'K100', 1, 'K200', 202408, 0, 5, 8)"));
    // Postings of the fiscal year before.
    client.exec(QStringLiteral("insert into K_BUCH (JOURNALNR, HERKUNFT, BUDATUM, MONAT, KTNR, KOARTNR, GKTNR, BETRAG, "
                               "KZSH, BTRFIXVAR, BUTEXT) values (90, 'M', ?, 202406, 'K100', 4711, 'K200', 1, 'S', 'F', "
                               "'Vorjahr')"),
                {QDateTime(QDate(2024, 6, 10), QTime(0, 0))});
    // Journal 91 lies in July of the current year, so deleting the year before must keep it while
    // deleting the current year removes it.
    client.exec(QStringLiteral("insert into K_BUCH (JOURNALNR, HERKUNFT, BUDATUM, MONAT, KTNR, KOARTNR, GKTNR, BETRAG, "
                               "KZSH, BTRFIXVAR, BUTEXT) values (91, 'M', ?, 202407, 'K100', 4711, 'K200', 1, 'S', 'F', "
                               "'Juli')"),
                {QDateTime(QDate(2024, 7, 10), QTime(0, 0))});
    client.exec(QStringLiteral("insert into K_IDENTBUCH (JOURNALNR, HERKUNFT, BUCHDATUM, MONAT, IDENTNR, KTNR, LEISTNR, "
                               "EMPFKTNR, BUCHMENGE) values (202406, 'M', ?, 202406, 'ID1', 'K100', 1, 'K200', 3)"),
                {QDateTime(QDate(2024, 6, 1), QTime(0, 0))});
    // Only the lines above are carried: the cost lines the postings left go.
    client.exec(QStringLiteral("delete from K_AUTOBUCH where JOURNALNR in (select JOURNALNR from K_BUCH)"));
}

// A client of the given fiscal year, closed up to its last month, with its postings.
void setFiscalYear(vamo::test::ClientDb& client, const QDate& from, const QDate& to)
{
    // W1 and W2 take the fiscal year's first and last day, and W3 the closing date, set to the
    // last day so the client counts as closed up to its last month.
    client.exec(QStringLiteral("update BRQDEF set W1 = ?, W2 = ?, W3 = ? where SATZART = 'KO1'"),
                {from.toString(QStringLiteral("dd.MM.yyyy")), to.toString(QStringLiteral("dd.MM.yyyy")),
                 to.toString(QStringLiteral("dd.MM.yyyy"))});
    // ABGERECHBIS gets the same last day and AKTPER period 12, matching W3.
    client.exec(QStringLiteral("update K_BASIS set ABGERECHBIS = ?, AKTPER = 12"), {to.startOfDay()});
}

// A client with its own settings and data module, for the runs without a window.
struct RunClient {
    vamo::test::ClientDb client;
    QTemporaryDir folder;
    TBasisDefs defs;
    // dm is built from defs and the client's database; defs is declared before dm, so it exists
    // when dm takes it, and its Database is set in the constructor body.
    vamo::datamodule::TDM_Vamo dm{defs, &client.db()};
    QStringList lines;
    QStringList files;

    RunClient()
    {
        // The closing client is filled first and the year's data after it, because fillYearData's
        // last delete looks at the postings already in K_BUCH.
        vamo::test::fillClosingClient(client);
        fillYearData(client);
        defs.Database = &client.db();
        // The client folder points at the temporary folder with a trailing slash, so export files
        // land where folder.filePath builds their expected paths.
        defs.SetValue(QStringLiteral("MandPfad"), folder.path() + QLatin1Char('/'));
        defs.SetValue(QStringLiteral("BEDNAME"), QStringLiteral("ADMIN"));
    }
    // Settings are loaded and a run started before each ClosingYearRun, so a run sees what earlier
    // statements wrote; its protocol lines and export file names are kept for the checks.
    RunOutcome run(const YearEndChoices& choices)
    {
        dm.LoadClientSettings();
        dm.StartRun();
        ClosingYearRun r(dm);
        r.Now = [] { return kYearEndNow; };
        const RunOutcome outcome = r.YearEnd(choices);
        lines = r.Lines();
        files = r.ExportFiles();
        return outcome;
    }
    QVariant value(const char* sql) { return client.value(QString::fromLatin1(sql)); }
    // Trims the value's text so the comparisons ignore surrounding blanks.
    QString text(const char* sql) { return value(sql).toString().trimmed(); }
    // The lines of the following fiscal year: account, kind, month, fixed and variable costs.
    QStringList nextYearLines()
    {
        QStringList out;
        for (const QVariantList& r : client.rows(QStringLiteral(
                 "select KTNR, KOSTENDEF, MONAT, FIXKOST, VARKOST from K_AUTOBUCH where MONAT > 202506 and "
                 "MONAT <> 202513 order by KTNR, KOSTENDEF, MONAT")))
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(r[0].toString().trimmed(), r[1].toString().trimmed())
                       .arg(r[2].toInt())
                       .arg(r[3].toDouble())
                       .arg(r[4].toDouble());
        return out;
    }
    // Gives every row's month in ascending order, duplicates kept, so comparing the lists also
    // compares row counts per month.
    QList<int> months(const char* table)
    {
        QList<int> out;
        for (const QVariantList& r :
             client.rows(QStringLiteral("select MONAT from %1 order by MONAT").arg(QString::fromLatin1(table))))
            out << r[0].toInt();
        return out;
    }
};

// The handler collects MONAT from each row the XML reader hands it, and the result is sorted so it
// can be compared with months().
QList<int> monthsInFile(const QString& path)
{
    QList<int> out;
    vamo::exchange::XmlDataHandler h;
    h.row = [&](const vamo::exchange::XmlRow& row) {
        out << row.value(u"MONAT").toInt();
        return true;
    };
    vamo::exchange::readXmlDataFile(path, h);
    std::sort(out.begin(), out.end());
    return out;
}

// The seven lines every run begins with: the run's time from kYearEndNow, the closed and new
// fiscal years, and the start line with the operator ADMIN that RunClient sets.
const QStringList kHeader{"Jahresabschluss Kostenrechnung vom 03.07.2025 10:11:12",
                          "",
                          "Abschluss Wirtschaftsjahr 01.07.2024 - 30.06.2025",
                          "Neues Wirtschaftsjahr     01.07.2025 - 30.06.2026",
                          "",
                          "START: 03.07.2025 10:11:12 - BEDIENER: ADMIN",
                          ""};

// The protocol's four steps when none of them carries anything, as for the positions {3, 2, 3, 1}.
const QStringList kNoCarryOver{"1. Leistung", "Keine Übernahme.", "", "2. Plankosten", "Keine Übernahme.", "",
                               "3. Alternativ - Plankosten", "Keine Übernahme.", "", "4. Abgrenzung",
                               "Keine Übernahme.", ""};

// Fills why with the server functions the client lacks and says whether any are missing; tests
// that delete rows skip with that text.
bool serverFunctionsMissing(vamo::test::ClientDb& client, std::string& why)
{
    why = vamo::test::missingServerFunctions(client).toStdString();
    return !why.empty();
}

// The positions {3, 2, 3, 1} carry nothing and the empty ranges delete nothing, so the run only
// moves on to the next year.
TEST(YearEndRun, NothingChosenOnlySwitchesTheYear)
{
    RunClient c;
    EXPECT_EQ(c.run({{3, 2, 3, 1}, {}, {}, true, true}), RunOutcome::Done);
    const QStringList end{"Auf aktuelle Periode 1 umgestellt.", "", "Jahresabschluss erfolgreich."};
    EXPECT_LINES(c.lines, kHeader + kNoCarryOver + end);
    EXPECT_TRUE(c.nextYearLines().isEmpty());
    // W1 and W2 are the new year, while W3 keeps the old year's end as the closing date.
    EXPECT_EQ(c.text("select W1 || '|' || W2 || '|' || W3 from BRQDEF where SATZART = 'KO1'"),
              QStringLiteral("01.07.2025|30.06.2026|30.06.2025"));
    EXPECT_EQ(c.value("select ABGERECHBIS from K_BASIS").toDateTime().date(), QDate(2025, 6, 30));
    // With the closing date at the old year's end, the current period becomes the new year's
    // first.
    EXPECT_EQ(c.value("select AKTPER from K_BASIS").toInt(), 1);
    EXPECT_EQ(c.text("select ZEITRAUM from K_JAHRE where JAHR = 2025"), QStringLiteral("01.07.2025 - 30.06.2026"));
    EXPECT_EQ(c.defs.GetDate(QStringLiteral("VonGJahr")), QDate(2025, 7, 1));
    EXPECT_EQ(c.defs.GetDate(QStringLiteral("BisGJahr")), QDate(2026, 6, 30));
    EXPECT_EQ(c.defs.GetDate(QStringLiteral("AbgerechBis")), QDate(2025, 6, 30));
    EXPECT_EQ(c.defs.GetValue(QStringLiteral("Jahr")), QStringLiteral("2025"));
    EXPECT_EQ(c.defs.GetValue(QStringLiteral("AKTPER")), QStringLiteral("1"));
    // All 10 postings stay, because no range was chosen for a deletion.
    EXPECT_EQ(c.months("K_BUCH").size(), 10);
    EXPECT_TRUE(c.files.isEmpty());
}

TEST(YearEndRun, CarriesTheChosenLinesAndDeletesTheChosenYear)
{
    const struct {
        const char* name;
        std::array<int, 4> positions;
        const char* range;
        QStringList carried;
        QList<int> postingsLeft;
        QList<int> identLeft;
    } cases[] = {
        {"plans, accruals, plan quantities", {0, 0, 0, 0}, "",
         {"A5 PLAN 202512 12 1", "K100 APLAN 202509 40 1", "K100 PLAN 202508 20 1", "T7 PLAN 202601 30 1"},
         {202406, 202407, 202412, 202412, 202413, 202413, 202501, 202501, 202502, 202502}, {202406, 202412, 202502}},
        // July to December of the year before's end year belong to the current year: they stay.
        {"actual into plan, statistics into the alternative plan, the year before deleted", {2, 1, 2, 1},
         "01 (07.2023) - 13 (06.2024)", {"K100 APLAN 202510 7 1", "K100 PLAN 202511 150 2"},
         {202407, 202412, 202412, 202413, 202413, 202501, 202501, 202502, 202502}, {202412, 202502}},
        {"the current year deleted", {3, 2, 3, 1}, "01 (07.2024) - 13 (06.2025)", {}, {}, {}},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        RunClient c;
        std::string why;
        if (serverFunctionsMissing(c.client, why))
            GTEST_SKIP() << why;
        const QList<int> before = c.months("K_BUCH");
        const QList<int> identBefore = c.months("K_IDENTBUCH");
        // The same range goes into both range choices, and the export checks below expect both a
        // postings file and an ident postings file for it.
        ASSERT_EQ(c.run({cs.positions, QString::fromLatin1(cs.range), QString::fromLatin1(cs.range), true, false}),
                  RunOutcome::Done)
            << c.lines.join(u'\n').toStdString();
        EXPECT_LINES(c.nextYearLines(), cs.carried);
        EXPECT_EQ(c.months("K_BUCH"), cs.postingsLeft);
        EXPECT_EQ(c.months("K_IDENTBUCH"), cs.identLeft);
        // The closing periods are never carried.
        EXPECT_EQ(c.value("select count(*) from K_AUTOBUCH where MONAT = 202613").toInt(), 0);
        // An empty range means no deletion: no export files, and nothing further to compare.
        if (cs.range[0] == 0) {
            EXPECT_TRUE(c.files.isEmpty());
            continue;
        }
        // The export files hold exactly the rows deleted.
        QList<int> removed = before, identRemoved = identBefore;
        for (int m : cs.postingsLeft)
            removed.removeOne(m);
        for (int m : cs.identLeft)
            identRemoved.removeOne(m);
        const QString postingsFile = c.folder.filePath(QStringLiteral("Buchungen_01.07.2024 - 30.06.2025.XML"));
        const QString identFile = c.folder.filePath(QStringLiteral("Identbuchungen_01.07.2024 - 30.06.2025.XML"));
        EXPECT_LINES(c.files, (QStringList{postingsFile, identFile}));
        EXPECT_EQ(monthsInFile(postingsFile), removed);
        EXPECT_EQ(monthsInFile(identFile), identRemoved);
        // Takes the year from the range's end, e.g. "13 (06.2024)": right(5) gives "2024)" and
        // left(4) gives "2024", so the lines read "bis 13.2024".
        const QString t = QString::fromLatin1(cs.range).right(5).left(4);
        EXPECT_TRUE(c.lines.contains(QStringLiteral("  Buchungen bis 13.%1 exportiert. (Anzahl %2)").arg(t).arg(removed.size())))
            << c.lines.join(u'\n').toStdString();
        EXPECT_TRUE(c.lines.contains(QStringLiteral("  Alle Buchungen bis 13.%1 gelöscht. (Anzahl %2)").arg(t).arg(removed.size())));
        EXPECT_TRUE(c.lines.contains(QStringLiteral("  Identbuchungen bis 13.%1 exportiert. (Anzahl %2)").arg(t).arg(identRemoved.size())));
        EXPECT_TRUE(c.lines.contains(QStringLiteral("  Alle Identbuchungen vor 13.%1 gelöscht. (Anzahl %2)").arg(t).arg(identRemoved.size())));
    }
}

// Deleting the whole current year, the run should itself remove the deleted rows of K_BUCH and
// K_IDENTBUCH, which the protocol reports as "Verbleibend 0".
TEST(YearEndRun, DeletedRowsAreCollectedWithinTheRun)
{
    RunClient c;
    std::string why;
    if (serverFunctionsMissing(c.client, why))
        GTEST_SKIP() << why;
    const QString range = QStringLiteral("01 (07.2024) - 13 (06.2025)");
    ASSERT_EQ(c.run({{3, 2, 3, 1}, range, range, true, false}), RunOutcome::Done) << c.lines.join(u'\n').toStdString();
    // The next reader finds nothing left to remove.
    EXPECT_EQ(vamo::test::garbageLeftForTheNextReader(c.client, {QStringLiteral("K_BUCH"), QStringLiteral("K_IDENTBUCH")}), 0);
    EXPECT_TRUE(c.lines.contains(QStringLiteral("  Gelöschte Buchungen entfernt. (Verbleibend 0)")))
        << c.lines.join(u'\n').toStdString();
    EXPECT_TRUE(c.lines.contains(QStringLiteral("  Gelöschte Identbuchungen entfernt. (Verbleibend 0)")));
    EXPECT_EQ(c.lines.last(), QStringLiteral("Jahresabschluss erfolgreich."));
}

// The current period becomes the month after the kept closing date, counted from the new year's
// July: closed up to March gives 10, and a closing date past the new year's end gives 13.
TEST(YearEndRun, AYearClosedAgainKeepsALaterClosingDate)
{
    // After a change back to the year, the client may be closed beyond its end already.
    const struct {
        QDate closedUpTo;
        QDate kept;
        int period;
        QStringList end;
    } cases[] = {
        {QDate(2025, 6, 30), QDate(2025, 6, 30), 1, {"Auf aktuelle Periode 1 umgestellt."}},
        {QDate(2026, 3, 31), QDate(2026, 3, 31), 10,
         {"Abgeschlossen bis 31.03.2026 bleibt bestehen.", "Auf aktuelle Periode 10 umgestellt."}},
        {QDate(2027, 1, 31), QDate(2027, 1, 31), 13,
         {"Abgeschlossen bis 31.01.2027 bleibt bestehen.", "Auf aktuelle Periode 13 umgestellt."}},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.closedUpTo.toString(Qt::ISODate).toStdString());
        RunClient c;
        // W3 and ABGERECHBIS are moved together to the later closing date, as a change back into
        // the year would leave them.
        c.client.exec(QStringLiteral("update BRQDEF set W3 = ? where SATZART = 'KO1'"), {dateText(cs.closedUpTo)});
        c.client.exec(QStringLiteral("update K_BASIS set ABGERECHBIS = ?, AKTPER = 12"), {cs.closedUpTo.startOfDay()});
        ASSERT_EQ(c.run({{3, 2, 3, 1}, {}, {}, true, true}), RunOutcome::Done) << c.lines.join(u'\n').toStdString();
        const QStringList expected = kHeader + kNoCarryOver + cs.end + QStringList{"", "Jahresabschluss erfolgreich."};
        EXPECT_LINES(c.lines, expected);
        EXPECT_EQ(c.value("select ABGERECHBIS from K_BASIS").toDateTime().date(), cs.kept);
        EXPECT_EQ(c.value("select AKTPER from K_BASIS").toInt(), cs.period);
        EXPECT_EQ(c.text("select W1 || '|' || W2 || '|' || W3 from BRQDEF where SATZART = 'KO1'"),
                  QStringLiteral("01.07.2025|30.06.2026|") + dateText(cs.kept));
        EXPECT_EQ(c.defs.GetDate(QStringLiteral("AbgerechBis")), cs.kept);
        EXPECT_EQ(c.defs.GetValue(QStringLiteral("AKTPER")), QString::number(cs.period));
    }
}

TEST(YearEndRun, AProgramThatStillShowsTheClosedYearChangesNothing)
{
    RunClient c;
    c.dm.LoadClientSettings();
    c.dm.StartRun();
    // This program read the fiscal year 2024/25 when its window opened.
    ClosingYearRun stale(c.dm);
    stale.Now = [] { return kYearEndNow; };

    // Another program on its own connection closes that year first, with a deletion.
    const auto other = c.client.connect();
    TBasisDefs otherDefs;
    otherDefs.Database = other.get();
    otherDefs.SetValue(QStringLiteral("MandPfad"), c.folder.path() + QLatin1Char('/'));
    vamo::datamodule::TDM_Vamo otherDm{otherDefs, other.get()};
    otherDm.LoadClientSettings();
    otherDm.StartRun();
    const YearEndChoices choices{{2, 1, 2, 1}, QStringLiteral("01 (07.2023) - 13 (06.2024)"), {}, true, true};
    ASSERT_EQ(ClosingYearRun(otherDm).YearEnd(choices), RunOutcome::Done);
    // Snapshot taken after the other run, so the comparison below sees only what the stale run
    // did.
    const QStringList before = vamo::test::dumpTables(c.client.db());

    // The stale run notices that the current fiscal year has moved on and fails without writing
    // anything or producing an export file.
    EXPECT_EQ(stale.YearEnd(choices), RunOutcome::Failed);
    EXPECT_TRUE(stale.Lines().contains(QStringLiteral("Das Wirtschaftsjahr 01.07.2024 - 30.06.2025 ist nicht mehr das "
                                                      "aktuelle: aktuell ist inzwischen 01.07.2025 - 30.06.2026. Bitte "
                                                      "den Jahresabschluss neu aufrufen.")))
        << stale.Lines().join(u'\n').toStdString();
    EXPECT_EQ(stale.Lines().last(), QStringLiteral("Jahresabschluss fehlgeschlagen, nichts geändert."));
    EXPECT_EQ(vamo::test::dumpTables(c.client.db()), before);
    EXPECT_TRUE(stale.ExportFiles().isEmpty());
}

TEST(YearEndRun, ACalendarYearDeletesUpToItsClosingPeriod)
{
    RunClient c;
    c.client.exec(QStringLiteral("delete from K_BUCH"));
    setFiscalYear(c.client, QDate(2008, 1, 1), QDate(2008, 12, 31));
    int journal = 1;
    // Postings around the calendar year: month 13 is each year's closing period; qMin turns it
    // into December for the posting date, because 13 is not a calendar month.
    for (int monat : {200712, 200713, 200801, 200812, 200813, 200901})
        c.client.exec(QStringLiteral("insert into K_BUCH (JOURNALNR, HERKUNFT, BUDATUM, MONAT, KTNR, KOARTNR, GKTNR, "
                                     "BETRAG, KZSH, BTRFIXVAR, BUTEXT) values (?, 'M', ?, ?, 'K100', 4711, 'K200', 1, "
                                     "'S', 'F', 'x')"),
                      {journal++, QDateTime(QDate(monat / 100, qMin(monat % 100, 12), 1), QTime(0, 0)), monat});
    ASSERT_EQ(c.run({{3, 2, 3, 1}, QStringLiteral("01 (01.2008) - 13 (12.2008)"), {}, true, false}), RunOutcome::Done)
        << c.lines.join(u'\n').toStdString();
    // Deleting up to the closing period 200813 removes 200712 to 200812 but keeps 200813 itself
    // and the next year's 200901.
    EXPECT_EQ(c.months("K_BUCH"), (QList<int>{200813, 200901}));
    EXPECT_EQ(monthsInFile(c.folder.filePath(QStringLiteral("Buchungen_01.01.2008 - 31.12.2008.XML"))),
              (QList<int>{200712, 200713, 200801, 200812}));
    EXPECT_EQ(c.text("select W1 || '|' || W2 || '|' || W3 from BRQDEF where SATZART = 'KO1'"),
              QStringLiteral("01.01.2009|31.12.2009|31.12.2008"));
}

TEST(YearEndRun, AYearEndingInFebruaryIsFollowedByALeapYearEnd)
{
    RunClient c;
    // A year ending on the last day of February in a common year: its successor must end on the
    // leap day.
    setFiscalYear(c.client, QDate(2022, 3, 1), QDate(2023, 2, 28));
    ASSERT_EQ(c.run({{3, 2, 3, 1}, {}, {}, true, false}), RunOutcome::Done);
    EXPECT_EQ(c.text("select W1 || '|' || W2 || '|' || W3 from BRQDEF where SATZART = 'KO1'"),
              QStringLiteral("01.03.2023|29.02.2024|28.02.2023"));
    EXPECT_EQ(c.defs.GetDate(QStringLiteral("BisGJahr")), QDate(2024, 2, 29));
    EXPECT_EQ(c.text("select ZEITRAUM from K_JAHRE where JAHR = 2023"), QStringLiteral("01.03.2023 - 29.02.2024"));
    // value(3) is the header's fourth line, the new fiscal year.
    EXPECT_EQ(c.lines.value(3), QStringLiteral("Neues Wirtschaftsjahr     01.03.2023 - 29.02.2024"));
}

TEST(YearEndRun, AFailingStepChangesNothing)
{
    const struct {
        const char* name;
        bool failCopy;
        const char* lastError;
    } cases[] = {{"copy", true, "Kopie verboten"}, {"export", false, ""}};
    // One case fails in the carry-over copy, the other in the export; both must leave the tables,
    // the settings and the folder as they were.
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        RunClient c;
        std::string why;
        if (serverFunctionsMissing(c.client, why))
            GTEST_SKIP() << why;
        if (cs.failCopy) {
            // A copy that fails on its second step, after the first step and before the deletes.
            c.client.exec(QStringLiteral("create exception KOPIE_VERBOTEN 'Kopie verboten'"));
            // The trigger raises the exception only for account T7, so the copy fails after it has
            // already written the lines copied before.
            c.client.exec(QStringLiteral("create trigger K_AUTOBUCH_TEST for K_AUTOBUCH before insert as begin "
                                         "if (new.KTNR = 'T7') then exception KOPIE_VERBOTEN; end"));
        } else {
            // An export folder that cannot take the file.
            c.defs.SetValue(QStringLiteral("MandPfad"), c.folder.filePath(QStringLiteral("fehlt/")));
        }
        // Snapshot taken after the setup above, so only the run's own changes would show.
        const QStringList before = vamo::test::dumpTables(c.client.db());
        ASSERT_EQ(c.run({{0, 0, 3, 1}, QStringLiteral("01 (07.2023) - 13 (06.2024)"), {}, true, false}),
                  RunOutcome::Failed);
        EXPECT_EQ(vamo::test::dumpTables(c.client.db()), before);
        EXPECT_EQ(c.lines.last(), QStringLiteral("Jahresabschluss fehlgeschlagen, nichts geändert."));
        // The line before the last carries the error; for the export case the expected text is
        // empty, so there only the last line is checked.
        EXPECT_TRUE(c.lines.value(c.lines.size() - 2).contains(QString::fromLatin1(cs.lastError)))
            << c.lines.join(u'\n').toStdString();
        EXPECT_EQ(c.defs.GetDate(QStringLiteral("VonGJahr")), QDate(2024, 7, 1));
        // No export file, final or work file, may be left in the client folder.
        EXPECT_TRUE(QDir(c.folder.path()).entryList(QDir::Files).isEmpty());
        // The after-delete triggers work again for the connection.
        EXPECT_TRUE(c.value("select rdb$get_context('USER_SESSION', 'BRQ_VAMO_AFTERDELETE') from rdb$database").isNull());
    }
}

TEST(YearEndRun, AnAbortKeepsTheFinishedStepsAndSwitchesNothing)
{
    RunClient c;
    std::string why;
    if (serverFunctionsMissing(c.client, why))
        GTEST_SKIP() << why;
    // The run is driven by hand here, instead of through RunClient::run, so that its Hook can be
    // set.
    c.dm.LoadClientSettings();
    c.dm.StartRun();
    ClosingYearRun r(c.dm);
    r.Now = [] { return kYearEndNow; };
    // The abort comes while the plan step copies its second row.
    r.Hook = [&c](const QString& point) {
        // The static counter counts the calls at "copy 1"; on the second one an abort is
        // requested, so one row of the plan step has been copied by then.
        static int copies = 0;
        if (point == QStringLiteral("copy 1") && ++copies == 2)
            c.dm.RequestAbort();
    };
    EXPECT_EQ(r.YearEnd({{0, 0, 0, 0}, QStringLiteral("01 (07.2023) - 13 (06.2024)"), {}, true, true}),
              RunOutcome::Aborted);
    // The quantities of the first step stay, the interrupted plan step is taken back, later steps copy nothing.
    EXPECT_EQ(c.value("select count(*) from K_MENGEN where MONAT = 202508").toInt(), 1);
    EXPECT_TRUE(c.nextYearLines().isEmpty());
    // The deletion still ran; nothing switched.
    EXPECT_EQ(c.months("K_BUCH").first(), 202407);
    EXPECT_EQ(c.text("select W1 from BRQDEF where SATZART = 'KO1'"), QStringLiteral("01.07.2024"));
    // AKTPER keeps the value the closing client was filled with, because the switch did not run.
    EXPECT_EQ(c.value("select AKTPER from K_BASIS").toInt(), 7);
    EXPECT_EQ(r.Lines().last(), QStringLiteral("Jahresabschluss abgebrochen (03.07.2025 10:11:12)."));
}

// --- The window from the shipped menu

class YearEndForm : public vamo::test::ClosingFormFixture {
protected:
    void SetUp() override
    {
        ClosingFormFixture::SetUp();
        // Skips the whole fixture when the client lacks server functions; fillYearData runs only
        // after that check.
        if (const QString missing = vamo::test::missingServerFunctions(client); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        fillYearData(client);
        // Reloads the settings after the year's data went in, so the form opened afterwards reads
        // the current state.
        dm.LoadClientSettings();
    }
    void open(const std::function<void(TKJahresabschluss&)>& drive)
    {
        // Opens the form through the shipped menu, by caption and class name; the form's clock is
        // fixed before drive runs inside the open window.
        ASSERT_TRUE(menu->choose(QStringLiteral("Jahresabschluss"), QStringLiteral("TKJahresabschluss"),
                                 [&](vamo::forms::TsForm& f) {
                                     auto& form = static_cast<TKJahresabschluss&>(f);
                                     form.Now = [] { return kYearEndNow; };
                                     drive(form);
                                 }));
        ASSERT_TRUE(menu->opened);
    }
    static QStringList items(QComboBox* combo)
    {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }
};

TEST_F(YearEndForm, TheDefaultsCarryThePlansAndSwitchToTheNextYear)
{
    QStringList protocol;
    open([&](TKJahresabschluss& f) {
        EXPECT_LINES(f.windowTitle(), QStringLiteral("Jahresabschluss: 2025"));
        EXPECT_LINES(f.LA_1->text(), QStringLiteral("01.07.2024 - 30.06.2025"));
        EXPECT_LINES(f.LA_3->text(), QStringLiteral("01.07.2025 - 30.06.2026"));
        EXPECT_LINES(items(f.ED_BuchLoesch), (QStringList{"(nicht durchführen)", "01 (07.2023) - 13 (06.2024)",
                                                       "01 (07.2024) - 13 (06.2025)"}));
        // Index 0 is "(nicht durchführen)", so by default the run deletes nothing.
        EXPECT_EQ(f.ED_BuchLoesch->currentIndex(), 0);
        EXPECT_LINES(f.ED_KzPlan->currentText(), QStringLiteral("1 - Plankosten übernehmen"));
        click(f.BT_Start);
        protocol = f.ProtocolLines();
        EXPECT_TRUE(f.DRUCKER->isVisible());
    });
    // The checks below run after the window has closed and the menu command has returned.
    EXPECT_EQ(protocol.last(), QStringLiteral("Jahresabschluss erfolgreich.")) << protocol.join(u'\n').toStdString();
    EXPECT_EQ(text("select W1 || '|' || W2 || '|' || W3 from BRQDEF where SATZART = 'KO1'"),
              QStringLiteral("01.07.2025|30.06.2026|30.06.2025"));
    EXPECT_EQ(value("select AKTPER from K_BASIS").toInt(), 1);
    // The plan line of 202408 was carried into 202508.
    EXPECT_EQ(value("select count(*) from K_AUTOBUCH where KOSTENDEF = 'PLAN' and MONAT = 202508").toInt(), 1);
    // The data module has moved to the new year too; its start month is read as 202507.
    EXPECT_EQ(dm.FiscalYearStartMonat(), 202507);
    EXPECT_TRUE(menu->window().windowTitle().contains(QStringLiteral("2025/"))) << menu->window().windowTitle().toStdString();
    // The run leaves exactly one archive entry, whose lines equal the protocol the window showed.
    ASSERT_EQ(menu->archived.size(), 1u);
    EXPECT_EQ(menu->archived[0].subject, QStringLiteral("Jahresabschluss 2025"));
    EXPECT_TRUE(menu->archived[0].reference.startsWith(
        QStringLiteral("JAHRESABSCHLUSS|2025|01.07.2024 - 30.06.2025|03.07.2025 10:11:12|")));
    EXPECT_EQ(menu->archived[0].lines, protocol);

    // A second run offers the next year, with the choices of the first.
    open([&](TKJahresabschluss& f) {
        EXPECT_LINES(f.windowTitle(), QStringLiteral("Jahresabschluss: 2026"));
        EXPECT_LINES(f.LA_1->text(), QStringLiteral("01.07.2025 - 30.06.2026"));
        EXPECT_LINES(f.LA_3->text(), QStringLiteral("01.07.2026 - 30.06.2027"));
        // The archive table of the second window holds the entry of the first run.
        EXPECT_EQ(f.TA_Archiv->RecordCount(), 1);
    });
}

TEST_F(YearEndForm, TheOperatorChoosesWithTheKeyboard)
{
    open([&](TKJahresabschluss& f) {
        // Plan: "2 - Istkosten in Plankosten übernehmen"; deletion of the year before.
        f.ED_KzPlan->setFocus();
        // One Down on the plan combo moves from index 0 to 1, the carry-over of actual into plan;
        // on the deletion combo it selects the year before.
        QTest::keyClick(f.ED_KzPlan, Qt::Key_Down);
        f.ED_BuchLoesch->setFocus();
        QTest::keyClick(f.ED_BuchLoesch, Qt::Key_Down);
        EXPECT_EQ(f.ED_KzPlan->currentIndex(), 1);
        EXPECT_LINES(f.ED_BuchLoesch->currentText(), QStringLiteral("01 (07.2023) - 13 (06.2024)"));
        click(f.BT_Start);
    });
    // The two actual lines of 202411 are carried together into 202511: 100 + 50 = 150.
    EXPECT_EQ(value("select FIXKOST from K_AUTOBUCH where KOSTENDEF = 'PLAN' and MONAT = 202511").toDouble(), 150.0);
    // Nothing up to 202406 is left, because the year before was deleted.
    EXPECT_EQ(value("select count(*) from K_BUCH where MONAT <= 202406").toInt(), 0);
    // The closing period of the year deleted stays.
    EXPECT_EQ(value("select count(*) from K_BUCH where MONAT = 202413").toInt(), 2);
    // The choices are kept for the next time.
    open([&](TKJahresabschluss& f) { EXPECT_EQ(f.ED_KzPlan->currentIndex(), 1); });
}

// An operator of a group whose menu gives the closing forms a level below what their runs store: Start (and the year
// change's buttons) stay grey, a click starts nothing and nothing is stored, the wizard's choices neither. The month
// close at "1" may close, but not delete postings.
TEST_F(YearEndForm, TheClosingFormsStartNothingTheirLevelDoesNotAllow)
{
    struct Case {
        const char* caption;
        const char* formClass;
        int level;
        std::function<std::vector<QAbstractButton*>(vamo::forms::TsForm&)> choose; // ticks choices, gives the buttons
        std::vector<bool> enabled;
    };
    // Closing wizards expose a single Start button to check.
    const auto startOf = [](vamo::forms::TsForm& f) {
        return std::vector<QAbstractButton*>{static_cast<TKClosingWizard&>(f).BT_Start};
    };
    // Ticks CB_Abschluss if needed and sets CB_BuchLoeschen to deleting, then hands back the month
    // close's Start button.
    const auto monthClose = [](bool deleting) {
        return [deleting](vamo::forms::TsForm& f) {
            auto& m = static_cast<TKMonatsabschluss&>(f);
            if (!m.CB_Abschluss->isChecked())
                click(m.CB_Abschluss);
            if (m.CB_BuchLoeschen->isChecked() != deleting)
                click(m.CB_BuchLoeschen);
            return std::vector<QAbstractButton*>{m.BT_Start};
        };
    };
    // The year change exposes two buttons, OK and SB_NeuesWJ, hence two expected states in its
    // case.
    const auto yearChange = [](vamo::forms::TsForm& f) {
        auto& y = static_cast<TKGeschaeftsjahreswechsel&>(f);
        return std::vector<QAbstractButton*>{y.BT_OK, y.SB_NeuesWJ};
    };
    // Only the month close at level 1 without deleting postings expects an enabled button; every
    // other case expects grey buttons and a click that changes nothing.
    const std::vector<Case> cases = {
        {"Jahresabschluss", "TKJahresabschluss", 2, startOf, {false}},
        {"Vorjahres Datenübernahme", "TKVorjahresUebernahme", 2, startOf, {false}},
        {"Monatsabschluss", "TKMonatsabschluss", 3, monthClose(false), {false}},
        {"Monatsabschluss", "TKMonatsabschluss", 1, monthClose(true), {false}},
        {"Monatsabschluss", "TKMonatsabschluss", 1, monthClose(false), {true}},
        {"Jahreswechsel", "TKGeschaeftsjahreswechsel", 3, yearChange, {false, false}},
    };
    // Snapshot of the stored settings: the KO1 row and every BRQDEF row with M2 set, so a stored
    // wizard choice would change it.
    const char* stored = "select count(*) || '|' || max(W1) || max(W2) || max(W3) from BRQDEF where SATZART = 'KO1' or "
                         "M2 is not null";
    // Enters the operator group used for every case below.
    vamo::test::GroupOperator op(client);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.formClass) + " " + std::to_string(c.level));
        const QString before = text(stored);
        const int years = value("select count(*) from K_JAHRE").toInt();
        const int postings = value("select count(*) from K_BUCH").toInt();
        // Each case gets a fresh menu that gives only its form the case's level, and messages are
        // cleared so the check at the end sees only this case's messages.
        menu.reset();
        menu = std::make_unique<vamo::test::ClosingMenu>(
            vamo::test::menuWithLevels({{QString::fromLatin1(c.formClass), c.level}}));
        vamo::test::GroupOperator::enter(*menu);
        messages.clear();
        std::vector<bool> enabled;
        ASSERT_TRUE(menu->choose(QString::fromUtf8(c.caption), QString::fromLatin1(c.formClass), [&](vamo::forms::TsForm& f) {
            // The form must report the level the menu gave it.
            EXPECT_EQ(f.GetRecht(), c.level);
            const std::vector<QAbstractButton*> buttons = c.choose(f);
            for (QAbstractButton* b : buttons)
                enabled.push_back(b->isEnabled());
            // A case with an enabled button is an allowed run and is not clicked.
            if (std::find(c.enabled.begin(), c.enabled.end(), true) != c.enabled.end())
                return; // an allowed run is not started here
            for (QAbstractButton* b : buttons) {
                b->setEnabled(true); // as a click that reached it would
                click(b);
            }
        }));
        ASSERT_TRUE(menu->opened);
        EXPECT_EQ(enabled, c.enabled);
        // Settings, years, postings and archive must all be as they were before the case.
        EXPECT_EQ(text(stored), before);
        EXPECT_EQ(value("select count(*) from K_JAHRE").toInt(), years);
        EXPECT_EQ(value("select count(*) from K_BUCH").toInt(), postings);
        EXPECT_TRUE(menu->archived.empty());
        // The message with this key must not show up for any case.
        EXPECT_TRUE(messages.filter(QStringLiteral("KJAHRESWECHSEL_137")).isEmpty()) << messages.join(u'\n').toStdString();
    }
}

TEST_F(YearEndForm, PlanLinesOfTheNewYearAreToldBeforeTheStart)
{
    // The new year has a plan line of the plan editor already (journal and position 0; it was closed once): the
    // plan carry-over would overwrite it.
    client.exec(QStringLiteral("insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, HERKUNFT, "
                               "FIXKOST, VARKOST) values ('K100', 4711, 202508, 'PLAN', 0, 0, 'M', 55, 1)"));
    QStringList asked;
    int answer = mrNo;
    // Records each question as key|text and answers with answer, read at the time of asking, so
    // changing answer later affects the second open.
    setMessageSeam([&](const MessageRequest& m) {
        asked << m.key + u'|' + m.text;
        return answer;
    });
    // A plan line of the new year already exists, so the window asks before it starts.
    open([&](TKJahresabschluss& f) { click(f.BT_Start); });
    ASSERT_EQ(asked.size(), 1);
    EXPECT_LINES(asked[0], QStringLiteral("KJAHRAB_660|Das neue Wirtschaftsjahr 01.07.2025 - 30.06.2026 enthält bereits 1 "
                                          "Planzeilen. Der Vortrag überschreibt sie.\r\n\r\nJahresabschluss trotzdem starten?"));
    // No: nothing ran.
    EXPECT_EQ(text("select W1 from BRQDEF where SATZART = 'KO1'"), QStringLiteral("01.07.2024"));
    // Answered No: the existing plan line keeps its 55.
    EXPECT_EQ(value("select FIXKOST from K_AUTOBUCH where KOSTENDEF = 'PLAN' and MONAT = 202508").toDouble(), 55.0);
    EXPECT_TRUE(menu->archived.empty());

    // Only the steps chosen count: the alternative plan and the quantities of the new year are empty.
    const QDate from(2025, 7, 1), to(2026, 6, 30);
    // Counts the new year's plan lines that the chosen steps would overwrite: with {3, 2, 3, 1}
    // and {0, 2, 0, 1} none, with {3, 1, 3, 1} and {3, 2, 3, 0} the one line of 202508.
    EXPECT_EQ(nextYearPlanLines(client.db(), {3, 2, 3, 1}, from, to), 0);
    EXPECT_EQ(nextYearPlanLines(client.db(), {0, 2, 0, 1}, from, to), 0);
    EXPECT_EQ(nextYearPlanLines(client.db(), {3, 1, 3, 1}, from, to), 1);
    EXPECT_EQ(nextYearPlanLines(client.db(), {3, 2, 3, 0}, from, to), 1);

    // Yes: the run carries over.
    answer = mrYes;
    asked.clear();
    open([&](TKJahresabschluss& f) { click(f.BT_Start); });
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(value("select count(*) from K_AUTOBUCH where KOSTENDEF = 'PLAN' and MONAT = 202508").toInt(), 1);
    EXPECT_EQ(value("select FIXKOST from K_AUTOBUCH where KOSTENDEF = 'PLAN' and MONAT = 202508").toDouble(), 20.0);
    EXPECT_EQ(text("select W1 from BRQDEF where SATZART = 'KO1'"), QStringLiteral("01.07.2025"));
}

TEST_F(YearEndForm, OtherSessionsCloseTheWindow)
{
    // A live logon row of another program, on its own connection to the client, which the
    // year-end's check of other programs finds.
    vamo::test::LiveLockRows others(client.path(), vamo::test::embeddedParams());
    others.session(QStringLiteral("S3-FIBU"), QStringLiteral("HUBER"), QStringLiteral("PC3"),
                   QDateTime(QDate(2025, 2, 3), QTime(8, 0)));
    // The window closes itself after the message: the menu command returns.
    open([&](TKJahresabschluss& f) { click(f.BT_Start); });
    // Exactly one message, the refusal; the window closes after it, so the menu command returns.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("KJAHRAB_93|Der Jahresabschluss kann nur durchgeführt werden")));
    EXPECT_EQ(text("select W1 from BRQDEF where SATZART = 'KO1'"), QStringLiteral("01.07.2024"));
    EXPECT_TRUE(menu->archived.empty());
}

// From its check of other programs (before its questions) to its commit the year-end keeps others out: a logon in
// the middle of the run is refused and names the run, its operator and computer; a program whose logon row got
// past the gate and that stores a posting of the year makes the run take everything back, and the posting stays.
TEST_F(YearEndForm, NobodyLogsOnWhileTheYearEndRuns)
{
    // The computer name is set so that a refused logon can name the run's computer, PC1.
    BasisDefs().SetValue(QStringLiteral("RechnerName"), QStringLiteral("PC1"));
    vamo::test::LateProgram huber(client);
    // In the first pass the late program's logon row slips past the gate; in the second it tries a
    // regular logon while the run holds the gate.
    for (const bool slipsIn : {true, false}) {
        SCOPED_TRACE(slipsIn ? "past the gate" : "at the logon");
        messages.clear();
        bool loggedOn = false;
        QStringList protocol;
        open([&](TKJahresabschluss& f) {
            f.ED_BuchLoesch->setCurrentIndex(2);
            // The hook acts only at "before commit", after the run's changes and before they are
            // committed.
            f.Hook = [&](const QString& point) {
                if (point != QStringLiteral("before commit"))
                    return;
                // slipIn always counts as logged on (the comma expression yields true), while
                // logOn reports whether the gate let it in; only a logged-on program posts.
                loggedOn = slipsIn ? (huber.slipIn(), true) : huber.logOn();
                if (loggedOn)
                    huber.post(500, QDate(2025, 3, 20));
            };
            click(f.BT_Start);
            protocol = f.ProtocolLines();
        });
        // The slipped-in posting makes the run roll back everything: the year stays and the late
        // posting of journal 500 is kept.
        if (slipsIn) {
            EXPECT_EQ(protocol.last(), QStringLiteral("Jahresabschluss fehlgeschlagen, nichts geändert."))
                << protocol.join(u'\n').toStdString();
            EXPECT_TRUE(protocol.join(u'\n').contains(QStringLiteral("HUBER_VAMO an Rechner PC3")))
                << protocol.join(u'\n').toStdString();
            EXPECT_EQ(text("select W1 from BRQDEF where SATZART = 'KO1'"), QStringLiteral("01.07.2024"));
            EXPECT_EQ(value("select count(*) from K_BUCH where JOURNALNR = 500").toInt(), 1);
            // Logs the late program off so the second pass starts without its logon row.
            huber.logOff();
        } else {
            EXPECT_FALSE(loggedOn);
            // The refusal names the running year-end, its operator and its computer.
            EXPECT_TRUE(messages.join(u'\n').contains(QStringLiteral("Jahresabschluss 2025 läuft seit")) &&
                        messages.join(u'\n').contains(QStringLiteral("ME-VAMO an Rechner PC1")))
                << messages.join(u'\n').toStdString();
            EXPECT_EQ(protocol.last(), QStringLiteral("Jahresabschluss erfolgreich.")) << protocol.join(u'\n').toStdString();
            EXPECT_EQ(text("select W1 from BRQDEF where SATZART = 'KO1'"), QStringLiteral("01.07.2025"));
            // After the successful run no logon row under '$BEDIENER$' is left.
            EXPECT_EQ(value("select count(*) from LOCKING where DATEI = '$BEDIENER$'").toInt(), 0);
        }
        EXPECT_EQ(value("select count(*) from LOCKING where DATEI = '$ABSCHLUSS$'").toInt(), 0) << "the gate is let go";
    }
}

// --- Killed at its points

constexpr int kYearEndAccounts = 300;

// Adds kYearEndAccounts plan lines for accounts K1000 upward in 202409, all with journal and
// position 0, so the copy step has enough rows for a kill at "copy 100".
void fillKillClient(vamo::test::ClientDb& client)
{
    vamo::test::fillClosingClient(client);
    fillYearData(client);
    client.exec(QStringLiteral("execute block as declare i integer = 0; declare j integer; begin while (i < %1) do begin j = 1000 + i; "
                               "insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, HERKUNFT, "
                               "FIXKOST, VARKOST) values ('K' || :j, 4711, 202409, 'PLAN', 0, 0, 'M', 10, 0); "
                               "i = i + 1; end end")
                    .arg(kYearEndAccounts));
}

TEST(YearEndKill, Child)
{
    // killDatabase is empty unless a kill test started this process as its child.
    if (vamo::test::killDatabase().isEmpty())
        GTEST_SKIP() << "runs only as the child of a kill test";
    TsDatabase db;
    db.Open(vamo::test::killDatabase(), vamo::test::embeddedParams());
    QTemporaryDir folder;
    TBasisDefs defs;
    defs.Database = &db;
    defs.SetValue(QStringLiteral("MandPfad"), folder.path() + QLatin1Char('/'));
    vamo::datamodule::TDM_Vamo dm{defs, &db};
    dm.LoadClientSettings();
    ClosingYearRun r(dm);
    // stopHere is called at every named point the run passes, so the parent can stop the child
    // there.
    r.Hook = [](const QString& point) { vamo::test::stopHere(point); };
    // Positions {0, 0, 0, 0} carry every step, and the range deletes the year before.
    const RunOutcome outcome = r.YearEnd({{0, 0, 0, 0}, QStringLiteral("01 (07.2023) - 13 (06.2024)"),
                                          QStringLiteral("01 (07.2023) - 13 (06.2024)"), true, false});
    if (outcome == RunOutcome::Done)
        vamo::test::sayFinished();
}

TEST(YearEndKill, KilledAnywhereLeavesTheClientAsBefore)
{
    vamo::test::ClientDb client;
    if (const QString missing = vamo::test::missingServerFunctions(client); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    fillKillClient(client);
    const QStringList before = vamo::test::dumpTables(client.db());
    // At each point the killed child must leave every table exactly as it was before.
    for (const char* point : {"copy 100", "between deletes", "before commit"}) {
        SCOPED_TRACE(point);
        // runChild starts the child on the client's database file and names the point it should be
        // stopped at.
        const auto killed =
            vamo::test::runChild(client.db(), client.path(), QStringLiteral("YearEndKill.Child"), QString::fromLatin1(point));
        EXPECT_TRUE(killed.stopped) << killed.output.toStdString();
        EXPECT_EQ(vamo::test::dumpTables(client.db()), before);
    }
    // Run to its end, it carries, deletes and switches.
    const auto done = vamo::test::runChild(client.db(), client.path(), QStringLiteral("YearEndKill.Child"), QStringLiteral("none"));
    EXPECT_TRUE(done.finished) << done.output.toStdString();
    EXPECT_NE(vamo::test::dumpTables(client.db()), before);
    // 300 carried plan lines of the accounts added in fillKillClient, plus the alternative plan
    // line of 202409 from fillYearData: 300 + 1.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_AUTOBUCH where MONAT = 202509")).toInt(),
              kYearEndAccounts + 1);
    EXPECT_EQ(client.value(QStringLiteral("select W1 from BRQDEF where SATZART = 'KO1'")).toString().trimmed(),
              QStringLiteral("01.07.2025"));
}

// The exports of a year-end killed after them: no file that looks like an export of deleted rows, and the next run
// writes its files under their names.
TEST(YearEndKill, ExportChild)
{
    if (vamo::test::killDatabase().isEmpty())
        GTEST_SKIP() << "runs only as the child of a kill test";
    TsDatabase db;
    db.Open(vamo::test::killDatabase(), vamo::test::embeddedParams());
    TBasisDefs defs;
    defs.Database = &db;
    // The client folder is "mandant" beside the database, the same folder YearEndExportKill lists.
    defs.SetValue(QStringLiteral("MandPfad"), QFileInfo(vamo::test::killDatabase()).absolutePath() + QStringLiteral("/mandant/"));
    vamo::datamodule::TDM_Vamo dm{defs, &db};
    dm.LoadClientSettings();
    ClosingYearRun r(dm);
    r.Hook = [](const QString& point) { vamo::test::stopHere(point); };
    const RunOutcome outcome = r.YearEnd({{3, 2, 3, 1}, QStringLiteral("01 (07.2023) - 13 (06.2024)"),
                                          QStringLiteral("01 (07.2023) - 13 (06.2024)"), true, false});
    // Prints the protocol to standard output, where the parent checks its lines.
    std::fputs(qPrintable(r.Lines().join(u'\n') + u'\n'), stdout);
    if (outcome == RunOutcome::Done)
        vamo::test::sayFinished();
}

// A year-end without a deletion, into the client folder "mandant" beside the database.
TEST(YearEndKill, ChildWithoutDeletion)
{
    if (vamo::test::killDatabase().isEmpty())
        GTEST_SKIP() << "runs only as the child of a kill test";
    TsDatabase db;
    db.Open(vamo::test::killDatabase(), vamo::test::embeddedParams());
    TBasisDefs defs;
    defs.Database = &db;
    defs.SetValue(QStringLiteral("MandPfad"), QFileInfo(vamo::test::killDatabase()).absolutePath() + QStringLiteral("/mandant/"));
    vamo::datamodule::TDM_Vamo dm{defs, &db};
    dm.LoadClientSettings();
    ClosingYearRun r(dm);
    // No Hook is set, so this child can only run to its end; it deletes nothing.
    const RunOutcome outcome = r.YearEnd({{3, 2, 3, 1}, {}, {}, true, false});
    std::fputs(qPrintable(r.Lines().join(u'\n') + u'\n'), stdout);
    if (outcome == RunOutcome::Done)
        vamo::test::sayFinished();
}

// The closing client with the year's data and the client folder "mandant" beside its database, where the export
// child writes its files.
class YearEndExportKill : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const QString missing = vamo::test::missingServerFunctions(client); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        vamo::test::fillClosingClient(client);
        fillYearData(client);
        // Creates the "mandant" folder, because the children write their exports into it.
        ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    }
    // Lists the files whose name contains "Buchungen" sorted by name, work files with a leading
    // "~" and ident postings included.
    QStringList exports() const { return folder.entryList({QStringLiteral("*Buchungen*")}, QDir::Files, QDir::Name); }

    vamo::test::ClientDb client;
    const QDir folder{QFileInfo(client.path()).absolutePath() + QStringLiteral("/mandant")};
};

TEST_F(YearEndExportKill, KilledAfterItsExportsLeavesNoExportFile)
{
    // Both points come after the exports and before the commit, so the deletion is rolled back
    // while the work files stay on disk.
    for (const char* point : {"between deletes", "before commit"}) {
        SCOPED_TRACE(point);
        const auto killed = vamo::test::runChild(client.db(), client.path(), QStringLiteral("YearEndKill.ExportChild"),
                                                 QString::fromLatin1(point));
        EXPECT_TRUE(killed.stopped) << killed.output.toStdString();
        // The killed run's own export is still a work file.
        EXPECT_TRUE(exports().contains(QStringLiteral("~Buchungen_01.07.2024 - 30.06.2025.XML")));
        // The posting of 202406 is still there, because the killed run's deletion did not commit.
        EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_BUCH where MONAT = 202406")).toInt(), 1);
    }
    const auto done = vamo::test::runChild(client.db(), client.path(), QStringLiteral("YearEndKill.ExportChild"),
                                           QStringLiteral("none"));
    EXPECT_TRUE(done.finished) << done.output.toStdString();
    // The work files the killed runs left hold rows whose deletion was rolled back: they are removed (the first by
    // the second killed run), and the rows are exported once, by the run that deletes them.
    for (const char* name : {"~Buchungen_01.07.2024 - 30.06.2025.XML", "~Identbuchungen_01.07.2024 - 30.06.2025.XML"})
        EXPECT_TRUE(done.output.contains(QByteArray("  Exportdatei ") + name
                                         + " eines abgebrochenen Laufs entfernt: seine Löschung wurde zurückgenommen, "
                                           "die Buchungen sind noch da.\n"))
            << done.output.toStdString();
    // No work file is published under its final name, because the rows in them were never deleted.
    EXPECT_FALSE(done.output.contains("gesichert als")) << done.output.toStdString();
    EXPECT_EQ(exports(), (QStringList{QStringLiteral("Buchungen_01.07.2024 - 30.06.2025.XML"),
                                      QStringLiteral("Identbuchungen_01.07.2024 - 30.06.2025.XML")}));
    EXPECT_EQ(monthsInFile(folder.filePath(QStringLiteral("Buchungen_01.07.2024 - 30.06.2025.XML"))), QList<int>{202406});
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_BUCH where MONAT = 202406")).toInt(), 0);
    // After the finished run no KEX row is left in BRQDEF.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from BRQDEF where SATZART = 'KEX'")).toInt(), 0);
}

// Killed after the commit, before its exports got their names: the next run publishes the work files under their
// names and says so, so that the deleted rows are in those files.
TEST_F(YearEndExportKill, KilledAfterTheCommitKeepsItsExports)
{
    const auto killed = vamo::test::runChild(client.db(), client.path(), QStringLiteral("YearEndKill.ExportChild"),
                                             QStringLiteral("after commit"));
    EXPECT_TRUE(killed.stopped) << killed.output.toStdString();
    // The commit happened: the posting of 202406 is gone, while the exports still carry their work
    // names.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_BUCH where MONAT = 202406")).toInt(), 0);
    EXPECT_EQ(exports(), (QStringList{QStringLiteral("~Buchungen_01.07.2024 - 30.06.2025.XML"),
                                      QStringLiteral("~Identbuchungen_01.07.2024 - 30.06.2025.XML")}));

    // The next run closes the next year; it finds the work files first.
    const auto next = vamo::test::runChild(client.db(), client.path(), QStringLiteral("YearEndKill.ExportChild"),
                                           QStringLiteral("none"));
    EXPECT_TRUE(next.finished) << next.output.toStdString();
    for (const char* name : {"Buchungen_01.07.2024 - 30.06.2025.XML", "Identbuchungen_01.07.2024 - 30.06.2025.XML"})
        EXPECT_TRUE(next.output.contains(QByteArray("  Exportdatei eines abgebrochenen Laufs gesichert als ") + name + '\n'))
            << next.output.toStdString();
    EXPECT_EQ(exports(), (QStringList{QStringLiteral("Buchungen_01.07.2024 - 30.06.2025.XML"),
                                      QStringLiteral("Identbuchungen_01.07.2024 - 30.06.2025.XML")}));
    EXPECT_EQ(monthsInFile(folder.filePath(QStringLiteral("Buchungen_01.07.2024 - 30.06.2025.XML"))), QList<int>{202406});
    EXPECT_EQ(monthsInFile(folder.filePath(QStringLiteral("Identbuchungen_01.07.2024 - 30.06.2025.XML"))),
              QList<int>{202406});
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from BRQDEF where SATZART = 'KEX'")).toInt(), 0);
}

// A month close's deletion killed after its commit left its export under the work name: a year-end without a
// deletion of its own publishes it first and says so.
TEST_F(YearEndExportKill, AYearEndWithoutDeletionPublishesTheExportLeftFirst)
{
    // A month-close child killed after its commit leaves its export under the work name.
    const auto killed = vamo::test::runChild(client.db(), client.path(), QStringLiteral("MonthCloseKill.Child"),
                                             QStringLiteral("after commit"));
    EXPECT_TRUE(killed.stopped) << killed.output.toStdString();
    ASSERT_EQ(exports(), QStringList{QStringLiteral("~Buchungen_31.01.2025.XML")});

    const auto next = vamo::test::runChild(client.db(), client.path(), QStringLiteral("YearEndKill.ChildWithoutDeletion"),
                                           QStringLiteral("none"));
    EXPECT_TRUE(next.finished) << next.output.toStdString();
    EXPECT_TRUE(next.output.contains("  Exportdatei eines abgebrochenen Laufs gesichert als Buchungen_31.01.2025.XML\n"))
        << next.output.toStdString();
    EXPECT_TRUE(next.output.contains("Jahresabschluss erfolgreich.\n")) << next.output.toStdString();
    // Only the published month-close export is in the folder, since this year-end writes no export
    // of its own.
    EXPECT_EQ(exports(), QStringList{QStringLiteral("Buchungen_31.01.2025.XML")});
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from BRQDEF where SATZART = 'KEX'")).toInt(), 0);
}

} // namespace
