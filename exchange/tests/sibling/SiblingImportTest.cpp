// Posting definitions of the sibling kinds booked through the import run on the import client.
#include "../import/ImportClient.h"
#include "../import/KilledChild.h"
#include "SiblingDb.h"

#include "exchange/import/ImportKinds.h"

#include <gtest/gtest.h>

using namespace vamo::exchange::import;
using vamo::exchange::test::ImportClient;
using vamo::exchange::test::SiblingDb;
using vamo::exchange::test::SiblingKind;

namespace {

QStringList booked(ImportClient& c)
{
    QStringList rows;
    for (const auto& r : c.client.rows(QStringLiteral(
             "select KTNR, KOARTNR, MONAT, KZSH, BETRAG, HERKUNFT from K_BUCH order by JOURNALNR")))
        rows << QStringLiteral("%1 %2 %3 %4 %5 %6").arg(r[0].toString().trimmed(), r[1].toString(), r[2].toString(),
                                                        r[3].toString(), QString::number(r[4].toDouble(), 'f', 2),
                                                        r[5].toString().trimmed());
    return rows;
}

TEST(SiblingReaderImport, FixedAssetPostingsAreBookedOnce)
{
    ImportClient c;
    c.dm.fiscalYear = [] { return vamo::ktools::FiscalYearSettings::forStart(2024, 1); };
    // The "4.3" version row is written with IND1 "Teska", next to the foreign "99.0" row.
    SiblingDb sibling(SiblingKind::Teska, QStringLiteral("4.3"));
    sibling.release();
    c.definition("K", 1, "K_BUCH", "BRQ-TESKA (BRQ.GDB)", sibling.path(),
                 {{"Kst", "Kst"}, {"Ktr", "Ktr"}, {"Konto", "Kostenart"}, {"Belegnr", "Belegnummer"},
                  {"Datum", "Belegdatum"}, {"Text", "Buchungstext"}, {"Soll", "SollBetrag"}, {"Haben", "HabenBetrag"}});
    EXPECT_TRUE(c.run("K", ImportRun::Import, 202401, 202403)) << c.protocol.join(u'\n').toStdString();
    // KST '100' is booked as K100 and KTR 'A1' as TA1. The December and April rows fall outside
    // 202401 to 202403. Row 3 is booked even though it already carried the mark 'A'.
    EXPECT_EQ(booked(c), (QStringList{"K100 4711 202401 S 11.00 E", "TA1 4711 202402 H 12.00 E",
                                      "K100 4711 202403 S 13.00 E"}))
        << c.protocol.join(u'\n').toStdString();
    // This ends the sibling read's transaction. Afterwards three AVAMOEX rows carry 'A': row 3 was
    // marked before, and the count shows the marks of this run.
    c.dm.EndSiblingRead(true);
    EXPECT_EQ(sibling.rows(QStringLiteral("select count(*) from AVAMOEX where KZVAMO = 'A'"))[0][0].toInt(), 3);
}

// The fixed-asset program's transfer marks follow the postings: a check run and an import whose postings fail take
// them back, an import that books every posting commits them.
TEST(SiblingReaderImport, FixedAssetMarksAreSetOnlyByAnImportThatBooks)
{
    // A cost type of 9999 makes every posting fail, so the failed import must leave no mark.
    // Postings appear in K_BUCH only when an import also set marks.
    struct Case {
        const char* name;
        int mode;
        const char* costType; // of every fixture row
        int marked;
    } const cases[] = {
        {"check run", ImportRun::CheckRun, "4711", 0},
        {"failed import", ImportRun::Import, "9999", 0},
        {"import", ImportRun::Import, "4711", 3},
    };
    for (const Case& k : cases) {
        ImportClient c;
        c.dm.fiscalYear = [] { return vamo::ktools::FiscalYearSettings::forStart(2024, 1); };
        SiblingDb sibling(SiblingKind::Teska, QStringLiteral("4.3"));
        // Every mark is cleared first, so the count afterwards shows only what this run set.
        sibling.exec(QStringLiteral("update AVAMOEX set KZVAMO = null, VAMOBED = null"));
        sibling.exec(QStringLiteral("update AVAMOEX set KONTO = ") + QString::fromLatin1(k.costType));
        sibling.release();
        c.definition("K", 1, "K_BUCH", "BRQ-TESKA (BRQ.GDB)", sibling.path(),
                     {{"Kst", "Kst"}, {"Ktr", "Ktr"}, {"Konto", "Kostenart"}, {"Datum", "Belegdatum"},
                      {"Soll", "SollBetrag"}, {"Haben", "HabenBetrag"}});
        c.run("K", k.mode, 202401, 202403);
        // No sibling transaction stays open after any of the three runs.
        EXPECT_FALSE(c.dm.SiblingTransactionActive()) << k.name;
        EXPECT_EQ(sibling.rows(QStringLiteral("select count(*) from AVAMOEX where KZVAMO = 'A'"))[0][0].toInt(),
                  k.marked)
            << k.name << "\n" << c.protocol.join(u'\n').toStdString();
        EXPECT_EQ(booked(c).size(), k.mode == ImportRun::Import && k.marked ? 3 : 0) << k.name;
    }
}

// The child of the kill test below: imports the fixed-asset definition of the client database it is given.
const char* const kChildClient = "VAMO_TESKA_CHILD_CLIENT";

TEST(SiblingImportKilled, Child)
{
    // The path comes from the parent through the environment; in a plain run the variable is
    // unset, so the test is skipped.
    const QString path = qEnvironmentVariable(kChildClient);
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the child of SiblingImportKilled.MidRunLeavesTheMarksUnset";
    vamo::exchange::test::runPostingImportChild(path, ImportRun::Import, [](TDM_ImpExp& dm) {
        dm.fiscalYear = [] { return vamo::ktools::FiscalYearSettings::forStart(2024, 1); };
    });
}

// A fixed-asset import killed in the middle of its records leaves the fixed-asset program's marks as they were.
TEST(SiblingImportKilled, MidRunLeavesTheMarksUnset)
{
    ImportClient c;
    SiblingDb sibling(SiblingKind::Teska, QStringLiteral("4.3"));
    // 30,000 extra May rows keep the child busy among its records when it is killed.
    sibling.db().ExecuteImmediate(
        QStringLiteral("execute block as declare i integer = 0; begin while (i < 30000) do begin insert into AVAMOEX "
                       "(SATZART, ANLAGENR, LFDMONAT, ART, KORRNR, BUCHNR, KST, KONTO, BELEGNR, DATUM, TEXT, SOLL, "
                       "HABEN, GEGENKONTO) values ('AF', 2, 1, 'A', 0, :i + 100, '100', 4711, 'AfA ' || :i, "
                       "'15.05.2024', 'Mai', 1, 0, 200); i = i + 1; end end"),
        false);
    const auto marks = [&sibling] {
        return sibling.rows(QStringLiteral("select count(*) from AVAMOEX where KZVAMO = 'A'"))[0][0].toInt();
    };
    // The count is taken through the fixture connection before release(), so the child's run can
    // open the file.
    const int before = marks();
    sibling.release();
    c.definition("K", 1, "K_BUCH", "BRQ-TESKA (BRQ.GDB)", sibling.path(),
                 {{"Kst", "Kst"}, {"Ktr", "Ktr"}, {"Konto", "Kostenart"}, {"Datum", "Belegdatum"},
                  {"Soll", "SollBetrag"}, {"Haben", "HabenBetrag"}});
    // The client database is closed so the child process can open it, and it is reopened below to
    // check that no posting was stored.
    c.client.db().Close();
    vamo::exchange::test::killChildAfter("SiblingImportKilled.Child", {{kChildClient, c.client.path()}}, 5000);
    EXPECT_EQ(marks(), before);
    c.client.db().Open(c.client.path(), vamo::test::embeddedParams());
    // No K_BUCH row survives the killed run.
    EXPECT_EQ(c.client.value(QStringLiteral("select count(*) from K_BUCH")).toInt(), 0);
}

TEST(SiblingReaderImport, MerchandisePostingsAreBookedAndTheTransactionEndsAsTold)
{
    ImportClient c;
    c.dm.fiscalYear = [] { return vamo::ktools::FiscalYearSettings::forStart(2024, 1); };
    SiblingDb sibling(SiblingKind::Quila, QStringLiteral("2.0"));
    // With ECHO empty, only the two QUILA_ROWS come back, matching the two expected postings.
    sibling.exec(QStringLiteral("delete from ECHO"));
    sibling.release();
    c.definition("K", 1, "K_BUCH", "BRQ-QUILA (BRQ.GDB)", sibling.path(),
                 {{"RKST", "Kst"}, {"RKTR", "Ktr"}, {"RKART", "Kostenart"}, {"RBELEGTYP", "Belegtyp"},
                  {"RBELEGART", "Belegart"}, {"RBELEGNR", "Belegnummer"}, {"RBELEGDAT", "Belegdatum"},
                  {"RTEXT", "Buchungstext"}, {"RGESAMT", "Betrag"}});
    EXPECT_TRUE(c.run("K", ImportRun::Import, 202401, 202401)) << c.protocol.join(u'\n').toStdString();
    const QStringList rows = booked(c);
    ASSERT_EQ(rows.size(), 2) << c.protocol.join(u'\n').toStdString();
    // Only the start and end of each line are checked.
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("K100 4711 202401 "))) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].endsWith(QStringLiteral(" 50.25 E"))) << rows[0].toStdString();
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("TA1 4711 202401 "))) << rows[1].toStdString();
    // The protocol shows the product's own version row "2.0", not the foreign "99.0" row.
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("QuiLa-Version: 2.0"))) << c.protocol.join(u'\n').toStdString();

    // The procedure's marks are committed after the postings, with the protocol's line; a check run takes its
    // marks back.
    EXPECT_FALSE(c.dm.SiblingTransactionActive());
    EXPECT_TRUE(c.protocol.contains(QStringLiteral(" Übergabekennzeichen gesetzt."))) << c.protocol.join(u'\n').toStdString();
    // The single procedure call wrote one mark, and it stays after the import commits.
    EXPECT_EQ(sibling.rows(QStringLiteral("select count(*) from QUILA_MARKS"))[0][0].toInt(), 1);
    // The fixture connection is released again before the check run reopens the file.
    sibling.release();
    c.run("K", ImportRun::CheckRun, 202401, 202401);
    EXPECT_FALSE(c.dm.SiblingTransactionActive());
    EXPECT_FALSE(c.protocol.contains(QStringLiteral(" Übergabekennzeichen gesetzt."))) << c.protocol.join(u'\n').toStdString();
    // The count stays at 1, because the check run's own mark is rolled back.
    EXPECT_EQ(sibling.rows(QStringLiteral("select count(*) from QUILA_MARKS"))[0][0].toInt(), 1);
}

