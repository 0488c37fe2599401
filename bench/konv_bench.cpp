// The converter's channel 1 on generated ident postings: KLABU020 records converted by the layout section
// K_IDENTBUCH (FillParamsFromRecord, ExecInsert) into K_IDENTBUCH with its triggers, in one step transaction,
// against raw prepared inserts of the same rows in the same run. Every phase writes into a fresh copy of the client
// database, so that none inherits the rows of another.
//
// The database is written the way the converter writes the client database it prepared itself: without forced
// writes (switched on again at the end). For comparison the run also measures raw inserts with the table's triggers
// switched off (the triggers' share) and the channel on a database with forced writes (a database named on the
// converter's command line), the latter on a tenth of the records.
//
// Reports the rates and the ratio channel/raw; exit code 1 when the channel stays below 5,000 records per second.
//   konv_bench [records]
#include <QWidget> // the settings object holds widget pointers

#include "bench/BenchSupport.h"
#include "converter/data/TDataModule1.h"
#include "framework/db/ForcedWrites.h"
#include "framework/formats/OldFileLayout.h"
#include "tests/client/ClientDb.h"
#include "tests/oldclient/OldRecord.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <span>
#include <vector>

using vamo::test::OldRecord;

namespace {

std::vector<QByteArray> generate(int count)
{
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
    return records;
}

// A fresh client database in the given write mode, its session connection opened afterwards.
struct Target {
    vamo::test::ClientDb client;
    explicit Target(bool forcedWrites)
    {
        const TsConnectParams params = client.db().params();
        client.db().Close();
        SetForcedWrites(client.path(), params, forcedWrites);
        client.db().Open(client.path(), params);
    }
};

// Seconds for the records through channel 1; negative when a record was refused.
double channel(Target& target, std::span<const QByteArray> records)
{
    vamo::converter::TDataModule1 dm;
    dm.DatabaseName = target.client.path();
    dm.ConnectParams = target.client.db().params();
    if (!dm.PrepareTable("K_IDENTBUCH", 1) && dm.InsertStatement(1).IsEmpty()) {
        std::fprintf(stderr, "K_IDENTBUCH: %s\n", qPrintable(dm.Lines.join('\n')));
        return -1;
    }
    QElapsedTimer t;
    t.start();
    dm.BeginStep();
    for (const QByteArray& rec : records) {
        if (!dm.FillParamsFromRecord(rec, 1, 0))
            return -1;
        auto& ins = dm.InsertStatement(1);
        ins.SetParam("HERKUNFT", "M");
        ins.SetParam("MONAT", 23943);
        ins.SetParam("AENDBED", "ADMIN");
        if (!dm.ExecInsert(1, true)) {
            std::fprintf(stderr, "%s\n", qPrintable(dm.Lines.join('\n')));
            return -1;
        }
    }
    dm.EndStep(true);
    const double seconds = vamo::bench::seconds(t);
    dm.ForceClose();
    return seconds;
}

// Seconds for the same rows as raw prepared inserts.
double raw(Target& target, std::span<const QByteArray> records)
{
    const vamo::exchange::LayoutSection section = vamo::exchange::LayoutSection::load("K_IDENTBUCH");
    std::vector<const vamo::exchange::LayoutEntry*> entries;
    for (const char* name : {"IDENTNR", "KTNR", "LEISTNR", "EMPFKTNR", "BUCHTEXT", "BUCHMENGE"})
        entries.push_back(section.find(QString::fromLatin1(name)));
    auto& db = target.client.db();
    QElapsedTimer t;
    t.start();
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
    return vamo::bench::seconds(t);
}

void report(const char* what, int count, double seconds)
{
    std::printf("konv %s: %d records in %.2f s = %.0f records/s\n", what, count, seconds, count / seconds);
}

} // namespace

int main(int argc, char** argv)
{
    // Its windows are never shown: it runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 200000;
    const std::vector<QByteArray> records = generate(count);

    Target channelTarget(false);
    const double channelSeconds = channel(channelTarget, records);
    if (channelSeconds < 0)
        return 2;
    Target rawTarget(false);
    const double rawSeconds = raw(rawTarget, records);

    Target bareTarget(false);
    for (const char* trigger : {"BRQ_VAMO_IDENTBUCH_BIU", "BRQ_VAMO_IDENTBUCH_AIU"})
        bareTarget.client.exec(QStringLiteral("alter trigger %1 inactive").arg(QLatin1String(trigger)));
    const double bareSeconds = raw(bareTarget, records);

    const int syncCount = std::max(1, count / 10);
    Target syncTarget(true);
    const double syncSeconds = channel(syncTarget, std::span(records).first(size_t(syncCount)));

    const double channelRate = count / channelSeconds;
    const double rawRate = count / rawSeconds;
    report("channel 1", count, channelSeconds);
    report("raw prepared inserts", count, rawSeconds);
    std::printf("konv ratio channel/raw: %.2f (target: channel >= 5000 records/s)\n", channelRate / rawRate);
    report("raw prepared inserts, K_IDENTBUCH triggers off", count, bareSeconds);
    std::printf("konv triggers' share of the raw inserts: %.0f %%\n", 100.0 * (rawSeconds - bareSeconds) / rawSeconds);
    if (syncSeconds >= 0)
        report("channel 1 with forced writes", syncCount, syncSeconds);
    return channelRate >= 5000 ? 0 : 1;
}
