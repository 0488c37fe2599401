// Postings, ILV postings and ident postings of the old client on a small fixture.
#include "converter/steps/PostingConversion.h"
#include "converter/tests/steps/StepTestSupport.h"
#include "framework/data/MemTable.h"
#include "framework/formats/DataSetXml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include "framework/core/Errors.h"
#include <gtest/gtest.h>

using namespace vamo::converter;
using vamo::test::OldRecord;

namespace {

// The section name in the old layout under which the posting record's fields are placed.
const QString S = QStringLiteral("ALT_BUCH");
using Rows = std::vector<QVariantList>;

// Builds a 110-byte KBUCH020 posting on the debit side (KZSH S) with journal flag J. The date is
// written as DDMMYY at offset 23 and the period is right-aligned; origin and booking default to M.
OldRecord posting(const QString& account, double costType, const QDate& date, int period, double amount,
                  const QString& origin = QStringLiteral("M"), const QString& booking = QStringLiteral("M"))
{
    OldRecord p(110);
    p.set(S, "JOURNALKZ", "J")
        .set(S, "HERKUNFT", origin)
        .set(S, "KTNR", account)
        .number(S, "KOARTNR", costType, 2)
        .ddmmyy(23, date)
        .set(S, "BUTEXT", "Text")
        .set(S, "KZSH", "S")
        .number(S, "BETRAG", amount)
        .set(S, "BUCHART", booking)
        .set(S, "PERIODE", QString::number(period), OldRecord::Align::Right);
    return p;
}

} // namespace

// Eight records go in and five come out. Left out are the ILV posting (origin M, booking A), the
// one without an account, and the one whose cost type 0.001 is written with two decimals and so
// becomes zero.
TEST(stepsPostings, PostingsWithTheirOriginImportNumberAndMonth)
{
    test::StepClient t;
    OldRecord imported = posting("K1000", 4000, QDate(2004, 9, 15), 3, 100);
    imported.set(S, "KZIMPORT", "C");
    OldRecord invoice = posting("K1000", 4000, QDate(2005, 1, 10), 7, 200);
    invoice.set(S, "KZLOMIRA", "R");
    OldRecord statistical = posting("T4711", 4100, QDate(2005, 2, 1), 8, 300);
    // The statistical posting also carries a fixed/variable flag and a counter account, which are
    // checked on the third row.
    statistical.set(S, "STATIST", "T").set(S, "KZFIXVAR", "F").set(S, "GKTNR", "K2000");
    t.write("KBUCH020.DAT", 110,
            {imported, invoice, statistical, posting("K1000", 4000, QDate(2005, 3, 1), 9, 400, "F", "A"),
             posting("K1000", 4000, QDate(2005, 3, 2), 9, 500, "U"),
             posting("K1000", 4000, QDate(2005, 3, 3), 9, 600, "M", "A"),  // ILV posting: not here
             posting("", 4000, QDate(2005, 3, 4), 9, 700),                 // no account
             posting("K1000", 0.001, QDate(2005, 3, 5), 9, 800)});        // no cost type
    ASSERT_TRUE(t.step(ImportPostings));
    const auto rows = t.rows("select BETRAG, HERKUNFT, IMPORTNR, BELEGART, MONAT, BUDATUM, BTRFIXVAR, GKTNR, KTNR, "
                             "AENDBED from K_BUCH order by BETRAG");
    ASSERT_EQ(rows.size(), 5u);
    struct Want {
        double amount;
        const char* herkunft;
        int importNr;
        QVariant belegart;
        int month;
    };
    // The rows are ordered by amount. The F/A posting of 400 gets E with import number 22, as
    // postingOriginOf gives for that pair.
    const Want want[] = {{100, "E", 3, QVariant(), 200409},
                         {200, "E", 0, "RE", 200501},
                         {300, "MS", 0, QVariant(), 200502},
                         {400, "E", 22, QVariant(), 200503},
                         {500, "MU", 0, QVariant(), 200503}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_DOUBLE_EQ(rows[i][0].toDouble(), want[i].amount);
        EXPECT_EQ(rows[i][1].toString().trimmed(), want[i].herkunft) << want[i].amount;
        EXPECT_EQ(rows[i][2].toInt(), want[i].importNr) << want[i].amount;
        EXPECT_EQ(rows[i][3].isNull(), want[i].belegart.isNull()) << want[i].amount;
        EXPECT_EQ(rows[i][4].toInt(), want[i].month) << want[i].amount;
        EXPECT_EQ(rows[i][9].toString().trimmed(), "TEST");
    }
    EXPECT_EQ(rows[0][5].toDate(), QDate(2004, 9, 15));
    EXPECT_EQ(rows[2][6].toString().trimmed(), "F");
    EXPECT_EQ(rows[2][7].toString().trimmed(), "K2000");
    EXPECT_EQ(rows[2][8].toString().trimmed(), "T4711");
    // A posting without these fields leaves BTRFIXVAR and GKTNR null, not blank.
    EXPECT_TRUE(rows[0][6].isNull());
    EXPECT_TRUE(rows[0][7].isNull());
    // Only the F/A posting is external, and it is enough to set this flag.
    EXPECT_TRUE(t.c.values.externalPostingsFound);
    EXPECT_TRUE(t.logged("5 importiert"));

    // The journal numbers drawn form one block of the step.
    ASSERT_EQ(t.c.values.journalBlocks.size(), 1u);
    // One block covers every journal number the step drew, and its bounds equal the table's lowest
    // and highest JOURNALNR.
    const JournalBlock& block = t.c.values.journalBlocks.front();
    EXPECT_EQ(block.table, "K_BUCH");
    EXPECT_EQ(block.fiscalYear, "01.07.2004 - 30.06.2005");
    EXPECT_EQ(t.value("select min(JOURNALNR) from K_BUCH").toLongLong(), block.first);
    EXPECT_EQ(t.value("select max(JOURNALNR) from K_BUCH").toLongLong(), block.last);
}

