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

const std::vector<std::pair<const char*, const char*>> kPostingMapping{
    {"KST", "Kst"},          {"KTR", "Ktr"},         {"KOART", "Kostenart"}, {"DATUM", "Belegdatum"},
    {"TEXT", "Buchungstext"}, {"SH", "SollHaben"},   {"BETRAG", "Betrag"},   {"KEY", "KontierSL"}};

const QByteArray kPostings = "KST;KTR;KOART;DATUM;TEXT;SH;BETRAG;KEY\r\n"
                             "100;;4711;15.03.2024;Eins;S;100;\r\n"
                             "999;;4711;15.03.2024;Fehlt;S;100;\r\n"
                             "100;;4711;15.03.2023;Alt;S;100;\r\n"
                             ";;4711;15.03.2024;Schluessel;S;100;7\r\n"
                             ";;4711;15.03.2024;Gesperrt;S;100;8\r\n";

QString gesamt(const char* total, const char* debit, const char* credit)
{
    return QStringLiteral("Gesamt: %1  Soll: %2  Haben: %3")
        .arg(QString::fromLatin1(total), 16)
        .arg(QString::fromLatin1(debit), 16)
        .arg(QString::fromLatin1(credit), 16);
}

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
        c.definition("K", 1, "K_BUCH", "CSV", c.file(QStringLiteral("buchungen.csv"), kPostings), kPostingMapping);
    }
    ImportClient c;
};

TEST_F(PostingImport, StoresChecksSplitsAndSumsUp)
{
    EXPECT_FALSE(c.run("K", ImportRun::Import));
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
    // Two records failed: the stored ones stay, but the run did not succeed.
    EXPECT_TRUE(p.contains(QStringLiteral("Beendet mit Fehlern.")));
    EXPECT_FALSE(p.contains(QStringLiteral("Erfolgreich Beendet.")));
    // The record that failed one share left none of its shares: K100 has the first record and one share only.
    EXPECT_EQ(c.client.value(QStringLiteral("select count(*) from K_AUTOBUCH where KTNR = 'K100'")).toInt(), 2);
}

// The closing line: a single failed record among good ones ends the run with errors; a posting out of the period is
// no error.
TEST_F(PostingImport, ClosingLineSaysSuccessOnlyWithoutAFailedRecord)
{
    const QByteArray head = "KST;KTR;KOART;DATUM;TEXT;SH;BETRAG;KEY\r\n";
    const QByteArray good = "100;;4711;15.03.2024;Gut;S;100;\r\n";
    struct Case {
        const char* name;
        QByteArray records;
        bool result;
        const char* closing;
    } const cases[] = {
        {"all good", good + good, true, "Erfolgreich Beendet."},
        {"missing account", good + "999;;4711;15.03.2024;Fehlt;S;100;\r\n" + good, false, "Beendet mit Fehlern."},
        {"missing key", good + ";;4711;15.03.2024;Schluessel;S;100;12\r\n", false, "Beendet mit Fehlern."},
        {"out of period", good + "100;;4711;15.03.2023;Alt;S;100;\r\n", true, "Erfolgreich Beendet."},
    };
    for (const Case& k : cases) {
        c.file(QStringLiteral("buchungen.csv"), head + k.records);
        for (const int mode : {int(ImportRun::CheckRun), int(ImportRun::DeleteAndImport)}) {
            EXPECT_EQ(c.run("K", mode), k.result) << k.name << " " << mode;
            ASSERT_GE(c.protocol.size(), 2) << k.name;
            EXPECT_EQ(c.protocol[c.protocol.size() - 2], QString::fromLatin1(k.closing))
                << k.name << " " << mode << "\n" << c.protocol.join(u'\n').toStdString();
        }
    }
}

TEST_F(PostingImport, CheckRunWritesNothingAndDeletionWithImportEqualsOneImport)
{
    c.run("K", ImportRun::CheckRun);
    EXPECT_TRUE(c.postings().isEmpty());
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("Anzahl Buchungen: 5")));
    c.run("K", ImportRun::Import);
    const QStringList once = c.postings();
    ASSERT_FALSE(once.isEmpty());
    c.run("K", ImportRun::DeleteAndImport);
    c.run("K", ImportRun::DeleteAndImport);
    EXPECT_EQ(c.postings(), once);
    c.run("K", ImportRun::Delete);
    EXPECT_TRUE(c.postings().isEmpty());
}

