// The importers of the record kinds and the deletion of imports on the import client, through the import run.
#include "ImportClient.h"
#include "KilledChild.h"

#include "framework/core/Helpers.h"
#include "tests/DbFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>

using namespace vamo::exchange::import;
using vamo::exchange::test::ImportClient;

namespace {

// Maps each CSV column to the importer's field name. KEY goes to KontierSL, so a record with a key
// is split into shares, as the expected rows for record 4 below show.
const std::vector<std::pair<const char*, const char*>> kPostingMapping{
    {"KST", "Kst"},          {"KTR", "Ktr"},         {"KOART", "Kostenart"}, {"DATUM", "Belegdatum"},
    {"TEXT", "Buchungstext"}, {"SH", "SollHaben"},   {"BETRAG", "Betrag"},   {"KEY", "KontierSL"}};

// Five records, each with its own outcome. Record 1 is booked. Record 2 names cost centre 999 and
// is refused. Record 3, dated 2023, falls out of the period, which is counted apart from errors.
// Record 4 is split by key 7. Record 5, with key 8, is refused for a blocked cost centre. Booked
// sums come to 200, unbooked 300, all 500.
const QByteArray kPostings = "KST;KTR;KOART;DATUM;TEXT;SH;BETRAG;KEY\r\n"
                             "100;;4711;15.03.2024;Eins;S;100;\r\n"
                             "999;;4711;15.03.2024;Fehlt;S;100;\r\n"
                             "100;;4711;15.03.2023;Alt;S;100;\r\n"
                             ";;4711;15.03.2024;Schluessel;S;100;7\r\n"
                             ";;4711;15.03.2024;Gesperrt;S;100;8\r\n";

// Builds a sums line with each amount right-aligned in 16 characters, because arg with a positive
// field width pads on the left: "200,00" gets 10 blanks before it.
QString gesamt(const char* total, const char* debit, const char* credit)
{
    return QStringLiteral("Gesamt: %1  Soll: %2  Haben: %3")
        .arg(QString::fromLatin1(total), 16)
        .arg(QString::fromLatin1(debit), 16)
        .arg(QString::fromLatin1(credit), 16);
}

// Keeps the rows of postings() that do not begin with "A ". Other tests here treat those as the
// cost lines the postings bring along, so what remains are the postings' own rows.
QStringList bookings(ImportClient& c)
{
    QStringList rows;
    for (const QString& r : c.postings())
        if (!r.startsWith(QLatin1String("A ")))
            rows << r;
    return rows;
}

class PostingImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Import definition 1 of kind K reads kPostings into K_BUCH. c.file writes the file and
        // returns the path the definition is given.
        c.definition("K", 1, "K_BUCH", "CSV", c.file(QStringLiteral("buchungen.csv"), kPostings), kPostingMapping);
    }
    ImportClient c;
};

TEST_F(PostingImport, StoresChecksSplitsAndSumsUp)
{
    // Import returns false because records 2 and 5 were refused, even though the good records are
    // stored.
    EXPECT_FALSE(c.run("K", ImportRun::Import));
    // Each row reads account, cost type, month, side, amount and import number. Record 1 books
    // 100.00 on K100. Record 4 splits 100 into 33.33 + 33.33 + 33.34 on K100, K300 and TA1, with
    // the extra cent on TA1.
    EXPECT_EQ(bookings(c), (QStringList{QStringLiteral("K100 4711 202403 S 100.00 1"),
                                        QStringLiteral("K100 4711 202403 S 33.33 1"),
                                        QStringLiteral("K300 4711 202403 S 33.33 1"),
                                        QStringLiteral("TA1 4711 202403 S 33.34 1")}));
    const QStringList& p = c.protocol;
    const auto has = [&](const QString& line) { return p.contains(line); };
    EXPECT_TRUE(has(QStringLiteral("[OK] Kst = \"100\", Kostenart = \"4711\", Belegdatum = \"15.03.2024\", "
                                   "Buchungstext = \"Eins\", SollHaben = \"S\", Betrag = \"100\"")))
        << p.join(u'\n').toStdString();
    EXPECT_TRUE(has(QStringLiteral("- Kostenstelle nicht angelegt (Datensatz Nr. 2).")));
    EXPECT_TRUE(has(QStringLiteral("- Buchung außerhalb vom Zeitraum 03.2023")));
    EXPECT_TRUE(has(QStringLiteral("Kontierschlüssel: 7")));
    EXPECT_TRUE(has(QStringLiteral(" K100 Betrag: 33,33")));
    EXPECT_TRUE(has(QStringLiteral(" TA1 Betrag: 33,34")));
    EXPECT_TRUE(has(QStringLiteral("- Kostenstelle ist gesperrt (Datensatz Nr. 5).")));
    // The sums block is found by its first line and then compared as a whole. It runs 12 lines,
    // from the booked sums down to the counts: 5 records, 2 errors, 1 out of the period.
    const qsizetype sums = p.indexOf(gesamt("200,00", "200,00", "0,00"));
    ASSERT_GE(sums, 0) << p.join(u'\n').toStdString();
    EXPECT_EQ(p.mid(sums, 12), (QStringList{gesamt("200,00", "200,00", "0,00"), QString(),
                                            QStringLiteral("Summen nicht verbuchter Buchungen:"),
                                            gesamt("300,00", "300,00", "0,00"), QString(),
                                            QStringLiteral("Gesamtsumme aller Buchungen:"),
                                            gesamt("500,00", "500,00", "0,00"), QString(),
                                            QStringLiteral("Anzahl Buchungen: 5"), QStringLiteral("Anzahl Fehler: 2"),
                                            QStringLiteral("Anzahl falscher Zeitraum: 1"), QString()}));
    EXPECT_TRUE(c.summary.contains(QStringLiteral(" Buchungen: 5")));
    // Two records failed: they have their lines and their count, the good ones are stored, and the run ends with
    // errors.
    EXPECT_TRUE(p.contains(QStringLiteral("Beendet mit Fehlern.")));
    EXPECT_FALSE(p.contains(QStringLiteral("Erfolgreich Beendet.")));
    // The record that failed one share left none of its shares: K100 has the first record and one share only.
    EXPECT_EQ(c.client.value(QStringLiteral("select count(*) from K_AUTOBUCH where KTNR = 'K100'")).toInt(), 2);
}

// The closing line: one refused record fails the run (the good records are stored all the same); a posting out of
// the period is no error.
TEST_F(PostingImport, ClosingLineSaysSuccessOnlyWithoutRefusedRecords)
{
    // Every file starts with the same header; each case appends its own records.
    const QByteArray head = "KST;KTR;KOART;DATUM;TEXT;SH;BETRAG;KEY\r\n";
    const QByteArray good = "100;;4711;15.03.2024;Gut;S;100;\r\n";
    struct Case {
        const char* name;
        QByteArray records;
        bool result;
        const char* closing;
    } const cases[] = {
        {"all good", good + good, true, "Erfolgreich Beendet."},
        {"one of three missing an account", good + "999;;4711;15.03.2024;Fehlt;S;100;\r\n" + good, false,
         "Beendet mit Fehlern."},
        {"the only record missing an account", "999;;4711;15.03.2024;Fehlt;S;100;\r\n", false,
         "Beendet mit Fehlern."},
        {"one of two missing account and cost type", good + "999;;9999;15.03.2024;Fehlt;S;100;\r\n", false,
         "Beendet mit Fehlern."},
        {"the only record missing a key", ";;4711;15.03.2024;Schluessel;S;100;12\r\n", false,
         "Beendet mit Fehlern."},
        {"out of period", good + "100;;4711;15.03.2023;Alt;S;100;\r\n", true, "Erfolgreich Beendet."},
    };
    // Each file runs once as a check run and once as delete-and-import. In both modes the closing
    // line is the second-to-last protocol line.
    for (const Case& k : cases) {
        c.file(QStringLiteral("buchungen.csv"), head + k.records);
        // The enumerators are cast to int so that one list holds both; the comparison with
        // ImportRun::CheckRun further down works on that int.
        for (const int mode : {int(ImportRun::CheckRun), int(ImportRun::DeleteAndImport)}) {
            // BUCHBED is cleared before every run, so the stamp checked afterwards can only come
            // from this run. It is "TST" only when the run succeeded and was not a check run.
            c.client.exec(QStringLiteral("update K_IMPORT set BUCHBED = null"));
            EXPECT_EQ(c.run("K", mode), k.result) << k.name << " " << mode;
            ASSERT_GE(c.protocol.size(), 2) << k.name;
            EXPECT_EQ(c.protocol[c.protocol.size() - 2], QString::fromLatin1(k.closing))
                << k.name << " " << mode << "\n" << c.protocol.join(u'\n').toStdString();
            // The "letzte Buchung" stamp: an import that succeeded.
            EXPECT_EQ(c.client.value(QStringLiteral("select BUCHBED from K_IMPORT where IMPORTNR = 1")).toString().trimmed(),
                      k.result && mode != ImportRun::CheckRun ? QStringLiteral("TST") : QString())
                << k.name << " " << mode;
        }
    }
}

