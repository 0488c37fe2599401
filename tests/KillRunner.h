#pragma once
// Kill tests of runs that change many rows: the test binary starts one of its own tests as a child on the database
// file (the embedded engine holds the file for one process, so the parent lets go of it); the child runs up to a
// named point of its run, says so and waits; the parent kills it with SIGKILL, attaches again and compares a dump
// of every table but LOCKING with the one before (or after) the run.
#include "framework/db/TsDatabase.h"
#include "shell/datamodule/SqlRows.h"
#include "tests/DbFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <utility>
#include <vector>

namespace vamo::test {

inline const char* const kKillDatabase = "VAMO_KILL_DB";
inline const char* const kKillPoint = "VAMO_KILL_POINT";

// Every row of every table but LOCKING, as sorted text lines.
inline QStringList dumpTables(TsDatabase& db)
{
    QStringList lines;
    for (const datamodule::SqlRow& t : datamodule::selectRows(
             db, QStringLiteral("select trim(rdb$relation_name) from rdb$relations where coalesce(rdb$system_flag, 0) = 0 "
                                "and rdb$view_blr is null order by 1"))) {
        const QString table = t.values.value(0).toString().trimmed();
        if (table.compare(QStringLiteral("LOCKING"), Qt::CaseInsensitive) == 0)
            continue;
        QStringList rows;
        for (const datamodule::SqlRow& r : datamodule::selectRows(db, QStringLiteral("select * from ") + table)) {
            QStringList values;
            for (const QVariant& v : r.values)
                values << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            rows << table + u':' + values.join(u'|');
        }
        std::sort(rows.begin(), rows.end());
        lines << rows;
    }
    return lines;
}

// What a child printed before it was killed, whether its output said what the parent waited for, and whether it
// ended by itself before that (then it was not killed).
struct KilledChild {
    bool reached = false;
    bool endedByItself = false;
    QByteArray output;
};

// Runs the test `childTest` of this binary as a child with the environment values and kills it (SIGKILL) as soon as
// its output satisfies `reached`, or when `limitMs` have passed.
template <typename Reached>
KilledChild killChildWhen(const QString& childTest, const std::vector<std::pair<QString, QString>>& environment,
                          Reached reached, int limitMs = 120000)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : environment)
        env.insert(name, value);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + childTest});
    KilledChild run;
    if (!child.waitForStarted())
        return run;
    QElapsedTimer waited;
    waited.start();
    while (!reached(run.output) && child.state() == QProcess::Running && waited.elapsed() < limitMs) {
        child.waitForReadyRead(20);
        run.output += child.readAllStandardOutput();
    }
    run.reached = reached(run.output);
    run.endedByItself = child.state() != QProcess::Running;
    if (!run.endedByItself)
        ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished(60000);
    run.output += child.readAllStandardOutput();
    return run;
}

// What the child did: stopped at the point (and was killed there), or ran to its end.
struct ChildRun {
    bool stopped = false;
    bool finished = false;
    QByteArray output;
};

// Runs the test `childTest` of this binary on the database file with the kill point; kills it once it says
// "stopped". The connection `db` is closed for the child's run and opened again afterwards.
inline ChildRun runChild(TsDatabase& db, const QString& path, const QString& childTest, const QString& point)
{
    db.Close();
    const KilledChild killed =
        killChildWhen(childTest, {{QString::fromLatin1(kKillDatabase), path}, {QString::fromLatin1(kKillPoint), point}},
                      [](const QByteArray& out) { return out.contains("stopped\n"); });
    ChildRun run;
    run.output = killed.output;
    run.stopped = killed.reached;
    run.finished = run.output.contains("finished\n");
    db.Open(path, embeddedParams());
    return run;
}

// In the child: the point to stop at; empty outside a kill test's child.
inline QString killPoint() { return qEnvironmentVariable(kKillPoint); }
inline QString killDatabase() { return qEnvironmentVariable(kKillDatabase); }

// In the child: at the kill point, say so and wait for the end.
inline void stopHere(const QString& point)
{
    if (point != killPoint())
        return;
    std::fputs("stopped\n", stdout);
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

inline void sayFinished()
{
    std::fputs("finished\n", stdout);
    std::fflush(stdout);
}

} // namespace vamo::test
