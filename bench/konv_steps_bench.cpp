// The converter's value steps on a generated old client: postings (KBUCH020), ident postings (KLABU020) and cost
// records (KKOST020) converted by ImportPostings, ImportIdentPostings and ImportCosts, each in one step
// transaction, against raw prepared inserts of the same target rows (triggers on) into a second client in the same
// run. Both clients are written the way the converter writes the client database it prepared itself: without
// forced writes. Reports the rates and their ratios; exit code 1 when a posting step stays below 5,000 old records
// per second or the cost step (19 target rows an old record) below 0.8 of the raw inserts' speed.
//   konv_steps_bench [postings]   (ident postings: half of it, cost records: a tenth)
#include <QWidget> // the settings object holds widget pointers

#include "bench/BenchSupport.h"
#include "converter/data/TDataModule1.h"
#include "converter/run/ConversionRun.h"
#include "converter/steps/CostConversion.h"
#include "converter/steps/PeriodMapping.h"
#include "converter/steps/PostingConversion.h"
#include "converter/steps/StepContext.h"
#include "framework/db/ForcedWrites.h"
#include "tests/client/ClientDb.h"
#include "tests/oldclient/OldClientFiles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <vector>

using vamo::test::OldRecord;
using namespace vamo::converter;

namespace {

struct Measure {
    const char* name;
    int records = 0;
    double stepSeconds = 0;
    int rows = 0;
    double rawSeconds = 0;
};

// The client without forced writes, its session connection opened again.
void withoutForcedWrites(vamo::test::ClientDb& client)
{
    const TsConnectParams params = client.db().params();
    client.db().Close();
    SetForcedWrites(client.path(), params, false);
    client.db().Open(client.path(), params);
}

double timed(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return vamo::bench::seconds(t);
}

} // namespace