// A good record, one whose amount is no number and whose date does not exist, one on a cost centre that is not
// there: both refused records are named with every reason, the good one is stored, and the run ends with errors.
TEST_F(PostingImport, RefusedRecordsNameEveryReasonAndEndTheRunWithErrors)
{
    // Record 1 is good. Record 2 has the amount "abc" and 31 February, a date that does not exist.
    // Record 3 names cost centre 9999, which does not exist. The range 202601 to 202612 keeps the
    // 2026 dates in period.
    c.file(QStringLiteral("buchungen.csv"), "KST;KTR;KOART;DATUM;TEXT;SH;BETRAG;KEY\r\n"
                                            "100;;4711;15.03.2026;Gut;S;100;\r\n"
                                            "100;;4711;31.02.2026;Buchstaben;S;abc;\r\n"
                                            "9999;;4711;16.03.2026;Fehlt;S;100;\r\n");
    EXPECT_FALSE(c.run("K", ImportRun::Import, 202601, 202612));
    const QStringList& p = c.protocol;
    const QString all = p.join(u'\n');
    const qsizetype amount = p.indexOf(QStringLiteral("Feld \"Betrag\": \"abc\" ist keine Zahl."));
    // The index must be greater than 0 because the record's [XX] line comes before its reasons.
    // The date reason must directly follow the amount reason, so both reasons of record 2 stand
    // together.
    ASSERT_GT(amount, 0) << all.toStdString();
    EXPECT_EQ(p.value(amount + 1), QStringLiteral("Datum fehlerhaft, konnte nicht übernommen werden.")) << all.toStdString();
    EXPECT_TRUE(p.contains(QStringLiteral("- Kostenstelle nicht angelegt (Datensatz Nr. 3)."))) << all.toStdString();
    // Two refused records give two errors, even though record 2 has two reasons.
    EXPECT_TRUE(c.summary.contains(QStringLiteral(" Fehler:2"))) << c.summary.join(u'\n').toStdString();
    ASSERT_GE(p.size(), 2);
    EXPECT_EQ(p[p.size() - 2], QStringLiteral("Beendet mit Fehlern.")) << all.toStdString();
    EXPECT_EQ(bookings(c), QStringList{QStringLiteral("K100 4711 202603 S 100.00 1")});
    // After the failed run BUCHBED is expected to still be null.
    EXPECT_TRUE(c.client.value(QStringLiteral("select BUCHBED from K_IMPORT where IMPORTNR = 1")).isNull());
}

// "Delete and import" from a source that is empty, holds only its header or is missing: nothing is deleted, the
// earlier import stays as it was, and the protocol says that nothing was changed.
TEST(ImportDeletion, AnEmptyOrMissingSourceDeletesNothing)
{
    const QByteArray postingHead = "KST;KTR;KOART;DATUM;TEXT;SH;BETRAG;KEY\r\n";
    const QByteArray identHead = "ID;SKST;EKTR;LART;DATUM;MENGE\r\n";
    // Column mapping for ident postings, used by the single case of kind I.
    const std::vector<std::pair<const char*, const char*>> identMapping{
        {"ID", "Identnummer"}, {"SKST", "SendeKst"}, {"EKTR", "EmpfangsKtr"}, {"LART", "Leistungsart"},
        {"DATUM", "Buchungsdatum"}, {"MENGE", "Menge"}};
    struct Case {
        const char* name;
        const char* satzart;
        const char* table;
        QByteArray earlier; // the file of the earlier import
        QByteArray now;     // the file of the new one
        bool missing;       // the new file is not there at all
    };
    // Each earlier file holds at least one record, so the first import stores something that could
    // be lost. The new file is then empty, holds only its header, or is removed.
    const Case cases[] = {
        {"empty posting file", "K", "K_BUCH", postingHead + "100;;4711;15.03.2024;Eins;S;100;\r\n100;;4711;16.03.2024;Zwei;S;50;\r\n",
         "", false},
        {"posting file with its header only", "K", "K_BUCH",
         postingHead + "100;;4711;15.03.2024;Eins;S;100;\r\n100;;4711;16.03.2024;Zwei;S;50;\r\n", postingHead, false},
        {"missing posting file", "K", "K_BUCH", postingHead + "100;;4711;15.03.2024;Eins;S;100;\r\n", "", true},
        {"ident file with its header only", "I", "K_IDENTBUCH",
         identHead + "1001;100;A1;1;15.03.2024;2,5\r\n1001;100;A1;1;16.03.2024;3\r\n", identHead, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ImportClient c;
        // The earlier content is written first and its path given to the definition, so the second
        // run reads the same path.
        const QString file = c.file(QStringLiteral("quelle.csv"), k.earlier);
        c.definition(k.satzart, 1, k.table, "CSV", file,
                     QLatin1String(k.satzart) == QLatin1String("K") ? kPostingMapping : identMapping);
        // The earlier import must succeed, otherwise the comparison below would prove nothing.
        ASSERT_TRUE(c.run(k.satzart, ImportRun::Import)) << c.protocol.join(u'\n').toStdString();
        // stored collects the postings plus the ident postings as text, with KTNR, EMPFKTNR and
        // BUCHMENGE to two decimals, so one comparison covers both kinds.
        const auto stored = [&c] {
            QStringList rows = c.postings();
            for (const auto& r : c.client.rows(QStringLiteral("select KTNR, EMPFKTNR, BUCHMENGE from K_IDENTBUCH order by BUCHDATUM")))
                rows << QStringLiteral("I %1 %2 %3").arg(r[0].toString().trimmed(), r[1].toString().trimmed(),
                                                         QString::number(r[2].toDouble(), 'f', 2));
            return rows;
        };
        const QStringList before = stored();
        ASSERT_FALSE(before.isEmpty());
        // The missing case removes the file; the other cases overwrite it with the new content.
        if (k.missing)
            QFile::remove(file);
        else
            c.file(QStringLiteral("quelle.csv"), k.now);
        // The run reports failure, yet the earlier rows must be unchanged and no deletion count
        // may appear.
        EXPECT_FALSE(c.run(k.satzart, ImportRun::DeleteAndImport));
        const QString all = c.protocol.join(u'\n');
        EXPECT_EQ(stored(), before) << all.toStdString();
        EXPECT_FALSE(all.contains(QStringLiteral("Gelöscht Buchungen"))) << all.toStdString();
        EXPECT_TRUE(c.protocol.contains(QStringLiteral("- Nichts geändert: die Buchungen des früheren Imports bleiben erhalten.")))
            << all.toStdString();
        ASSERT_GE(c.protocol.size(), 2);
        EXPECT_EQ(c.protocol[c.protocol.size() - 2], QStringLiteral("Beendet mit Fehlern."));
    }
}

TEST_F(PostingImport, CheckRunWritesNothingAndDeletionWithImportEqualsOneImport)
{
    // The check run reads and counts all 5 records but stores nothing.
    c.run("K", ImportRun::CheckRun);
    EXPECT_TRUE(c.postings().isEmpty());
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("Anzahl Buchungen: 5")));
    c.run("K", ImportRun::Import);
    const QStringList once = c.postings();
    ASSERT_FALSE(once.isEmpty());
    // Two delete-and-import runs in a row must leave exactly the rows of the single import, so no
    // run adds to what the previous one stored.
    c.run("K", ImportRun::DeleteAndImport);
    c.run("K", ImportRun::DeleteAndImport);
    EXPECT_EQ(c.postings(), once);
    // Delete alone removes the import's postings.
    c.run("K", ImportRun::Delete);
    EXPECT_TRUE(c.postings().isEmpty());
}

TEST_F(PostingImport, CancelLeavesEverythingAsBefore)
{
    // 1000 records of 1 each make the run long enough to cancel in the middle.
    QByteArray many = "KST;KTR;KOART;DATUM;TEXT;SH;BETRAG;KEY\r\n";
    for (int i = 0; i < 1000; ++i)
        many += "100;;4711;15.03.2024;Viele;S;1;\r\n";
    c.file(QStringLiteral("buchungen.csv"), many);
    c.run("K", ImportRun::Import);
    const QStringList before = c.postings();
    // The hook sets the cancel flag once the working dataset TA_W1 is open and at record 500 or
    // later, so the cancel falls halfway through the records of the delete-and-import.
    c.services.onProcess = [&] {
        if (c.current && c.dm.TA_W1.Active() && c.dm.TA_W1.RecNo() >= 500)
            c.current->cancelFlag = true;
    };
    EXPECT_FALSE(c.run("K", ImportRun::DeleteAndImport));
    // The rows equal those of the first import, so neither the deletion nor the records handled
    // before the cancel were kept.
    EXPECT_EQ(c.postings(), before);
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("- Import abgebrochen, nichts gespeichert.")));
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("Bediener Abbruch.")));
}

