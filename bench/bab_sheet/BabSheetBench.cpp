// The printed cost allocation sheet over a large value table: both shipped sheet reports ("KBAB.fr4" for the list
// without kind, "KBAB Kalkulation.fr4" for the list of kind 2) run through the report plug-in's run to PDF
// (preparation BRQ_VAMO_BAB_REF, the report's select, the pages) over N K_AUTOBUCH lines (default 1,000,000,
// the client of bab_ref_bench), against a plain grouped sum (KTNR, KOARTNR, KOSTENDEF) over the same lines fetched
// to the end, measured in the same run. Target: each report within 2x of the grouped sum (exit code 1 above it).
//   bab_sheet_bench [lines]
#include <QWidget> // the settings object holds widget pointers

#include "bench/BenchSupport.h"
#include "bench/bab_ref/BabGenerator.h"
#include "plugins/reporter/ReportRun.h"
#include "tests/DbFixture.h"
#include "tests/TestSupport.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>

namespace {

double groupedSum(TsDatabase& db)
{
    QElapsedTimer t;
    t.start();
    TsTransaction tr(db);
    TsStatement st(db, QStringLiteral("select ktnr, koartnr, kostendef, sum(fixkost), sum(varkost) from k_autobuch "
                                      "where monat >= 202501 and monat <= 202512 group by ktnr, koartnr, kostendef"),
                   false);
    st.Execute(tr);
    while (st.Next()) {
    }
    st.Close();
    tr.Commit();
    return vamo::bench::seconds(t);
}

struct Printed {
    double seconds = 0;
    int pages = 0;
};

// One report as the line form prints it (the periods left to the report's defaults 1..12), exported to PDF.
Printed printed(const QString& client, const QString& report, int list, const QString& pdf)
{
    const auto login = vamo::test::embeddedParams();
    const vamo::plugin::Params call({QStringLiteral("Reportname=") + report,
                                     QStringLiteral("Reportpfad=" VAMO_REPORT_DIR),
                                     QStringLiteral("Datenpfad=") + client, QStringLiteral("DBUserName=") + login.user,
                                     QStringLiteral("DBpassword=") + login.password,
                                     QStringLiteral("VAR_BEDNAME=BENCH"), QStringLiteral("VAR_VonGJahr=01.01.2025"),
                                     QStringLiteral("VAR_BisGJahr=31.12.2025"), QStringLiteral("VAR_TABELLE=K_BAB"),
                                     QStringLiteral("VAR_listennr=") + QString::number(list),
                                     QStringLiteral("Ausgabe=Export|") + pdf});
    QElapsedTimer t;
    t.start();
    const vamo::report::ReportReply r = vamo::report::runReport(call, nullptr);
    const double s = vamo::bench::seconds(t);
    if (!r.ok) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(report), qPrintable(r.error));
        std::exit(2);
    }
    return {s, r.pages};
}

} // namespace

int main(int argc, char** argv)
{
    // Its windows are never shown: it runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    vamo::test::ClientDb client;
    vamo::bench::generateBab(client, argc > 1 ? std::atoi(argv[1]) : 1000000);

    vamo::test::TempDir dir;
    const QString sheet = dir.file(QStringLiteral("KBAB.pdf"));
    const QString calc = dir.file(QStringLiteral("KBAB Kalkulation.pdf"));
    // Warm each once, then measure each three times and take the best.
    groupedSum(client.db());
    printed(client.path(), QStringLiteral("KBAB.fr4"), 1, sheet);
    printed(client.path(), QStringLiteral("KBAB Kalkulation.fr4"), 2, calc);
    double bestPlain = 1e9;
    Printed bestSheet{1e9, 0}, bestCalc{1e9, 0};
    for (int i = 0; i < 3; ++i) {
        bestPlain = std::min(bestPlain, groupedSum(client.db()));
        const Printed s = printed(client.path(), QStringLiteral("KBAB.fr4"), 1, sheet);
        if (s.seconds < bestSheet.seconds)
            bestSheet = s;
        const Printed c = printed(client.path(), QStringLiteral("KBAB Kalkulation.fr4"), 2, calc);
        if (c.seconds < bestCalc.seconds)
            bestCalc = c;
    }
    const double ratio = bestSheet.seconds / std::max(bestPlain, 1e-9);
    const double ratio2 = bestCalc.seconds / std::max(bestPlain, 1e-9);
    std::printf("grouped sum (KTNR, KOARTNR, KOSTENDEF) fetched: %.3f s\n", bestPlain);
    std::printf("KBAB.fr4 list 1 to PDF: %.3f s (%d pages), ratio %.2f (target <= 2.0)\n", bestSheet.seconds,
                bestSheet.pages, ratio);
    std::printf("KBAB Kalkulation.fr4 list 2 to PDF: %.3f s (%d pages), ratio %.2f (target <= 2.0)\n",
                bestCalc.seconds, bestCalc.pages, ratio2);
    return ratio <= 2.0 && ratio2 <= 2.0 ? 0 : 1;
}
