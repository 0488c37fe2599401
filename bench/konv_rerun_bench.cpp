// The converter's posting step run again after runs that were killed inside it: a generated old client's postings
// (KBUCH020) converted by the run's posting step into a client written without forced writes (first run), then a
// second run killed (SIGKILL, a child process of this program) at 74 % of its posting step and the re-run after the
// kill, then two runs killed in a row and the re-run after the two kills, and a last re-run (no kill before it).
// Each run first repairs and removes what a killed run left, as the conversion run does before its steps. The
// sequence runs twice: with forced writes off throughout, and with them on from the end of the first run on, as the
// converter leaves them for the runs into an existing client. Reports per run the time of the repair of the pages
// and the removal, of the step's records and of the whole step, the page and record statistics and the database's
// transaction markers, and the rows in K_BUCH (a re-run leaves as many as the first run); the ratios of the re-runs
// after kills to the first run and to the last re-run, each with and without the repair and removal. Exit code 1
// when, without forced writes, the step of the re-run after one kill (the repair and removal before it not counted)
// takes more than 1.25 times as long as the first run's, or when a re-run leaves another number of postings.
//   konv_rerun_bench [postings]
#include <QWidget> // the settings object holds widget pointers

#include "bench/BenchSupport.h"
#include "converter/data/TDataModule1.h"
#include "converter/run/BrokenRunGarbage.h"
#include "converter/run/ConversionRun.h"
#include "converter/steps/PostingConversion.h"
#include "converter/steps/StepContext.h"
#include "framework/db/ForcedWrites.h"
#include "tests/DbFixture.h"
#include "tests/client/ClientDb.h"
#include "tests/oldclient/OldClientFiles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <vector>

using vamo::test::OldRecord;
using namespace vamo::converter;

