// The account structure and the copy with dependants on a generated client (embedded engine).
//   structure: 20,000 cost centres in 4 levels and 20,000 cost objects read through the server's tree procedure
//              into the tree rows of the structure (fetch and tree), against a recursive CTE over the same accounts;
//              target: at most 2 times the CTE (medians of alternating runs).
//   copy:      12,000 plan lines and 6,000 quantity rows of one account copied under a new account key through the
//              key-matching copy in one transaction, against raw prepared inserts of the same rows; target: at
//              least 0.5 of the raw rate.
//   account_bench [accounts]
#include <QWidget> // the settings object holds widget pointers

#include "bench/BenchSupport.h"
#include "masterdata/struktur/StructureRead.h"
#include "masterdata/struktur/StructureRows.h"
#include "shell/datamodule/TableServices.h"
#include "tests/client/ClientDb.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using vamo::bench::execIn;
using vamo::bench::seconds;

// Written server-side in one EXECUTE BLOCK: four levels, 20 roots, 20 children each, then 10 and 5; the accounts
// of a level are numbered on from the last level's, each parent's children one after the other.
void generateAccounts(vamo::test::ClientDb& c, int accounts)
{
    auto& db = c.db();
    TsTransaction tr(db);
    execIn(db, tr, QStringLiteral(
        "execute block (n integer = ?) as "
        "declare nxt integer = 1; declare l integer = 0; declare pa integer = 0; declare pb integer = 0; "
        "declare p integer; declare f integer; declare j integer; declare fa integer; "
        "begin while (l < 4 and nxt <= n) do begin "
        "  f = decode(l, 0, 20, 1, 20, 2, 10, 5); fa = nxt; p = pa; "
        "  while (p <= pb and nxt <= n) do begin "
        "    j = 0; "
        "    while (j < f and nxt <= n) do begin "
        "      insert into kst (kstnr, bezeich1, ueberkst) values (:nxt, 'Kst', :p); "
        "      insert into ktr (ktrnr, bezeich1, ueberktr) values ('P' || :nxt, 'Ktr', iif(:p = 0, null, 'P' || :p)); "
        "      nxt = nxt + 1; j = j + 1; end "
        "    p = p + 1; end "
        "  pa = fa; pb = nxt - 1; l = l + 1; end end"),
        {accounts});
    tr.Commit();
    std::printf("accounts: %d cost centres and as many cost objects\n",
                db.SelectRow(QStringLiteral("select count(*) from kst")).value(0).toInt());
}

double structureSeconds(TsDatabase& db)
{
    QElapsedTimer t;
    t.start();
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    std::vector<vamo::masterdata::TreeAccount> centres, objects;
    TsStatement st(db, QStringLiteral("select a.RKTNR, 1000+a.REBENE from BRQ_VAMO_KT_TREE('K0',0,0) a union all "
                                      "select a.RKTNR, 2000+a.REBENE from BRQ_VAMO_KT_TREE('T',0,0) a"),
                   false);
    st.Execute(tr);
    double centresDone = 0;
    while (st.Next()) {
        const int ebene = st.Value(1).toInt();
        if (ebene >= 2000 && centresDone == 0)
            centresDone = seconds(t);
        (ebene >= 2000 ? objects : centres).push_back({st.Value(0).toString(), ebene % 1000});
    }
    const double fetched = seconds(t);
    const vamo::masterdata::AccountKeys unlisted = vamo::masterdata::unlistedAccountKeys(db, tr, centres, objects);
    tr.Commit();
    const double read = seconds(t);
    const auto rows = vamo::masterdata::structureRows(centres, objects, unlisted.centres, unlisted.objects);
    const double total = seconds(t);
    std::printf("structure rows: %zu; tree procedure: cost centres %.3f s, cost objects %.3f s; unlisted accounts "
                "%.3f s; rows and parents %.3f s\n",
                rows.size(), centresDone, fetched - centresDone, read - fetched, total - read);
    return total;
}

// The server's share of each half: the tree procedure counted without fetching its rows.
void procedureShares(TsDatabase& db)
{
    for (const char* start : {"T", "K0", "T", "K0"}) {
        QElapsedTimer t;
        t.start();
        TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
        TsStatement st(db, QStringLiteral("select count(*) from BRQ_VAMO_KT_TREE('%1',0,0)").arg(QLatin1String(start)), false);
        st.Execute(tr);
        const int n = st.Next() ? st.Value(0).toInt() : 0;
        tr.Commit();
        std::printf("tree procedure from %s: %d rows counted in %.3f s\n", start, n, seconds(t));
    }
}

double cteSeconds(TsDatabase& db)
{
    QElapsedTimer t;
    t.start();
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    TsStatement st(db, QStringLiteral(
                           "with recursive k (nr, ebene) as (select kstnr, 1 from kst where ueberkst = 0 union all "
                           "select c.kstnr, k.ebene + 1 from kst c join k on c.ueberkst = k.nr), "
                           "t (nr, ebene) as (select ktrnr, 1 from ktr where ueberktr is null or ueberktr = '' union all "
                           "select c.ktrnr, t.ebene + 1 from ktr c join t on c.ueberktr = t.nr) "
                           "select 'K' || nr, ebene from k union all select 'T' || nr, ebene from t"),
                   false);
    st.Execute(tr);
    int n = 0;
    while (st.Next())
        ++n;
    tr.Commit();
    std::printf("cte rows: %d\n", n);
    return seconds(t);
}

