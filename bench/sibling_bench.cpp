// The sibling readers and the interface-file export against raw forward fetches of the same selects.
//   sibling_bench [rows] [costCentres]
// 1. 200,000 rows of the financial accounting's fixture procedure read into the work dataset of the import data
//    module, against a forward fetch of the same select reading every value.
// 2. ExportKstam of 100,000 cost centres, against a forward fetch of the cost-centre select reading every value.
// Prints both ratios (raw time / measured time); the target for each is at least 0.5 (exit code 1 below). Each side
// runs twice and its faster run counts.
#include <QWidget> // the settings object holds widget pointers

#include "bench/BenchSupport.h"
#include "exchange/export/KstamExport.h"
#include "exchange/import/ImportKinds.h"
#include "exchange/import/TDM_ImpExp.h"
#include "exchange/sibling/SiblingRules.h"
#include "exchange/tests/sibling/SiblingDb.h"
#include "tests/DbFixture.h"
#include "tests/client/ClientDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

namespace {

// Reads every value of every row of the select; the time in seconds.
double rawFetch(TsDatabase& db, const QString& sql, const QVariantList& params, qint64& rows)
{
    QElapsedTimer t;
    t.start();
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    TsStatement st(db, sql);
    for (int i = 0; i < params.size(); ++i)
        st.SetParam(i, params[i]);
    st.Execute(tr);
    rows = 0;
    qint64 values = 0;
    while (st.Next()) {
        for (int c = 0; c < st.ColumnCount(); ++c)
            values += st.Value(c).isNull() ? 0 : 1;
        ++rows;
    }
    tr.Commit();
    if (values < 0)
        std::printf("?\n");
    return vamo::bench::seconds(t);
}

bool report(const char* what, qint64 rawRows, double raw, qint64 rows, double measured)
{
    const double ratio = measured > 0 ? raw / measured : 0;
    std::printf("%s: raw fetch %lld rows %.3f s, measured %lld rows %.3f s, ratio %.2f (target >= 0.5)\n", what,
                static_cast<long long>(rawRows), raw, static_cast<long long>(rows), measured, ratio);
    return ratio >= 0.5;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200000;
    const int costCentres = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100000;
    bool ok = true;
    try {
        using namespace vamo::exchange;
        {
            test::SiblingDb sibling(test::SiblingKind::Morva, QStringLiteral("6.5"));
            sibling.exec(QStringLiteral("delete from ECHO"));
            sibling.exec(QStringLiteral("delete from MORVA_ROWS"));
            sibling.addGeneratedRows(rows);
            sibling.release();
            TsDatabase client;
            client.Open(sibling.path(), vamo::test::embeddedParams());
            const QVariantList args{2024, 1, 12, 0, 0, 0};
            qint64 rawRows = 0;
            const double raw = std::min(rawFetch(client, sibling::morvaStatement(), args, rawRows),
                                        rawFetch(client, sibling::morvaStatement(), args, rawRows));
            import::TDM_ImpExp dm(&client);
            dm.LogMode = true;
            dm.fiscalYear = [] { return vamo::ktools::FiscalYearSettings::forStart(2024, 1); };
            // Both sides are measured twice and the faster run counts (the first run of either pays for memory
            // the process has not used yet).
            bool read = false;
            double measured = 0;
            for (int run = 0; run < 2; ++run) {
                QElapsedTimer t;
                t.start();
                read = dm.ReadSource(import::kKindMorva, sibling.path(), QString(), dm.TA_W1, 202401, 202412);
                const double s = vamo::bench::seconds(t);
                measured = run == 0 ? s : std::min(measured, s);
            }
            if (!read)
                std::printf("%s\n", qPrintable(dm.Log.join(QLatin1Char('\n'))));
            ok = report("sibling read into TA_W1", rawRows, raw, read ? dm.TA_W1.RecordCount() : 0, measured) && read
                 && ok;
        }
        {
            vamo::test::ClientDb client;
            client.db().ExecuteImmediate(
                QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin insert into KST "
                               "(KSTNR, UEBERKST, SUCHNAME, BEZEICH1, BEZEICH2, VIP) values (:i + 1, 1, 'S' || :i, "
                               "'Kostenstelle ' || :i, 'Bereich Süd', 'N'); i = i + 1; end end")
                    .arg(costCentres),
                false);
            const QString sql = QStringLiteral(
                "select KSTNR, UEBERKST, SUCHNAME, BEZEICH1, BEZEICH2, VIP, KZSPERREN from KST order by KSTNR");
            qint64 rawRows = 0;
            const double raw = std::min(rawFetch(client.db(), sql, {}, rawRows), rawFetch(client.db(), sql, {}, rawRows));
            int written = 0;
            double measured = 0;
            for (int run = 0; run < 2; ++run) {
                QElapsedTimer t;
                t.start();
                written = kstam::ExportKstam(client.db(), QDir(client.folder()).filePath(QStringLiteral("KSTAM020.DAT")));
                const double s = vamo::bench::seconds(t);
                measured = run == 0 ? s : std::min(measured, s);
            }
            ok = report("ExportKstam", rawRows, raw, written, measured) && ok;
        }
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    return ok ? 0 : 1;
}
