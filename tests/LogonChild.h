#pragma once
// A program logged on to a database on the test server, run as a child process of the test binary: it takes its
// logon row and record locks through BRQ_LOCK20 and waits; the test ends it with SIGKILL (a program that dies
// without logging off) or lets it live beside programs of its own connections.
#include "framework/table/Locking.h"
#include "tests/DbFixture.h"
#include "tests/KillRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace vamo::test {

inline const char* const kLogonWho = "VAMO_LOGON_WHO";     // "<BED_PROG>|<Bedname>|<Rechner>"
inline const char* const kLogonLocks = "VAMO_LOGON_LOCKS"; // "<table>/<reference>", separated by ","
inline const QString logonPoint = QStringLiteral("logged on");

// In the child test: logs on to the database VAMO_KILL_DB on the test server as VAMO_LOGON_WHO, takes the record
// locks of VAMO_LOGON_LOCKS and waits to be killed. Skips outside a child.
inline void holdLogonUntilKilled()
{
    if (killDatabase().isEmpty())
        GTEST_SKIP() << "runs as the child of a logon test";
    const auto server = testServer();
    ASSERT_TRUE(server);
    const QStringList who = qEnvironmentVariable(kLogonWho).split(u'|');
    ASSERT_EQ(who.size(), 3);
    const table::LockIdentity id{who[0], who[1], who[2], QDateTime(QDate(2026, 3, 2), QTime(8, 0))};
    TsDatabase db;
    db.Open(killDatabase(), server->params());
    ASSERT_EQ(table::callLockProcedure(db, table::sessionDatei, id.bedname, id, true).errCode, 0);
    for (const QString& lock : qEnvironmentVariable(kLogonLocks).split(u',', Qt::SkipEmptyParts))
        ASSERT_EQ(table::callLockProcedure(db, lock.section(u'/', 0, 0), lock.section(u'/', 1), id, true).errCode, 0);
    stopHere(logonPoint);
}

// Starts `childTest` of this binary (which calls holdLogonUntilKilled) and waits until it is logged on. The child
// lives until kill() or the end of this object.
class LoggedOnChild {
public:
    LoggedOnChild(const QString& childTest, const QString& database, const table::LockIdentity& who,
                  const QStringList& locks = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kKillDatabase), database);
        env.insert(QString::fromLatin1(kKillPoint), logonPoint);
        env.insert(QString::fromLatin1(kLogonWho), who.bedProg + u'|' + who.bedname + u'|' + who.rechner);
        env.insert(QString::fromLatin1(kLogonLocks), locks.join(u','));
        child_.setProcessEnvironment(env);
        child_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + childTest});
        if (!child_.waitForStarted())
            return;
        QElapsedTimer waited;
        waited.start();
        while (!output_.contains("stopped\n") && child_.state() == QProcess::Running && waited.elapsed() < 60000) {
            child_.waitForReadyRead(20);
            output_ += child_.readAllStandardOutput();
        }
    }
    ~LoggedOnChild() { kill(); }
    LoggedOnChild(const LoggedOnChild&) = delete;
    LoggedOnChild& operator=(const LoggedOnChild&) = delete;

    bool loggedOn() const { return output_.contains("stopped\n") && child_.state() == QProcess::Running; }
    const QByteArray& output() const { return output_; }

    // SIGKILL: the program dies without logging off.
    void kill()
    {
        if (child_.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(child_.processId()), SIGKILL);
        child_.waitForFinished(60000);
    }

private:
    QProcess child_;
    QByteArray output_;
};

// Asks `done` every 200 ms until it answers true or `limitMs` have passed (the server notices a killed client's
// lost connection at once or after a moment); answers the last answer.
template <typename Done>
bool pollUntil(Done done, int limitMs = 20000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > limitMs)
            return false;
        QThread::msleep(200);
    }
    return true;
}

} // namespace vamo::test
