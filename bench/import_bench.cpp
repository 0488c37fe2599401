// Postings of a CSV file read through the import data module and written with the batched insert into K_BUCH
// (triggers on), against prepared single-row inserts of the same rows, one transaction each. Prints both rates and
// their ratio; the targets: embedded at least 0.5 of the single-row rate, over TCP at least 3 times it (exit code 1
// below the target).
//   import_bench embedded|tcp [rows]
// The TCP mode uses the server named by VAMO_FB_SERVER with VAMO_FB_USER and VAMO_FB_PASSWORD and reports nothing
// (exit 0) when they are not set.
#include <QWidget> // the settings object holds widget pointers

#include "bench/BenchSupport.h"
#include "exchange/import/TDM_ImpExp.h"
#include "framework/db/BatchInsert.h"
#include "tests/DbFixture.h"
#include "tests/client/ClientDb.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

namespace {

const QStringList kColumns{QStringLiteral("HERKUNFT"), QStringLiteral("BUDATUM"), QStringLiteral("MONAT"),
                           QStringLiteral("KTNR"),     QStringLiteral("KOARTNR"), QStringLiteral("GKTNR"),
                           QStringLiteral("KZSH"),     QStringLiteral("BTRFIXVAR"), QStringLiteral("BETRAG"),
                           QStringLiteral("BELEGNR"),  QStringLiteral("BUTEXT"),  QStringLiteral("IMPORTNR")};

void writeCsv(const QString& path, int rows)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(kColumns.join(QLatin1Char(';')).toLatin1() + "\r\n");
    for (int i = 0; i < rows; ++i) {
        const int month = i % 12 + 1;
        f.write(QStringLiteral("I;%1.%2.2025;2025%2;K%3;%4;K%5;%6;F;%7;B%8;\"Import Zeile %8\";1\r\n")
                    .arg(10 + i % 18)
                    .arg(month, 2, 10, QLatin1Char('0'))
                    .arg(1 + i % 60)
                    .arg(4000 + i % 10)
                    .arg(1 + (i + 7) % 60)
                    .arg(i % 2 ? QLatin1Char('S') : QLatin1Char('H'))
                    .arg(QString::number(i % 1000 + 0.25, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')))
                    .arg(i)
                    .toLatin1());
    }
}

std::vector<QVariantList> rowsOf(TDataSet& data)
{
    std::vector<QVariantList> rows;
    rows.reserve(size_t(data.RecordCount()));
    std::vector<TField*> fields;
    for (const QString& c : kColumns)
        fields.push_back(&data.FieldByName(c));
    for (data.First(); !data.Eof(); data.Next()) {
        QVariantList row;
        for (TField* f : fields)
            row.append(f->Value());
        rows.push_back(row);
    }
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("embedded");
    const int rows = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200000;
    const bool tcp = mode == QLatin1String("tcp");
    TsConnectParams params;
    const QString server = qEnvironmentVariable("VAMO_FB_SERVER");
    if (tcp) {
        params.user = qEnvironmentVariable("VAMO_FB_USER");
        params.password = qEnvironmentVariable("VAMO_FB_PASSWORD");
        if (server.isEmpty() || params.user.isEmpty()) {
            std::printf("tcp: no server (VAMO_FB_SERVER, VAMO_FB_USER, VAMO_FB_PASSWORD unset); skipped\n");
            return 0;
        }
    }
    try {
        vamo::test::ClientDb client;
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("buchungen.csv"));
        writeCsv(csv, rows);

        // Both passes start from the same database: each gets its own copy of the fresh client (the embedded
        // connection lets go of the file first), so neither inserts beside the other's rows or their garbage.
        client.db().Close();
        const QString rawFile = dir.filePath(QStringLiteral("raw.fdb"));
        const QString importFile = dir.filePath(QStringLiteral("import.fdb"));
        QFile::copy(client.path(), rawFile);
        QFile::copy(client.path(), importFile);
        const auto open = [&](TsDatabase& d, const QString& file) {
            if (tcp)
                d.Open(server + QLatin1Char(':') + file, params);
            else
                d.Open(file, vamo::test::embeddedParams());
        };
        TsDatabase rawDb, importDb;
        open(rawDb, rawFile);
        TsDatabase* db = &rawDb;

        // Prepared single-row inserts of the parsed rows.
        const std::vector<QVariantList> parsed = [&] {
            vamo::exchange::import::TDM_ImpExp parsedModule(db);
            parsedModule.LogMode = true;
            parsedModule.ReadSource(QStringLiteral("CSV"), csv, QString(), parsedModule.TA_W1, 0, 0);
            std::vector<QVariantList> r = rowsOf(parsedModule.TA_W1);
            parsedModule.TA_W1.Close();
            return r;
        }();
        QElapsedTimer raw;
        raw.start();
        const std::clock_t rawCpu = std::clock();
        {
            TsTransaction tr(*db);
            QStringList marks;
            for (int i = 0; i < kColumns.size(); ++i)
                marks << QStringLiteral("?");
            TsStatement ins(*db, QStringLiteral("insert into k_buch (%1) values (%2)")
                                     .arg(kColumns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))), false);
            for (const QVariantList& row : parsed) {
                for (int i = 0; i < row.size(); ++i)
                    ins.SetParam(i, row[i]);
                ins.Execute(tr);
            }
            tr.Commit();
        }
        const double rawSeconds = vamo::bench::seconds(raw);
        const double rawCpuSeconds = double(std::clock() - rawCpu) / CLOCKS_PER_SEC;
        rawDb.Close();
        open(importDb, importFile);
        db = &importDb;