TEST_F(PostingImport, DirectModeTakesOnlyPostingColumnsAndRefusesUnconvertibleValues)
{
    // The second record's amount "zwölf" is no number. The first record stores 12,5 as 12.50 on
    // the H side.
    c.file(QStringLiteral("direkt.csv"), "KONTO;ART;DATUM;BETRAG;SH\r\nK100;4711;15.03.2024;12,5;H\r\n"
                                          "K100;4711;15.03.2024;zwölf;H\r\n");
    // Definition 2 maps source columns straight to K_BUCH columns instead of the importer's field
    // names.
    c.definition("K", 2, "K_BUCH direkt", "CSV", c.client.folder() + QStringLiteral("/direkt.csv"),
                 {{"KONTO", "KTNR"}, {"ART", "KOARTNR"}, {"DATUM", "BUDATUM"}, {"BETRAG", "BETRAG"}, {"SH", "KZSH"}});
    // AUSWAHL '0' on import 1 leaves it out of the run; the expected row carries only import
    // number 2.
    c.client.exec(QStringLiteral("update K_IMPORT set AUSWAHL = '0' where IMPORTNR = 1"));
    c.run("K", ImportRun::Import);
    EXPECT_EQ(bookings(c), QStringList{QStringLiteral("K100 4711 202403 H 12.50 2")});
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("- Zuweisungsfehler Ziel BETRAG - Quelle BETRAG.")))
        << c.protocol.join(u'\n').toStdString();
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("Anzahl Fehler: 1")));

    // The new mapping targets JOURNALNR, which the direct mode refuses. The one row from the first
    // run stays the only one.
    c.definitionMapping("K", 2, {{QStringLiteral("KONTO"), 0, QStringLiteral("KTNR"), {}},
                                 {QStringLiteral("ART"), 0, QStringLiteral("JOURNALNR"), {}}});
    c.run("K", ImportRun::Import);
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("- Zielfeld JOURNALNR ist keine Spalte der Buchungen.")));
    EXPECT_EQ(bookings(c).size(), 1);
}

// Direct mode: a record with two values that are none of their column's kind is one refused posting, with one
// "[XX]" line naming both.
TEST_F(PostingImport, DirectModeRefusesARecordOnceForAllItsBadValues)
{
    // Import 1 is left out so only the direct definition runs. Record 2 holds two bad values:
    // "Material" for the cost type number and "zwei" for the amount.
    c.client.exec(QStringLiteral("update K_IMPORT set AUSWAHL = '0' where IMPORTNR = 1"));
    c.file(QStringLiteral("direkt.csv"), "KONTO;ART;DATUM;BETRAG\r\nK100;4711;15.03.2024;12,5\r\n"
                                          "K100;Material;15.03.2024;zwei\r\n");
    c.definition("K", 2, "K_BUCH direkt", "CSV", c.client.folder() + QStringLiteral("/direkt.csv"),
                 {{"KONTO", "KTNR"}, {"ART", "KOARTNR"}, {"DATUM", "BUDATUM"}, {"BETRAG", "BETRAG"}});
    c.run("K", ImportRun::Import);
    EXPECT_EQ(bookings(c).size(), 1);
    const QStringList& p = c.protocol;
    const qsizetype refused = p.indexOf(QStringLiteral("[XX] KTNR = \"K100\", KOARTNR = \"Material\", BUDATUM = "
                                                       "\"15.03.2024\", BETRAG = \"zwei\""));
    ASSERT_GE(refused, 0) << p.join(u'\n').toStdString();
    // Both reasons follow the single [XX] line in the order of the mapping, KOARTNR before BETRAG.
    EXPECT_EQ(p.mid(refused + 1, 2), (QStringList{QStringLiteral("- Zuweisungsfehler Ziel KOARTNR - Quelle ART."),
                                                  QStringLiteral("- Zuweisungsfehler Ziel BETRAG - Quelle BETRAG.")}));
    EXPECT_EQ(p.filter(QStringLiteral("[XX]")).size(), 1) << p.join(u'\n').toStdString();
    // Both records are counted, but the record with two bad values counts as one error.
    EXPECT_TRUE(p.contains(QStringLiteral("Anzahl Buchungen: 2")));
    EXPECT_TRUE(p.contains(QStringLiteral("Anzahl Fehler: 1")));
}

// The run's observers: every protocol line as it is written, and the records read of each importer's file.
TEST(ImportObservers, SeeEveryLineAndTheRecordsReadOfEachKind)
{
    ImportClient c;
    c.file(QStringLiteral("buchungen.csv"), kPostings);
    c.definition("K", 1, "K_BUCH", "CSV", c.client.folder() + QStringLiteral("/buchungen.csv"), kPostingMapping);
    c.file(QStringLiteral("ident.csv"), "ID;SKST;EKTR;LART;DATUM;MENGE\r\n1001;100;A1;1;15.03.2024;2\r\n"
                                        "1001;100;A1;1;15.03.2024;3\r\n");
    c.definition("I", 1, "K_IDENTBUCH", "CSV", c.client.folder() + QStringLiteral("/ident.csv"),
                 {{"ID", "Identnummer"}, {"SKST", "SendeKst"}, {"EKTR", "EmpfangsKtr"}, {"LART", "Leistungsart"},
                  {"DATUM", "Buchungsdatum"}, {"MENGE", "Menge"}});
    c.file(QStringLiteral("kst.csv"), "NR;NAME\r\n501;Eins\r\n502;Zwei\r\n503;Drei\r\n504;Vier\r\n");
    c.definition("S", 1, "KST", "CSV", c.client.folder() + QStringLiteral("/kst.csv"), {{"NR", "KSTNR"}, {"NAME", "BEZEICH1"}});
    // Progress starts at 0 of the total and steps once per record read, refused records included:
    // K reaches 5/5 although records 2 and 5 are refused.
    struct Case {
        const char* satzart;
        QStringList progress;
    } const cases[] = {
        {"K", {"0/5", "1/5", "2/5", "3/5", "4/5", "5/5"}},
        {"I", {"0/2", "1/2", "2/2"}},
        {"S", {"0/4", "1/4", "2/4", "3/4", "4/4"}},
    };
    for (const Case& k : cases) {
        QStringList lines, progress;
        // prepare is set anew for each kind. Its lambdas capture this iteration's lists by
        // reference, and those lists stay alive through the c.run below.
        c.prepare = [&](ImportRun& run) {
            run.lineObserver = [&lines](const QString& line) { lines << line; };
            run.progressObserver = [&progress](qint64 done, qint64 total) {
                progress << QStringLiteral("%1/%2").arg(done).arg(total);
            };
        };
        c.run(k.satzart, ImportRun::Import);
        // The line observer must see exactly the lines the protocol ends with, in the same order.
        EXPECT_EQ(lines, c.protocol) << k.satzart;
        EXPECT_EQ(progress, k.progress) << k.satzart;
    }
}

// The shares of an account-assignment key: an amount of nothing (to the cent) splits into no share at all.
TEST(AccountAssignmentKey, AnAmountOfNothingSplitsIntoNoShare)
{
    ImportClient c;
    // Amounts that round to 0.00, less than half a cent either way, give no share. 0.01 already
    // gives three shares, as many as 100, the same as key 7's split of record 4.
    const struct {
        double amount;
        int shares;
    } cases[] = {{0, 0}, {0.004, 0}, {-0.004, 0}, {0.01, 3}, {100, 3}};
    for (const auto& k : cases)
        EXPECT_EQ(c.client.value(QStringLiteral("select count(*) from BRQ_VAMO_VERTEIL_KONTIERUNG (7, ?)"), {k.amount})
                      .toInt(),
                  k.shares)
            << k.amount;
}

