// The year-end closing on a large client: fiscal year 07.2024 - 06.2025 with 1,000,000 cost postings (their cost
// lines written by the triggers), 100,000 plan lines and 100,000 quantity rows. The run carries the quantities,
// the actual costs into the plan, the alternative plan and the accruals, and deletes the year's postings with
// their export, without row lines. Measured against the same work done raw in the same run (each in a transaction
// taken back): the carry-over's rows per second against prepared UPDATE OR INSERT of the same rows (target: at
// least half), count + export + delete against a forward fetch of the exported rows plus a delete with the
// triggers off (target: at most twice), and the growth of the peak resident memory against the raw work's (target:
// at most 64 MB more). The switch to the next year (after the deletion), the commit and the total are reported.
// After the commit the run reads the tables it deleted from once (collectDeletedRows), which removes the deleted rows
// and their index entries: count + export + delete + that cleanup at most twice count + export + delete, and the
// first full count of K_BUCH after the run at most twice a full count before it (the median of five, each at least
// 10 ms).
//   year_end_bench [postings]
#include "bench/BenchSupport.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/db/ForcedWrites.h"
#include "postings/closing/CarryOver.h"
#include "postings/closing/PostingDeletion.h"
#include "postings/closing/YearDates.h"
#include "postings/closing/YearEndRun.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "tests/DbFixture.h"
#include "tests/client/ClientDb.h"

#include <QApplication>
#include <algorithm>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

using vamo::bench::execIn;
using vamo::bench::seconds;
using vamo::bench::vmHwmKb;
using namespace vamo::postings::closing;

const QString kRange = QStringLiteral("01 (07.2024) - 13 (06.2025)");
const std::array<int, 4> kPositions{0, 1, 0, 0};

void fill(vamo::test::ClientDb& client, int postings, int planLines, int quantities)
{
    client.exec(QStringLiteral("insert into K_BASIS (LFDNR, ABGERECHBIS, AKTPER) values (1, ?, 12)"),
                {QDateTime(QDate(2025, 6, 30), QTime(0, 0))});
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, W1, W2, W3) values ('KO1', '', '01.07.2024', "
                               "'30.06.2025', '30.06.2025')"));
    TsDatabase& db = client.db();
    TsTransaction tr(db);
    // Postings over the twelve months, 500 accounts and 50 cost types, in blocks (execInBlocks).
    vamo::bench::execInBlocks(db, tr, QStringLiteral(
        "execute block (first integer = ?, n integer = ?) as "
        "declare i integer; declare m integer; declare d timestamp; declare k varchar(13); "
        "begin i = first; while (i < n) do begin "
        "  m = mod(i, 12); d = dateadd(month, m, cast('2024-07-10' as timestamp)); "
        "  k = 'K' || cast(100 + mod(i / 12, 500) as varchar(12)); "
        "  insert into K_BUCH (JOURNALNR, HERKUNFT, BUDATUM, MONAT, KTNR, KOARTNR, GKTNR, BETRAG, KZSH, BTRFIXVAR, "
        "                      BELEGNR, BUTEXT) "
        "  values (:i + 1, 'M', :d, extract(year from :d) * 100 + extract(month from :d), :k, 4000 + mod(:i / 6000, 50), "
        "          'K900', mod(:i, 10000) * 1.37, 'S', 'F', 'RE-' || :i, 'Buchung'); "
        "  i = i + 1; end end"),
        postings);
    // Plan lines of the plan editor (journal and position 0): 2,000 accounts x 50 cost types, one month each.
    execIn(db, tr, QStringLiteral(
        "execute block (n integer = ?) as "
        "declare i integer = 0; declare k varchar(13); "
        "begin while (i < n) do begin "
        "  k = 'K' || cast(1000 + mod(i, 2000) as varchar(12)); "
        "  insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, HERKUNFT, FIXKOST, VARKOST) "
        "  values (:k, 4000 + mod(:i / 2000, 50), 202407 + mod(:i / 100000, 6), 'PLAN', 0, 0, '', mod(:i, 97), 1); "
        "  i = i + 1; end end"),
        {planLines});
    execIn(db, tr, QStringLiteral(
        "execute block (n integer = ?) as "
        "declare i integer = 0; declare k varchar(13); declare e varchar(13); "
        "begin while (i < n) do begin "
        "  k = 'K' || cast(100 + mod(i, 1000) as varchar(12)); "
        "  e = 'K' || cast(2000 + mod(i / 1000, 100) as varchar(12)); "
        "  insert into K_MENGEN (SATZART, KTNR, LEISTNR, EMPFKTNR, MONAT, JOURNALNR, PLANMENGE, ISTMENGE) "
        "  values ('L', :k, 1, :e, 202407, 0, mod(:i, 7), mod(:i, 5)); "
        "  i = i + 1; end end"),
        {quantities});
    tr.Commit();
}