// Postings that fail leave the marks unset, with the protocol's line; the postings that were stored go back too.
TEST(SiblingReaderImport, MerchandiseMarksStayUnsetWhenPostingsFail)
{
    ImportClient c;
    c.dm.fiscalYear = [] { return vamo::ktools::FiscalYearSettings::forStart(2024, 1); };
    SiblingDb sibling(SiblingKind::Quila, QStringLiteral("2.0"));
    sibling.exec(QStringLiteral("delete from ECHO"));
    // A cost type of 9999 makes the postings fail.
    sibling.exec(QStringLiteral("update QUILA_ROWS set RKART = 9999"));
    sibling.release();
    c.definition("K", 1, "K_BUCH", "BRQ-QUILA (BRQ.GDB)", sibling.path(),
                 {{"RKST", "Kst"}, {"RKTR", "Ktr"}, {"RKART", "Kostenart"}, {"RBELEGDAT", "Belegdatum"},
                  {"RTEXT", "Buchungstext"}, {"RGESAMT", "Betrag"}});
    c.run("K", ImportRun::Import, 202401, 202401);
    EXPECT_TRUE(c.protocol.contains(QStringLiteral(" Übergabekennzeichen konnte nicht gesetzt werden.")))
        << c.protocol.join(u'\n').toStdString();
    EXPECT_FALSE(c.dm.SiblingTransactionActive());
    // The procedure's mark was rolled back along with the failed postings.
    EXPECT_EQ(sibling.rows(QStringLiteral("select count(*) from QUILA_MARKS"))[0][0].toInt(), 0);
}