// "+" is the debit and "-" the credit side, in the sums and in the journal, mapped and direct alike.
TEST_F(PostingImport, PlusAndMinusSidesAreDebitAndCredit)
{
    c.client.exec(QStringLiteral("update K_IMPORT set AUSWAHL = '0' where IMPORTNR = 1"));
    // One + record of 100 and one - record of 40, with both an account column for the direct mode
    // and a cost centre column for the mapped one.
    c.file(QStringLiteral("seiten.csv"), "KST;KONTO;KOART;DATUM;SH;BETRAG\r\n100;K100;4711;15.03.2024;+;100\r\n"
                                         "100;K100;4711;15.03.2024;-;40\r\n");
    const QString file = c.client.folder() + QStringLiteral("/seiten.csv");
    // Definitions 2 and 3 read the same file, one mapped and one direct, so the same records pass
    // through both paths.
    c.definition("K", 2, "K_BUCH", "CSV", file,
                 {{"KST", "Kst"}, {"KOART", "Kostenart"}, {"DATUM", "Belegdatum"}, {"SH", "SollHaben"}, {"BETRAG", "Betrag"}});
    c.definition("K", 3, "K_BUCH direkt", "CSV", file,
                 {{"KONTO", "KTNR"}, {"KOART", "KOARTNR"}, {"DATUM", "BUDATUM"}, {"SH", "KZSH"}, {"BETRAG", "BETRAG"}});
    for (const int nr : {2, 3}) {
        // K_BUCH is cleared and only definition nr is selected before each run, so the rows
        // checked come from that definition alone.
        c.client.exec(QStringLiteral("delete from K_BUCH"));
        c.client.exec(QStringLiteral("update K_IMPORT set AUSWAHL = iif(IMPORTNR = ?, '1', '0')"), {nr});
        EXPECT_TRUE(c.run("K", ImportRun::Import)) << nr << "\n" << c.protocol.join(u'\n').toStdString();
        EXPECT_EQ(bookings(c), (QStringList{QStringLiteral("K100 4711 202403 S 100.00 %1").arg(nr),
                                            QStringLiteral("K100 4711 202403 H 40.00 %1").arg(nr)}))
            << nr;
        // 100 on the debit side less 40 on the credit side gives a total of 60,00.
        EXPECT_TRUE(c.protocol.contains(gesamt("60,00", "100,00", "40,00"))) << nr << "\n"
                                                                              << c.protocol.join(u'\n').toStdString();
        // All records were booked, so no sums of unbooked records appear.
        EXPECT_FALSE(c.protocol.contains(QStringLiteral("Summen nicht verbuchter Buchungen:"))) << nr;
    }
}

// A file without a side column books the debit side, as the journal books a posting without one: the protocol sums
// the amount as debit and K_BUCH stores "S", mapped and direct alike.
TEST_F(PostingImport, WithoutASideColumnTheDebitSideIsSummedAndStored)
{
    // Import 1 is left out. The file has no side column, and its amount 350,25 is stored as
    // 350.25.
    c.client.exec(QStringLiteral("update K_IMPORT set AUSWAHL = '0' where IMPORTNR = 1"));
    c.file(QStringLiteral("ohneseite.csv"), "KST;KONTO;KOART;DATUM;BETRAG\r\n100;K100;4711;15.03.2024;350,25\r\n");
    const QString file = c.client.folder() + QStringLiteral("/ohneseite.csv");
    c.definition("K", 2, "K_BUCH", "CSV", file,
                 {{"KST", "Kst"}, {"KOART", "Kostenart"}, {"DATUM", "Belegdatum"}, {"BETRAG", "Betrag"}});
    c.definition("K", 3, "K_BUCH direkt", "CSV", file,
                 {{"KONTO", "KTNR"}, {"KOART", "KOARTNR"}, {"DATUM", "BUDATUM"}, {"BETRAG", "BETRAG"}});
    // The same file goes through the mapped definition 2 and then the direct definition 3.
    for (const int nr : {2, 3}) {
        c.client.exec(QStringLiteral("delete from K_BUCH"));
        c.client.exec(QStringLiteral("update K_IMPORT set AUSWAHL = iif(IMPORTNR = ?, '1', '0')"), {nr});
        EXPECT_TRUE(c.run("K", ImportRun::Import)) << nr << "\n" << c.protocol.join(u'\n').toStdString();
        EXPECT_EQ(bookings(c), QStringList{QStringLiteral("K100 4711 202403 S 350.25 %1").arg(nr)}) << nr;
        EXPECT_TRUE(c.protocol.contains(gesamt("350,25", "350,25", "0,00"))) << nr << "\n"
                                                                            << c.protocol.join(u'\n').toStdString();
        // Every record was booked: no sums of records not booked, and the sums of all records are the booked ones.
        EXPECT_FALSE(c.protocol.contains(QStringLiteral("Summen nicht verbuchter Buchungen:"))) << nr << "\n"
            << c.protocol.join(u'\n').toStdString();
        EXPECT_FALSE(c.protocol.contains(QStringLiteral("Gesamtsumme aller Buchungen:"))) << nr;
        // Only K_BUCH is cleared between the two runs, and the sum of the cost lines is still
        // expected to be 350.25 after the second run.
        EXPECT_DOUBLE_EQ(c.client.value(QStringLiteral("select sum(FIXKOST + VARKOST) from K_AUTOBUCH")).toDouble(),
                         350.25)
            << nr;
    }
}

// On a July year 2026/27 an import over periods 1 to 13 refuses the previous year's closing period (202613) and the
// next year's October (202710), which a deletion of the range leaves alone: a second "Buchen mit Löschen" replaces
// each record of the range once and books the refused ones never. Postings and ident postings alike.
TEST(ImportRange, AJulyYearTakesTheMonthsItsDeletionTakesAndNoOthers)
{
    ImportClient c;
    // A start month of 7 makes the year run from July 2026 to June 2027, with closing period
    // 202713, which the range 202607 to 202713 covers. August 2026, June 2027 and period 13 in
    // March 2027 fall inside. Period 13 in March 2026 gives 202613 and October 2027 gives 202710;
    // both are refused.
    c.services.startMonth = 7;
    // August, the previous year's closing period, the next year's October, the own closing period and June.
    const QByteArray rows = "100;4711;15.08.2026;;1\r\n100;4711;15.03.2026;13;2\r\n100;4711;15.10.2027;;3\r\n"
                            "100;4711;15.03.2027;13;4\r\n100;4711;15.06.2027;;5\r\n";
    c.definition("K", 1, "K_BUCH", "CSV", c.file(QStringLiteral("buchungen.csv"), "KST;KOART;DATUM;PER;BETRAG\r\n" + rows),
                 {{"KST", "Kst"}, {"KOART", "Kostenart"}, {"DATUM", "Belegdatum"}, {"PER", "Buchungsperiode"},
                  {"BETRAG", "Betrag"}});
    QByteArray identRows = "ID;SKST;EKTR;LART;DATUM;PER;MENGE\r\n";
    // Each ident record is built from a posting row: left(4) takes "100;" as sender, and mid(9)
    // skips "100;4711;" to keep date, period and quantity. The '\r' left by splitting at '\n',
    // plus the appended '\n', ends each line in CR LF. So "100;4711;15.08.2026;;1\r" becomes
    // "1001;100;A1;1;15.08.2026;;1\r\n".
    for (const QByteArray& row : rows.split('\n'))
        if (!row.isEmpty())
            identRows += "1001;" + row.left(4) + "A1;1;" + row.mid(9) + "\n";
    c.definition("I", 1, "K_IDENTBUCH", "CSV", c.file(QStringLiteral("ident.csv"), identRows),
                 {{"ID", "Identnummer"}, {"SKST", "SendeKst"}, {"EKTR", "EmpfangsKtr"}, {"LART", "Leistungsart"},
                  {"DATUM", "Buchungsdatum"}, {"PER", "Buchungsperiode"}, {"MENGE", "Menge"}});
    const QStringList expected{QStringLiteral("202608 1"), QStringLiteral("202706 1"), QStringLiteral("202713 1")};
    const auto months = [&](const char* sql) {
        QStringList got;
        for (const auto& r : c.client.rows(QString::fromLatin1(sql)))
            got << QStringLiteral("%1 %2").arg(r[0].toString(), r[1].toString());
        return got;
    };
    // The second pass repeats delete-and-import for both kinds. One row per month after it shows
    // each record of the range replaced once, not added again.
    for (int run = 1; run <= 2; ++run) {
        for (const char* kind : {"K", "I"}) {
            c.run(kind, ImportRun::DeleteAndImport, 202607, 202713);
            const QString protocol = c.protocol.join(u'\n');
            for (const char* refused : {"- Buchung außerhalb vom Zeitraum 13.2026", "- Buchung außerhalb vom Zeitraum 10.2027"})
                EXPECT_TRUE(protocol.contains(QString::fromUtf8(refused))) << kind << run << "\n" << protocol.toStdString();
            EXPECT_TRUE(c.protocol.contains(QStringLiteral("Anzahl falscher Zeitraum: 2"))) << kind << run;
        }
        EXPECT_EQ(months("select MONAT, count(*) from K_BUCH group by MONAT"), expected) << run;
        EXPECT_EQ(months("select MONAT, count(*) from K_IDENTBUCH group by MONAT"), expected) << run;
        // The ident postings also bring one K_MENGEN row of SATZART 'I' per record, in the same
        // months.
        EXPECT_EQ(months("select MONAT, count(*) from K_MENGEN where SATZART = 'I' group by MONAT"), expected) << run;
    }
}