// With importImportedPostings off, the imported posting dated in the current fiscal year is
// dropped. The imported posting from May 2004, in the year before, is kept as 200405, along with
// the ordinary posting of 300.
TEST(stepsPostings, ImportedPostingsOfTheCurrentYearCanBeLeftOut)
{
    test::StepClient t;
    t.c.input.importImportedPostings = false;
    OldRecord current = posting("K1000", 4000, QDate(2004, 9, 15), 3, 100);
    current.set(S, "KZIMPORT", "A");
    OldRecord earlier = posting("K1000", 4000, QDate(2004, 5, 15), 11, 200);
    earlier.set(S, "KZIMPORT", "A");
    t.write("KBUCH020.DAT", 110, {current, earlier, posting("K1000", 4000, QDate(2004, 9, 16), 3, 300)});
    ASSERT_TRUE(t.step(ImportPostings));
    const auto rows = t.rows("select BETRAG, MONAT from K_BUCH order by BETRAG");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_DOUBLE_EQ(rows[0][0].toDouble(), 200);
    EXPECT_EQ(rows[0][1].toInt(), 200405);
    EXPECT_DOUBLE_EQ(rows[1][0].toDouble(), 300);
}

// A missing old file ends the step as done and is no error of the run; a file that is there and cannot be read
// (here a folder of that name) is one.
TEST(stepsPostings, MissingFileEndsTheStepAsDone)
{
    // No KBUCH020.DAT exists yet, so the step only logs the message and inserts nothing.
    test::StepClient t;
    EXPECT_TRUE(t.step(ImportPostings));
    EXPECT_TRUE(t.logged("Datei KBUCH020.DAT konnte nicht geöffnet werden!"));
    EXPECT_EQ(t.value("select count(*) from K_BUCH").toInt(), 0);
    EXPECT_EQ(t.db.dm.ErrorCount(), 0);

    // A folder named like the file exists but cannot be read as one, so the step still returns
    // true but counts one error.
    ASSERT_TRUE(QDir(t.folder()).mkpath(QStringLiteral("KBUCH020.DAT")));
    EXPECT_TRUE(t.step(ImportPostings));
    EXPECT_EQ(t.db.dm.ErrorCount(), 1);
}

