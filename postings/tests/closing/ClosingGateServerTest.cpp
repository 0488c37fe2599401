// The gate of a month-end closing on the test server, its run in a child process that holds the gate in the middle of
// the run: killed there, it leaves a gate that keeps nobody out, the data as before the run, and a client the next
// closing runs on; alive there, it keeps other programs from logging on until its run ends.
#include "ClosingClient.h"
#include "ClosingKill.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/table/Locking.h"
#include "framework/table/RunGate.h"
#include "postings/closing/MonthCloseRun.h"
#include "tests/LogonChild.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <optional>

using namespace vamo::test;
using vamo::postings::closing::ClosingMonth;
using vamo::postings::closing::MonthCloseOptions;
using vamo::postings::closing::MonthCloseRun;
using vamo::postings::closing::chooseClosingMonth;
using vamo::table::LockIdentity;
using vamo::table::RecordLocker;
using vamo::table::RunGate;
using vamo::table::gateHeldByOther;
using vamo::table::sessionDatei;

namespace {

const LockIdentity meOnPc1{QStringLiteral("ME-VAMO"), QStringLiteral("ADMIN"), QStringLiteral("PC1"),
                           QDateTime(QDate(2026, 3, 2), QTime(8, 0))};

ClosingMonth january() { return chooseClosingMonth(vamo::ktools::FiscalYearSettings::forStart(2024, 7), QDate(2024, 12, 31)); }

// The month closed with its postings and ident postings deleted (exported first).
constexpr MonthCloseOptions closeAndDelete{true, true, true, true};

// The closing client on the test server: filled with the embedded engine, then let go of for the server.
class ServerClosingClient {
public:
    explicit ServerClosingClient(const TestServer& server) : server_(server)
    {
        fillClosingClient(client_);
        client_.db().Close();
        QDir(QFileInfo(client_.path()).absolutePath()).mkpath(QStringLiteral("mandant"));
        name_ = server.server + u':' + client_.path();
        observer_.Open(name_, server.params());
    }
    const QString& name() const { return name_; }
    TsDatabase& db() { return observer_; }
    QVariant value(const QString& sql) { return observer_.SelectRow(sql).value(0); }

    // A program of operator HUBER on PC3 logs on (and off again when let in): whether it was let in, and the
    // messages it was shown.
    bool logOn(QStringList& messages)
    {
        TsDatabase db;
        db.Open(name_, server_.params());
        setMessageSeam([&messages](const MessageRequest& m) {
            messages << m.text;
            return int(mrOk);
        });
        const LockIdentity huber{QStringLiteral("HUBER_VAMO"), QStringLiteral("HUBER"), QStringLiteral("PC3"),
                                 QDateTime(QDate(2026, 3, 2), QTime(9, 0))};
        RecordLocker locker(db, huber);
        locker.endProgram = [] {};
        const bool in = locker.LockRecord(sessionDatei, huber.bedname);
        setMessageSeam({});
        if (in)
            locker.UnlockRecord(sessionDatei, huber.bedname);
        return in;
    }

private:
    TestServer server_;
    ClientDb client_;
    QString name_;
    TsDatabase observer_;
};

// The child's month-end closing on VAMO_KILL_DB, with its gate taken as the closing window takes it; at the point
// VAMO_KILL_POINT it says "stopped" and waits for a line on its input (or its death), then runs on.
class ClosingChild {
public:
    ClosingChild(const QString& database, const QString& point)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kKillDatabase), database);
        env.insert(QString::fromLatin1(kKillPoint), point);
        child_.setProcessEnvironment(env);
        child_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child_.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=ClosingGateServerChild.MonthClose")});
        child_.waitForStarted();
    }
    ~ClosingChild() { kill(); }
    ClosingChild(const ClosingChild&) = delete;
    ClosingChild& operator=(const ClosingChild&) = delete;

    // Waits until the child stands at its point; false when it ended (or took too long) before.
    bool stopped() { return readUntil("stopped\n") && child_.state() == QProcess::Running; }
    // Lets the child run to its end; whether its run said that it finished.
    bool goOn()
    {
        child_.write("\n");
        child_.closeWriteChannel();
        return readUntil("finished\n");
    }
    // Waits for the child's end; whether it finished its run.
    bool finished() { return readUntil("finished\n"); }
    void kill()
    {
        if (child_.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(child_.processId()), SIGKILL);
        child_.waitForFinished(60000);
    }
    const QByteArray& output() const { return output_; }

private:
    bool readUntil(const char* said)
    {
        QElapsedTimer waited;
        waited.start();
        while (!output_.contains(said) && waited.elapsed() < 120000) {
            if (child_.state() == QProcess::NotRunning) {
                output_ += child_.readAllStandardOutput();
                break;
            }
            child_.waitForReadyRead(20);
            output_ += child_.readAllStandardOutput();
        }
        return output_.contains(said);
    }

    QProcess child_;
    QByteArray output_;
};

} // namespace

