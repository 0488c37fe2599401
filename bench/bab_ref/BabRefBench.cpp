// The cost allocation sheet over a large value table: BRQ_VAMO_BAB_REF over N K_AUTOBUCH lines (default 1,000,000)
// of twelve months, against a plain grouped sum over the same lines measured in the same run. Target: within 2x
// of the grouped sum (exit code 1 above it).
//   bab_ref_bench [lines]
#include <QWidget> // the settings object holds widget pointers

#include "bench/BenchSupport.h"
#include "tests/client/ClientDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

// 100 cost centres, 20 cost objects, 50 cost types, lines spread over twelve months (IST and PLAN), and a list of
// 25 lines: 20 of level 1 with two or three cost types each, sums of levels 2 and 3, a percentage and a surcharge.
void generate(vamo::test::ClientDb& c, int lines)
{
    auto& db = c.db();
    TsTransaction tr(db);
    const auto exec = [&](const QString& sql, const QVariantList& params = {}) { vamo::bench::execIn(db, tr, sql, params); };
    exec(QStringLiteral("insert into k_bablisten (listennr, bezeich, kzlistenart) values (1, 'BAB', '')"));
    int babnr = 0;
    for (int l = 0; l < 20; ++l) {
        babnr += 10;
        exec(QStringLiteral("insert into k_bab (listennr, babnr, kzsummen, kzzuord, kzkstktr, kzzuschl) "
                            "values (1, ?, '1', ?, ?, 'N')"),
             {babnr, l % 3 == 0 ? "F" : l % 3 == 1 ? "V" : " ", l % 4 == 0 ? "K" : " "});
        for (int ko = 4000 + l * 2; ko < 4000 + l * 2 + 2 + (l % 2); ++ko)
            exec(QStringLiteral("insert into k_babkoart (listennr, babnr, koartnr) values (1, ?, ?)"), {babnr, ko});
        if (l % 5 == 4)
            exec(QStringLiteral("insert into k_bab (listennr, babnr, kzsummen) values (1, ?, '2')"), {babnr + 5});
    }
    exec(QStringLiteral("insert into k_bab (listennr, babnr, kzsummen) values (1, 300, '3')"));
    exec(QStringLiteral("insert into k_bab (listennr, babnr, kzsummen, babop1, babop2) values (1, 310, 'P', 20, 300)"));
    exec(QStringLiteral("insert into k_bab (listennr, babnr, kzsummen, kzzuschl, babzuschl) values (1, 320, '1', 'J', 10)"));
    exec(QStringLiteral("insert into k_babkoart (listennr, babnr, koartnr) values (1, 320, 8000)"));

    TsStatement line(db, QStringLiteral("insert into k_autobuch (ktnr, koartnr, monat, kostendef, journalnr, posnr, "
                                        "fixkost, varkost) values (?, ?, ?, ?, ?, 1, ?, ?)"),
                     false);
    for (int i = 0; i < lines; ++i) {
        const int account = i % 120;
        line.SetParam(0, account < 100 ? QStringLiteral("K%1").arg(account + 1) : QStringLiteral("T%1").arg(account - 99));
        line.SetParam(1, 4000 + (i / 120) % 50);
        line.SetParam(2, 202501 + (i / 6000) % 12);
        line.SetParam(3, i % 2 ? QStringLiteral("IST") : QStringLiteral("PLAN"));
        line.SetParam(4, i + 1);
        line.SetParam(5, double(i % 97));
        line.SetParam(6, double(i % 13));
        line.Execute(tr);
    }
    tr.Commit();
}

double timed(TsDatabase& db, const QString& sql, bool fetch)
{
    QElapsedTimer t;
    t.start();
    TsTransaction tr(db);
    TsStatement st(db, sql, false);
    st.Execute(tr);
    if (fetch)
        while (st.Next()) {
        }
    st.Close();
    tr.Commit();
    return vamo::bench::seconds(t);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    vamo::test::ClientDb client;
    QElapsedTimer gen;
    gen.start();
    generate(client, lines);
    std::printf("generated %d lines in %.1f s\n", lines, vamo::bench::seconds(gen));

    // Warm both once, then measure each three times and take the best.
    const QString plain = QStringLiteral(
        "select ktnr, koartnr, sum(case when kostendef starting with 'IST' then fixkost + varkost else 0 end), "
        "sum(case when kostendef starting with 'PLAN' then fixkost + varkost else 0 end) from k_autobuch "
        "where monat >= 202501 and monat <= 202512 group by ktnr, koartnr");
    const QString babRef = QStringLiteral("execute procedure brq_vamo_bab_ref (1, 202501, 202512, 'BENCH', 'N', 'J')");
    timed(client.db(), plain, true);
    timed(client.db(), babRef, false);
    double bestPlain = 1e9, bestBab = 1e9;
    for (int i = 0; i < 3; ++i) {
        bestPlain = std::min(bestPlain, timed(client.db(), plain, true));
        bestBab = std::min(bestBab, timed(client.db(), babRef, false));
    }
    const int rows = client.value(QStringLiteral("select count(*) from k_babreport where bedienername = 'BENCH'")).toInt();
    const double ratio = bestBab / std::max(bestPlain, 1e-9);
    std::printf("grouped sum %.3f s, BRQ_VAMO_BAB_REF %.3f s (%d result rows), ratio %.2f (target <= 2.0)\n", bestPlain,
                bestBab, rows, ratio);
    return ratio <= 2.0 ? 0 : 1;
}