        // The import path: ReadSource and the batched insert.
        QElapsedTimer imp;
        imp.start();
        const std::clock_t importCpu = std::clock();
        qint64 inserted = 0;
        int blockRows = 1;
        double readSeconds = 0;
        {
            vamo::exchange::import::TDM_ImpExp module(db);
            module.LogMode = true;
            if (!module.ReadSource(QStringLiteral("CSV"), csv, QString(), module.TA_W1, 0, 0)) {
                std::fprintf(stderr, "the CSV file could not be read\n");
                return 1;
            }
            const std::vector<QVariantList> read = rowsOf(module.TA_W1);
            readSeconds = vamo::bench::seconds(imp);
            TsTransaction tr(*db);
            vamo::db::TsBatchInsert batch(tr, QStringLiteral("K_BUCH"), kColumns);
            blockRows = batch.BlockRows();
            for (const QVariantList& row : read)
                batch.Add(row);
            batch.Flush();
            tr.Commit();
            inserted = batch.RowsInserted();
            if (!batch.Failures().empty())
                std::fprintf(stderr, "row %lld: %s\n", batch.Failures().front().row,
                             qPrintable(batch.Failures().front().message));
        }
        const double importSeconds = vamo::bench::seconds(imp);
        const double importCpuSeconds = double(std::clock() - importCpu) / CLOCKS_PER_SEC;
        if (inserted != rows) {
            std::fprintf(stderr, "expected %d rows, inserted %lld\n", rows, inserted);
            return 1;
        }
        const double rawRate = rows / rawSeconds;
        const double importRate = rows / importSeconds;
        const double ratio = importRate / rawRate;
        const double target = tcp ? 3.0 : 0.5;
        std::printf("%-8s single-row inserts:               %8d rows in %7.2f s = %9.0f rows/s\n", qPrintable(mode),
                    rows, rawSeconds, rawRate);
        std::printf("%-8s CSV read + batched insert (%3d/blk): %8d rows in %7.2f s = %9.0f rows/s\n",
                    qPrintable(mode), blockRows, rows, importSeconds, importRate);
        std::printf("%-8s   of which CSV read:                          %7.2f s\n", qPrintable(mode), readSeconds);
        // The rest of each pass is the engine's (and, embedded, in this process too) and the wait for it.
        std::printf("%-8s CPU of this process: single-row %.2f s, import %.2f s\n", qPrintable(mode), rawCpuSeconds,
                    importCpuSeconds);
        std::printf("%-8s ratio import / single-row: %.2f (target >= %.1f)\n", qPrintable(mode), ratio, target);
        return ratio >= target ? 0 : 1;
    } catch (const EVamo& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
}
