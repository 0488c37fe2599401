#pragma once
// The demo client "Muster GmbH" with a fiscal year from July 2024 to June 2025: the demo content of the calendar
// year 2025 with every month moved to the same fiscal period of the July year (January to July 2024, June to
// December 2024, July to January 2025, December to June 2025; postings, their cost lines and quantities follow
// through the triggers), one line of each kind in the closing period of the year before (202413) and in the
// year's own one (202513), in the year's last month (202506) and in each month of the next year's July to December
// (202507..202512), for the tests of month ranges: a range that reaches too far back or too far on takes in lines of
// either kind, and one that ends too early leaves out June's.
#include "admin/newclient/DemoData.h"
#include "tests/client/ClientDb.h"

#include <QDate>
#include <tuple>
#include <vector>

namespace vamo::test {

// The amounts of the lines the client gets in the closing periods: the previous year's are far larger than anything
// else, so that a sum that takes them in shows it.
inline constexpr double kPriorClosingAmount = 1000000;
inline constexpr double kOwnClosingAmount = 1300;
// The amount of each line in the next year's July to December.
inline constexpr double kNextYearAmount = 50000;
// The amount of the lines in the year's last month, June 2025 (the demo content has few there).
inline constexpr double kJuneAmount = 70;

inline void fillJulyDemoClient(ClientDb& client)
{
    newclient::InsertDemoData(client.db(), QDate(2025, 3, 1));
    client.exec(QStringLiteral("update BRQDEF set W1 = '01.07.2024', W2 = '30.06.2025' where SATZART = 'KO1'"));
    // Calendar month m of 2025 becomes fiscal period m of 2024/25.
    const QString moved = QStringLiteral("case when %1 - 202500 <= 6 then 202406 + (%1 - 202500) "
                                         "else 202494 + (%1 - 202500) end");
    client.exec(QStringLiteral("update K_BUCH set MONAT = %1, BUDATUM = dateadd(-6 month to BUDATUM) "
                               "where MONAT between 202501 and 202512")
                    .arg(moved.arg(QStringLiteral("MONAT"))));
    client.exec(QStringLiteral("update K_IDENTBUCH set MONAT = %1, BUCHDATUM = dateadd(-6 month to BUCHDATUM) "
                               "where MONAT between 202501 and 202512")
                    .arg(moved.arg(QStringLiteral("MONAT"))));
    // The plan lines and planned quantities are keyed by month: moved out of the way first, then into place.
    for (const char* table : {"K_AUTOBUCH", "K_MENGEN"}) {
        const QString t = QString::fromLatin1(table);
        client.exec(QStringLiteral("update %1 set MONAT = MONAT + 10000000 where JOURNALNR = 0 and MONAT between 202501 "
                                   "and 202512")
                        .arg(t));
        client.exec(QStringLiteral("update %1 set MONAT = %2 where JOURNALNR = 0 and MONAT between 10202501 and 10202512")
                        .arg(t, moved.arg(QStringLiteral("(MONAT - 10000000)"))));
    }
    std::vector<std::tuple<int, double, QDate>> lines{{202413, kPriorClosingAmount, QDate(2024, 6, 30)},
                                                      {202513, kOwnClosingAmount, QDate(2025, 6, 30)},
                                                      {202506, kJuneAmount, QDate(2025, 6, 15)}};
    for (int month = 7; month <= 12; ++month)
        lines.emplace_back(202500 + month, kNextYearAmount, QDate(2025, month, 15));
    for (const auto& [monat, amount, day] : lines) {
        client.exec(QStringLiteral("insert into K_BUCH (HERKUNFT, BUDATUM, MONAT, KTNR, KOARTNR, KZSH, BETRAG, BUTEXT) "
                                   "values ('M', ?, ?, 'K3000', 4000, 'S', ?, 'Abschluss')"),
                    {QDateTime(day, QTime(0, 0)), monat, amount});
        for (const char* kind : {"PLAN", "APLAN"})
            client.exec(QStringLiteral("execute procedure BRQ_VAMO_INSERT_PLAN ('K3000', 4000, ?, ?, 0, ?)"),
                        {monat, amount, QString::fromLatin1(kind)});
        client.exec(QStringLiteral("insert into K_MENGEN (SATZART, KTNR, LEISTNR, EMPFKTNR, MONAT, JOURNALNR, PLANMENGE, "
                                   "ISTMENGE) values ('L', 'K3000', 1, 'K3100', ?, 0, ?, ?)"),
                    {monat, amount, amount});
        client.exec(QStringLiteral("insert into K_IDENTBUCH (HERKUNFT, BUCHDATUM, MONAT, IDENTNR, KTNR, LEISTNR, EMPFKTNR, "
                                   "BUCHMENGE, BUCHTEXT, AENDBED) values ('M', ?, ?, 'I1001', 'K3100', 1, 'T100', ?, "
                                   "'Abschluss', 'ADMIN')"),
                    {QDateTime(day, QTime(0, 0)), monat, amount});
    }
}

} // namespace vamo::test
