// The carry-over steps run through the data module on a client database: the lines they write, what they copy one
// year on, a second run giving the same rows, an abort leaving the remaining steps without a copy and taking back
// the copy it interrupts, and a run killed in its copy leaving the data as before or as after.
#include "postings/closing/CarryOverRun.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "ClosingClient.h"

#include "tests/DbFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>

using namespace vamo::postings::closing;

namespace {

class CarryOverRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const QString missing = vamo::test::missingServerFunctions(client); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        defs.Database = &client.db();
        autobuch("K100", "IST", 202403, 1, 1, 100);
        autobuch("K100", "IST", 202403, 2, 1, 50);
        autobuch("K100", "PLAN", 202404, 0, 0, 20);
        autobuch("K100", "STAT", 202403, 3, 1, 7);
        autobuch("A900", "PLAN", 202405, 0, 0, 12);
        client.exec(QStringLiteral("insert into K_MENGEN (SATZART, KTNR, LEISTNR, EMPFKTNR, MONAT, JOURNALNR, "
                                   "PLANMENGE, ISTMENGE) values ('L', 'K100', 1, 'K200', 202402, 0, 5, 8)"));
    }

    void autobuch(const char* ktnr, const char* kostendef, int monat, int journal, int posnr, double fix)
    {
        client.exec(QStringLiteral("insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, "
                                   "HERKUNFT, FIXKOST, VARKOST) values (?, 4711, ?, ?, ?, ?, 'M', ?, 0)"),
                    {QString::fromLatin1(ktnr), monat, QString::fromLatin1(kostendef), journal, posnr, fix});
    }

    QStringList run(const std::array<int, 4>& positions, bool detailed = false)
    {
        QStringList lines;
        runCarryOver(dm, positions, {202401, 202412}, QStringLiteral("kjahrab"), detailed,
                     [&lines, this](const QString& line) {
                         lines << line;
                         if (!abortAt.isEmpty() && line == abortAt)
                             dm.RequestAbort();
                     });
        return lines;
    }

    // The lines of the following year: account, kind, month, fixed costs, journal and position.
    std::vector<QVariantList> nextYear()
    {
        return client.rows(QStringLiteral("select KTNR, KOSTENDEF, MONAT, FIXKOST, JOURNALNR, POSNR from K_AUTOBUCH "
                                          "where MONAT > 202500 order by KTNR, KOSTENDEF, MONAT"));
    }

    vamo::test::ClientDb client;
    TBasisDefs defs;
    vamo::datamodule::TDM_Vamo dm{defs, &client.db()};
    QString abortAt;
};

TEST_F(CarryOverRun, ActualCostsBecomeOnePlanLineAYearOn)
{
    const QStringList protocol = run({3, 1, 3, 1});
    EXPECT_EQ(protocol, (QStringList{"1. Leistung", "Keine Übernahme.", "", "2. Plankosten",
                                     "Übernahme Istkosten in Plankosten:", "", "3. Alternativ - Plankosten",
                                     "Keine Übernahme.", "", "4. Abgrenzung", "Keine Übernahme.", ""}));
    const auto rows = nextYear();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toString().trimmed(), QStringLiteral("K100"));
    EXPECT_EQ(rows[0][1].toString().trimmed(), QStringLiteral("PLAN"));
    EXPECT_EQ(rows[0][2].toInt(), 202503);
    EXPECT_DOUBLE_EQ(rows[0][3].toDouble(), 150.0);
    EXPECT_EQ(rows[0][4].toInt(), 0);
    EXPECT_EQ(rows[0][5].toInt(), 0);

    // A second run updates the same line instead of adding one.
    run({3, 1, 3, 1});
    const auto again = nextYear();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_DOUBLE_EQ(again[0][3].toDouble(), 150.0);
}

TEST_F(CarryOverRun, EveryStepCopiesItsChoice)
{
    const QStringList protocol = run({1, 0, 2, 0}, true);
    EXPECT_TRUE(protocol.contains(QStringLiteral("Übernahme Planwerte und Istwerte: (K_MENGEN)")));
    EXPECT_TRUE(protocol.contains(QStringLiteral("Übernahme Statistik-Kosten in Alternativ-Plankosten:")));
    // The detailed protocol names every new row and counts them.
    EXPECT_EQ(protocol.filter(QRegularExpression(QStringLiteral("^Neu: "))).size(), 4);
    EXPECT_EQ(protocol.count(QStringLiteral("1 neue Datensätze angelegt")), 4);
    QStringList got;
    for (const QVariantList& r : nextYear())
        got << QStringLiteral("%1 %2 %3 %4").arg(r[0].toString().trimmed(), r[1].toString().trimmed()).arg(r[2].toInt())
                   .arg(r[3].toDouble());
    EXPECT_EQ(got, (QStringList{"A900 PLAN 202505 12", "K100 APLAN 202503 7", "K100 PLAN 202504 20"}));
    const auto mengen = client.rows(QStringLiteral("select PLANMENGE, ISTMENGE from K_MENGEN where MONAT = 202502"));
    ASSERT_EQ(mengen.size(), 1u);
    EXPECT_DOUBLE_EQ(mengen[0][0].toDouble(), 5);
    EXPECT_DOUBLE_EQ(mengen[0][1].toDouble(), 8);
}