// Written server-side: 1,000 cost types x 12 months of plan lines and 500 receivers x 12 months of quantities.
void generateDependants(TsDatabase& db)
{
    TsTransaction tr(db);
    execIn(db, tr, QStringLiteral(
        "execute block as declare ko integer = 0; declare m integer; "
        "begin while (ko < 1000) do begin m = 1; "
        "  while (m <= 12) do begin "
        "    insert into k_autobuch (ktnr, koartnr, monat, kostendef, journalnr, posnr, fixkost, varkost) "
        "    values ('K1', 10000 + :ko, 202600 + :m, 'PLAN', 0, 0, 1, 2); m = m + 1; end "
        "  ko = ko + 1; end end"));
    execIn(db, tr, QStringLiteral(
        "execute block as declare e integer = 0; declare m integer; "
        "begin while (e < 500) do begin m = 1; "
        "  while (m <= 12) do begin "
        "    insert into k_mengen (satzart, ktnr, leistnr, empfktnr, monat, journalnr, planmenge, istmenge) "
        "    values ('L', 'K1', 1, 'K' || cast(:e + 2 as varchar(12)), 202600 + :m, 0, 3, 4); m = m + 1; end "
        "  e = e + 1; end end"));
    tr.Commit();
}

double copySeconds(TsDatabase& db, const QString& target)
{
    QElapsedTimer t;
    t.start();
    TsTransaction tr(db);
    const QVariantMap p{{QStringLiteral("S"), QStringLiteral("K1")}, {QStringLiteral("N"), target}};
    vamo::datamodule::CopyQueryIntoTable(
        tr,
        QStringLiteral("select cast(:N as varchar(13)) as KTNR, KOARTNR, KOSTENDEF, MONAT, JOURNALNR, POSNR, FIXKOST, "
                       "VARKOST from k_autobuch where ktnr = :S and journalnr = 0 and posnr = 0 and kostendef = 'PLAN'"),
        p, QStringLiteral("K_AUTOBUCH"), QStringLiteral("KOARTNR;KTNR;MONAT;KOSTENDEF;JOURNALNR;POSNR"));
    vamo::datamodule::CopyQueryIntoTable(
        tr,
        QStringLiteral("select SATZART, cast(:N as varchar(13)) as KTNR, LEISTNR, EMPFKTNR, MONAT, JOURNALNR, PLANMENGE "
                       "from k_mengen where ktnr = :S and satzart = 'L'"),
        p, QStringLiteral("K_MENGEN"), QStringLiteral("SATZART;KTNR;LEISTNR;EMPFKTNR;MONAT;JOURNALNR"));
    tr.Commit();
    return seconds(t);
}

double rawSeconds(TsDatabase& db, const QString& target)
{
    QElapsedTimer t;
    t.start();
    TsTransaction tr(db);
    TsStatement plan(db, QStringLiteral("insert into k_autobuch (ktnr, koartnr, monat, kostendef, journalnr, posnr, "
                                        "fixkost, varkost) values (?, ?, ?, 'PLAN', 0, 0, 1, 2)"),
                     false);
    for (int ko = 0; ko < 1000; ++ko)
        for (int m = 1; m <= 12; ++m) {
            plan.SetParam(0, target);
            plan.SetParam(1, 10000 + ko);
            plan.SetParam(2, 202600 + m);
            plan.Execute(tr);
        }
    TsStatement qty(db, QStringLiteral("insert into k_mengen (satzart, ktnr, leistnr, empfktnr, monat, journalnr, "
                                       "planmenge) values ('L', ?, 1, ?, ?, 0, 3)"),
                    false);
    for (int e = 0; e < 500; ++e)
        for (int m = 1; m <= 12; ++m) {
            qty.SetParam(0, target);
            qty.SetParam(1, QStringLiteral("K%1").arg(e + 2));
            qty.SetParam(2, 202600 + m);
            qty.Execute(tr);
        }
    tr.Commit();
    return seconds(t);
}

} // namespace

int main(int argc, char** argv)
{
    const int accounts = argc > 1 ? std::atoi(argv[1]) : 20000;
    vamo::test::ClientDb client;
    generateAccounts(client, accounts);
    TsDatabase& db = client.db();
    // The median of a few alternating runs of both: a loaded machine slows single runs unevenly.
    std::vector<double> ctes, structures;
    for (int run = 0; run < 5; ++run) {
        ctes.push_back(cteSeconds(db));
        structures.push_back(structureSeconds(db));
    }
    std::sort(ctes.begin(), ctes.end());
    std::sort(structures.begin(), structures.end());
    const double cte = ctes[ctes.size() / 2];
    const double structure = structures[structures.size() / 2];
    const double structureRatio = structure / std::max(cte, 1e-6);
    procedureShares(db);
    std::printf("bench.account_structure: %.3f s, recursive CTE %.3f s, ratio %.2f (target <= 2)\n", structure, cte,
                structureRatio);

    generateDependants(db);
    const double raw = rawSeconds(db, QStringLiteral("K900001"));
    const double copy = copySeconds(db, QStringLiteral("K900002"));
    const double copyRatio = raw / std::max(copy, 1e-6);
    std::printf("bench.account_copy: 18000 rows copied in %.3f s, raw prepared inserts %.3f s, rate ratio %.2f "
                "(target >= 0.5)\n",
                copy, raw, copyRatio);
    return structureRatio <= 2 && copyRatio >= 0.5 ? 0 : 1;
}
