// The cost allocation sheet over a large value table: BRQ_VAMO_BAB_REF over N K_AUTOBUCH lines (default 1,000,000)
// of twelve months, against a plain grouped sum over the same lines measured in the same run, for a list of kind
// 1 and one of kind 2 with surcharge lines. Target: each within 2x of the grouped sum (exit code 1 above it).
//   bab_ref_bench [lines]
#include <QWidget> // the settings object holds widget pointers

#include "bench/BenchSupport.h"
#include "bench/bab_ref/BabGenerator.h"
#include "tests/client/ClientDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cmath>
#include <cstdio>

namespace {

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

// A hand-worked calculation: line 10 holds 200, surcharge line 20 (10) lies on the later surcharge line 30, which
// (50) lies on line 10. Every base counts with its amount: line 20 is 100 x 10 / 50 = 20 %, line 30
// 100 x 50 / 200 = 25 % (line 20 must not be taken on line 30's rate, which would give 40 %).
int surchargeRates()
{
    vamo::test::ClientDb c;
    c.exec(QStringLiteral("insert into k_bablisten (listennr, bezeich, kzlistenart) values (1, 'BAB', '')"));
    const QList<QVariantList> lines{{10, "N", 0, 4000}, {20, "J", 30, 4100}, {30, "J", 10, 4200}};
    for (const QVariantList& l : lines) {
        c.exec(QStringLiteral("insert into k_bab (listennr, babnr, kzsummen, kzzuord, kzkstktr, kzzuschl, babzuschl) "
                              "values (1, ?, '1', ' ', ' ', ?, ?)"),
               {l[0], l[1], l[2]});
        c.exec(QStringLiteral("insert into k_babkoart (listennr, babnr, koartnr) values (1, ?, ?)"), {l[0], l[3]});
    }
    const QList<QVariantList> values{{4000, 200}, {4100, 10}, {4200, 50}};
    int journal = 1;
    for (const QVariantList& v : values)
        c.exec(QStringLiteral("insert into k_autobuch (ktnr, koartnr, monat, kostendef, journalnr, posnr, fixkost, "
                              "varkost) values ('K100', ?, 202501, 'IST', ?, 1, ?, 0)"),
               {v[0], journal++, v[1]});
    c.exec(QStringLiteral("execute procedure brq_vamo_bab_ref (1, 202501, 202512, 'PRUEF', 'N', 'J')"));
    const auto rate = [&](int babnr) {
        return c.value(QStringLiteral("select istges from k_babreport where bedienername = 'PRUEF' and bablistennr = 1 "
                                      "and babnr = ? and ktnr = '' and koartnr = 0"),
                       {babnr})
            .toDouble();
    };
    const double r20 = rate(20), r30 = rate(30);
    const int helpers = c.value(QStringLiteral("select count(*) from k_babreport where koartnr < 0")).toInt();
    std::printf("surcharge line 20: %.4f %% (hand-worked 20), line 30: %.4f %% (hand-worked 25), helper rows left: %d\n",
                r20, r30, helpers);
    return std::abs(r20 - 20) < 1e-9 && std::abs(r30 - 25) < 1e-9 && helpers == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "surcharge")
        return surchargeRates();
    vamo::test::ClientDb client;
    vamo::bench::generateBab(client, argc > 1 ? std::atoi(argv[1]) : 1000000);

    // Warm both once, then measure each three times and take the best.
    const QString plain = QStringLiteral(
        "select ktnr, koartnr, sum(case when kostendef starting with 'IST' then fixkost + varkost else 0 end), "
        "sum(case when kostendef starting with 'PLAN' then fixkost + varkost else 0 end) from k_autobuch "
        "where monat >= 202501 and monat <= 202512 group by ktnr, koartnr");
    const QString babRef = QStringLiteral("execute procedure brq_vamo_bab_ref (1, 202501, 202512, 'BENCH', 'N', 'J')");
    const QString babRefKind2 = QStringLiteral("execute procedure brq_vamo_bab_ref (2, 202501, 202512, 'BENCH', 'N', 'J')");
    timed(client.db(), plain, true);
    timed(client.db(), babRef, false);
    timed(client.db(), babRefKind2, false);
    double bestPlain = 1e9, bestBab = 1e9, bestKind2 = 1e9;
    for (int i = 0; i < 3; ++i) {
        bestPlain = std::min(bestPlain, timed(client.db(), plain, true));
        bestBab = std::min(bestBab, timed(client.db(), babRef, false));
        bestKind2 = std::min(bestKind2, timed(client.db(), babRefKind2, false));
    }
    const int rows = client.value(QStringLiteral("select count(*) from k_babreport where bedienername = 'BENCH' and "
                                                 "bablistennr = 1")).toInt();
    const int rows2 = client.value(QStringLiteral("select count(*) from k_babreport where bedienername = 'BENCH' and "
                                                  "bablistennr = 2")).toInt();
    const double ratio = bestBab / std::max(bestPlain, 1e-9);
    const double ratio2 = bestKind2 / std::max(bestPlain, 1e-9);
    std::printf("grouped sum %.3f s, BRQ_VAMO_BAB_REF %.3f s (%d result rows), ratio %.2f (target <= 2.0)\n", bestPlain,
                bestBab, rows, ratio);
    std::printf("list of kind 2 with surcharge lines: %.3f s (%d result rows), ratio %.2f (target <= 2.0)\n", bestKind2,
                rows2, ratio2);
    return ratio <= 2.0 && ratio2 <= 2.0 ? 0 : 1;
}
