// The cost journal over a client database with many postings, against a journal of 1,000 postings in the same run:
//   - opening the tab "Manuelle" at its last row (the journal's statement, window 60), as a ratio large / small
//     (target: at most 2);
//   - PageUp over 10,000 rows through the journal's table against a raw paged table on the same select (target:
//     at least 50 % of its speed);
//   - a sparse tab (100 accrual postings among all others) and sorting by "Datum", reported.
// The quantity journal by ident number has its own benchmark (ident_journal_bench).
// The postings are written server-side in blocks with the derivation triggers on and the secondary indexes built
// afterwards (which computes their statistics); the large client runs without forced writes (it is only read).
//   journal_bench [rows]
#include <QWidget>

#include "bench/JournalBench.h"
#include "framework/db/ForcedWrites.h"
#include "tests/DbFixture.h"
#include "tests/client/ClientDb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using vamo::bench::Journal;
using vamo::bench::ms;
using vamo::bench::openAtLast;
using vamo::bench::pageUp;

namespace {

// A client with `rows` manual postings spread over the year and 100 accrual postings among them.
void fill(vamo::test::ClientDb& client, int rows)
{
    client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1) values (100, 'Werk')"));
    client.exec(QStringLiteral("insert into KOART (KOARTNR, BEZEICH1, KZSH) values (4711, 'Material', 'S')"));
    client.exec(QStringLiteral("insert into K_BASIS (LFDNR, AKTPER, ARTBLGNRERF, AKTBELEGNR) values (1, 3, 'N', '')"));
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, W1, W2) "
                               "values ('KO1', '', '', '', '01.01.2024', '31.12.2024')"));
    const int every = std::max(1, rows / 100);
    TsDatabase& db = client.db();
    vamo::bench::withSecondaryIndexesOff(db, {QStringLiteral("K_BUCH"), QStringLiteral("K_AUTOBUCH")}, [&] {
        TsTransaction tr(db);
        vamo::bench::execInBlocks(db, tr, QStringLiteral(
            "execute block (first integer = ?, n integer = ?, every integer = ?) as "
            "declare i integer; declare m integer; begin i = first; while (i < n) do begin "
            "m = 202401 + mod(i, 12); "
            "insert into K_BUCH (UEBERJRNR, JOURNALNR, HERKUNFT, BUDATUM, MONAT, KTNR, KOARTNR, KZSH, BETRAG, BUTEXT) "
            "values (0, :i + 1, iif(mod(:i, :every) = 0, 'IA', 'M'), cast('01.01.2024' as date) + mod(:i, 365), :m, "
            "iif(mod(:i, 2) = 0, 'K100', 'K101'), 4711, 'S', 1 + mod(:i, 1000), 'Buchung'); i = i + 1; end end"),
            rows, {every});
        tr.Commit();
    });
}

} // namespace

int main(int argc, char** argv)
{
    // Its windows are never shown: it runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(20000, atoi(argv[1])) : 1000000;

    vamo::test::ClientDb big, small;
    SetForcedWrites(big.path(), vamo::test::embeddedParams(), false);
    QElapsedTimer build;
    build.start();
    fill(big, rows);
    fill(small, 1000);
    std::printf("built %d postings (derivation on) in %.1f s\n", rows, ms(build) / 1000.0);

    Journal jb(big.db()), js(small.db());
    const double openBig = openAtLast(jb), openSmall = openAtLast(js);
    const double openRatio = openBig / std::max(openSmall, 0.001);
    std::printf("open at the last row: %.2f ms (%d postings) vs %.2f ms (1,000): ratio %.2f (target <= 2)\n", openBig, rows,
                openSmall, openRatio);

    TsTable raw;
    vamo::bench::openRaw(raw, big.db(),
                         QStringLiteral("select * from k_buch where herkunft starting with :herkunft order by journalnr"),
                         QStringLiteral("M"));
    const double rawRate = pageUp(raw, 10000);
    jb.data->reopen();
    const double journalRate = pageUp(jb.table, 10000);
    const double paging = 100.0 * journalRate / std::max(rawRate, 1.0);
    std::printf("PageUp over 10,000 rows: journal %.0f rows/s, raw table %.0f rows/s: %.0f %% (target >= 50 %%)\n",
                journalRate, rawRate, paging);

    QElapsedTimer t;
    t.start();
    jb.data->setTab(2);
    jb.data->reopen();
    std::printf("sparse tab (IA, %d rows): opened at the last row in %.2f ms\n", rows / std::max(1, rows / 100), ms(t));
    jb.data->setTab(0);
    jb.data->reopen();
    t.restart();
    jb.data->setOrderField(QStringLiteral("BUDATUM"));
    jb.data->reopen();
    std::printf("sort by \"Datum\": reopened at the last row in %.2f ms\n", ms(t));

    const bool ok = openRatio <= 2.0 && paging >= 50.0;
    std::printf("%s\n", ok ? "OK" : "TARGET MISSED");
    return ok ? 0 : 1;
}