// The carry-over's selects written raw: prepared UPDATE OR INSERT by the table's unique key, row by row.
qint64 rawCarryOver(TsDatabase& db)
{
    qint64 rows = 0;
    TsTransaction tr(db);
    const CarryOverStep steps[] = {CarryOverStep::Leistung, CarryOverStep::Plan, CarryOverStep::APlan,
                                   CarryOverStep::Abgrenzung};
    for (std::size_t s = 0; s < std::size(steps); ++s) {
        const CarryOverCopy copy = carryOverCopy(steps[s], kPositions[s], 202407, 202506);
        if (copy.select.isEmpty())
            continue;
        TsStatement source(db, copy.select, false);
        source.Execute(tr);
        QStringList columns;
        for (int i = 0; i < source.ColumnCount(); ++i)
            columns << source.ColumnName(i).trimmed().toUpper();
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        TsStatement upsert(db, QStringLiteral("update or insert into ") + copy.table + QStringLiteral(" (")
                                   + columns.join(QStringLiteral(", ")) + QStringLiteral(") values (")
                                   + marks.join(QStringLiteral(", ")) + QStringLiteral(") matching (")
                                   + (copy.table.compare(QLatin1String("k_mengen"), Qt::CaseInsensitive) == 0
                                          ? QStringLiteral("SATZART, KTNR, LEISTNR, EMPFKTNR, MONAT, JOURNALNR")
                                          : QStringLiteral("KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR"))
                                   + QStringLiteral(")"),
                           false);
        while (source.Next()) {
            for (int i = 0; i < columns.size(); ++i)
                upsert.SetParam(i, source.Value(i));
            upsert.Execute(tr);
            ++rows;
        }
        source.Close();
    }
    tr.Rollback();
    return rows;
}

