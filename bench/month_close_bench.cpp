// The month-end closing's deletion of many postings: 1,000,000 cost postings (each with its cost lines, written by
// the triggers) in an embedded client database, counted, exported to an XML data file and deleted up to a month in
// one snapshot transaction. Targets: count + export + delete at most 30 s; the export alone (the same select into an
// XML data file) at least a third of the rows per second of a raw forward fetch in the same run; the peak resident
// memory (VmHWM) grown by at most 64 MB. After the commit the closing reads the table once in a transaction of its
// own, which removes the deleted rows, with the table's secondary indexes off and built again afterwards
// (collectDeletedRows): count + export + delete +
// cleanup at most twice count + export + delete, and the first full count afterwards at most twice a full count of
// the table before the delete (the median of five, each at least 10 ms).
//   month_close_bench [rows]
#include "bench/BenchSupport.h"
#include "framework/db/ForcedWrites.h"
#include "framework/db/TsDatabase.h"
#include "framework/formats/ImportExport.h"
#include "postings/closing/DeletedRowsCleanup.h"
#include "postings/closing/PostingDeletion.h"
#include "tests/DbFixture.h"
#include "tests/client/ClientDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kBound = 202506;

// The postings are written server-side, with the triggers writing their cost lines, in blocks (execInBlocks).
void createPostings(TsDatabase& db, int rows)
{
    TsTransaction tr(db);
    vamo::bench::execInBlocks(db, tr, QStringLiteral(
        "execute block (first integer = ?, n integer = ?) as "
        "declare i integer; declare d timestamp; declare k varchar(13); "
        "begin i = first + 1; while (i <= n) do begin "
        "  d = cast('2024-07-01' as timestamp) + mod(i, 365); "
        "  k = 'K' || cast(100 + mod(i, 500) as varchar(12)); "
        "  insert into K_BUCH (JOURNALNR, HERKUNFT, BUDATUM, MONAT, KTNR, KOARTNR, GKTNR, BETRAG, KZSH, BTRFIXVAR, "
        "                      BELEGNR, BUTEXT) "
        "  values (:i, 'M', :d, extract(year from :d) * 100 + extract(month from :d), :k, 4000 + mod(:i, 50), 'K900', "
        "          mod(:i, 10000) * 1.37, 'S', 'F', 'RE-' || :i, 'Buchung'); "
        "  i = i + 1; end end"),
        rows);
    tr.Commit();
}

using vamo::bench::seconds;
using vamo::bench::vmHwmKb;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rows = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 1000000;
    bool ok = true;
    try {
        vamo::test::ClientDb client;
        TsDatabase& db = client.db();
        QElapsedTimer fill;
        fill.start();
        // The fill runs without forced writes; the closing is measured with them, as a client database has them.
        SetForcedWrites(client.path(), vamo::test::embeddedParams(), false);
        vamo::bench::withSecondaryIndexesOff(db, {QStringLiteral("K_BUCH"), QStringLiteral("K_AUTOBUCH")},
                                             [&] { createPostings(db, rows); });
        SetForcedWrites(client.path(), vamo::test::embeddedParams(), true);
        std::printf("filled %d postings with their cost lines in %.1f s\n", rows, seconds(fill));

        QElapsedTimer rawTimer;
        rawTimer.start();
        qint64 fetched = 0;
        {
            TsTransaction tr(db, {TsIsolation::Snapshot, true, true, true});
            TsStatement st(db, vamo::postings::closing::monthEndPostingsStep(1).exportSql);
            st.SetParam(QStringLiteral("bismon"), kBound);
            st.Execute(tr);
            while (st.Next())
                fetched += st.Row().isEmpty() ? 0 : 1;
            tr.Commit();
        }
        const double raw = seconds(rawTimer);
        const double rawRate = double(fetched) / raw;
        std::printf("raw forward fetch: %lld rows in %.2f s, %.0f rows/s\n", fetched, raw, rawRate);

        const double rawCount = vamo::bench::fullCountSeconds(db, QStringLiteral("K_BUCH"));
        std::printf("full count before the delete: %.3f s (median of 5)\n", rawCount);

        QTemporaryDir folder;
        const long hwmBefore = vmHwmKb();
        vamo::exchange::TImportExport exporter(&db);
        // The export of the step on its own: the same select into an XML data file in a snapshot.
        QElapsedTimer exportTimer;
        exportTimer.start();
        qint64 exported = 0;
        {
            TsTransaction tr(db, {TsIsolation::Snapshot, true, true, true});
            exported = exporter.ExportSQL(tr, vamo::postings::closing::monthEndPostingsStep(1).exportSql,
                                          {{QStringLiteral("bismon"), kBound}}, folder.filePath(QStringLiteral("x.XML")),
                                          QStringLiteral("Buchungen"), true);
            tr.Commit();
        }
        const double exportRate = double(exported) / seconds(exportTimer);
        const bool exportGood = exported == fetched && exportRate >= rawRate / 3;
        ok = ok && exportGood;
        std::printf("export: %lld rows in %.2f s, %.0f rows/s, %.0f %% of the raw fetch: %s\n", exported,
                    seconds(exportTimer), exportRate, 100.0 * exportRate / rawRate,
                    exportGood ? "OK" : "MISSED (target >= 33 %)");

        QElapsedTimer timer;
        timer.start();
        const auto result = vamo::postings::closing::deletePostingsUpTo(
            db, exporter, vamo::postings::closing::monthEndPostingsStep(1), kBound, QStringLiteral("30.06.2025"), true,
            folder.path(), QStringLiteral("30.06.2025"), [](const QString& line) { std::printf("%s\n", qPrintable(line)); });
        const double t = seconds(timer);
        const double rate = double(result.count) / t;
        const bool good = result.ok && result.count == fetched && t <= 30.0;
        ok = ok && good;
        std::printf("count + export + delete: %lld rows in %.2f s, %.0f rows/s: %s\n", result.count, t, rate,
                    good ? "OK" : "MISSED (target <= 30 s)");
        const double growthMb = double(vmHwmKb() - hwmBefore) / 1024.0;
        ok = ok && growthMb <= 64.0;
        std::printf("peak resident memory grown by %.1f MB: %s\n", growthMb,
                    growthMb <= 64.0 ? "OK" : "MISSED (target <= 64 MB)");

        const auto log = [](const QString& line) { std::printf("%s\n", qPrintable(line)); };
        QElapsedTimer cleanupTimer;
        cleanupTimer.start();
        vamo::postings::closing::collectDeletedRows(db, vamo::postings::closing::monthEndPostingsStep(1), result, log);
        const double cleanup = seconds(cleanupTimer);
        const double closingRatio = (t + cleanup) / t;
        const bool closingGood = closingRatio <= 2.0;
        ok = ok && closingGood;
        std::printf("cleanup: %.2f s; count + export + delete + cleanup %.2f s, %.2f x count + export + delete: %s\n",
                    cleanup, t + cleanup, closingRatio, closingGood ? "OK" : "MISSED (target <= 2)");

        QElapsedTimer countTimer;
        countTimer.start();
        const int left = db.SelectRow(QStringLiteral("select count(*) from k_buch")).value(0).toInt();
        const double firstCount = seconds(countTimer);
        const double countRatio = firstCount / rawCount;
        const bool countGood = countRatio <= 2.0;
        ok = ok && countGood;
        std::printf("first full count after the closing: %d rows in %.3f s, %.2f x the full count before: %s\n", left,
                    firstCount, countRatio, countGood ? "OK" : "MISSED (target <= 2)");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 2;
    }
    return ok ? 0 : 1;
}
