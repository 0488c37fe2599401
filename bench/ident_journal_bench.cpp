// The quantity journal by ident number and the document extracts on a client with many postings, against a client
// of 1,000 postings of the same density per account in the same run:
//   - the ident journal (K_IDENTBUCH, its own statement and window) opened at its last row, as a ratio large / small:
//     the median of many paired samples of batched openings (target: at most 2);
//   - PageUp over 10,000 rows through the journal's table against a raw paged table on the same select (target: at
//     least 50 % of its speed);
//   - the cost extract of one account and month, its allocation lines of the month, and the quantity extract of one
//     ident number and of one account and month, each opened as the journals' drill-down opens it (form class,
//     start lines, first show loads it), as a ratio large / small of the median opening (target: at most 2).
// The ident postings (each with its kind-I quantity row from the trigger) and as many cost postings are written
// server-side in blocks, every seventh round of the accounts with an allocation posting ("IR", its two "ISTR"
// lines); the secondary indexes are built after the fill, with their statistics (the extracts name their indexes
// in their plans).
//   ident_journal_bench [rows]
#include <QWidget>

#include "bench/FormBench.h"
#include "bench/JournalBench.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/MemTable.h"
#include "framework/db/ForcedWrites.h"
#include "postings/PostingsForms.h"
#include "postings/extract/ExtractForm.h"
#include "postings/ident/IdentRules.h"
#include "tests/DbFixture.h"
#include "tests/client/ClientDb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

using vamo::bench::Journal;
using vamo::bench::ms;
using vamo::bench::openAtLastRatio;
using vamo::bench::pageUp;

namespace {

// `rows` ident postings and as many cost postings over `accounts` accounts and the twelve months of 2024, evenly:
// ident number "I<a>" of sender "K<a>" to receiver "T<a>", cost postings of "K<a>" with counter account "T<a>";
// in every seventh round (r) an allocation posting of each account that charges it and credits "T<a>".
void fill(vamo::test::ClientDb& client, int rows, int accounts)
{
    client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1, LEISTNR) values (1, 'Werk', 1)"));
    client.exec(QStringLiteral("insert into KTR (KTRNR, BEZEICH1) values ('1', 'Produkt')"));
    client.exec(QStringLiteral("insert into KOART (KOARTNR, BEZEICH1, KZSH) values (4711, 'Material', 'S')"));
    client.exec(QStringLiteral("insert into K_BASIS (LFDNR, AKTPER, ARTBLGNRERF, AKTBELEGNR) values (1, 3, 'N', '')"));
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, W1, W2) "
                               "values ('KO1', '', '', '', '01.01.2024', '31.12.2024')"));
    client.exec(QStringLiteral("insert into K_LEISTUNG (LEISTNR, BEZEICH, EINHEIT) values (1, 'Fertigungsstunden', 'Std')"));
    client.exec(QStringLiteral("insert into IDENT (IDENTNR, BEZEICH1, KTNR, LEISTNR) values ('1', 'Dreher', 'K1', 1)"));
    const QString loop = QStringLiteral(
        "execute block (first integer = ?, n integer = ?, accounts integer = ?) as "
        "declare i integer; declare a integer; declare m integer; declare r integer; "
        "declare j integer; declare k varchar(12); "
        "begin i = first; while (i < n) do begin "
        "  a = mod(i, accounts) + 1; r = (i - mod(i, accounts)) / accounts; m = mod(r, 12) + 1; "
        "  k = cast(a as varchar(12)); %1 "
        "  i = i + 1; end end");
    TsDatabase& db = client.db();
    // The cost postings carry their journal numbers: the trigger's search for a free one would read the tables
    // without their indexes. An allocation posting derives no value lines; its two are written here.
    const QStringList tables{QStringLiteral("K_BUCH"), QStringLiteral("K_AUTOBUCH"), QStringLiteral("K_IDENTBUCH"),
                             QStringLiteral("K_MENGEN")};
    const auto write = [&] {
        TsTransaction tr(db);
        vamo::bench::execInBlocks(db, tr, loop.arg(QStringLiteral(
            "insert into K_IDENTBUCH (JOURNALNR, HERKUNFT, BUCHDATUM, MONAT, IDENTNR, KTNR, LEISTNR, EMPFKTNR, "
            "BUCHMENGE, BUCHTEXT) values (0, 'M', cast('01.01.2024' as date) + (:m - 1) * 30 + mod(:i, 28), "
            "202400 + :m, 'I' || :k, 'K' || :k, 1, 'T' || :k, 1 + mod(:i, 10), 'Menge');")),
            rows, {accounts});
        vamo::bench::execInBlocks(db, tr, loop.arg(QStringLiteral(
            "insert into K_BUCH (UEBERJRNR, JOURNALNR, HERKUNFT, BUDATUM, MONAT, KTNR, GKTNR, KOARTNR, KZSH, BTRFIXVAR, "
            "BETRAG, BUTEXT) values (0, 2 * :i + 1, 'M', cast('01.01.2024' as date) + (:m - 1) * 30 + mod(:i, 28), "
            "202400 + :m, 'K' || :k, 'T' || :k, 4711, 'S', 'F', 1 + mod(:i, 1000), 'Buchung'); "
            "if (mod(:r, 7) = 0) then begin "
            "  j = 2 * i + 2; "
            "  insert into K_BUCH (UEBERJRNR, JOURNALNR, HERKUNFT, BUDATUM, MONAT, KTNR, KOARTNR, KZSH, BETRAG, BUTEXT) "
            "  values (0, :j, 'IR', cast('01.01.2024' as date) + (:m - 1) * 30 + 27, 202400 + :m, 'K' || :k, 4711, 'S', "
            "  10, 'Verrechnung'); "
            "  insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, HERKUNFT, FIXKOST, VARKOST) "
            "  values ('K' || :k, 4711, 202400 + :m, 'ISTR', :j, 1, 'IR', 10, 0); "
            "  insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, HERKUNFT, FIXKOST, VARKOST) "
            "  values ('T' || :k, 4711, 202400 + :m, 'ISTR', :j, 2, 'IR', -10, 0); "
            "end")),
            rows, {accounts});
        tr.Commit();
    };
    vamo::bench::withSecondaryIndexesOff(db, tables, write);
}