// A number field whose text is no number ("12a,50") refuses its record in every importer, with the record's "[XX]"
// line and the reason below it; the good record before it is stored, the refused one is not stored with the digits
// its text begins with.
TEST(ImportNumbers, AValueThatIsNoNumberRefusesItsRecordInEveryImporter)
{
    struct Case {
        const char* name;
        const char* satzart;
        const char* table;
        QByteArray csv;
        std::vector<std::pair<const char*, const char*>> mapping;
        const char* refusedLine; // the [XX] line holds this
        const char* reason;      // a line of its own below it
        const char* stored;      // what the table holds afterwards
    };
    const QByteArray postingHead = "KST;KTR;KOART;DATUM;TEXT;SH;BETRAG;KEY\r\n";
    const QByteArray good = "100;;4711;15.03.2024;Gut;S;100;\r\n";
    const QByteArray counterHead = "KST;KOART;DATUM;TEXT;HABEN;GEGEN\r\n";
    const std::vector<std::pair<const char*, const char*>> counterMapping{
        {"KST", "Kst"}, {"KOART", "Kostenart"}, {"DATUM", "Belegdatum"}, {"TEXT", "Buchungstext"},
        {"HABEN", "HabenBetrag"}, {"GEGEN", "GegenKonto"}};
    // "1.234,50" with points and a comma is taken as 1234.50, but "1.23,50" and "1.234.567" are
    // refused. The limit in the reason is 9.999.999.999.999,99, so 1,7e308 and 1e300 are refused
    // as too large. For master data the reason is an assignment error.
    const Case cases[] = {
        {"amount", "K", "K_BUCH", postingHead + good + "100;;4711;15.03.2024;Buchstabe;S;12a,50;\r\n", kPostingMapping,
         "Betrag = \"12a,50\"", "Feld \"Betrag\": \"12a,50\" ist keine Zahl.", "K100 4711 202403 S 100.00 1"},
        {"amount with a key", "K", "K_BUCH", postingHead + good + ";;4711;15.03.2024;Schluessel;S;5x;7\r\n",
         kPostingMapping, "Betrag = \"5x\"", "Feld \"Betrag\": \"5x\" ist keine Zahl.", "K100 4711 202403 S 100.00 1"},
        {"grouping", "K", "K_BUCH", postingHead + good + "100;;4711;15.03.2024;Gruppe;S;1.23,50;\r\n", kPostingMapping,
         "Betrag = \"1.23,50\"", "Feld \"Betrag\": \"1.23,50\" ist keine Zahl.", "K100 4711 202403 S 100.00 1"},
        {"amount beyond the limit", "K", "K_BUCH", postingHead + good + "100;;4711;15.03.2024;Riesig;S;1,7e308;\r\n",
         kPostingMapping, "Betrag = \"1,7e308\"",
         "Feld \"Betrag\": \"1,7e308\" ist zu groß (Beträge, Mengen und Preise gehen bis 9.999.999.999.999,99).",
         "K100 4711 202403 S 100.00 1"},
        {"points without a comma", "K", "K_BUCH", postingHead + good + "100;;4711;15.03.2024;Punkte;S;1.234.567;\r\n",
         kPostingMapping, "Betrag = \"1.234.567\"", "Feld \"Betrag\": \"1.234.567\" ist keine Zahl.",
         "K100 4711 202403 S 100.00 1"},
        {"credit amount", "K", "K_BUCH",
         counterHead + "100;4711;15.03.2024;Gut;1.234,50;\r\n100;4711;15.03.2024;Haben;7o;\r\n", counterMapping,
         "HabenBetrag = \"7o\"", "Feld \"HabenBetrag\": \"7o\" ist keine Zahl.", "K100 4711 202403 H 1234.50 1"},
        {"counter account", "K", "K_BUCH",
         counterHead + "100;4711;15.03.2024;Gut;1.234,50;\r\n100;4711;15.03.2024;Gegen;1;44OO\r\n", counterMapping,
         "GegenKonto = \"44OO\"", "Feld \"GegenKonto\": \"44OO\" ist keine Zahl.", "K100 4711 202403 H 1234.50 1"},
        {"quantity", "I", "K_IDENTBUCH",
         "ID;SKST;EKTR;LART;DATUM;MENGE\r\n1001;100;A1;1;15.03.2024;2,5\r\n1001;100;A1;1;15.03.2024;3a\r\n",
         {{"ID", "Identnummer"}, {"SKST", "SendeKst"}, {"EKTR", "EmpfangsKtr"}, {"LART", "Leistungsart"},
          {"DATUM", "Buchungsdatum"}, {"MENGE", "Menge"}},
         "Menge = \"3a\"", "Feld \"Menge\": \"3a\" ist keine Zahl.", "I K100 TA1 2.50"},
        {"quantity beyond the limit", "I", "K_IDENTBUCH",
         "ID;SKST;EKTR;LART;DATUM;MENGE\r\n1001;100;A1;1;15.03.2024;2,5\r\n1001;100;A1;1;15.03.2024;1e300\r\n",
         {{"ID", "Identnummer"}, {"SKST", "SendeKst"}, {"EKTR", "EmpfangsKtr"}, {"LART", "Leistungsart"},
          {"DATUM", "Buchungsdatum"}, {"MENGE", "Menge"}},
         "Menge = \"1e300\"",
         "Feld \"Menge\": \"1e300\" ist zu groß (Beträge, Mengen und Preise gehen bis 9.999.999.999.999,99).",
         "I K100 TA1 2.50"},
        {"master data", "S", "K_AUTOBUCH",
         "KOART;KONTO;MONAT;DEF;FIX\r\n4711;K100;202403;PLAN;10\r\n4711;K100;202404;PLAN;52x1\r\n",
         {{"KOART", "KOARTNR"}, {"KONTO", "KTNR"}, {"MONAT", "MONAT"}, {"DEF", "KOSTENDEF"}, {"FIX", "FIXKOST"}},
         "", "- Zuweisungsfehler Ziel FIXKOST - Quelle FIX.", "A K100 4711 202403 10.00 0.00"},
    };
    for (const Case& k : cases) {
        ImportClient c;
        c.definition(k.satzart, 1, k.table, "CSV", c.file(QStringLiteral("zahlen.csv"), k.csv), k.mapping);
        // A refused record fails the run of every kind (the good record is stored all the same).
        EXPECT_FALSE(c.run(k.satzart, ImportRun::Import)) << k.name;
        // The whole protocol is kept as one text for the failure messages.
        const QString all = c.protocol.join(u'\n');
        const qsizetype refused = c.protocol.indexOf(QString::fromUtf8(k.reason));
        // The index must be greater than 0 because the record's line has to stand above its
        // reason.
        ASSERT_GT(refused, 0) << k.name << "\n" << all.toStdString();
        // The record's line is the last "[XX]"/"[OK]" line above its reason.
        qsizetype line = refused - 1;
        // Walks up to the nearest line starting with '[', stopping at the first line at the
        // latest.
        while (line > 0 && !c.protocol[line].startsWith(QLatin1String("[")))
            --line;
        EXPECT_TRUE(c.protocol[line].startsWith(QLatin1String("[XX] ")) && c.protocol[line].contains(QString::fromUtf8(k.refusedLine)))
            << k.name << "\n" << all.toStdString();
        EXPECT_TRUE(c.protocol.contains(QStringLiteral("Anzahl Fehler: 1"))) << k.name << "\n" << all.toStdString();
        // The postings' own rows (the cost lines they bring along only where the cost lines are the target).
        QStringList rows;
        // Where K_AUTOBUCH itself is the target, its "A " rows are the stored records, so they are
        // kept.
        for (const QString& r : c.postings())
            if (!r.startsWith(QLatin1String("A ")) || QLatin1String(k.table) == QLatin1String("K_AUTOBUCH"))
                rows << r;
        // Ident postings are added as text, so one expected row covers every kind.
        for (const auto& r : c.client.rows(QStringLiteral("select KTNR, EMPFKTNR, BUCHMENGE from K_IDENTBUCH")))
            rows << QStringLiteral("I %1 %2 %3").arg(r[0].toString().trimmed(), r[1].toString().trimmed(),
                                                     QString::number(r[2].toDouble(), 'f', 2));
        EXPECT_EQ(rows, QStringList{QString::fromLatin1(k.stored)}) << k.name << "\n" << all.toStdString();
    }
}

