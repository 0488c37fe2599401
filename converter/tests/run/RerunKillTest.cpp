// Re-runs of the postings step killed (SIGKILL, a child process on the embedded engine) inside that step, several
// times in a row, and then in the removal of the rests they left, on a client of 200,000 postings: the next re-run ends as a clean run does, with its counts, sums
// and unique journal numbers, and leaves a database that passes the engine's validation. A killed engine leaves pages
// of its run on disk that the pointer pages do not note as it had them in its cache; the rows on such pages are not
// met by reading a table, and the run after the kill must not let them count as committed.
#include "converter/run/ConversionRun.h"
#include "converter/steps/PostingConversion.h"
#include "converter/steps/StepContext.h"
#include "converter/tests/ClientFigures.h"
#include "framework/db/TsDatabase.h"
#include "tests/KillRunner.h"
#include "tests/client/ClientDb.h"
#include "tests/oldclient/OldClientFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

using namespace vamo::converter;
using vamo::test::OldRecord;

namespace {

constexpr int kPostings = 200000;

// The old client's folder next to the client database.
QString oldFolderOf(const QString& database)
{
    return QDir(QFileInfo(database).path()).filePath(QStringLiteral("alt"));
}

// A conversion run of the postings of fiscal year 2004 alone, as the wizard runs it: its own connection, the
// removal of a killed run's rests before the step, the step in a transaction of its own.
struct PostingsRun {
    TDataModule1 dm;
    ConversionRun run{dm};
    StepContext c{dm, run};
    RunInput input;
    QStringList protocol;

    explicit PostingsRun(const QString& database)
    {
        dm.DatabaseName = database;
        dm.ConnectParams = vamo::test::embeddedParams();
        const QString folder = oldFolderOf(database);
        input.years = {{2004, 0, QStringLiteral("01.07.2004"), QStringLiteral("30.06.2005"), folder}};
        input.checked = {true};
        input.currentIndex = 0;
        input.operatorName = QStringLiteral("ADMIN");
        input.oldClientName = QStringLiteral("Altmandant");
        c.input = input;
        c.operatorName = QStringLiteral("ADMIN");
        run.ClientFolder = QFileInfo(database).path();
        run.Log = [this](const QString& line) { protocol << line; };
        run.Steps.steps = {{QStringLiteral("Importiere Buchungen"),
                            {{[this](const QString& f) { return ImportPostings(c, f); }, QStringLiteral("bei Buchungen!")}},
                            1}};
        run.Steps.convertCostCentreManagers = [] { return true; };
    }
    ConversionRun::Outcome convert() { return run.Run(false, input); }
    std::string text() const { return protocol.join(QLatin1Char('\n')).toStdString(); }
};

// What a run leaves: the figures of every table the conversion fills, the journal numbers used twice, the derived
// cost lines without their posting.
QStringList outcome(const QString& database)
{
    TsDatabase db;
    db.Open(database, vamo::test::embeddedParams());
    QStringList lines =
        vamo::converter::test::clientFigures([&](const QString& sql) { return db.SelectRow(sql); }, true);
    const struct {
        const char* name;
        const char* sql;
    } checks[] = {
        {"journal numbers used twice",
         "select count(*) from (select UEBERJRNR, JOURNALNR from K_BUCH group by 1, 2 having count(*) > 1)"},
        {"cost lines without their posting",
         "select count(*) from K_AUTOBUCH a where not exists (select 1 from K_BUCH b where b.JOURNALNR = a.JOURNALNR)"},
    };
    for (const auto& c : checks)
        lines << QString::fromLatin1(c.name) + QLatin1Char('=') + db.SelectRow(QString::fromLatin1(c.sql)).value(0).toString();
    db.Close();
    return lines;
}

// The engine's validation of every page and record (gfix -v -full, changing nothing): the lines of its summary. The
// pages a killed engine had taken for its rows without entering them in a table stay counted as warnings ("database
// page warnings": orphan pages, which no validation frees; they only take room) and are left out.
QStringList validationFindings(const QString& database)
{
    const QString gfix = QStandardPaths::findExecutable(QStringLiteral("gfix"));
    if (gfix.isEmpty()) {
        ADD_FAILURE() << "gfix not found (package firebird3.0-utils)";
        return {};
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(gfix, {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-n"), QStringLiteral("-user"),
                   QStringLiteral("SYSDBA"), database});
    p.waitForFinished(600000);
    QStringList findings;
    for (const QString& line : QString::fromLocal8Bit(p.readAll()).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty() && !line.contains(QLatin1String("Summary of validation errors"))
            && !line.contains(QLatin1String("Number of database page warnings")))
            findings << line.trimmed();
    return findings;
}

} // namespace

// The child: the re-run, stopped for the kill once the point's share of its postings is written ("postings <n>":
// n per cent), or in its removal of the rests the runs before it left, with the posting tables' indexes off
// ("indexes off").
TEST(RerunKills, Child)
{
    const QString path = vamo::test::killDatabase();
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the child of a kill test";
    const int percent = vamo::test::killPoint().section(QLatin1Char(' '), 1).toInt();
    PostingsRun r(path);
    r.run.Hook = [](const QString& point) { vamo::test::stopHere(point); };
    r.c.recordProgress = [percent](int count, int total) {
        if (percent > 0 && total > 0 && qint64(count) * 100 >= qint64(total) * percent)
            vamo::test::stopHere(vamo::test::killPoint());
    };
    r.convert();
    vamo::test::sayFinished();
}

TEST(RerunKills, ARerunAfterRerunsKilledInTheirPostingStepEqualsACleanRun)
{
    vamo::test::ClientDb client;
    vamo::test::writeGeneratedPostings(oldFolderOf(client.path()), kPostings);
    client.db().Close();
    QStringList clean;
    {
        PostingsRun first(client.path());
        ASSERT_EQ(first.convert(), ConversionRun::Outcome::Success) << first.text();
        clean = outcome(client.path());
    }
    ASSERT_TRUE(clean.value(0).startsWith(QStringLiteral("K_BUCH=%1.0000/").arg(kPostings))) << clean.join(' ').toStdString();

    // Re-runs killed early, in the middle and late in their postings step (each after removing what the run before
    // it left), then one killed in its turn while it removes what those left.
    for (const QString& point : {QStringLiteral("postings 5"), QStringLiteral("postings 20"),
                                 QStringLiteral("postings 40"), QStringLiteral("indexes off")}) {
        SCOPED_TRACE(point.toStdString());
        const vamo::test::ChildRun child =
            vamo::test::runChild(client.db(), client.path(), QStringLiteral("RerunKills.Child"), point);
        ASSERT_TRUE(child.stopped) << child.output.toStdString();
        client.db().Close();
    }

    PostingsRun again(client.path());
    ASSERT_EQ(again.convert(), ConversionRun::Outcome::Success) << again.text();
    EXPECT_EQ(outcome(client.path()).join(QLatin1Char('\n')).toStdString(), clean.join(QLatin1Char('\n')).toStdString())
        << again.text();
    EXPECT_EQ(validationFindings(client.path()).join(QLatin1Char('\n')).toStdString(), "") << again.text();
    client.db().Open(client.path(), vamo::test::embeddedParams());
}