TEST_F(PostingImport, CancelLeavesEverythingAsBefore)
{
    QByteArray many = "KST;KTR;KOART;DATUM;TEXT;SH;BETRAG;KEY\r\n";
    for (int i = 0; i < 1000; ++i)
        many += "100;;4711;15.03.2024;Viele;S;1;\r\n";
    c.file(QStringLiteral("buchungen.csv"), many);
    c.run("K", ImportRun::Import);
    const QStringList before = c.postings();
    c.services.onProcess = [&] {
        if (c.current && c.dm.TA_W1.Active() && c.dm.TA_W1.RecNo() >= 500)
            c.current->cancelFlag = true;
    };
    EXPECT_FALSE(c.run("K", ImportRun::DeleteAndImport));
    EXPECT_EQ(c.postings(), before);
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("- Import abgebrochen, nichts gespeichert.")));
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("Bediener Abbruch.")));
}

TEST_F(PostingImport, DirectModeTakesOnlyPostingColumnsAndRefusesUnconvertibleValues)
{
    c.file(QStringLiteral("direkt.csv"), "KONTO;ART;DATUM;BETRAG;SH\r\nK100;4711;15.03.2024;12,5;H\r\n"
                                          "K100;4711;15.03.2024;zwölf;H\r\n");
    c.definition("K", 2, "K_BUCH direkt", "CSV", c.client.folder() + QStringLiteral("/direkt.csv"),
                 {{"KONTO", "KTNR"}, {"ART", "KOARTNR"}, {"DATUM", "BUDATUM"}, {"BETRAG", "BETRAG"}, {"SH", "KZSH"}});
    c.client.exec(QStringLiteral("update K_IMPORT set AUSWAHL = '0' where IMPORTNR = 1"));
    c.run("K", ImportRun::Import);
    EXPECT_EQ(bookings(c), QStringList{QStringLiteral("K100 4711 202403 H 12.50 2")});
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("- Zuweisungsfehler Ziel BETRAG - Quelle BETRAG.")))
        << c.protocol.join(u'\n').toStdString();
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("Anzahl Fehler: 1")));

    c.definitionMapping("K", 2, {{QStringLiteral("KONTO"), 0, QStringLiteral("KTNR"), {}},
                                 {QStringLiteral("ART"), 0, QStringLiteral("JOURNALNR"), {}}});
    c.run("K", ImportRun::Import);
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("- Zielfeld JOURNALNR ist keine Spalte der Buchungen.")));
    EXPECT_EQ(bookings(c).size(), 1);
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
    const Case cases[] = {
        {"amount", "K", "K_BUCH", postingHead + good + "100;;4711;15.03.2024;Buchstabe;S;12a,50;\r\n", kPostingMapping,
         "Betrag = \"12a,50\"", "Feld \"Betrag\": \"12a,50\" ist keine Zahl.", "K100 4711 202403 S 100.00 1"},
        {"amount with a key", "K", "K_BUCH", postingHead + good + ";;4711;15.03.2024;Schluessel;S;5x;7\r\n",
         kPostingMapping, "Betrag = \"5x\"", "Feld \"Betrag\": \"5x\" ist keine Zahl.", "K100 4711 202403 S 100.00 1"},
        {"grouping", "K", "K_BUCH", postingHead + good + "100;;4711;15.03.2024;Gruppe;S;1.23,50;\r\n", kPostingMapping,
         "Betrag = \"1.23,50\"", "Feld \"Betrag\": \"1.23,50\" ist keine Zahl.", "K100 4711 202403 S 100.00 1"},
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
        {"master data", "S", "K_AUTOBUCH",
         "KOART;KONTO;MONAT;DEF;FIX\r\n4711;K100;202403;PLAN;10\r\n4711;K100;202404;PLAN;52x1\r\n",
         {{"KOART", "KOARTNR"}, {"KONTO", "KTNR"}, {"MONAT", "MONAT"}, {"DEF", "KOSTENDEF"}, {"FIX", "FIXKOST"}},
         "", "- Zuweisungsfehler Ziel FIXKOST - Quelle FIX.", "A K100 4711 202403 10.00 0.00"},
    };
    for (const Case& k : cases) {
        ImportClient c;
        c.definition(k.satzart, 1, k.table, "CSV", c.file(QStringLiteral("zahlen.csv"), k.csv), k.mapping);
        EXPECT_FALSE(c.run(k.satzart, ImportRun::Import)) << k.name;
        const QString all = c.protocol.join(u'\n');
        const qsizetype refused = c.protocol.indexOf(QString::fromUtf8(k.reason));
        ASSERT_GT(refused, 0) << k.name << "\n" << all.toStdString();
        // The record's line is the last "[XX]"/"[OK]" line above its reason.
        qsizetype line = refused - 1;
        while (line > 0 && !c.protocol[line].startsWith(QLatin1String("[")))
            --line;
        EXPECT_TRUE(c.protocol[line].startsWith(QLatin1String("[XX] ")) && c.protocol[line].contains(QString::fromUtf8(k.refusedLine)))
            << k.name << "\n" << all.toStdString();
        EXPECT_TRUE(c.protocol.contains(QStringLiteral("Anzahl Fehler: 1"))) << k.name << "\n" << all.toStdString();
        // The postings' own rows (the cost lines they bring along only where the cost lines are the target).
        QStringList rows;
        for (const QString& r : c.postings())
            if (!r.startsWith(QLatin1String("A ")) || QLatin1String(k.table) == QLatin1String("K_AUTOBUCH"))
                rows << r;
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
    c.dm.TA_ImpFiles.Close();
    c.client.db().Close();
    bool ok = false;
    {
        TsDatabase tcp;
        tcp.Open(server.server + QLatin1Char(':') + c.client.path(), server.params());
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
    // Two of the records fail: the run ends with errors, the good ones stored.
    ASSERT_FALSE(c.run("K", ImportRun::Import));
    const QStringList embedded = c.postings();
    ASSERT_EQ(bookings(c).size(), 4);
    c.run("K", ImportRun::Delete);
    ASSERT_TRUE(bookings(c).isEmpty());

    QStringList protocol;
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
    const char* const rows[][2] = {{"K100", "4711"}, {"K200", "4711"}, {"K100", "4712"}, {"K555", "4711"}, {"TA1", "4711"}};
    for (const auto& r : rows)
        c.client.exec(QStringLiteral("insert into K_BUCH (KTNR, KOARTNR, MONAT, KZSH, BETRAG, HERKUNFT, IMPORTNR) "
                                     "values (?, ?, 202403, 'S', 1, 'E', 1)"),
                      {QString::fromLatin1(r[0]), QString::fromLatin1(r[1])});
    c.client.exec(QStringLiteral("insert into K_BUCH (KTNR, KOARTNR, MONAT, KZSH, BETRAG, HERKUNFT, IMPORTNR) "
                                 "values ('K100', 4711, 202501, 'S', 1, 'E', 1)"));
    c.keepBlocked = true;
    EXPECT_TRUE(c.run("K", ImportRun::Delete));
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("- Gelöscht Buchungen: 3"))) << c.protocol.join(u'\n').toStdString();
    EXPECT_EQ(bookings(c), (QStringList{QStringLiteral("K200 4711 202403 S 1.00 1"), QStringLiteral("K100 4712 202403 S 1.00 1"),
                                        QStringLiteral("K100 4711 202501 S 1.00 1")}));
    c.keepBlocked = false;
    EXPECT_TRUE(c.run("K", ImportRun::Delete));
    EXPECT_EQ(bookings(c), QStringList{QStringLiteral("K100 4711 202501 S 1.00 1")});
    EXPECT_TRUE(c.run("K", ImportRun::Delete));
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("- Keine Buchungen zum Löschen gefunden.")));
}