// Imports the client's posting definitions over TCP, the embedded connection let go meanwhile; the run's result and
// its protocol.
bool importOverTcp(ImportClient& c, const vamo::test::TestServer& server, QStringList& protocol)
{
    // The file dataset and the embedded connection are closed first so the server can open the
    // database file. The TCP connection lives in the inner block and closes at its end, before the
    // embedded one reopens and the global database points back at it.
    c.dm.TA_ImpFiles.Close();
    c.client.db().Close();
    bool ok = false;
    {
        TsDatabase tcp;
        tcp.Open(server.server + QLatin1Char(':') + c.client.path(), server.params());
        // The connection must really be remote, or the test would only compare the embedded engine
        // with itself.
        EXPECT_TRUE(tcp.IsRemote());
        BasisDefs().Database = &tcp;
        ok = vamo::exchange::test::importPostingsOn(tcp, protocol);
    }
    c.client.db().Open(c.client.path(), vamo::test::embeddedParams());
    BasisDefs().Database = &c.client.db();
    return ok;
}

// The same definition over TCP stores the same postings as with the embedded engine.
TEST(PostingImportTcp, StoresWhatTheEmbeddedRunStores)
{
    const auto server = vamo::test::testServer();
    if (!server)
        GTEST_SKIP() << vamo::test::noServerReason();
    ImportClient c;
    c.definition("K", 1, "K_BUCH", "CSV", c.file(QStringLiteral("buchungen.csv"), kPostings), kPostingMapping);
    // Two of the five records fail: the good ones are stored, and the run ends with errors.
    ASSERT_FALSE(c.run("K", ImportRun::Import));
    // The embedded result is kept and then deleted, so the TCP run starts with no postings and
    // must store exactly the same rows.
    const QStringList embedded = c.postings();
    ASSERT_EQ(bookings(c).size(), 4);
    c.run("K", ImportRun::Delete);
    ASSERT_TRUE(bookings(c).isEmpty());

    QStringList protocol;
    // Over TCP the run also fails on the two refused records, with the same sums and error count.
    EXPECT_FALSE(importOverTcp(c, *server, protocol));
    EXPECT_EQ(c.postings(), embedded);
    EXPECT_TRUE(protocol.contains(gesamt("200,00", "200,00", "0,00"))) << protocol.join(u'\n').toStdString();
    EXPECT_TRUE(protocol.contains(QStringLiteral("Anzahl Fehler: 2")));
    EXPECT_TRUE(protocol.contains(QStringLiteral("Beendet mit Fehlern.")));
}

TEST(ImportDeletion, KeepBlockedLeavesBlockedAccountsAndCostTypesOnly)
{
    ImportClient c;
    c.definition("K", 1, "K_BUCH", "CSV", QStringLiteral("x.csv"), kPostingMapping);
    // Five rows of import 1 in March 2024, plus one in January 2025 below; all have origin 'E'.
    const char* const rows[][2] = {{"K100", "4711"}, {"K200", "4711"}, {"K100", "4712"}, {"K555", "4711"}, {"TA1", "4711"}};
    for (const auto& r : rows)
        c.client.exec(QStringLiteral("insert into K_BUCH (KTNR, KOARTNR, MONAT, KZSH, BETRAG, HERKUNFT, IMPORTNR) "
                                     "values (?, ?, 202403, 'S', 1, 'E', 1)"),
                      {QString::fromLatin1(r[0]), QString::fromLatin1(r[1])});
    c.client.exec(QStringLiteral("insert into K_BUCH (KTNR, KOARTNR, MONAT, KZSH, BETRAG, HERKUNFT, IMPORTNR) "
                                 "values ('K100', 4711, 202501, 'S', 1, 'E', 1)"));
    // With keepBlocked the deletion removes 3 rows: K100 4711, K555 4711 and TA1 4711 in March. It
    // keeps K200 and cost type 4712, which the test name calls blocked, and the 202501 row.
    c.keepBlocked = true;
    EXPECT_TRUE(c.run("K", ImportRun::Delete));
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("- Gelöscht Buchungen: 3"))) << c.protocol.join(u'\n').toStdString();
    EXPECT_EQ(bookings(c), (QStringList{QStringLiteral("K200 4711 202403 S 1.00 1"), QStringLiteral("K100 4712 202403 S 1.00 1"),
                                        QStringLiteral("K100 4711 202501 S 1.00 1")}));
    c.keepBlocked = false;
    // Without keepBlocked the blocked rows go too. The 202501 row survives both deletions, so it
    // lies outside the months the run deletes.
    EXPECT_TRUE(c.run("K", ImportRun::Delete));
    EXPECT_EQ(bookings(c), QStringList{QStringLiteral("K100 4711 202501 S 1.00 1")});
    // A third deletion finds nothing and says so in the protocol.
    EXPECT_TRUE(c.run("K", ImportRun::Delete));
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("- Keine Buchungen zum Löschen gefunden.")));
}

TEST(ImportDeletion, AJulyYearDeletesItsOwnMonthsAndClosingPeriodOnly)
{
    ImportClient c;
    // With a July start the year runs from July to June, and its closing period is 13.
    c.services.startMonth = 7;
    c.definition("K", 1, "K_BUCH", "CSV", QStringLiteral("x.csv"), kPostingMapping);
    // The previous year's closing period, July, June, this year's closing period and the next year's July.
    for (const int monat : {202413, 202407, 202506, 202513, 202507})
        c.client.exec(QStringLiteral("insert into K_BUCH (KTNR, KOARTNR, MONAT, KZSH, BETRAG, HERKUNFT, IMPORTNR) "
                                     "values ('K100', 4711, ?, 'S', 1, 'E', 1)"),
                      {monat});
    // 202413 and 202507 lie numerically within 202407 to 202513, yet they stay. Only July 2024,
    // June 2025 and the year's own closing period 202513 are deleted, not the previous year's
    // 202413 or the next year's July.
    EXPECT_TRUE(c.run("K", ImportRun::Delete, 202407, 202513));
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("- Gelöscht Buchungen: 3"))) << c.protocol.join(u'\n').toStdString();
    EXPECT_EQ(bookings(c), (QStringList{QStringLiteral("K100 4711 202413 S 1.00 1"), QStringLiteral("K100 4711 202507 S 1.00 1")}));
}

TEST(IdentImport, AutomaticTakesSenderOrReceiverFromTheIdentNumber)
{
    ImportClient c;
    // Record 1 has no sender and no activity, and its quantity with leading zeros is stored as
    // 1234.56. Record 2's date has no points. Record 3's sender 200 is blocked. Record 4 has
    // period 13.
    c.file(QStringLiteral("ident.csv"), "ID;SKST;EKTR;LART;DATUM;MENGE;PER\r\n"
                                        "1001;;A1;;15.03.2024;0000001234,56;\r\n"
                                        "1001;100;A1;1;150324;2;\r\n"
                                        "1001;200;A1;1;15.03.2024;3;\r\n"
                                        "1001;100;A1;1;15.03.2024;4;13\r\n");
    // KZAUTOMATIK '1' comes with the definition; the protocol names the setting it stands for.
    c.definition("I", 1, "K_IDENTBUCH", "CSV", c.client.folder() + QStringLiteral("/ident.csv"),
                 {{"ID", "Identnummer"}, {"SKST", "SendeKst"}, {"EKTR", "EmpfangsKtr"}, {"LART", "Leistungsart"},
                  {"DATUM", "Buchungsdatum"}, {"MENGE", "Menge"}, {"PER", "Buchungsperiode"}},
                 {{QStringLiteral("KZAUTOMATIK"), QStringLiteral("1")}});
    // The range 202401 to 202413 includes period 13, so record 4 lands in 202413.
    c.run("I", ImportRun::Import, 202401, 202413);
    const auto rows = c.client.rows(QStringLiteral("select KTNR, EMPFKTNR, LEISTNR, MONAT, BUCHMENGE from K_IDENTBUCH "
                                                   "order by JOURNALNR"));
    QStringList got;
    for (const auto& r : rows)
        got << QStringLiteral("%1 %2 %3 %4 %5").arg(r[0].toString().trimmed(), r[1].toString().trimmed(), r[2].toString(),
                                                    r[3].toString(), QString::number(r[4].toDouble(), 'f', 2));
    // Record 2's date "150324" has no points (15.03.2024); record 3's sender is blocked; record 4 goes to period 13.
    EXPECT_EQ(got, (QStringList{QStringLiteral("K100 TA1 1 202403 1234.56"), QStringLiteral("K100 TA1 1 202403 2.00"),
                                QStringLiteral("K100 TA1 1 202413 4.00")}))
        << c.protocol.join(u'\n').toStdString();
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("- Sender-Kostenstelle ist gesperrt (Datensatz Nr. 3).")));
    // The refused record has its count; three of four are stored, and the run ends with errors.
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("Anzahl Fehler: 1"))) << c.protocol.join(u'\n').toStdString();
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("Beendet mit Fehlern.")));
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("Sender Kst/Ktr und Leistungsart aus Identnummer übernehmen")));

    // Automatic "2": the receiver and activity come from the ident number; a missing sender is refused.
    c.client.exec(QStringLiteral("update K_IMPORT set KZAUTOMATIK = '2' where SATZART = 'I'"));
    // Record 1 sends from 300 without a receiver and is stored as K300 to K100. Record 2 has no
    // sender and is refused. Delete-and-import removes the first run's three rows, so one row
    // remains.
    c.file(QStringLiteral("ident.csv"), "ID;SKST;EKTR;LART;DATUM;MENGE;PER\r\n1001;300;;;15.07.2024;5;\r\n"
                                        "1001;;;;15.07.2024;6;\r\n");
    c.run("I", ImportRun::DeleteAndImport, 202401, 202413);
    EXPECT_EQ(c.client.value(QStringLiteral("select count(*) from K_IDENTBUCH where KTNR = 'K300' and EMPFKTNR = 'K100'"))
                  .toInt(), 1);
    EXPECT_EQ(c.client.value(QStringLiteral("select count(*) from K_IDENTBUCH")).toInt(), 1);
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("Sende-Kst oder Sende-Ktr fehlt.")));
}

