// The converter's channel 1 on generated ident postings: KLABU020 records converted by the layout section
// K_IDENTBUCH (FillParamsFromRecord, ExecInsert) into K_IDENTBUCH with its triggers, in one step transaction,
// against raw prepared inserts of the same rows in the same run. Reports both rates and their ratio; exit code 1
// when the channel stays below 5,000 records per second.
//   konv_bench [records]
#include <QWidget> // the settings object holds widget pointers

#include "bench/BenchSupport.h"
#include "converter/data/TDataModule1.h"
#include "exchange/formats/OldFileLayout.h"
#include "tests/client/ClientDb.h"
#include "tests/oldclient/OldRecord.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <vector>

using vamo::test::OldRecord;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 200000;
    vamo::test::ClientDb client;

    std::vector<QByteArray> records;
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        OldRecord r(110);
        r.set("K_IDENTBUCH", "IDENTNR", QStringLiteral("ID-%1").arg(i % 500))
            .set("K_IDENTBUCH", "LEISTNR", QString::number(i % 7 + 1), OldRecord::Align::Right)
            .set("K_IDENTBUCH", "BUCHTEXT", QStringLiteral("Laufzeit %1").arg(i))
            .number("K_IDENTBUCH", "BUCHMENGE", (i % 100) / 4.0)
            .set("K_IDENTBUCH", "EMPFKTNR", QStringLiteral("K%1").arg(i % 50 + 1))
            .set("K_IDENTBUCH", "KTNR", QStringLiteral("K%1").arg(i % 40 + 100));
        records.push_back(r.bytes());
    }

    vamo::converter::TDataModule1 dm;
    dm.DatabaseName = client.path();
    dm.ConnectParams = client.db().params();
    if (!dm.PrepareTable("K_IDENTBUCH", 1) && dm.InsertStatement(1).IsEmpty()) {
        std::fprintf(stderr, "K_IDENTBUCH: %s\n", qPrintable(dm.Lines.join('\n')));
        return 2;
    }
    QElapsedTimer t;
    t.start();
    dm.BeginStep();
    for (const QByteArray& rec : records) {
        if (!dm.FillParamsFromRecord(rec, 1, 0))
            return 2;
        auto& ins = dm.InsertStatement(1);
        ins.SetParam("HERKUNFT", "M");
        ins.SetParam("MONAT", 23943);
        ins.SetParam("AENDBED", "ADMIN");
        if (!dm.ExecInsert(1, true)) {
            std::fprintf(stderr, "%s\n", qPrintable(dm.Lines.join('\n')));
            return 2;
        }
    }
    dm.EndStep(true);
    const double channelSeconds = vamo::bench::seconds(t);
    dm.ForceClose();

    // The same rows as raw prepared inserts.
    const vamo::exchange::LayoutSection section = vamo::exchange::LayoutSection::load("K_IDENTBUCH");
    std::vector<const vamo::exchange::LayoutEntry*> entries;
    for (const char* name : {"IDENTNR", "KTNR", "LEISTNR", "EMPFKTNR", "BUCHTEXT", "BUCHMENGE"})
        entries.push_back(section.find(QString::fromLatin1(name)));
    auto& db = client.db();
    t.restart();
    {
        TsTransaction tr(db);
        TsStatement st(db, "insert into K_IDENTBUCH (IDENTNR, KTNR, LEISTNR, EMPFKTNR, BUCHTEXT, BUCHMENGE, HERKUNFT, "
                           "MONAT, AENDBED) values (?, ?, ?, ?, ?, ?, 'M', 23943, 'ADMIN')",
                       false);
        for (const QByteArray& rec : records) {
            for (size_t i = 0; i < entries.size(); ++i)
                st.SetParam(int(i), vamo::exchange::oldFieldParam(rec, *entries[i]).value);
            st.Execute(tr);
        }
        tr.Commit();
    }
    const double rawSeconds = vamo::bench::seconds(t);
    const double channelRate = count / channelSeconds;
    const double rawRate = count / rawSeconds;
    std::printf("konv channel 1: %d records in %.2f s = %.0f records/s\n", count, channelSeconds, channelRate);
    std::printf("konv raw prepared inserts: %d records in %.2f s = %.0f records/s\n", count, rawSeconds, rawRate);
    std::printf("konv ratio channel/raw: %.2f (target: channel >= 5000 records/s)\n", channelRate / rawRate);
    return channelRate >= 5000 ? 0 : 1;
}