TEST(IdentImport, AutomaticTakesSenderOrReceiverFromTheIdentNumber)
{
    ImportClient c;
    c.file(QStringLiteral("ident.csv"), "ID;SKST;EKTR;LART;DATUM;MENGE;PER\r\n"
                                        "1001;;A1;;15.03.2024;0000001234,56;\r\n"
                                        "1001;100;A1;1;150324;2;\r\n"
                                        "1001;200;A1;1;15.03.2024;3;\r\n"
                                        "1001;100;A1;1;15.03.2024;4;13\r\n");
    c.definition("I", 1, "K_IDENTBUCH", "CSV", c.client.folder() + QStringLiteral("/ident.csv"),
                 {{"ID", "Identnummer"}, {"SKST", "SendeKst"}, {"EKTR", "EmpfangsKtr"}, {"LART", "Leistungsart"},
                  {"DATUM", "Buchungsdatum"}, {"MENGE", "Menge"}, {"PER", "Buchungsperiode"}},
                 {{QStringLiteral("KZAUTOMATIK"), QStringLiteral("1")}});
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
    // The refused record makes the run one with errors.
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("Beendet mit Fehlern.")));
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("Sender Kst/Ktr und Leistungsart aus Identnummer übernehmen")));

    // Automatic "2": the receiver and activity come from the ident number; a missing sender is refused.
    c.client.exec(QStringLiteral("update K_IMPORT set KZAUTOMATIK = '2' where SATZART = 'I'"));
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
    c.file(QStringLiteral("kst.csv"), "\"Nr;\"\"x\"\"\";NAME;NEU;LEER\r\n100;Neu Hundert;a;\r\n500;Fuenfhundert;b;\r\n"
                                      "600;Sechshundert;c;\r\n");
    c.definition("S", 1, "KST", "CSV", c.client.folder() + QStringLiteral("/kst.csv"), {});
    c.definitionMapping("S", 1, {{QStringLiteral("Nr;\"x\""), 0, QStringLiteral("KSTNR"), {}},
                                 {QStringLiteral("NAME"), 0, QStringLiteral("BEZEICH1"), {}},
                                 {QStringLiteral("NEU"), 0, QStringLiteral("IMPNEU"), QStringLiteral("BRQ_CHAR10")},
                                 {QStringLiteral("LEER"), 0, QStringLiteral("BEZEICH2"), {}}});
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
    EXPECT_TRUE(c.run("S", ImportRun::Import));
    EXPECT_EQ(c.client.value(QStringLiteral("select BEZEICH1 from KST where KSTNR = 100")).toString().trimmed(),
              QStringLiteral("Neu Hundert"));
    EXPECT_TRUE(c.client.value(QStringLiteral("select BEZEICH2 from KST where KSTNR = 100")).isNull());
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("geänderter Datensätze: 3")));

    // The first error ends the loop; what came before it is kept.
    c.file(QStringLiteral("kst.csv"), "\"Nr;\"\"x\"\"\";NAME;NEU;LEER\r\n700;Sieben;d;\r\nkeine Zahl;Acht;e;\r\n900;Neun;f;\r\n");
    EXPECT_FALSE(c.run("S", ImportRun::Import));
    EXPECT_EQ(c.client.value(QStringLiteral("select count(*) from KST where KSTNR in (700, 900)")).toInt(), 1);
    EXPECT_TRUE(c.protocol.contains(QStringLiteral("Anzahl Fehler: 1"))) << c.protocol.join(u'\n').toStdString();
}

