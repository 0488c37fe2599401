// Number draws under contention: several processes draw numbers from one range over TCP at the same time, each
// draw a numbered insert of its own. Afterwards the table must hold exactly as many rows as draws were reported,
// no key twice, the range's last number the highest drawn, and a gbak backup of the database must restore.
//   number_race_bench [processes] [draws per process] [runs]
// Uses the server named by VAMO_FB_SERVER ("127.0.0.1/<port>") with VAMO_FB_USER and VAMO_FB_PASSWORD, and reports
// nothing (exit 0) when they are not set. Exit code 1 when a run ends with a fault.
#include "framework/db/TsDatabase.h"
#include "framework/table/NumberRange.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

// The login is read once at start-up; the drawing children are new processes of this program that
// inherit the environment, so they read the same values for params() and runGbak.
const QString user = qEnvironmentVariable("VAMO_FB_USER");
const QString password = qEnvironmentVariable("VAMO_FB_PASSWORD");

TsConnectParams params()
{
    TsConnectParams p;
    p.user = user;
    p.password = password;
    return p;
}

vamo::table::NumberedInsert::Request request()
{
    vamo::table::NumberedInsert::Request r;
    r.mainTable = QStringLiteral("KST");
    r.keyField = QStringLiteral("KSTNR");
    r.keyType = ftInteger;
    r.defaultFields = QStringList{QStringLiteral("BEZEICHNUNG=Wettlauf")};
    return r;
}

// One drawing process: prints the numbers it drew, one a line, and "done" at the end.
int draw(const QString& database, int draws)
{
    // Any exception from opening or inserting ends the child with exit code 1 and no "done" line,
    // which is how the parent counts it as a fault.
    try {
        TsDatabase db;
        db.Open(database, params());
        vamo::table::NumberedInsert insert(db);
        for (int i = 0; i < draws; ++i) {
            QString number;
            // A refused draw stops this child at once; the numbers it already printed still count
            // in the parent, so the run also fails its count check.
            if (!insert.insert(request(), number)) {
                std::fprintf(stderr, "draw %d refused\n", i);
                return 1;
            }
            std::printf("%s\n", number.toLatin1().constData());
        }
        std::printf("done\n");
        std::fflush(stdout);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "draw failed: %s\n", e.what());
        return 1;
    }
}

QString runGbak(const QStringList& args)
{
    QProcess gbak;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), user); // the login travels in the environment, not on the command line
    env.insert(QStringLiteral("ISC_PASSWORD"), password);
    gbak.setProcessEnvironment(env);
    // Merged channels make readAll return gbak's errors and normal output together as one message.
    gbak.setProcessChannelMode(QProcess::MergedChannels);
    gbak.start(QStringLiteral("gbak"), args);
    // Waits at most 600000 ms (ten minutes). An empty result means success, and callers treat any
    // text as a failure.
    if (!gbak.waitForFinished(600000))
        return QStringLiteral("gbak did not finish");
    if (gbak.exitStatus() != QProcess::NormalExit || gbak.exitCode() != 0)
        return QString::fromLocal8Bit(gbak.readAll()).trimmed();
    return {};
}

