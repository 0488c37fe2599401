// Report to PDF: grouped rows from an SQL report of an embedded database (read in key order, as the lists are), through the report plug-in's core.
// Measures rows per second for the large run and the peak memory of the report phase for a small and a large
// run (the peak is reset before each). Fails when the rate is below 5,000 rows/s or the large run needs more
// than 1.5 times the memory of the small one.
//   report_pdf_bench [small rows] [large rows]     (default 10000 100000)
#include "framework/db/TsDatabase.h"
#include "plugins/reporter/ReportRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

void fill(TsDatabase& db, const QString& table, int rows)
{
    db.ExecuteImmediate(QStringLiteral("create table %1 (NR integer not null primary key, GRUPPE varchar(20), NAME varchar(40), "
                                       "MENGE integer, BETRAG double precision)").arg(table));
    // Written server-side in one EXECUTE BLOCK (the group number as an integer: dialect 1 divides exactly).
    TsTransaction tr(db);
    TsStatement st(db, QStringLiteral(
        "execute block (n integer = ?) as declare i integer = 0; declare g integer; "
        "begin while (i < n) do begin "
        "  g = (i - mod(i, 500)) / 500; "
        "  insert into %1 values (:i, 'Gruppe ' || lpad(:g, 4, '0'), 'Position ' || :i || ' mit etwas Text', "
        "    mod(:i, 17), mod(:i, 1000) * 1.25); "
        "  i = i + 1; end end").arg(table), false);
    st.SetParam(0, rows);
    st.Execute(tr);
    tr.Commit();
}

long peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Run {
    double seconds = 0;
    long peak = 0;
    int pages = 0;
};

Run report(const QString& dir, const QString& db, const QString& table, int rows)
{
    const QString def = dir + QStringLiteral("/KBench ") + table + QStringLiteral(".fr4");
    QFile f(def);
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral("[Bericht]\r\nTitel=Bench %1\r\nDaten=SQL\r\n[SQL]\r\n"
                           "select NR, GRUPPE, NAME, MENGE, BETRAG from %1 where {FilterSQL} order by {OrderSQL|NR}\r\n"
                           "[Gruppe1]\r\nFeld=GRUPPE\r\nSummen=MENGE,BETRAG\r\n[Spalten]\r\nNR=Nr;15;rechts;0;\r\n"
                           "NAME=Bezeichnung;80;links;;\r\nMENGE=Menge;20;rechts;0;Summe\r\n"
                           "BETRAG=Betrag;30;rechts;#,##0.00;Summe\r\n").arg(table).toLatin1());
    f.close();
    const vamo::plugin::Params params({QStringLiteral("Reportname=KBench ") + table + QStringLiteral(".fr4"),
                                       QStringLiteral("Reportpfad=") + dir, QStringLiteral("Datenpfad=") + db,
                                       QStringLiteral("DBUserName=SYSDBA"),
                                       QStringLiteral("Ausgabe=Export|") + dir + u'/' + table + QStringLiteral(".pdf")});
    resetPeak();
    const long before = peakKb();
    const double cpu0 = cpuSeconds();
    QElapsedTimer t;
    t.start();
    const vamo::report::ReportReply r = vamo::report::runReport(params, nullptr);
    Run run;
    run.seconds = t.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpu0;
    run.peak = peakKb();
    run.pages = r.pages;
    if (!r.ok) {
        std::fprintf(stderr, "report failed: %s\n", qPrintable(r.error));
        std::exit(2);
    }
    std::printf("%7d rows: %6.2f s, %8.0f rows/s (CPU %.2f s, %.0f rows/s), %5d pages, peak %ld kB (before %ld kB)\n",
                rows, run.seconds, rows / run.seconds, cpu, rows / cpu, run.pages, run.peak, before);
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int small = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int large = argc > 2 ? std::atoi(argv[2]) : 100000;
    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("bench.fdb"));
    {
        TsDatabase db;
        TsConnectParams cp;
        cp.user = QStringLiteral("SYSDBA");
        db.Create(dbPath, cp);
        fill(db, QStringLiteral("KLEIN"), small);
        fill(db, QStringLiteral("GROSS"), large);
    }
    // A first small run warms fonts and the engine, so that both measured runs start alike.
    report(dir.path(), dbPath, QStringLiteral("KLEIN"), small);
    const Run s = report(dir.path(), dbPath, QStringLiteral("KLEIN"), small);
    const Run l = report(dir.path(), dbPath, QStringLiteral("GROSS"), large);
    const double rate = large / l.seconds;
    const double ratio = double(l.peak) / double(s.peak);
    std::printf("rate %.0f rows/s (target >= 5000), memory %d rows / %d rows = %.2f (target <= 1.5)\n", rate, large,
                small, ratio);
    return rate >= 5000 && ratio <= 1.5 ? 0 : 1;
}