namespace {

// One run of the posting step as the conversion run makes it: its own connection, one step transaction.
struct PostingRun {
    TDataModule1 dm;
    ConversionRun run{dm};
    StepContext c{dm, run};
    PostingRun(const QString& database, const TsConnectParams& params, const QString& oldFolder)
    {
        dm.DatabaseName = database;
        dm.ConnectParams = params;
        run.YearStart = QDate(2004, 7, 1);
        run.YearEnd = QDate(2005, 6, 30);
        run.ClientFolder = oldFolder;
        c.input.years = {{2004, 0, "01.07.2004", "30.06.2005", oldFolder}};
        c.input.checked = {true};
        c.input.currentIndex = 0;
        c.input.operatorName = "ADMIN";
        c.operatorName = "ADMIN";
    }
    double repairSeconds = 0;         // the repair of the pages a killed engine left
    double collectSeconds = 0;        // the removal of a killed run's rests before the step
    QElapsedTimer stepStart;
    double beforeRecordsSeconds = -1; // the step to its first record (the earlier rows deleted)
    double lastRecordSeconds = -1;    // the step to the last progress report of its records (every 50 ms)
    double stepSeconds = -1;          // the whole step with its commit
    // The step; seconds, or -1 when it failed.
    double step(const QString& oldFolder)
    {
        QElapsedTimer t;
        t.start();
        if (!c.recordProgress)
            c.recordProgress = [this](int, int) {
                if (beforeRecordsSeconds < 0)
                    beforeRecordsSeconds = vamo::bench::seconds(stepStart);
                lastRecordSeconds = vamo::bench::seconds(stepStart);
            };
        dm.Connect();
        // As the conversion run does before its steps.
        if (HasDeadTransaction(dm.IBDB)) {
            QElapsedTimer repair;
            repair.start();
            dm.ForceClose();
            RepairPages(dm.DatabaseName, dm.ConnectParams);
            dm.Connect();
            repairSeconds = vamo::bench::seconds(repair);
            QElapsedTimer collect;
            collect.start();
            CollectDeadVersions(dm.IBDB, BulkTargetTables(), {}, true);
            collectSeconds = vamo::bench::seconds(collect);
        }
        stepStart.start();
        dm.BeginStep();
        const bool ok = ImportPostings(c, oldFolder);
        dm.EndStep(ok);
        stepSeconds = vamo::bench::seconds(stepStart);
        if (!ok) {
            std::fprintf(stderr, "ImportPostings: %s\n", qPrintable(dm.Lines.join('\n')));
            return -1;
        }
        return vamo::bench::seconds(t);
    }
    // The record statistics of this connection and the database's transaction markers.
    void report(const char* what)
    {
        TsDatabase& db = dm.IBDB;
        const QVariantList tx = db.SelectRow("select MON$OLDEST_TRANSACTION, MON$OLDEST_ACTIVE, MON$OLDEST_SNAPSHOT, "
                                             "MON$NEXT_TRANSACTION from MON$DATABASE");
        const QVariantList rs = db.SelectRow(
            "select r.MON$RECORD_SEQ_READS, r.MON$RECORD_IDX_READS, r.MON$RECORD_INSERTS, r.MON$RECORD_DELETES, "
            "r.MON$RECORD_BACKOUTS, r.MON$RECORD_PURGES, r.MON$RECORD_EXPUNGES from MON$ATTACHMENTS a join "
            "MON$RECORD_STATS r on r.MON$STAT_ID = a.MON$STAT_ID where a.MON$ATTACHMENT_ID = CURRENT_CONNECTION");
        const QVariantList io = db.SelectRow(
            "select i.MON$PAGE_READS, i.MON$PAGE_WRITES, i.MON$PAGE_FETCHES, i.MON$PAGE_MARKS, "
            "(select MON$PAGE_BUFFERS from MON$DATABASE) from MON$ATTACHMENTS a join MON$IO_STATS i on "
            "i.MON$STAT_ID = a.MON$STAT_ID where a.MON$ATTACHMENT_ID = CURRENT_CONNECTION");
        std::printf("  %s: pages read %s, written %s, fetched %s, marked %s (page buffers %s)\n", what,
                    qPrintable(io.value(0).toString()), qPrintable(io.value(1).toString()),
                    qPrintable(io.value(2).toString()), qPrintable(io.value(3).toString()),
                    qPrintable(io.value(4).toString()));
        std::printf("  %s: pages repaired in %.2f s, rests of a killed run removed in %.2f s; step to its first record %.2f s, to its last %.2f s, whole step %.2f s; oldest interesting %s, oldest active %s, oldest snapshot %s, next %s; reads seq %s idx %s, "
                    "inserts %s, deletes %s, backouts %s, purges %s, expunges %s\n",
                    what, repairSeconds, collectSeconds, beforeRecordsSeconds, lastRecordSeconds, stepSeconds, qPrintable(tx.value(0).toString()), qPrintable(tx.value(1).toString()),
                    qPrintable(tx.value(2).toString()), qPrintable(tx.value(3).toString()),
                    qPrintable(rs.value(0).toString()), qPrintable(rs.value(1).toString()),
                    qPrintable(rs.value(2).toString()), qPrintable(rs.value(3).toString()),
                    qPrintable(rs.value(4).toString()), qPrintable(rs.value(5).toString()),
                    qPrintable(rs.value(6).toString()));
    }
};

// The child: the posting step again, stopped at 74 % of its records for the parent to kill it.
int childRun(const QString& database, const QString& oldFolder)
{
    PostingRun r(database, vamo::test::embeddedParams(), oldFolder);
    r.c.recordProgress = [](int count, int total) {
        if (total > 0 && count * 100 >= total * 74) {
            std::fputs("stopped\n", stdout);
            std::fflush(stdout);
            for (;;)
                QThread::sleep(1);
        }
    };
    r.step(oldFolder);
    return 3; // not stopped: the parent reports it
}

bool killedRun(const QString& database, const QString& oldFolder)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), database, oldFolder});
    if (!child.waitForStarted())
        return false;
    QByteArray out;
    while (!out.contains("stopped\n") && child.state() == QProcess::Running) {
        child.waitForReadyRead(50);
        out += child.readAllStandardOutput();
    }
    const bool stopped = out.contains("stopped\n");
    if (child.state() == QProcess::Running)
        ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished(60000);
    return stopped;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 3 && QByteArray(argv[1]) == "--child")
        return childRun(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    const int postings = argc > 1 ? std::atoi(argv[1]) : 50000;
    QTemporaryDir old;
    vamo::test::writeGeneratedPostings(old.path(), postings);

    bool met = true;
    for (const bool forcedWrites : {false, true}) {
        const char* mode = forcedWrites ? "with forced writes" : "without forced writes";
        std::printf("konv re-run %s:\n", mode);
        std::fflush(stdout);
        vamo::test::ClientDb client;
        const TsConnectParams params = client.db().params();
        client.db().Close();
        SetForcedWrites(client.path(), params, false);

        std::vector<double> times;     // each run with the repair and removal of a killed run's rests
        std::vector<double> stepTimes; // each run's step alone
        std::vector<double> rests;     // each run's repair and removal
        std::vector<int> rows;         // the postings in K_BUCH after each run
        const auto postingsInClient = [&] {
            TsDatabase check;
            check.Open(client.path(), params);
            const int n = check.SelectRow("select count(*) from K_BUCH").value(0).toInt();
            check.Close();
            return n;
        };
        const auto convert = [&](const char* what) {
            PostingRun r(client.path(), params, old.path());
            times.push_back(r.step(old.path()));
            stepTimes.push_back(r.stepSeconds);
            rests.push_back(r.repairSeconds + r.collectSeconds);
            r.report(what);
            r.dm.ForceClose();
            rows.push_back(postingsInClient());
        };
        convert("first run");
        // The first run of a new client ends with forced writes on again; the runs into the existing client keep them.
        if (forcedWrites)
            SetForcedWrites(client.path(), params, true);
        for (const int kills : {1, 2}) {
            for (int k = 0; k < kills; ++k)
                if (!killedRun(client.path(), old.path())) {
                    std::fprintf(stderr, "the run to be killed did not reach 74 %% of its posting step\n");
                    return 2;
                }
            convert(kills == 1 ? "re-run after one kill" : "re-run after two kills");
        }
        convert("last re-run");
        for (double t : times)
            if (t < 0)
                return 2;
        std::printf("konv re-run %s: %d postings; first run %.2f s = %.0f records/s\n", mode, postings, times[0],
                    postings / times[0]);
        const char* const names[] = {"", "re-run after one kill", "re-run after two kills"};
        for (int i = 1; i <= 2; ++i)
            std::printf("konv re-run %s: %s %.2f s = %.0f records/s (%.2f s of it repairing the pages and removing "
                        "the killed runs' rests, step %.2f s = %.0f records/s); time ratio to the first run %.2f "
                        "(step alone %.2f), to the last re-run %.2f (step alone %.2f)\n",
                        mode, names[i], times[i], postings / times[i], rests[i], stepTimes[i],
                        postings / stepTimes[i], times[i] / times[0], stepTimes[i] / stepTimes[0], times[i] / times[3],
                        stepTimes[i] / stepTimes[3]);
        std::printf("konv re-run %s: last re-run %.2f s = %.0f records/s; postings in K_BUCH after each run: %d, %d, "
                    "%d, %d\n",
                    mode, times[3], postings / times[3], rows[0], rows[1], rows[2], rows[3]);
        for (int n : rows)
            if (n != rows[0]) {
                std::printf("konv re-run %s: a re-run left %d postings instead of %d\n", mode, n, rows[0]);
                met = false;
            }
        const double ratio = stepTimes[1] / stepTimes[0];
        if (!forcedWrites) {
            met = met && ratio <= 1.25;
            std::printf("konv re-run %s: step of the re-run after one kill/first run's step %.2f (target <= 1.25): "
                        "%s\n",
                        mode, ratio, ratio <= 1.25 ? "met" : "missed");
        }
        std::fflush(stdout);
    }
    return met ? 0 : 1;
}