TEST(MasterDataImport, InsertsUpdatesAddsColumnsAndEndsAtTheFirstError)
{
    ImportClient c;
    // The first header is quoted, so it can hold a semicolon and doubled quotes; its name reads
    // Nr;"x", which is what the mapping uses.
    c.file(QStringLiteral("kst.csv"), "\"Nr;\"\"x\"\"\";NAME;NEU;LEER\r\n100;Neu Hundert;a;\r\n500;Fuenfhundert;b;\r\n"
                                      "600;Sechshundert;c;\r\n");
    c.definition("S", 1, "KST", "CSV", c.client.folder() + QStringLiteral("/kst.csv"), {});
    // NEU goes to IMPNEU, a column KST lacks, with type BRQ_CHAR10. LEER is empty in every record.
    c.definitionMapping("S", 1, {{QStringLiteral("Nr;\"x\""), 0, QStringLiteral("KSTNR"), {}},
                                 {QStringLiteral("NAME"), 0, QStringLiteral("BEZEICH1"), {}},
                                 {QStringLiteral("NEU"), 0, QStringLiteral("IMPNEU"), QStringLiteral("BRQ_CHAR10")},
                                 {QStringLiteral("LEER"), 0, QStringLiteral("BEZEICH2"), {}}});
    // Row 100 exists before the import. Without overwrite its name stays "Hundert" and it counts
    // as existing. 500 and 600 are taken, 600 with TST in ANLBED.
    c.client.exec(QStringLiteral("update KST set BEZEICH2 = 'alt' where KSTNR = 100"));
    EXPECT_TRUE(c.run("S", ImportRun::Import)) << c.protocol.join(u'\n').toStdString();
    EXPECT_EQ(c.client.value(QStringLiteral("select BEZEICH1 from KST where KSTNR = 100")).toString().trimmed(),
              QStringLiteral("Hundert"));
    EXPECT_EQ(c.client.value(QStringLiteral("select IMPNEU from KST where KSTNR = 500")).toString().trimmed(),
              QStringLiteral("b"));
    EXPECT_EQ(c.client.value(QStringLiteral("select ANLBED from KST where KSTNR = 600")).toString().trimmed(),
              QStringLiteral("TST"));
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("- neues Feld \"IMPNEU\" Typ (BRQ_CHAR10)")));
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("vorhandene Datensätze: 1")));
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("übernommene Datensätze: 2")));

    // Overwrite on: the existing row is changed, a blank value stored as NULL.
    c.client.exec(QStringLiteral("update K_IMPORT set KZAENDERN = '1' where SATZART = 'S'"));
    // With KZAENDERN '1' all three rows count as changed. Row 100 takes the new name, and its
    // empty LEER turns BEZEICH2 from 'alt' into NULL.
    EXPECT_TRUE(c.run("S", ImportRun::Import));
    EXPECT_EQ(c.client.value(QStringLiteral("select BEZEICH1 from KST where KSTNR = 100")).toString().trimmed(),
              QStringLiteral("Neu Hundert"));
    EXPECT_TRUE(c.client.value(QStringLiteral("select BEZEICH2 from KST where KSTNR = 100")).isNull());
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("geänderter Datensätze: 3")));

    // The first error ends the loop; what came before it is kept.
    c.file(QStringLiteral("kst.csv"), "\"Nr;\"\"x\"\"\";NAME;NEU;LEER\r\n700;Sieben;d;\r\nkeine Zahl;Acht;e;\r\n900;Neun;f;\r\n");
    // Record 2's number is no number. 700 before it stays, and 900 after it is never reached, so
    // the count is 1.
    EXPECT_FALSE(c.run("S", ImportRun::Import));
    EXPECT_EQ(c.client.value(QStringLiteral("select count(*) from KST where KSTNR in (700, 900)")).toInt(), 1);
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("Anzahl Fehler: 1"))) << c.protocol.join(u'\n').toStdString();
}

// A column the run added goes again with a run that is not kept; a type that is no domain of the database is named
// as the reason of its error.
TEST(MasterDataImport, AddedColumnsGoWithACancelAndABadTypeIsNamed)
{
    ImportClient c;
    // Three records, so a cancel at record 2 falls in the middle of the run.
    c.file(QStringLiteral("kst.csv"), "NR;NAME;NEU\r\n500;Fuenf;a\r\n600;Sechs;b\r\n700;Sieben;c\r\n");
    c.definition("S", 1, "KST", "CSV", c.client.folder() + QStringLiteral("/kst.csv"), {});
    const auto mapping = [&c](const char* type) {
        c.definitionMapping("S", 1, {{QStringLiteral("NR"), 0, QStringLiteral("KSTNR"), {}},
                                     {QStringLiteral("NAME"), 0, QStringLiteral("BEZEICH1"), {}},
                                     {QStringLiteral("NEU"), 0, QStringLiteral("IMPNEU"), QString::fromLatin1(type)}});
    };
    // Looks the column up in the engine's catalogue of table columns, so the test sees whether the
    // column itself exists.
    const auto hasColumn = [&c] {
        return c.client.value(QStringLiteral("select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'KST' "
                                             "and RDB$FIELD_NAME = 'IMPNEU'"))
                   .toInt()
               > 0;
    };
    mapping("BRQ_CHAR10");
    // The hook cancels once TA_W1 is open at record 2 or later. The run is then undone as a whole,
    // including the IMPNEU column it added.
    c.services.onProcess = [&c] {
        if (c.current && c.dm.TA_W1.Active() && c.dm.TA_W1.RecNo() >= 2)
            c.current->cancelFlag = true;
    };
    EXPECT_FALSE(c.run("S", ImportRun::Import));
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("- Import abgebrochen, nichts gespeichert.")))
        << c.protocol.join(u'\n').toStdString();
    EXPECT_FALSE(hasColumn());
    EXPECT_EQ(c.client.value(QStringLiteral("select count(*) from KST where KSTNR >= 500")).toInt(), 0);
    // With the hook removed, the same run stores all records and keeps the column.
    c.services.onProcess = nullptr;
    EXPECT_TRUE(c.run("S", ImportRun::Import)) << c.protocol.join(u'\n').toStdString();
    EXPECT_TRUE(hasColumn());
    EXPECT_EQ(c.client.value(QStringLiteral("select IMPNEU from KST where KSTNR = 700")).toString().trimmed(),
              QStringLiteral("c"));

    // VARCHAR(10) is a valid type but no domain of the database, and the error names it.
    c.definitionMapping("S", 1, {{QStringLiteral("NR"), 0, QStringLiteral("KSTNR"), {}},
                                 {QStringLiteral("NEU"), 0, QStringLiteral("IMPANDERS"), QStringLiteral("VARCHAR(10)")}});
    EXPECT_FALSE(c.run("S", ImportRun::Import));
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("- Feld-Typ \"VARCHAR(10)\" ist keine Domäne der Datenbank.")))
        << c.protocol.join(u'\n').toStdString();
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("Anzahl Fehler: 1")));
}