// The trailing true on the second write and on the second step puts a single ordinary posting into
// the year 2003/2004 and runs that year.
TEST(stepsPostings, IlvPostingsGoToAFilePerFiscalYear)
{
    test::StepClient t;
    t.write("KBUCH020.DAT", 110,
            {posting("K1000", 4000, QDate(2004, 9, 15), 3, 100, "M", "A"), posting("K1000", 4000, QDate(2004, 9, 15), 3, 200),
             posting("K2000", 4000, QDate(2004, 10, 1), 4, 300, "F", "A")});
    t.write("KBUCH020.DAT", 110, {posting("K1000", 4000, QDate(2003, 8, 1), 2, 400)}, true);
    ASSERT_TRUE(t.step(ExportIlvPostings));
    ASSERT_TRUE(t.step(ExportIlvPostings, true));
    EXPECT_TRUE(t.logged("Importiere Buchungen aus Geschäftsjahr 01.07.2004 - 30.06.2005"));

    QFile current(QDir(t.client.path()).filePath("ILV Buchungen 01.07.2004-30.06.2005.xml"));
    ASSERT_TRUE(current.open(QIODevice::ReadOnly));
    TMemTable table;
    ASSERT_TRUE(vamo::exchange::readDatenXml(current, table, QString()).has_value());
    // Only the M/A posting is an ILV posting. The M/M posting of 200 is ordinary and the F/A
    // posting of 300 is external, so neither appears, and the ILV row carries HERKUNFT MU.
    ASSERT_EQ(table.RecordCount(), 1);
    table.First();
    EXPECT_EQ(table.FieldByName("HERKUNFT").AsString(), "MU");
    EXPECT_EQ(table.FieldByName("BUCHDATUM").AsString(), "15.09.2004");
    EXPECT_EQ(table.FieldByName("MONAT").AsString(), "200409");
    EXPECT_EQ(table.FieldByName("KTNR").AsString(), "K1000");

    // The earlier year without ILV postings still gets its file.
    QFile previous(QDir(t.client.path()).filePath("ILV Buchungen 01.07.2003-30.06.2004.xml"));
    ASSERT_TRUE(previous.open(QIODevice::ReadOnly));
    const QByteArray text = previous.readAll();
    EXPECT_TRUE(text.contains("ILV"));
    EXPECT_FALSE(text.contains("<ROW"));
    // Exactly the two XML files, one per fiscal year run.
    EXPECT_EQ(QDir(t.client.path()).entryList(QDir::Files).size(), 2); // no temporary file left
    // The client's postings: no other user of the computer reads them.
    EXPECT_EQ(current.permissions() & 0x0077, QFileDevice::Permissions{});
    EXPECT_EQ(previous.permissions() & 0x0077, QFileDevice::Permissions{});
}

TEST(stepsPostings, IdentPostings)
{
    test::StepClient t;
    // NKOMMAMENGEN 1 allows one quantity decimal, which rounds 8.26 to 8.3.
    t.db.client.exec("insert into K_BASIS (LFDNR, NKOMMAMENGEN) values (1, '1')");
    const QString I = QStringLiteral("K_IDENTBUCH");
    // Builds an ident record: the origin at byte 2, the import letter at 89, the kind at 90 and
    // period " 3" at 109. With a July–June year, period 3 is September, so the month is 200409.
    const auto ident = [&](char origin, char kind, const QString& letter, double quantity, int leistnr) {
        OldRecord r(110);
        r.raw(2, QString(QLatin1Char(origin)))
            .set(I, "IDENTNR", "ID-1")
            .set(I, "LEISTNR", QString::number(leistnr), OldRecord::Align::Right)
            .set(I, "BUCHTEXT", "Laufzeit")
            .number(I, "BUCHMENGE", quantity, 3)
            .set(I, "EMPFKTNR", "TAUFTRAG1")
            .set(I, "KTNR", "K2000")
            .ddmmyy(23, QDate(2004, 9, 30))
            .raw(89, letter)
            .raw(90, QString(QLatin1Char(kind)))
            .raw(109, " 3");
        return r;
    };
    // Activity 12 of cost centre 2000 was reassigned to 40.
    test::reassignActivity(t.db.dm, 12, 40, 2000);
    t.write("KLABU020.DAT", 110,
            {ident('E', 'M', " ", 8.26, 12), ident('U', 'M', " ", 1, 7), ident('E', 'X', "b", 2, 7), ident('E', 'X', "C", 3, 7)});
    ASSERT_TRUE(t.step(ImportIdentPostings));
    const auto rows = t.rows("select BUCHMENGE, HERKUNFT, IMPORTNR, LEISTNR, MONAT, BUCHDATUM from K_IDENTBUCH order by "
                             "BUCHMENGE");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_DOUBLE_EQ(rows[0][0].toDouble(), 1);
    EXPECT_EQ(rows[0][1].toString().trimmed(), "MU");
    EXPECT_EQ(rows[1][1].toString().trimmed(), "E");
    // Letter b gives import number 21 and letter C gives 3, matching ImportNumberOf.
    EXPECT_EQ(rows[1][2].toInt(), 21);
    EXPECT_EQ(rows[2][2].toInt(), 3);
    EXPECT_DOUBLE_EQ(rows[3][0].toDouble(), 8.3); // one quantity decimal
    EXPECT_EQ(rows[3][1].toString().trimmed(), "M");
    // The record's activity 12 on K2000 is written as 40 because of the reassignment.
    EXPECT_EQ(rows[3][3].toInt(), 40);
    EXPECT_EQ(rows[3][4].toInt(), 200409);
    EXPECT_EQ(rows[3][5].toDate(), QDate(2004, 9, 30));
    EXPECT_TRUE(t.c.values.invoiceIdentPostingsFound);
    // Every ident posting gives its quantity line.
    EXPECT_EQ(t.value("select count(*) from K_MENGEN where SATZART = 'I'").toInt(), 4);
}

