/*
 * Fills a ClientDb with master data, settings and postings for the ledger tests, through plain SQL
 * inserts with positional parameters. fillQuantityClient writes the cost centres, the cost object,
 * the activity types, the idents, the import, the cost type, the single K_BASIS row and the
 * fiscal-year bounds in BRQDEF. costPosting and identPosting each insert one row into K_BUCH or
 * K_IDENTBUCH and derive the posting date from the period number. fillCostPostings writes a fixed
 * set of cost journals with costPosting, then replaces the K_AUTOBUCH lines of journal 90 with
 * three lines of its own. In the ident journal tests, SetUp calls fillQuantityClient, and
 * identPosting adds rows afterwards.
 */
#pragma once
// The "quantity client": fiscal year 07.2024-06.2025, current period 3, closed until 31.08.2024, three decimals of
// quantities; cost centres 100, 200 (blocked "1"), 300 (blocked "2"), 400 (opened 01.10.2024); cost object A1;
// activity types 1 "Fertigungsstunden" (Std) and 2; ident numbers 1001 (sender K100, activity 1) and 1002; the
// ident import 7; cost type 4711; cost postings of several origins and an allocation posting with three lines.
#include "tests/client/ClientDb.h"

#include <QDate>
#include <algorithm>

namespace vamo::test {

// kzSollHaben is written to K_BASIS.KZSOLLHABEN; when it is empty, the column gets a null QVariant
// instead of text.
inline void fillQuantityClient(ClientDb& c, const QString& kzSollHaben = QString())
{
    // Cost centre 100 has no blocking mark, so it is the sender the ident 1001 fills in.
    c.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1, BEZEICH2) values (100, 'Werk', 'Nord')"));
    c.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1, KZSPERREN) values (200, 'Alt', '1')"));
    c.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1, KZSPERREN) values (300, 'Zu', '2')"));
    // The opening date is bound as a QDateTime at the start of 01.10.2024.
    c.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1, EROEFDATUM) values (400, 'Neu', ?)"),
           {QDate(2024, 10, 1).startOfDay()});
    c.exec(QStringLiteral("insert into KTR (KTRNR, BEZEICH1) values ('A1', 'Auftrag')"));
    c.exec(QStringLiteral("insert into K_LEISTUNG (LEISTNR, BEZEICH, EINHEIT) values (1, 'Fertigungsstunden', 'Std')"));
    c.exec(QStringLiteral("insert into K_LEISTUNG (LEISTNR, BEZEICH, EINHEIT) values (2, 'Maschinenstunden', 'h')"));
    // Only 1001 carries a sender and an activity; in the tests, typing it fills ktnr K100, leistnr
    // 1 and the text "Fertigungsstunden", while 1002 fills nothing.
    c.exec(QStringLiteral("insert into IDENT (IDENTNR, BEZEICH1, BEZEICH2, KTNR, LEISTNR) values ('1001', 'Dreher', 'Meier', 'K100', 1)"));
    c.exec(QStringLiteral("insert into IDENT (IDENTNR, BEZEICH1) values ('1002', 'Fraeser')"));
    c.exec(QStringLiteral("insert into K_IMPORT (SATZART, IMPORTNR, BEZEICHNUNG) values ('I', 7, 'Zeiterfassung')"));
    c.exec(QStringLiteral("insert into KOART (KOARTNR, BEZEICH1, BEZEICH2) values (4711, 'Material', 'Roh')"));
    // The one K_BASIS row holds AKTPER 3, ABGERECHBIS 31.08.2024 and NKOMMAMENGEN as the text '3',
    // which the journal shows as the format "###,###,##0.000".
    c.exec(QStringLiteral("insert into K_BASIS (LFDNR, AKTPER, ABGERECHBIS, NKOMMAMENGEN, KZSOLLHABEN) values (1, 3, ?, '3', ?)"),
           {QDate(2024, 8, 31).startOfDay(), kzSollHaben.isEmpty() ? QVariant() : QVariant(kzSollHaben)});
    // The fiscal-year bounds are stored as text, 01.07.2024 and 30.06.2025.
    c.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, W1, W2) values ('KO1', '', '', '', '01.07.2024', '30.06.2025')"));
}