TEST(ClosingGateServerChild, MonthClose)
{
    if (killDatabase().isEmpty())
        GTEST_SKIP() << "runs as the child of a closing gate test";
    const auto server = testServer();
    ASSERT_TRUE(server);
    TsDatabase db;
    db.Open(killDatabase(), server->params());
    TBasisDefs defs;
    defs.SetValue(QStringLiteral("MandPfad"), QFileInfo(killDatabase().section(u':', 1)).absolutePath() +
                                                  QStringLiteral("/mandant/"));
    defs.SetValue(QStringLiteral("BEDNAME"), meOnPc1.bedname);
    const ClosingMonth month = january();
    RunGate gate(db, MonthCloseRun::Subject(month, true), meOnPc1);
    ASSERT_TRUE(gate.take());
    MonthCloseRun run(defs, db);
    run.Gate = &gate;
    run.Hook = [](const QString& point) {
        if (point != killPoint())
            return;
        std::fputs("stopped\n", stdout);
        std::fflush(stdout);
        char line[8];
        std::fgets(line, sizeof line, stdin);
    };
    run.Run(month, closeAndDelete);
    gate.release();
    std::fputs(qPrintable(run.Lines().join(u'\n') + u'\n'), stdout);
    if (run.Lines().last() == QStringLiteral("Monatsabschluss erfolgreich."))
        sayFinished();
}

// Killed in the middle of its run (its deletion not yet committed): the server drops the dead run's attachment, its
// gate stands no more, another program logs on, the data are as before the run, and the next closing closes the
// month.
TEST(ClosingGateServer, AClosingKilledWithItsGateLeavesTheClientFree)
{
    const auto server = testServer();
    if (!server)
        GTEST_SKIP() << noServerReason();
    ServerClosingClient client(*server);
    const QStringList before = dumpTables(client.db());

    for (const char* point : {"before commit"}) {
        SCOPED_TRACE(point);
        ClosingChild child(client.name(), QString::fromLatin1(point));
        ASSERT_TRUE(child.stopped()) << child.output().toStdString();
        const std::optional<vamo::table::GateHolder> held = gateHeldByOther(client.db());
        ASSERT_TRUE(held) << "the run holds its gate at the point";
        EXPECT_EQ(held->run, MonthCloseRun::Subject(january(), true));
        child.kill();

        ASSERT_TRUE(pollUntil([&] { return !gateHeldByOther(client.db()); })) << "the dead run's gate counts as free";
        QStringList messages;
        EXPECT_TRUE(client.logOn(messages)) << messages.join(u'\n').toStdString();
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        EXPECT_EQ(dumpTables(client.db()), before) << "the month stays open with every posting";
    }

    ClosingChild next(client.name(), QStringLiteral("none"));
    ASSERT_TRUE(next.finished()) << next.output().toStdString();
    EXPECT_EQ(client.value(QStringLiteral("select ABGERECHBIS from K_BASIS")).toDate(), QDate(2025, 1, 31));
    EXPECT_EQ(client.value(QStringLiteral("select W3 from BRQDEF where SATZART = 'KO1'")).toString().trimmed(),
              QStringLiteral("31.01.2025"));
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_BUCH where MONAT <= 202501")).toInt(), 0);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_IDENTBUCH where MONAT <= 202501")).toInt(), 0);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_BUCH where MONAT = 202502")).toInt(), 2);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from LOCKING where DATEI = '$ABSCHLUSS$'")).toInt(), 0);
}

// Held by a live run, the gate keeps another program's logon out with the run, its operator and computer named;
// once the run has ended, the logon passes.
TEST(ClosingGateServer, ALogonIsRefusedWhileAnotherProgramsClosingHoldsTheGate)
{
    const auto server = testServer();
    if (!server)
        GTEST_SKIP() << noServerReason();
    ServerClosingClient client(*server);
    ClosingChild child(client.name(), QStringLiteral("before commit"));
    ASSERT_TRUE(child.stopped()) << child.output().toStdString();

    QStringList messages;
    EXPECT_FALSE(client.logOn(messages));
    ASSERT_EQ(messages.size(), 1);
    for (const QString& named : {MonthCloseRun::Subject(january(), true) + QStringLiteral(" läuft seit"),
                                 QStringLiteral("Bediener ME-VAMO an Rechner PC1")})
        EXPECT_TRUE(messages.front().contains(named)) << messages.front().toStdString() << " names " << named.toStdString();
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from LOCKING where DATEI = '$BEDIENER$'")).toInt(), 0)
        << "the refused logon leaves no row";

    ASSERT_TRUE(child.goOn()) << child.output().toStdString();
    EXPECT_EQ(client.value(QStringLiteral("select ABGERECHBIS from K_BASIS")).toDate(), QDate(2025, 1, 31));
    messages.clear();
    EXPECT_TRUE(client.logOn(messages)) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}