// The deletion written raw: every exported row fetched, then deleted with the triggers off.
qint64 rawFetchAndDelete(TsDatabase& db, const YearEndDeleteBound& bound)
{
    const DeletionStep step = yearEndPostingsStep(7);
    qint64 rows = 0;
    TsTransaction tr(db, {TsIsolation::Snapshot, true, true, false});
    TsStatement fetch(db, step.exportSql);
    fetch.SetParam(QStringLiteral("bismon"), bound.bismon);
    if (fetch.HasParam(QStringLiteral("lastmon")))
        fetch.SetParam(QStringLiteral("lastmon"), bound.lastMonat);
    fetch.Execute(tr);
    while (fetch.Next())
        ++rows;
    fetch.Close();
    execIn(db, tr, QStringLiteral("select rdb$set_context('USER_SESSION', 'BRQ_VAMO_AFTERDELETE', '0') from rdb$database"));
    TsStatement del(db, step.deleteSql);
    del.SetParam(QStringLiteral("bismon"), bound.bismon);
    if (del.HasParam(QStringLiteral("lastmon")))
        del.SetParam(QStringLiteral("lastmon"), bound.lastMonat);
    del.Execute(tr);
    execIn(db, tr, QStringLiteral("select rdb$set_context('USER_SESSION', 'BRQ_VAMO_AFTERDELETE', null) from rdb$database"));
    tr.Rollback();
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int postings = argc > 1 ? std::max(1200, std::atoi(argv[1])) : 1000000;
    const int others = std::max(1000, postings / 10);
    setMessageSeam([](const MessageRequest& r) {
        std::printf("message: %s\n", qPrintable(r.text));
        return int(mrOk);
    });
    bool ok = true;
    try {
        vamo::test::ClientDb client;
        SetForcedWrites(client.path(), vamo::test::embeddedParams(), false);
        TsDatabase& db = client.db();
        QElapsedTimer fillTimer;
        fillTimer.start();
        // The postings' secondary indexes are built once after the fill; the cost lines and the carry-over's
        // tables keep theirs up to date row by row, as on a client that was never restored.
        vamo::bench::withSecondaryIndexesOff(db, {QStringLiteral("K_BUCH")}, [&] { fill(client, postings, others, others); });
        std::printf("filled %d postings, %d plan lines, %d quantities in %.1f s\n", postings, others, others,
                    seconds(fillTimer));
        const auto bound = yearEndDeleteBound(kRange, 7);
        if (!bound)
            throw std::runtime_error("no deletion bound");

        const double countBefore = vamo::bench::fullCountSeconds(db, QStringLiteral("K_BUCH"));
        const long hwmStart = vmHwmKb();
        QElapsedTimer t;
        t.start();
        const qint64 rawCarried = rawCarryOver(db);
        const double rawCarry = seconds(t);
        t.restart();
        const qint64 rawDeleted = rawFetchAndDelete(db, *bound);
        const double rawDelete = seconds(t);
        const long rawGrowth = vmHwmKb() - hwmStart;
        std::printf("raw: %lld rows carried in %.2f s (%.0f rows/s); %lld rows fetched and deleted in %.2f s\n",
                    rawCarried, rawCarry, double(rawCarried) / rawCarry, rawDeleted, rawDelete);

        QTemporaryDir folder;
        TBasisDefs defs;
        defs.Database = &db;
        defs.SetValue(QStringLiteral("MandPfad"), folder.path() + QLatin1Char('/'));
        defs.SetValue(QStringLiteral("BEDNAME"), QStringLiteral("ADMIN"));
        vamo::datamodule::TDM_Vamo dm(defs, &db);
        dm.LoadClientSettings();
        dm.StartRun();
        ClosingYearRun run(dm);
        qint64 carried = 0;
        // The deletion ends with its last protocol line before the switch (which writes its line after the commit).
        double deletionStart = -1, deletionEnd = -1, commitStart = -1, cleanupStart = -1, cleanupEnd = -1;
        QElapsedTimer total;
        run.Hook = [&](const QString& point) {
            if (point.startsWith(QLatin1String("copy ")))
                ++carried;
            else if (point == QLatin1String("before commit"))
                commitStart = seconds(total);
        };
        QStringList deletionLines;
        run.OnLine = [&](const QString& line) {
            if (deletionStart < 0 && line.startsWith(QLatin1String("5.")))
                deletionStart = seconds(total);
            if (deletionStart >= 0 && commitStart < 0)
                deletionEnd = seconds(total);
            if (line.endsWith(QLatin1String(" werden aus der Datenbank entfernt ...")) && cleanupStart < 0)
                cleanupStart = seconds(total);
            if (line.startsWith(u"  Gelöschte") && line.contains(u"entfernt. ("))
                cleanupEnd = seconds(total);
            if (deletionStart >= 0 && !line.trimmed().isEmpty())
                deletionLines << QStringLiteral("  %1 s: %2").arg(seconds(total) - deletionStart, 0, 'f', 2).arg(line.trimmed());
        };
        const long hwmBefore = vmHwmKb();
        total.start();
        const RunOutcome outcome = run.YearEnd({kPositions, kRange, kRange, true, false});
        const double all = seconds(total);
        const long growth = vmHwmKb() - hwmBefore;
        QElapsedTimer countTimer;
        countTimer.start();
        db.SelectRow(QStringLiteral("select count(*) from k_buch"));
        const double countAfter = seconds(countTimer);
        if (outcome != RunOutcome::Done || deletionStart < 0 || commitStart < 0 || cleanupStart < 0 || cleanupEnd < 0) {
            std::printf("%s\n", qPrintable(run.Lines().join(u'\n')));
            throw std::runtime_error("the year-end run did not finish");
        }
        const double carry = deletionStart;
        const double deletion = deletionEnd - deletionStart;
        const double carryRatio = (double(carried) / carry) / (double(rawCarried) / rawCarry);
        const double deleteRatio = deletion / rawDelete;
        const double extraMb = double(growth - rawGrowth) / 1024.0;
        const bool carryGood = carried == rawCarried && carryRatio >= 0.5;
        const bool deleteGood = deleteRatio <= 2.0;
        const bool memoryGood = extraMb <= 64.0;
        const double cleanup = cleanupEnd - cleanupStart;
        const double closingRatio = (deletion + cleanup) / deletion;
        const double countRatio = countAfter / countBefore;
        const bool closingGood = closingRatio <= 2.0;
        const bool countGood = countRatio <= 2.0;
        ok = carryGood && deleteGood && memoryGood && closingGood && countGood;
        std::printf("carry-over: %lld rows in %.2f s, %.0f rows/s, %.2f of raw: %s\n", carried, carry,
                    double(carried) / carry, carryRatio, carryGood ? "OK" : "MISSED (target >= 0.5)");
        std::printf("count + export + delete: %.2f s, %.2f x raw fetch and delete: %s\n", deletion, deleteRatio,
                    deleteGood ? "OK" : "MISSED (target <= 2)");
        std::printf("%s\n", qPrintable(deletionLines.join(u'\n')));
        std::printf("peak memory grown by %.1f MB, raw by %.1f MB: %s\n", double(growth) / 1024.0,
                    double(rawGrowth) / 1024.0, memoryGood ? "OK" : "MISSED (target <= raw + 64 MB)");
        std::printf("cleanup after the commit: %.2f s; count + export + delete + cleanup %.2f x count + export + "
                    "delete: %s\n", cleanup, closingRatio, closingGood ? "OK" : "MISSED (target <= 2)");
        std::printf("first full count after the run: %.3f s, %.2f x the full count before (%.3f s): %s\n", countAfter,
                    countRatio, countBefore, countGood ? "OK" : "MISSED (target <= 2)");
        std::printf("switch (dates, year table): %.2f s; commit: %.2f s; whole run %.2f s\n", commitStart - deletionEnd,
                    cleanupStart - commitStart, all);
        defs.Database = nullptr;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 2;
    }
    return ok ? 0 : 1;
}