TEST(SiblingReaderImport, AFailedMerchandiseReadRollsItsTransactionBack)
{
    ImportClient c;
    // With LogMode on, the messages collect in Log, which is checked for exactly two entries.
    c.dm.LogMode = true;
    c.dm.fiscalYear = [] { return vamo::ktools::FiscalYearSettings::forStart(2024, 1); };
    SiblingDb sibling(SiblingKind::Quila, QStringLiteral("2.0"));
    // The procedure fails on this row, after it has written its mark.
    sibling.exec(QStringLiteral("insert into QUILA_ROWS values (3, '100', null, 4711, 'R', 'RE', 503, '16.01.2024', "
                                "'Fehler', 1)"));
    sibling.release();
    // A single Kst mapping is enough, because the read fails inside the procedure before any
    // posting.
    c.definition("K", 1, "K_BUCH", "BRQ-QUILA (BRQ.GDB)", sibling.path(), {{"RKST", "Kst"}});
    c.dm.OpenDefinitions(QStringLiteral("K"));
    // The 'Fehler' row makes the procedure divide by zero, so ReadSource returns false after the
    // mark was inserted.
    EXPECT_FALSE(c.dm.ReadSource(kKindQuila, sibling.path(), QString(), c.dm.TA_W1, 202401, 202401));
    EXPECT_FALSE(c.dm.SiblingTransactionActive());
    ASSERT_EQ(c.dm.Log.size(), 2) << c.dm.Log.join(u'\n').toStdString();
    EXPECT_TRUE(c.dm.Log[1].startsWith(QStringLiteral("Fehler: Beim Einlesen von '%1'. \n").arg(sibling.path())));
    // Ending with true after the failure still leaves no mark, because the failed read's
    // transaction was already rolled back.
    c.dm.EndSiblingRead(true);
    EXPECT_EQ(sibling.rows(QStringLiteral("select count(*) from QUILA_MARKS"))[0][0].toInt(), 0);
}

} // namespace
