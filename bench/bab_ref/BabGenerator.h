#pragma once
// The cost allocation sheet's benchmark client, shared by the procedure's benchmark and the printed sheet's.
#include "bench/BenchSupport.h"
#include "tests/client/ClientDb.h"

#include <QElapsedTimer>
#include <cstdio>

namespace vamo::bench {

// 100 cost centres, 20 cost objects, 50 cost types, lines spread over twelve months (IST and PLAN), and a list of
// 25 lines: 20 of level 1 with two or three cost types each, sums of levels 2 and 3, a percentage and a surcharge.
// Prints how long it took.
inline void generateBab(vamo::test::ClientDb& c, int lines)
{
    QElapsedTimer timer;
    timer.start();
    auto& db = c.db();
    TsTransaction tr(db);
    const auto exec = [&](const QString& sql, const QVariantList& params = {}) { vamo::bench::execIn(db, tr, sql, params); };
    exec(QStringLiteral("insert into k_bablisten (listennr, bezeich, kzlistenart) values (1, 'BAB', '')"));
    int babnr = 0;
    int costType = 4000; // a cost type belongs to one line of a list: 4000 .. 4049 in turn
    for (int l = 0; l < 20; ++l) {
        babnr += 10;
        exec(QStringLiteral("insert into k_bab (listennr, babnr, kzsummen, kzzuord, kzkstktr, kzzuschl) "
                            "values (1, ?, '1', ?, ?, 'N')"),
             {babnr, l % 3 == 0 ? "F" : l % 3 == 1 ? "V" : " ", l % 4 == 0 ? "K" : " "});
        for (int n = 0; n < 2 + l % 2; ++n)
            exec(QStringLiteral("insert into k_babkoart (listennr, babnr, koartnr) values (1, ?, ?)"), {babnr, costType++});
        if (l % 5 == 4)
            exec(QStringLiteral("insert into k_bab (listennr, babnr, kzsummen) values (1, ?, '2')"), {babnr + 5});
    }
    exec(QStringLiteral("insert into k_bab (listennr, babnr, kzsummen) values (1, 300, '3')"));
    exec(QStringLiteral("insert into k_bab (listennr, babnr, kzsummen, babop1, babop2) values (1, 310, 'P', 20, 300)"));
    exec(QStringLiteral("insert into k_bab (listennr, babnr, kzsummen, kzzuschl, babzuschl) values (1, 320, '1', 'J', 10)"));
    exec(QStringLiteral("insert into k_babkoart (listennr, babnr, koartnr) values (1, 320, 8000)"));
    // A list of kind 2 over the same lines: its level-1 lines, a surcharge line on the first and one on the sum.
    exec(QStringLiteral("insert into k_bablisten (listennr, bezeich, kzlistenart) values (2, 'Kalkulation', '2')"));
    // Its lines take their accounts and cost types by reference ranges: every account, two or three cost types each.
    for (int l = 0; l < 20; ++l)
        exec(QStringLiteral("insert into k_bab (listennr, babnr, kzsummen, kzzuord, kzkstktr, kzzuschl, refkst, kzrefkst, "
                            "refktr, kzrefktr, refkoart) values (2, ?, '1', ' ', ' ', 'N', '1-999999999999', 'J', "
                            "' -zzzzzzzzzzzz', 'J', ?)"),
             {(l + 1) * 10, QStringLiteral("%1-%2").arg(4000 + l * 2).arg(4000 + l * 2 + 1 + (l % 2))});
    exec(QStringLiteral("insert into k_bab (listennr, babnr, kzsummen) values (2, 300, '2')"));
    exec(QStringLiteral("insert into k_bab (listennr, babnr, kzsummen, kzzuord, kzkstktr, kzzuschl, babzuschl, istfix, "
                        "planfix) values (2, 310, '1', 'F', ' ', 'J', 10, 5, 5)"));
    exec(QStringLiteral("insert into k_bab (listennr, babnr, kzsummen, kzzuord, kzkstktr, kzzuschl, babzuschl, istfix, "
                        "planfix) values (2, 320, '1', 'F', ' ', 'J', 300, 2, 2)"));

    // The lines are written server-side in blocks (the quotients as integers: dialect 1 divides exactly).
    vamo::bench::execInBlocks(db, tr, QStringLiteral(
        "execute block (first integer = ?, n integer = ?) as "
        "declare i integer; declare a integer; declare q integer; declare m integer; "
        "begin i = first; while (i < n) do begin "
        "  a = mod(i, 120); q = (i - a) / 120; m = (i - mod(i, 6000)) / 6000; "
        "  insert into k_autobuch (ktnr, koartnr, monat, kostendef, journalnr, posnr, fixkost, varkost) "
        "  values (iif(:a < 100, 'K' || cast(:a + 1 as varchar(12)), 'T' || cast(:a - 99 as varchar(12))), 4000 + mod(:q, 50), 202501 + mod(:m, 12), "
        "          iif(mod(:i, 2) = 1, 'IST', 'PLAN'), :i + 1, 1, mod(:i, 97), mod(:i, 13)); "
        "  i = i + 1; end end"),
        lines);
    tr.Commit();
    std::printf("generated %d lines in %.1f s\n", lines, seconds(timer));
}

} // namespace vamo::bench