using Extract = vamo::bench::FormOpening;

// What the journals' double click sends for account 1 in June.
std::vector<Extract> extracts()
{
    return {
        {"cost extract of K1", "TKostenBelegAuszug",
         QStringLiteral("Herkunft=M\nktnr=K1\nkoartnr=4711\nvonmonat=202406\nbismonat=202406\nkomplette_ilv=JA")},
        {"allocation extract of K1", "TKostenBelegAuszug",
         QStringLiteral("Herkunft=IR\nktnr=K1\nkoartnr=4711\nvonmonat=202406\nbismonat=202406\nkomplette_ilv=JA")},
        {"quantity extract of I1", "TKMengenBelegAuszug",
         QStringLiteral("Herkunft=M\nktnr=I1\nleistnr=1\nempfktnr=T1\nvonmonat=202406\nbismonat=202406")},
        {"quantity extract of K1", "TKMengenBelegAuszug",
         QStringLiteral("ktnr=K1\nleistnr=1\nvonmonat=202406\nbismonat=202406")},
    };
}

// The median seconds of each extract on one client, and the rows each one listed.
std::vector<double> measureExtracts(vamo::test::ClientDb& client, std::vector<int>& rows)
{
    vamo::bench::FormClient on(client);
    std::vector<double> result;
    rows.clear();
    for (const Extract& e : extracts()) {
        int listed = 0;
        result.push_back(vamo::bench::openFormMedian(e.word, e.start, [&listed](vamo::forms::TsForm& form) {
            if (auto* f = qobject_cast<vamo::postings::extract::ExtractForm*>(&form); f && f->attached())
                listed = f->TA_1->RecordCount();
        }));
        rows.push_back(listed);
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rows = argc > 1 ? std::max(20000, std::atoi(argv[1])) : 1000000;
    setMessageSeam([](const MessageRequest& r) {
        std::printf("message: %s\n", qPrintable(r.text));
        return int(mrOk);
    });
    vamo::postings::registerPostingsForms();
    bool ok = true;
    try {
        vamo::test::ClientDb big, small;
        // The bulk fill runs without forced writes (the engine would sync every page); the reads are alike.
        SetForcedWrites(big.path(), vamo::test::embeddedParams(), false);
        QElapsedTimer build;
        build.start();
        fill(big, rows, rows / 1000);
        fill(small, 1000, 1);
        std::printf("built %d ident postings and %d cost postings over %d accounts in %.1f s\n", rows, rows,
                    rows / 1000, ms(build) / 1000.0);

        const vamo::postings::journal::JournalConfig config = vamo::postings::ident::identJournalConfig();
        Journal jb(big.db(), &config), js(small.db(), &config);
        const vamo::bench::OpenRatio open = openAtLastRatio(jb, js);
        ok = ok && open.ratio <= 2.0;
        std::printf("ident journal open at the last row: %.2f ms (%d postings) vs %.2f ms (1,000): ratio %.2f "
                    "(median of 41 samples of 10 openings each, quartiles %.2f - %.2f; target <= 2)\n",
                    open.bigMs, rows, open.smallMs, open.ratio, open.lowerQuartile, open.upperQuartile);
        TsTable raw;
        vamo::bench::openRaw(raw, big.db(),
                             QStringLiteral("select * from k_identbuch where herkunft starting with :herkunft order by journalnr"),
                             QStringLiteral("M"));
        const double rawRate = pageUp(raw, 10000);
        jb.data->reopen();
        const double journalRate = pageUp(jb.table, 10000);
        const double paging = 100.0 * journalRate / std::max(rawRate, 1.0);
        ok = ok && paging >= 50.0;
        std::printf("ident journal PageUp over 10,000 rows: %.0f rows/s, raw table %.0f rows/s: %.0f %% (target >= 50 %%)\n",
                    journalRate, rawRate, paging);

        std::vector<int> rowsSmall, rowsBig;
        measureExtracts(small, rowsSmall); // warms the caches of the program and the engine
        const std::vector<double> s = measureExtracts(small, rowsSmall);
        const std::vector<double> l = measureExtracts(big, rowsBig);
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double ratio = l[i] / std::max(s[i], 1e-6);
            const bool good = ratio <= 2.0 && rowsBig[i] == rowsSmall[i] && rowsBig[i] > 0;
            ok = ok && good;
            std::printf("%s (%d rows, %d on the small client): %.1f ms, small %.1f ms, ratio %.2f: %s\n",
                        extracts()[i].name, rowsBig[i], rowsSmall[i], l[i] * 1000, s[i] * 1000, ratio,
                        good ? "OK" : "MISSED (target <= 2, same rows)");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 2;
    }
    std::printf("%s\n", ok ? "OK" : "TARGET MISSED");
    return ok ? 0 : 1;
}