TEST(stepsPostings, DemoOldClientPostingsOfThreeYears)
{
    test::StepClient t;
    const QString latest = vamo::test::writeDemoOldClient(t.old.path());
    const QDir data = QFileInfo(latest).dir();
    // The run's current fiscal year is 1997, the last of the three checked years, and currentIndex
    // 2 points at it.
    t.run.YearStart = QDate(1997, 1, 1);
    t.run.YearEnd = QDate(1997, 12, 31);
    t.c.input.years.clear();
    for (int i = 0; i < 3; ++i)
        t.c.input.years.push_back({1995 + i, i, QStringLiteral("01.01.%1").arg(1995 + i), QStringLiteral("31.12.%1").arg(1995 + i),
                                   data.filePath(QStringLiteral("KOST9%1").arg(5 + i))});
    t.c.input.checked = {true, true, true};
    t.c.input.currentIndex = 2;
    t.run.CheckedYears = 3;
    // Both steps run per year inside one BeginStep/EndStep(true) pair, oldest year first.
    const auto convert = [&] {
        for (const FiscalYearRow& year : t.c.input.years) {
            t.db.dm.BeginStep();
            ASSERT_TRUE(ImportPostings(t.c, year.Datenpfad));
            ASSERT_TRUE(ExportIlvPostings(t.c, year.Datenpfad));
            t.db.dm.EndStep(true);
        }
    };
    // Per account and month the signed sum of the converted postings is that of the old postings of the month:
    // each year's step keeps the years converted before it, also when the whole conversion runs a second time.
    Rows want;
    for (int i = 0; i < 3; ++i)
        for (int month = 1; month <= 3; ++month)
            want.push_back({"K1000", (1995 + i) * 100 + month, 1000.0 * month + i});
    const auto check = [&](const char* pass) {
        const auto got = t.rows("select KTNR, MONAT, sum(case when KZSH = 'H' then -BETRAG else BETRAG end) from K_BUCH "
                                "group by KTNR, MONAT order by KTNR, MONAT");
        ASSERT_EQ(got.size(), want.size()) << pass;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i][0].toString().trimmed(), want[i][0].toString()) << pass;
            EXPECT_EQ(got[i][1].toInt(), want[i][1].toInt()) << pass;
            EXPECT_DOUBLE_EQ(got[i][2].toDouble(), want[i][2].toDouble()) << pass;
        }
    };
    convert();
    check("once");
    // One journal block and one ILV file for each of the three years.
    EXPECT_EQ(t.c.values.journalBlocks.size(), 3u);
    EXPECT_EQ(QDir(t.client.path()).entryList({"ILV Buchungen *.xml"}, QDir::Files).size(), 3);
    // Each year's journal block is filed under that year.
    const auto ledger = [&] {
        // The ledger keeps one BRQDEF row per year with SATZART KKV and IND2 BUCHUNGEN. The year
        // is in IND1 and the block's first and last journal numbers are in W0 and W1.
        return t.rows("select trim(IND1), W0, W1 from BRQDEF where SATZART = 'KKV' and IND2 = 'BUCHUNGEN' order by 1");
    };
    const Rows first = ledger();
    ASSERT_EQ(first.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const JournalBlock& b = t.c.values.journalBlocks[i];
        EXPECT_EQ(first[i], (QVariantList{QString::number(1995 + i), QString::number(b.first), QString::number(b.last)}));
    }
    convert();
    check("twice");
    const Rows second = ledger();
    ASSERT_EQ(second.size(), 3u);
    // The second run draws new journal numbers, so the ledger rows change while the sums per month
    // stay as they were.
    EXPECT_NE(second, first); // the second run's journal numbers
}