// A cost posting; journal number given so that the lists have a known order.
inline void costPosting(ClientDb& c, int journalnr, const char* herkunft, int monat, const char* ktnr, const char* gktnr,
                        const char* kzsh, double betrag, const char* butext, double koartnr = 4711)
{
    // The date is day 15 of the period's month, with the month capped at 12 so that a period 13
    // still makes a valid date: 202413 gives 15.12.2024 and 202409 gives 15.09.2024. A gktnr whose
    // first character is the terminator binds null, and UEBERJRNR is always 0.
    c.exec(QStringLiteral("insert into K_BUCH (UEBERJRNR, JOURNALNR, HERKUNFT, BUDATUM, MONAT, KTNR, GKTNR, KOARTNR, "
                          "KZSH, BETRAG, BUTEXT) values (0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {journalnr, QString::fromLatin1(herkunft), QDate(monat / 100, std::min(monat % 100, 12), 15).startOfDay(), monat,
            QString::fromLatin1(ktnr), *gktnr ? QVariant(QString::fromLatin1(gktnr)) : QVariant(), koartnr,
            QString::fromLatin1(kzsh), betrag, QString::fromLatin1(butext)});
}

// Inserts one quantity posting with JOURNALNR 0 and the date on day 10 of the period's month, with
// the month capped at 12 in the same way (202413 gives 10.12.2024). importnr defaults to 0 for
// postings without an import.
inline void identPosting(ClientDb& c, const char* herkunft, int monat, const char* identnr, const char* ktnr, int leistnr,
                         const char* empfktnr, double menge, const char* text, int importnr = 0)
{
    c.exec(QStringLiteral("insert into K_IDENTBUCH (JOURNALNR, HERKUNFT, BUCHDATUM, MONAT, IDENTNR, KTNR, LEISTNR, "
                          "EMPFKTNR, BUCHMENGE, BUCHTEXT, IMPORTNR) values (0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {QString::fromLatin1(herkunft), QDate(monat / 100, std::min(monat % 100, 12), 10).startOfDay(), monat,
            QString::fromLatin1(identnr), QString::fromLatin1(ktnr), leistnr, QString::fromLatin1(empfktnr), menge,
            QString::fromLatin1(text), importnr});
}

// The cost postings of the client: manual, manual reposting both ways, the other origins, and an allocation
// posting (journal 90) whose run charged K100 by three lines of kind ISTR.
inline void fillCostPostings(ClientDb& c)
{
    // Journal numbers 1 to 10 and 90 are given explicitly, so lists that sort by them show the
    // postings in this order.
    costPosting(c, 1, "M", 202409, "K100", "", "S", 100, "Material");
    // The two "MU" lines repost 30 from K100 to K400 and 12 from K400 back to K100, each naming
    // the other centre as GKTNR.
    costPosting(c, 2, "MU", 202409, "K100", "K400", "S", 30, "Umbuchung ab");
    costPosting(c, 3, "MU", 202409, "K400", "K100", "S", 12, "Umbuchung zu");
    costPosting(c, 4, "MS", 202409, "K100", "", "H", 5, "Storno");
    costPosting(c, 5, "MP", 202409, "K100", "", "S", 1000, "Plan");
    costPosting(c, 6, "EP", 202409, "K100", "", "S", 2000, "Plan extern");
    costPosting(c, 7, "H", 202409, "K100", "", "S", 7, "Alt");
    costPosting(c, 8, "IZ", 202409, "K100", "", "S", 3, "Zuschlag");
    // The only October posting, which sets it apart from the September rows.
    costPosting(c, 9, "MU", 202410, "K100", "", "S", 50, "Oktober");
    // August 202408 lies within the period closed by ABGERECHBIS 31.08.2024.
    costPosting(c, 10, "E", 202408, "K100", "", "S", 40, "Import");
    costPosting(c, 90, "IR", 202409, "K300", "", "S", 60, "Verrechnung");
    // Removes whatever K_AUTOBUCH rows journal 90 has at this point, so that only the three lines
    // below belong to it.
    c.exec(QStringLiteral("delete from K_AUTOBUCH where JOURNALNR = 90"));
    // The three lines balance: K300 gives up 60, and K100 receives 25 and K400 receives 35, so 25
    // + 35 − 60 = 0. All are booked as FIXKOST, with VARKOST 0.
    for (auto [pos, ktnr, amount] : {std::tuple{1, "K300", -60.0}, std::tuple{2, "K100", 25.0}, std::tuple{3, "K400", 35.0}})
        c.exec(QStringLiteral("insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, HERKUNFT, "
                              "FIXKOST, VARKOST) values (?, 4711, 202409, 'ISTR', 90, ?, 'IR', ?, 0)"),
               {QString::fromLatin1(ktnr), pos, amount});
}

} // namespace vamo::test