TEST_F(CarryOverRun, AfterAnAbortNothingMoreIsCopied)
{
    // Aborted while the second step starts: the quantities are carried, the costs are not.
    abortAt = QStringLiteral("2. Plankosten");
    const QStringList protocol = run({0, 1, 2, 0});
    EXPECT_EQ(protocol.size(), 12);
    EXPECT_TRUE(nextYear().empty());
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_MENGEN where MONAT = 202502")).toInt(), 1);

    // A run that starts with the flag set copies nothing at all.
    client.exec(QStringLiteral("delete from K_MENGEN where MONAT = 202502"));
    abortAt.clear();
    run({0, 1, 2, 0});
    EXPECT_TRUE(nextYear().empty());
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_MENGEN where MONAT = 202502")).toInt(), 0);
}

TEST_F(CarryOverRun, AbortInACopyLeavesNoneOfTheStepsRows)
{
    // The cancel arrives while the plan step copies (the window's events run between its rows): the step's row
    // is taken back with it, the quantities of the step before stay.
    abortAt.clear();
    QStringList lines;
    runCarryOver(dm, {0, 1, 2, 0}, {202401, 202412}, QStringLiteral("kjahrab"), true, [&](const QString& line) {
        lines << line;
        if (line == QStringLiteral("Übernahme Istkosten in Plankosten:"))
            QTimer::singleShot(0, [this] { dm.RequestAbort(); });
    });
    EXPECT_TRUE(dm.AbortRequested());
    EXPECT_TRUE(nextYear().empty());
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_MENGEN where MONAT = 202502")).toInt(), 1);
    // The protocol names no row of the taken-back copy.
    const qsizetype plan = lines.indexOf(QStringLiteral("Übernahme Istkosten in Plankosten:"));
    ASSERT_GE(plan, 0);
    EXPECT_EQ(lines.value(plan + 1), QStringLiteral("keine neuen Datensätze angelegt"));
    EXPECT_EQ(lines.value(plan + 2), QString());
}

const char* const kChildDatabase = "VAMO_CARRYOVER_CHILD_DB";
constexpr int kManyAccounts = 4000;

// The child of the kill test below: runs the carry-over on the database it is given; on its own it does nothing.
TEST(CarryOverKilled, Child)
{
    const QString path = qEnvironmentVariable(kChildDatabase);
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the child of CarryOverKilled.MidCopyLeavesBeforeOrAfter";
    TsDatabase db;
    db.Open(path, vamo::test::embeddedParams());
    TBasisDefs defs;
    defs.Database = &db;
    vamo::datamodule::TDM_Vamo dm{defs, &db};
    // Tells the parent that the copy has begun (its first row lets the events run).
    QTimer::singleShot(0, [] {
        std::fputs("copying\n", stdout);
        std::fflush(stdout);
    });
    runCarryOver(dm, {3, 1, 3, 1}, {202401, 202412}, QStringLiteral("kjahrab"), false, [](const QString&) {});
    std::fputs("done\n", stdout);
    std::fflush(stdout);
}

TEST(CarryOverKilled, MidCopyLeavesBeforeOrAfter)
{
    vamo::test::ClientDb client;
    if (const QString missing = vamo::test::missingServerFunctions(client); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    client.exec(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                               "insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, HERKUNFT, "
                               "FIXKOST, VARKOST) values ('K' || :i, 4711, 202403, 'IST', 1, 1, 'M', 10, 0); "
                               "i = i + 1; end end")
                    .arg(kManyAccounts));
    const auto nextYear = [&client] {
        return client.value(QStringLiteral("select count(*) from K_AUTOBUCH where MONAT > 202500")).toInt();
    };
    ASSERT_EQ(nextYear(), 0);

    // The embedded engine holds the file for one process: the child gets it alone.
    client.db().Close();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildDatabase), client.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=CarryOverKilled.Child")});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray out;
    QElapsedTimer waited;
    waited.start();
    while (!out.contains("copying\n") && child.state() == QProcess::Running && waited.elapsed() < 120000) {
        child.waitForReadyRead(100);
        out += child.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("copying\n")) << out.toStdString();
    QThread::msleep(200);
    const bool killedMidRun = child.state() == QProcess::Running;
    if (killedMidRun)
        ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(60000));
    out += child.readAllStandardOutput();
    EXPECT_EQ(killedMidRun, !out.contains("done\n")) << out.toStdString();

    client.db().Open(client.path(), vamo::test::embeddedParams());
    const int rows = nextYear();
    EXPECT_TRUE(rows == 0 || rows == kManyAccounts) << rows << " of " << kManyAccounts << " rows";
    if (!killedMidRun) {
        EXPECT_EQ(rows, kManyAccounts);
    }
    // The source year is as it was.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_AUTOBUCH where MONAT = 202403")).toInt(),
              kManyAccounts);
}

} // namespace