TEST(stepsPostings, ACancelledSecondRunKeepsTheFirstRunsPostingsAndLedger)
{
    test::StepClient t;
    t.write("KBUCH020.DAT", 110,
            {posting("K1000", 4000, QDate(2004, 9, 15), 3, 100), posting("K1000", 4000, QDate(2004, 9, 16), 3, 200)});
    StepOperations ops;
    // wireValueSteps binds the step operations to the client, so importPostings runs the way a run
    // calls it.
    wireValueSteps(ops, t.c);
    const auto postings = [&] { return t.rows("select JOURNALNR, BETRAG from K_BUCH order by JOURNALNR"); };
    const auto ledger = [&] { return t.rows("select IND1, IND2, IND3, W0, W1 from BRQDEF where SATZART = 'KKV'"); };
    t.db.dm.BeginStep();
    ASSERT_TRUE(ops.importPostings(t.folder()));
    t.db.dm.EndStep(true);
    const Rows once = postings();
    const Rows recorded = ledger();
    ASSERT_EQ(once.size(), 2u);
    ASSERT_EQ(recorded.size(), 1u);

    // Cancel is set before the second step starts. The step returns false and EndStep(false) drops
    // its work, so the first run's postings and its single ledger row stay unchanged.
    t.run.CancelRequested = true;
    t.db.dm.BeginStep();
    EXPECT_FALSE(ops.importPostings(t.folder()));
    t.db.dm.EndStep(false);
    EXPECT_EQ(postings(), once);
    EXPECT_EQ(ledger(), recorded);
}

TEST(stepsPostings, CancellingFailsTheStepAndKeepsNothing)
{
    test::StepClient t;
    // Cancelled in the very first run, the step logs the cancel and leaves K_BUCH empty.
    t.write("KBUCH020.DAT", 110, {posting("K1000", 4000, QDate(2004, 9, 15), 3, 100)});
    StepOperations ops;
    wireValueSteps(ops, t.c);
    t.run.CancelRequested = true;
    t.db.dm.BeginStep();
    EXPECT_FALSE(ops.importPostings(t.folder()));
    t.db.dm.EndStep(false);
    EXPECT_TRUE(t.logged("Konvertierung abgebrochen!"));
    EXPECT_EQ(t.value("select count(*) from K_BUCH").toInt(), 0);
}

// Converted again, the earlier ident postings are deleted part by part with the window's events processed in
// between: a click on Cancel is answered before they are all gone, and the step keeps them.
TEST(stepsPostings, CancelIsAnsweredWhileEarlierIdentPostingsAreDeleted)
{
    test::StepClient t;
    const QString I = QStringLiteral("K_IDENTBUCH");
    std::vector<OldRecord> records;
    // 3000 postings make the later deletion take several parts, so events are processed between
    // them.
    for (int i = 0; i < 3000; ++i) {
        OldRecord r(110);
        r.raw(2, "E")
            .set(I, "IDENTNR", "ID-1")
            .set(I, "LEISTNR", "7", OldRecord::Align::Right)
            .number(I, "BUCHMENGE", 1, 3)
            .set(I, "EMPFKTNR", "TAUFTRAG1")
            .set(I, "KTNR", "K2000")
            .ddmmyy(23, QDate(2004, 9, 30))
            .raw(90, "M")
            .raw(109, " 3");
        records.push_back(std::move(r));
    }
    t.write("KLABU020.DAT", 110, records);
    ASSERT_TRUE(t.step(ImportIdentPostings));
    ASSERT_EQ(t.value("select count(*) from K_IDENTBUCH").toInt(), 3000);

    // The click, as the window gets it: the question answered Yes, the run asked to stop.
    int leftWhenAnswered = -1;
    // A zero-time timer fires only when the window's events are processed, which here happens
    // inside the step's deletion. It counts the ident postings still present and then asks the run
    // to stop.
    QTimer::singleShot(0, [&] {
        TsStatement st(t.db.dm.IBDB, "select count(*) from K_IDENTBUCH");
        st.Execute(t.db.dm.Transaction());
        leftWhenAnswered = st.Next() ? st.Value(0).toInt() : -1;
        st.Close();
        t.run.CancelRequested = true;
    });
    // eventsProcessed is invalidated before the step runs.
    t.c.eventsProcessed.invalidate();
    bool cancelled = false;
    // During this deletion the cancel comes out as an EVamo carrying the cancel text, not as a
    // false return.
    try {
        t.step(ImportIdentPostings);
    } catch (const EVamo& e) {
        cancelled = e.text() == "Konvertierung abgebrochen!";
    }
    EXPECT_TRUE(cancelled);
    // A count above zero shows the cancel was answered before the deletion finished. All 3000 rows
    // being there afterwards shows the deletion was undone.
    EXPECT_GT(leftWhenAnswered, 0);
    EXPECT_EQ(t.value("select count(*) from K_IDENTBUCH").toInt(), 3000);
}