// K_AUTOBUCH is keyed by cost type, account, month and cost kind, whatever its indexes say: a second run with
// overwrite on changes the rows it stored, a check run stores nothing.
TEST(MasterDataImport, CostLinesAreKeyedByCostTypeAccountMonthAndKind)
{
    ImportClient c;
    c.file(QStringLiteral("auto.csv"), "KOART;KONTO;MONAT;DEF;FIX\r\n4711;K100;202403;PLAN;10\r\n4711;K100;202404;PLAN;20\r\n");
    // KZAENDERN '1' lets a later run change the rows it finds by key instead of adding new ones.
    c.definition("S", 1, "K_AUTOBUCH", "CSV", c.client.folder() + QStringLiteral("/auto.csv"),
                 {{"KOART", "KOARTNR"}, {"KONTO", "KTNR"}, {"MONAT", "MONAT"}, {"DEF", "KOSTENDEF"}, {"FIX", "FIXKOST"}},
                 {{QStringLiteral("KZAENDERN"), QStringLiteral("1")}});
    const auto lines = [&c] {
        const auto row = c.client.rows(QStringLiteral("select count(*), sum(FIXKOST) from K_AUTOBUCH where KOSTENDEF = 'PLAN'"));
        // Gives count and sum of the PLAN rows as "count:sum", with an empty sum when there are no
        // rows: "0:" after the check run.
        return QStringLiteral("%1:%2").arg(row.at(0).at(0).toInt()).arg(row.at(0).at(1).isNull() ? QString() : QString::number(row.at(0).at(1).toDouble()));
    };
    c.run("S", ImportRun::CheckRun);
    EXPECT_EQ(lines(), QStringLiteral("0:"));
    EXPECT_TRUE(c.run("S", ImportRun::Import)) << c.protocol.join(u'\n').toStdString();
    // 10 + 20 makes 30 over two rows.
    EXPECT_EQ(lines(), QStringLiteral("2:30"));
    // The new file holds only 202403, with 15. That row is changed, not added, so two rows sum to
    // 15 + 20 = 35.
    c.file(QStringLiteral("auto.csv"), "KOART;KONTO;MONAT;DEF;FIX\r\n4711;K100;202403;PLAN;15\r\n");
    EXPECT_TRUE(c.run("S", ImportRun::Import));
    EXPECT_EQ(lines(), QStringLiteral("2:35"));
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("1: Änderung \" KOARTNR = 4711 and KTNR = K100 and MONAT = 202403 and "
                                                   "KOSTENDEF = PLAN\"")))
        << c.protocol.join(u'\n').toStdString();
}
// Records whose insert the engine refuses, among many good ones, a missing account and split records: every
// record's lines come out in record order, a refused one with the engine's message, and the sums and counts take
// only the stored records; the same embedded and over TCP.
TEST(PostingImportOrder, RefusedInsertsKeepTheirPlaceAndTheEnginesMessage)
{
    ImportClient c;
    // The check constraint makes the engine refuse any insert with the text Knall, so those
    // records fail at the insert itself.
    c.client.exec(QStringLiteral("alter table K_BUCH add constraint KEIN_KNALL check (BUTEXT is distinct from 'Knall')"));
    QByteArray csv = "KST;KTR;KOART;DATUM;TEXT;SH;BETRAG;KEY\r\n";
    QStringList expected;
    int stored = 0;
    // 260 records: 3, 150 and 260 fail on insert, 4 names the missing cost centre, 100 and 101 are
    // split by key 7, and the rest are booked. stored ends at 256.
    for (int i = 1; i <= 260; ++i) {
        const QString no = QString::number(i);
        if (i == 3 || i == 150 || i == 260) {
            csv += "100;;4711;15.03.2024;Knall;S;100;\r\n";
            expected << QStringLiteral("[XX] Knall") << QStringLiteral("- Fehler beim Speichern Datensatz Nr. %1.").arg(no);
        } else if (i == 4) {
            csv += "999;;4711;15.03.2024;Fehlt;S;100;\r\n";
            expected << QStringLiteral("[XX] Fehlt") << QStringLiteral("- Kostenstelle nicht angelegt (Datensatz Nr. %1).").arg(no);
        } else if (i == 100 || i == 101) {
            csv += ";;4711;15.03.2024;Schluessel;S;100;7\r\n";
            expected << QStringLiteral("[OK] Schluessel");
            ++stored;
        } else {
            csv += "100;;4711;15.03.2024;Gut " + no.toLatin1() + ";S;100;\r\n";
            expected << QStringLiteral("[OK] Gut ") + no;
            ++stored;
        }
    }
    c.definition("K", 1, "K_BUCH", "CSV", c.file(QStringLiteral("viele.csv"), csv), kPostingMapping);
    // The record lines in short: the mark and the posting text, and the error lines below them.
    const auto recordLines = [](const QStringList& protocol) {
        // Shortens each record line to its mark and posting text, keeps the cost centre reasons
        // and save errors, and checks that each save error is followed by the engine's message
        // naming KEIN_KNALL.
        QStringList lines;
        for (qsizetype i = 0; i < protocol.size(); ++i) {
            const QString& line = protocol[i];
            if (line.startsWith(QLatin1String("[OK] ")) || line.startsWith(QLatin1String("[XX] "))) {
                // 16 is the length of Buchungstext = " with its quote, so the text runs from there
                // to the next quote. left(5) keeps "[OK] " or "[XX] ".
                const qsizetype from = line.indexOf(QLatin1String("Buchungstext = \"")) + 16;
                lines << line.left(5) + line.mid(from, line.indexOf(QLatin1Char('"'), from) - from);
            } else if (line.startsWith(QLatin1String("- Kostenstelle"))) {
                lines << line;
            } else if (line.startsWith(QLatin1String("- Fehler beim Speichern"))) {
                lines << line;
                EXPECT_TRUE(i + 1 < protocol.size() && protocol[i + 1].contains(QLatin1String("KEIN_KNALL")))
                    << "the engine's message follows " << line.toStdString();
            }
        }
        return lines;
    };
    const auto checkProtocol = [&](const QStringList& protocol, const char* connection) {
        EXPECT_EQ(recordLines(protocol), expected) << connection;
        EXPECT_TRUE(protocol.contains(QStringLiteral("Anzahl Buchungen: 260"))) << connection;
        EXPECT_TRUE(protocol.contains(QStringLiteral("Anzahl Fehler: 4"))) << connection;
        ASSERT_EQ(stored, 256);
        // 256 stored records of 100 each sum to 25.600,00, all on the debit side.
        EXPECT_TRUE(protocol.contains(gesamt("25.600,00", "25.600,00", "0,00"))) << connection;
    };
    // Four failed records among 260: the others are stored, and the run ends with errors.
    ASSERT_FALSE(c.run("K", ImportRun::Import));
    checkProtocol(c.protocol, "embedded");
    const QStringList embedded = c.postings();
    // 256 records, two of them in three rows: 254 + 6 = 260 = stored + 4.
    EXPECT_EQ(bookings(c).size(), stored + 4); // the split records have three shares each

    const auto server = vamo::test::testServer();
    if (!server)
        GTEST_SKIP() << vamo::test::noServerReason();
    // The embedded rows are deleted so the TCP run has to produce the same protocol and the same
    // rows from scratch.
    c.run("K", ImportRun::Delete);
    ASSERT_TRUE(bookings(c).isEmpty());
    QStringList protocol;
    EXPECT_FALSE(importOverTcp(c, *server, protocol));
    checkProtocol(protocol, "tcp");
    EXPECT_EQ(c.postings(), embedded);
}

// The child of the kill test below: imports the file of the definition into the database it is given.
const char* const kChildDatabase = "VAMO_IMPORT_CHILD_DB";

TEST(PostingImportKilled, Child)
{
    // The path arrives through the kChildDatabase variable. In a normal run of the suite it is
    // unset, so the child test is skipped.
    const QString path = qEnvironmentVariable(kChildDatabase);
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the child of PostingImportKilled.MidRunLeavesEverythingAsBefore";
    vamo::exchange::test::runPostingImportChild(path, ImportRun::DeleteAndImport);
}

TEST(PostingImportKilled, MidRunLeavesEverythingAsBefore)
{
    ImportClient c;
    QByteArray many = "KST;KTR;KOART;DATUM;TEXT;SH;BETRAG;KEY\r\n";
    // 50000 records, every tenth split by key 7, make a run long enough to be killed in the
    // middle.
    for (int i = 0; i < 50000; ++i)
        many += i % 10 == 0 ? "100;;4711;15.03.2024;Viele;S;1;7\r\n" : "100;;4711;15.03.2024;Viele;S;1;\r\n";
    c.definition("K", 1, "K_BUCH", "CSV", c.file(QStringLiteral("viele.csv"), many), kPostingMapping);
    // One earlier posting of 5 on import 1. Delete-and-import would remove it, so finding it
    // afterwards shows the deletion was not kept.
    c.client.exec(QStringLiteral("insert into K_BUCH (KTNR, KOARTNR, MONAT, KZSH, BETRAG, HERKUNFT, IMPORTNR) "
                                 "values ('K100', 4711, 202403, 'S', 5, 'E', 1)"));
    const QStringList before = c.postings();

    // The database is closed so the child process can open the file itself; it is reopened once
    // the child has been killed.
    c.client.db().Close();
    vamo::exchange::test::killChildAfter("PostingImportKilled.Child", {{kChildDatabase, c.client.path()}}, 10000);

    c.client.db().Open(c.client.path(), vamo::test::embeddedParams());
    // The killed run kept nothing: neither its deletion nor any of its records.
    EXPECT_EQ(c.postings(), before);
}

} // namespace