// One race; answers whether it ended without a fault.
bool race(const QString& server, int processes, int draws, int run)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("race.fdb"));
    const QString database = server + u':' + path;
    {
        TsDatabase db;
        db.Create(database, params());
        db.ExecuteImmediate(QStringLiteral(
            "create table BRQDEF (SATZART varchar(3), IND1 varchar(40), IND2 varchar(20), IND3 varchar(20), "
            "W1 varchar(100), W2 varchar(100), W3 varchar(100), W4 varchar(100), F2 varchar(100))"));
        db.ExecuteImmediate(QStringLiteral("create unique index BRQDEF_KEY on BRQDEF (SATZART, IND1, IND2, IND3)"));
        db.ExecuteImmediate(
            QStringLiteral("create table KST (KSTNR integer not null, BEZEICHNUNG varchar(40))"));
        db.ExecuteImmediate(QStringLiteral("create unique index KST_KEY on KST (KSTNR)"));
        TsTransaction tr(db);
        // Seeds the BRQDEF row for KST with W3 '0'; the end of the race compares W3 with the
        // highest number the children reported.
        TsStatement st(db, QStringLiteral("insert into BRQDEF (SATZART, IND1, F2, W1, W2, W3, W4) values "
                                          "('TI', 'KST', 'KSTNR', '1', '999999', '0', '1')"));
        st.Execute(tr);
        tr.Commit();
    }

    QElapsedTimer timer;
    timer.start();
    std::vector<std::unique_ptr<QProcess>> children;
    // Every child is started before any is waited for, so the draws of all processes run at the
    // same time.
    for (int i = 0; i < processes; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("draw"), database, QString::number(draws)});
        children.push_back(std::move(p));
    }
    qint64 reported = 0;
    int highest = 0;
    bool ok = true;
    for (auto& p : children) {
        p->waitForFinished(-1);
        const QList<QByteArray> lines = p->readAllStandardOutput().split('\n');
        for (const QByteArray& line : lines) {
            bool isNumber = false;
            // Lines that are not integers, such as "done" and the empty piece after the last
            // newline, are skipped; every number counts, even one printed by a child that failed
            // later.
            const int n = line.trimmed().toInt(&isNumber);
            if (isNumber) {
                ++reported;
                highest = std::max(highest, n);
            }
        }
        // A child fails when it exits non-zero or never printed a line that is exactly "done"; its
        // error output is echoed.
        if (p->exitCode() != 0 || !lines.contains("done")) {
            std::fprintf(stderr, "%s", p->readAllStandardError().constData());
            ok = false;
        }
    }
    // The time runs from the first start to the last child finished and read.
    const double seconds = double(timer.nsecsElapsed()) / 1e9;

    TsDatabase db;
    db.Open(database, params());
    const QVariantList counts =
        db.SelectRow(QStringLiteral("select count(*), count(distinct KSTNR), max(KSTNR) from KST"));
    const qint64 rows = counts.value(0).toLongLong();
    const qint64 keys = counts.value(1).toLongLong();
    const QString w3 =
        db.SelectRow(QStringLiteral("select W3 from BRQDEF where SATZART = 'TI' and IND1 = 'KST'")).value(0).toString();
    db.Close();

    const QString archive = dir.filePath(QStringLiteral("race.fbk"));
    const QString restored = server + u':' + dir.filePath(QStringLiteral("restored.fdb"));
    // The restore runs only after a successful backup; restoredRows stays -1 when either step
    // fails.
    QString gbakError = runGbak({QStringLiteral("-b"), database, archive});
    if (gbakError.isEmpty())
        gbakError = runGbak({QStringLiteral("-c"), archive, restored});
    qint64 restoredRows = -1;
    if (gbakError.isEmpty()) {
        TsDatabase r;
        r.Open(restored, params());
        restoredRows = r.SelectRow(QStringLiteral("select count(*) from KST")).value(0).toLongLong();
    }

    // Widened to 64 bits before multiplying, e.g. 8 processes × 1000 draws = 8000 expected.
    const qint64 expected = qint64(processes) * draws;
    std::printf("run %d: %d processes x %d draws in %.2f s (%.0f draws/s): %lld reported, %lld rows, %lld keys, "
                "W3 %s, restored rows %lld\n",
                run, processes, draws, seconds, double(expected) / seconds, static_cast<long long>(reported),
                static_cast<long long>(rows), static_cast<long long>(keys), w3.toLatin1().constData(),
                static_cast<long long>(restoredRows));
    // Every draw must be reported, each report must have its row, the distinct key count must
    // equal the row count (no key twice), and W3 must equal the highest reported number.
    if (reported != expected || rows != reported || keys != rows || w3 != QString::number(highest)) {
        std::fprintf(stderr, "run %d: rows, keys or draws differ\n", run);
        ok = false;
    }
    if (!gbakError.isEmpty()) {
        std::fprintf(stderr, "run %d: backup or restore failed: %s\n", run, gbakError.toLocal8Bit().constData());
        ok = false;
    } else if (restoredRows != rows) {
        std::fprintf(stderr, "run %d: the restored database holds %lld rows\n", run,
                     static_cast<long long>(restoredRows));
        ok = false;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Child mode, started by race with "draw <database> <draws>"; it is checked before the
    // environment so that children never take the parent's path.
    if (args.value(1) == QLatin1String("draw"))
        return draw(args.value(2), args.value(3).toInt());

    const QString server = qEnvironmentVariable("VAMO_FB_SERVER");
    // Only the server and the user are required; an empty password is passed on as it is.
    if (server.isEmpty() || user.isEmpty()) {
        std::printf("no server (VAMO_FB_SERVER, VAMO_FB_USER, VAMO_FB_PASSWORD unset); skipped\n");
        return 0;
    }
    // Each argument is clamped to at least 1, so a non-numeric one (which gives 0) becomes 1; the
    // defaults are 8 processes, 1000 draws and 1 run.
    const int processes = args.size() > 1 ? std::max(1, args.value(1).toInt()) : 8;
    const int draws = args.size() > 2 ? std::max(1, args.value(2).toInt()) : 1000;
    const int runs = args.size() > 3 ? std::max(1, args.value(3).toInt()) : 1;
    bool ok = true;
    try {
        // race is called before "&& ok" so every run executes even after a failed one; an
        // exception stops the remaining runs with exit code 1.
        for (int run = 1; run <= runs; ++run)
            ok = race(server, processes, draws, run) && ok;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return ok ? 0 : 1;
}