// K_AUTOBUCH is keyed by cost type, account, month and cost kind, whatever its indexes say: a second run with
// overwrite on changes the rows it stored, a check run stores nothing.
TEST(MasterDataImport, CostLinesAreKeyedByCostTypeAccountMonthAndKind)
{
    ImportClient c;
    c.file(QStringLiteral("auto.csv"), "KOART;KONTO;MONAT;DEF;FIX\r\n4711;K100;202403;PLAN;10\r\n4711;K100;202404;PLAN;20\r\n");
    c.definition("S", 1, "K_AUTOBUCH", "CSV", c.client.folder() + QStringLiteral("/auto.csv"),
                 {{"KOART", "KOARTNR"}, {"KONTO", "KTNR"}, {"MONAT", "MONAT"}, {"DEF", "KOSTENDEF"}, {"FIX", "FIXKOST"}},
                 {{QStringLiteral("KZAENDERN"), QStringLiteral("1")}});
    const auto lines = [&c] {
        const auto row = c.client.rows(QStringLiteral("select count(*), sum(FIXKOST) from K_AUTOBUCH where KOSTENDEF = 'PLAN'"));
        return QStringLiteral("%1:%2").arg(row.at(0).at(0).toInt()).arg(row.at(0).at(1).isNull() ? QString() : QString::number(row.at(0).at(1).toDouble()));
    };
    c.run("S", ImportRun::CheckRun);
    EXPECT_EQ(lines(), QStringLiteral("0:"));
    EXPECT_TRUE(c.run("S", ImportRun::Import)) << c.protocol.join(u'\n').toStdString();
    EXPECT_EQ(lines(), QStringLiteral("2:30"));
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
    c.client.exec(QStringLiteral("alter table K_BUCH add constraint KEIN_KNALL check (BUTEXT is distinct from 'Knall')"));
    QByteArray csv = "KST;KTR;KOART;DATUM;TEXT;SH;BETRAG;KEY\r\n";
    QStringList expected;
    int stored = 0;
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
        QStringList lines;
        for (qsizetype i = 0; i < protocol.size(); ++i) {
            const QString& line = protocol[i];
            if (line.startsWith(QLatin1String("[OK] ")) || line.startsWith(QLatin1String("[XX] "))) {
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
        EXPECT_TRUE(protocol.contains(gesamt("25.600,00", "25.600,00", "0,00"))) << connection;
    };
    ASSERT_FALSE(c.run("K", ImportRun::Import));
    checkProtocol(c.protocol, "embedded");
    const QStringList embedded = c.postings();
    EXPECT_EQ(bookings(c).size(), stored + 4); // the split records have three shares each

    const auto server = vamo::test::testServer();
    if (!server)
        GTEST_SKIP() << vamo::test::noServerReason();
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
    const QString path = qEnvironmentVariable(kChildDatabase);
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the child of PostingImportKilled.MidRunLeavesEverythingAsBefore";
    TsDatabase db;
    db.Open(path, vamo::test::embeddedParams());
    BasisDefs().Database = &db;
    TDM_ImpExp dm(&db);
    DM_ImpExpRegistration registration(dm);
    vamo::exchange::test::TestServices services(dm, db);
    vamo::exchange::test::SentReporter sent;
    services.onProcess = [&] { sent.report(dm.TA_W1.Active() ? dm.TA_W1.RecNo() : 0); };
    dm.OpenDefinitions(QStringLiteral("K"));
    ImportRun run(dm.TA_ImpFiles, services);
    run.satzart = QStringLiteral("K");
    run.mode = ImportRun::DeleteAndImport;
    run.RunImport(202401, 202412, true);
    dm.TA_ImpFiles.Close();
    BasisDefs().Database = nullptr;
    vamo::exchange::test::childDone();
}

TEST(PostingImportKilled, MidRunLeavesEverythingAsBefore)
{
    ImportClient c;
    QByteArray many = "KST;KTR;KOART;DATUM;TEXT;SH;BETRAG;KEY\r\n";
    for (int i = 0; i < 50000; ++i)
        many += i % 10 == 0 ? "100;;4711;15.03.2024;Viele;S;1;7\r\n" : "100;;4711;15.03.2024;Viele;S;1;\r\n";
    c.definition("K", 1, "K_BUCH", "CSV", c.file(QStringLiteral("viele.csv"), many), kPostingMapping);
    c.client.exec(QStringLiteral("insert into K_BUCH (KTNR, KOARTNR, MONAT, KZSH, BETRAG, HERKUNFT, IMPORTNR) "
                                 "values ('K100', 4711, 202403, 'S', 5, 'E', 1)"));
    const QStringList before = c.postings();

    c.client.db().Close();
    vamo::exchange::test::killChildAfter("PostingImportKilled.Child", {{kChildDatabase, c.client.path()}}, 10000);

    c.client.db().Open(c.client.path(), vamo::test::embeddedParams());
    EXPECT_EQ(c.postings(), before);
}

} // namespace
