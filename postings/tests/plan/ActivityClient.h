#pragma once
// The "activity client": fiscal year 07.2024 - 06.2025, quantity decimals "0" (or "2"), activity types 1 and 2 (2
// captured, ERFASSART "B"), cost centres 100, 200 and 300 (300 locked, KZSPERREN "2"); quantities of kind L of
// K100 / 1 / K200 in 202407, 202507, 202413 and 202513; ident postings K100 / 2 / K200 of 3 and 4 in 202408 (their
// rows of kind I); plan and alternative plan of K100 / 4711 in 202407..202506, 202413 and 202507; cost type 4712
// with a plan of 0.005 / 0.004; a K_PLANVOR row of K100 / 4711 / PLAN; the K_LEISTVOR row of the sender K100 of 2.
#include "tests/client/ClientDb.h"

#include <QDate>
#include <QDateTime>

namespace vamo::test {

inline void fillActivityClient(ClientDb& client, const char* quantityDecimals = "0")
{
    client.exec(QStringLiteral("insert into K_BASIS (LFDNR, AKTPER, NKOMMAMENGEN) values (1, 1, ?)"),
                {QString::fromLatin1(quantityDecimals)});
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, W1, W2) values ('KO1', '', '01.07.2024', '30.06.2025')"));
    client.exec(QStringLiteral("insert into K_LEISTUNG (LEISTNR, BEZEICH, EINHEIT, ERFASSART) values (1, 'Stunden', 'Std', 'M')"));
    client.exec(QStringLiteral("insert into K_LEISTUNG (LEISTNR, BEZEICH, EINHEIT, ERFASSART) values (2, 'Fahrten', 'km', 'B')"));
    for (const auto& [nr, name, lock] : {std::tuple{100, "Werk", ""}, std::tuple{200, "Lager", ""}, std::tuple{300, "Alt", "2"}})
        client.exec(QStringLiteral("insert into KST (KSTNR, SUCHNAME, BEZEICH1, BEZEICH2, KZSPERREN) values (?, ?, ?, 'Halle', ?)"),
                    {nr, QString::fromLatin1(name).toUpper(), QString::fromLatin1(name), QString::fromLatin1(lock)});
    client.exec(QStringLiteral("insert into KOART (KOARTNR, BEZEICH1, KZKOSTAUFT, VARIATOR) values (4711, 'Material', '1', 4)"));
    client.exec(QStringLiteral("insert into KOART (KOARTNR, BEZEICH1, KZKOSTAUFT, VARIATOR) values (4712, 'Hilfsstoffe', '1', 0)"));
    for (int monat : {202407, 202507, 202413, 202513})
        client.exec(QStringLiteral("insert into K_MENGEN (SATZART, KTNR, LEISTNR, EMPFKTNR, MONAT, JOURNALNR, PLANMENGE, "
                                   "ISTMENGE) values ('L', 'K100', 1, 'K200', ?, 0, ?, ?)"),
                    {monat, monat % 1000, 1});
    // The captured activity's sender is registered by its presets row without receiver.
    client.exec(QStringLiteral("insert into K_LEISTVOR (SATZART, KTNR, LEISTNR) values ('L', 'K100', 2)"));
    int journal = 500;
    for (double qty : {3.0, 4.0})
        client.exec(QStringLiteral("insert into K_IDENTBUCH (JOURNALNR, HERKUNFT, BUCHDATUM, MONAT, IDENTNR, KTNR, "
                                   "LEISTNR, EMPFKTNR, BUCHMENGE) values (?, 'M', ?, 202408, 'ID1', 'K100', 2, 'K200', ?)"),
                    {++journal, QDateTime(QDate(2024, 8, 5), QTime(0, 0)), qty});
    std::vector<int> months;
    for (int m = 202407; m <= 202412; ++m)
        months.push_back(m);
    for (int m = 202501; m <= 202506; ++m)
        months.push_back(m);
    months.push_back(202413);
    months.push_back(202507);
    for (int monat : months)
        for (const char* kind : {"PLAN", "APLAN"})
            client.exec(QStringLiteral("insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, FIXKOST, "
                                       "VARKOST) values ('K100', 4711, ?, ?, 0, 0, 10, 20)"),
                        {monat, QString::fromLatin1(kind)});
    client.exec(QStringLiteral("insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, FIXKOST, "
                               "VARKOST) values ('K100', 4712, 202407, 'PLAN', 0, 0, 0.005, 0.004)"));
    client.exec(QStringLiteral("insert into K_PLANVOR (KTNR, KOARTNR, KOSTENDEF, ERFASART, VONPERIOD, BISPERIOD, AENDBED, "
                               "AENDDATUM) values ('K100', 4711, 'PLAN', 'V', 1, 12, 'ANNA', ?)"),
                {QDateTime(QDate(2025, 1, 2), QTime(8, 30))});
}

} // namespace vamo::test
