// The master-record step of the converter on generated cost centres: KSTAM020 records of kind "K" through the
// record loop (key lookup, FillParamsFromRecord, ExecInsert) into KST in one step transaction, against raw
// prepared inserts of the same rows into a second client in the same run. Reports both rates and their ratio;
// exit code 1 when the step stays below 5,000 records per second.
//   konv_master_bench [records]
#include <QWidget> // the settings object holds widget pointers

#include "bench/BenchSupport.h"
#include "converter/data/TDataModule1.h"
#include "converter/run/ConversionRun.h"
#include "converter/steps/MasterRecordConversion.h"
#include "framework/formats/OldFileLayout.h"
#include "tests/client/ClientDb.h"
#include "tests/oldclient/OldClientFiles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

using vamo::test::OldRecord;

int main(int argc, char** argv)
{
    // Its windows are never shown: it runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    QTemporaryDir folder;
    std::vector<OldRecord> records;
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        OldRecord r(256);
        r.raw(1, "K")
            .number("KST", "KSTNR", 1000 + i, 0)
            .set("KST", "SUCHNAME", QStringLiteral("KST%1").arg(i))
            .set("KST", "BEZEICH1", QStringLiteral("Kostenstelle %1").arg(i))
            .set("KST", "KSTLEITER", QStringLiteral("Leiter %1").arg(i % 50));
        records.push_back(r);
    }
    vamo::test::writeOldFile(QDir(folder.path()).filePath("KSTAM020.DAT"), 256, records);

    vamo::test::ClientDb client;
    vamo::converter::TDataModule1 dm;
    dm.DatabaseName = client.path();
    dm.ConnectParams = client.db().params();
    vamo::converter::ConversionRun run(dm);
    vamo::converter::StepContext context{dm, run};
    context.operatorName = "ADMIN";
    QElapsedTimer t;
    t.start();
    dm.BeginStep();
    const bool ok = vamo::converter::ImportMasterRecords(
        context, folder.path(), {"KST", "KSTAM020.DAT", 'K', "KSTNR", "BEZEICH1", 256});
    dm.EndStep(ok);
    const double stepSeconds = vamo::bench::seconds(t);
    dm.ForceClose();
    if (!ok || dm.ErrorCount() > 0) {
        std::fprintf(stderr, "%s\n", qPrintable(dm.Lines.join('\n')));
        return 2;
    }

    // The same rows as raw prepared inserts into a fresh client.
    vamo::test::ClientDb raw;
    const vamo::exchange::LayoutSection section = vamo::exchange::LayoutSection::load("KST");
    std::vector<const vamo::exchange::LayoutEntry*> entries;
    for (const char* name : {"KSTNR", "SUCHNAME", "BEZEICH1", "KSTLEITER"})
        entries.push_back(section.find(QString::fromLatin1(name)));
    auto& db = raw.db();
    t.restart();
    {
        TsTransaction tr(db);
        TsStatement st(db, "insert into KST (KSTNR, SUCHNAME, BEZEICH1, KSTLEITER, AENDBED) values (?, ?, ?, ?, 'ADMIN')",
                       false);
        for (const OldRecord& rec : records) {
            for (size_t i = 0; i < entries.size(); ++i)
                st.SetParam(int(i), vamo::exchange::oldFieldParam(rec.bytes(), *entries[i]).value);
            st.Execute(tr);
        }
        tr.Commit();
    }
    const double rawSeconds = vamo::bench::seconds(t);
    const double stepRate = count / stepSeconds;
    const double rawRate = count / rawSeconds;
    std::printf("konv master step (KST): %d records in %.2f s = %.0f records/s\n", count, stepSeconds, stepRate);
    std::printf("konv raw prepared inserts: %d records in %.2f s = %.0f records/s\n", count, rawSeconds, rawRate);
    std::printf("konv ratio step/raw: %.2f (target: step >= 5000 records/s)\n", stepRate / rawRate);
    return stepRate >= 5000 ? 0 : 1;
}