int main(int argc, char** argv)
{
    // Its windows are never shown: it runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int postings = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int idents = postings / 2;
    const int costs = postings / 10;
    QTemporaryDir old;

    std::vector<OldRecord> records;
    records.reserve(postings);
    for (int i = 0; i < postings; ++i) {
        OldRecord p(110);
        p.set("ALT_BUCH", "HERKUNFT", "M")
            .set("ALT_BUCH", "KTNR", QStringLiteral("K%1").arg(i % 40 + 100))
            .number("ALT_BUCH", "KOARTNR", 4000 + i % 30, 2)
            .ddmmyy(23, QDate(2004, 7, 1).addDays(i % 365))
            .set("ALT_BUCH", "BUTEXT", QStringLiteral("Buchung %1").arg(i))
            .set("ALT_BUCH", "KZSH", i % 3 ? "S" : "H")
            .number("ALT_BUCH", "BETRAG", (i % 1000) + 0.25)
            .set("ALT_BUCH", "BUCHART", "M")
            .set("ALT_BUCH", "PERIODE", QString::number(i % 12 + 1), OldRecord::Align::Right);
        records.push_back(std::move(p));
    }
    vamo::test::writeOldFile(QDir(old.path()).filePath("KBUCH020.DAT"), 110, records);
    records.clear();
    for (int i = 0; i < idents; ++i) {
        OldRecord r(110);
        r.raw(2, "E")
            .set("K_IDENTBUCH", "IDENTNR", QStringLiteral("ID-%1").arg(i % 500))
            .set("K_IDENTBUCH", "LEISTNR", QString::number(i % 7 + 1), OldRecord::Align::Right)
            .set("K_IDENTBUCH", "BUCHTEXT", QStringLiteral("Laufzeit %1").arg(i))
            .number("K_IDENTBUCH", "BUCHMENGE", (i % 100) / 4.0)
            .set("K_IDENTBUCH", "EMPFKTNR", QStringLiteral("K%1").arg(i % 50 + 1))
            .set("K_IDENTBUCH", "KTNR", QStringLiteral("K%1").arg(i % 40 + 100))
            .ddmmyy(23, QDate(2004, 7, 1).addDays(i % 365))
            .raw(90, "M")
            .raw(109, QStringLiteral("%1").arg(i % 12 + 1, 2));
        records.push_back(std::move(r));
    }
    vamo::test::writeOldFile(QDir(old.path()).filePath("KLABU020.DAT"), 110, records);
    records.clear();
    QVector<double> values(13, 0.0);
    for (int p = 0; p < 12; ++p)
        values[p] = 100 + p;
    for (int i = 0; i < costs; ++i) {
        OldRecord r(1300);
        r.set("ALT_KOST", "JAHR", QString::number(i % 2))
            .set("ALT_KOST", "KTNR", QStringLiteral("K%1").arg(i / 200 + 100))
            .number("ALT_KOST", "KOARTNR", 4000 + i % 200, 2)
            .set("ALT_KOST", "HERKUNFT", "F")
            .periods(23, 15, values)
            .periods(218, 15, values);
        records.push_back(std::move(r));
    }
    vamo::test::writeOldFile(QDir(old.path()).filePath("KKOST020.DAT"), 1300, records);
    records.clear();

    vamo::test::ClientDb client;
    withoutForcedWrites(client);
    TDataModule1 dm;
    dm.DatabaseName = client.path();
    dm.ConnectParams = client.db().params();
    ConversionRun run(dm);
    run.YearStart = QDate(2004, 7, 1);
    run.YearEnd = QDate(2005, 6, 30);
    run.ClientFolder = old.path();
    StepContext c{dm, run};
    c.input.years = {{2004, 0, "01.07.2004", "30.06.2005", old.path()}};
    c.input.checked = {true};
    c.input.currentIndex = 0;
    c.input.operatorName = "ADMIN";

    std::vector<Measure> measures = {{"ImportPostings", postings}, {"ImportIdentPostings", idents}, {"ImportCosts", costs}};
    const std::vector<bool (*)(StepContext&, const QString&)> steps = {ImportPostings, ImportIdentPostings, ImportCosts};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        measures[i].stepSeconds = timed([&] {
            dm.BeginStep();
            const bool ok = steps[i](c, old.path());
            dm.EndStep(ok);
            if (!ok) {
                std::fprintf(stderr, "%s: %s\n", measures[i].name, qPrintable(dm.Lines.join('\n')));
                std::exit(2);
            }
        });
    }
    dm.ForceClose();

    // The same target rows as raw prepared inserts into a client of its own.
    const auto targetRows = [&](const QString& sql) { return client.rows(sql); };
    const auto bucher = targetRows("select KTNR, KOARTNR, HERKUNFT, BUDATUM, MONAT, BUTEXT, KZSH, BETRAG, IMPORTNR, "
                                   "MORVAPERIODE, AENDBED from K_BUCH");
    const auto identRows = targetRows("select IDENTNR, KTNR, LEISTNR, EMPFKTNR, HERKUNFT, BUCHDATUM, MONAT, BUCHTEXT, "
                                      "BUCHMENGE, IMPORTNR, AENDBED from K_IDENTBUCH");
    const auto autoRows = targetRows("select KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, FIXKOST, VARKOST, AENDBED "
                                     "from K_AUTOBUCH where JOURNALNR = 0");
    const auto presetRows = targetRows("select KTNR, KOARTNR, KOSTENDEF, PLANFIX, PLANVAR, AENDBED from K_PLANVOR");
    vamo::test::ClientDb rawClient;
    withoutForcedWrites(rawClient);
    auto& db = rawClient.db();
    const auto rawInsert = [&](const QString& sql, const std::vector<QVariantList>& rows) {
        return timed([&] {
            TsTransaction tr(db);
            TsStatement st(db, sql, false);
            for (const QVariantList& row : rows) {
                for (int k = 0; k < row.size(); ++k)
                    st.SetParam(k, row[k]);
                st.Execute(tr);
            }
            tr.Commit();
        });
    };
    measures[0].rows = int(bucher.size());
    measures[0].rawSeconds = rawInsert("insert into K_BUCH (KTNR, KOARTNR, HERKUNFT, BUDATUM, MONAT, BUTEXT, KZSH, BETRAG, "
                                       "IMPORTNR, MORVAPERIODE, AENDBED) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                       bucher);
    measures[1].rows = int(identRows.size());
    measures[1].rawSeconds = rawInsert("insert into K_IDENTBUCH (IDENTNR, KTNR, LEISTNR, EMPFKTNR, HERKUNFT, BUCHDATUM, "
                                       "MONAT, BUCHTEXT, BUCHMENGE, IMPORTNR, AENDBED) values (?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                       "?, ?)",
                                       identRows);
    measures[2].rows = int(autoRows.size() + presetRows.size());
    measures[2].rawSeconds =
        rawInsert("insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, FIXKOST, VARKOST, AENDBED) "
                  "values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  autoRows)
        + rawInsert("insert into K_PLANVOR (KTNR, KOARTNR, KOSTENDEF, PLANFIX, PLANVAR, AENDBED) values (?, ?, ?, ?, ?, ?)",
                    presetRows);

    bool met = true;
    for (const Measure& m : measures) {
        const double stepRate = m.records / m.stepSeconds;
        const double rawRate = m.rows / m.rawSeconds;
        std::printf("konv %s: %d old records in %.2f s = %.0f records/s (%d target rows)\n", m.name, m.records,
                    m.stepSeconds, stepRate, m.rows);
        std::printf("konv %s raw prepared inserts: %d rows in %.2f s = %.0f rows/s; time ratio step/raw %.2f\n", m.name,
                    m.rows, m.rawSeconds, rawRate, m.stepSeconds / m.rawSeconds);
        if (&m != &measures[2])
            met = met && stepRate >= 5000;
    }
    std::printf("konv steps target: posting steps >= 5000 old records/s: %s\n", met ? "met" : "missed");
    // The cost step against raw prepared inserts of the rows it wrote (19 per old record): the share of the raw
    // rate the step reaches.
    const double costRatio = measures[2].rawSeconds / measures[2].stepSeconds;
    std::printf("konv ImportCosts speed ratio raw/step %.2f (target >= 0.80): %s\n", costRatio,
                costRatio >= 0.8 ? "met" : "missed");
    return met && costRatio >= 0.8 ? 0 : 1;
}
