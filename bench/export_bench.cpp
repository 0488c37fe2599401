// Query exports of many postings: 1,000,000 rows shaped like the cost postings in an embedded database, exported
// with TImportExport.ExportSQL to an XML data file and to a CSV file. Each export is measured against a raw forward
// fetch of the same select (every row read with its values) in the same run; targets: each export at most 30 s
// and at least 40 % of the raw fetch's rows per second, and the peak resident memory (VmHWM) grown by at most
// 64 MB over the whole exports.
//   export_bench [rows]
#include "bench/BenchSupport.h"
#include "framework/db/TsDatabase.h"
#include "framework/formats/ImportExport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

const QString kSelect = QStringLiteral("select * from K_BUCH");

void createPostings(TsDatabase& db, int rows)
{
    db.ExecuteImmediate(QStringLiteral(
        "create table K_BUCH (UEBERJRNR integer, JOURNALNR integer not null, HERKUNFT varchar(2), BUDATUM date, "
        "MONAT integer, KTNR varchar(13), KSTNR double precision, KTRNR varchar(12), KOARTNR double precision, "
        "GKTNR varchar(13), VERRECHNR integer, KZSH varchar(1), BTRFIXVAR varchar(1), BETRAG double precision, "
        "BELEGNR varchar(20), BELEGART varchar(2), BELEGTYP varchar(10), BUTEXT varchar(30), "
        "GEGENKTO double precision, IMPORTNR smallint, MORVAPERIODE smallint, AENDBED varchar(5), AENDDATUM date)"));
    // Written server-side in one EXECUTE BLOCK; the text's non-ASCII part comes as a parameter.
    TsTransaction tr(db);
    vamo::bench::execIn(db, tr, QStringLiteral(
        "execute block (n integer = ?, suffix varchar(10) = ?) as "
        "declare i integer = 1; declare d timestamp; "
        "begin while (i <= n) do begin "
        "  d = cast('2024-07-01' as timestamp) + mod(i, 365); "
        "  insert into K_BUCH values (0, :i, 'M', :d, extract(year from :d) * 100 + extract(month from :d), "
        "    'K' || cast(100 + mod(:i, 500) as varchar(12)), 100 + mod(:i, 500), null, 4711, 'K' || cast(900 + mod(:i, 7) as varchar(12)), null, 'S', 'F', "
        "    mod(:i, 100000) * 1.37 - 500, 'RE-' || :i, 'ER', null, 'Buchung Nr. ' || :i || :suffix, 1200, null, null, "
        "    'ADMIN', :d); "
        "  i = i + 1; end end"),
        {rows, QStringLiteral(" Größe")});
    tr.Commit();
}

using vamo::bench::seconds;
using vamo::bench::vmHwmKb;

double rawFetch(TsDatabase& db, qint64& rows)
{
    QElapsedTimer timer;
    timer.start();
    TsTransaction tr(db, {TsIsolation::Snapshot, true, true, true});
    TsStatement st(db, kSelect);
    st.Execute(tr);
    rows = 0;
    while (st.Next()) {
        const QVariantList values = st.Row();
        rows += values.isEmpty() ? 0 : 1;
    }
    tr.Commit();
    return seconds(timer);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // lines show as they are measured
    const int rows = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 1000000;
    QTemporaryDir dir;
    TsConnectParams params;
    params.user = QStringLiteral("SYSDBA");
    bool ok = true;
    try {
        TsDatabase db;
        db.Create(dir.filePath(QStringLiteral("bench.fdb")), params);
        QElapsedTimer fill;
        fill.start();
        createPostings(db, rows);
        std::printf("filled %d rows in %.1f s\n", rows, seconds(fill));

        qint64 fetched = 0;
        rawFetch(db, fetched); // warm the cache
        const double raw = rawFetch(db, fetched);
        const double rawRate = double(fetched) / raw;
        std::printf("raw forward fetch: %lld rows in %.2f s, %.0f rows/s\n", fetched, raw, rawRate);

        const long hwmBefore = vmHwmKb();
        vamo::exchange::TImportExport ie(&db);
        for (const char* name : {"Buchungen.XML", "Buchungen.CSV"}) {
            const QString path = dir.filePath(QLatin1String(name));
            QElapsedTimer timer;
            timer.start();
            const qint64 written = ie.ExportSQL(kSelect, path, QStringLiteral("Buchungen"), true);
            const double t = seconds(timer);
            const double rate = double(written) / t;
            const bool good = written == fetched && t <= 30.0 && rate >= 0.4 * rawRate;
            ok = ok && good;
            std::printf("export %s: %lld rows in %.2f s, %.0f rows/s, %.0f %% of the raw fetch, %.1f MB file: %s\n",
                        name, written, t, rate, 100.0 * rate / rawRate, double(QFileInfo(path).size()) / 1e6,
                        good ? "OK" : "MISSED (target <= 30 s and >= 40 %)");
        }
        const double growthMb = double(vmHwmKb() - hwmBefore) / 1024.0;
        const bool memOk = growthMb <= 64.0;
        ok = ok && memOk;
        std::printf("peak resident memory grown by %.1f MB: %s\n", growthMb, memOk ? "OK" : "MISSED (target <= 64 MB)");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 2;
    }
    return ok ? 0 : 1;
}
