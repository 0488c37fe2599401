// Two runs equal one: the fiscal year a step files its rows under, the whole conversion of the demo old client run
// twice over the same client with a posting and a definition typed in between, a re-run whose old file cannot be
// read, an earlier year checked only in the second run, a posting typed while a step converts, and a run killed in
// the middle of a step.
#include "converter/steps/ValueStepSupport.h"
#include "converter/tests/ClientFigures.h"
#include "converter/tests/steps/OldValueRecords.h"
#include "converter/tests/steps/StepTestSupport.h"
#include "framework/core/Errors.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vamo::converter;
using vamo::test::OldRecord;

namespace {

// The full demo old client; the run input with its three years (all checked).
RunInput prepareDemo(const QString& root)
{
    const QString latest = vamo::test::writeFullDemoOldClient(root);
    const QDir data = QFileInfo(latest).dir();
    RunInput input;
    for (int i = 0; i < 3; ++i)
        input.years.push_back({1995 + i, i, QStringLiteral("01.01.%1").arg(1995 + i), QStringLiteral("31.12.%1").arg(1995 + i),
                               data.filePath(QStringLiteral("KOST9%1").arg(5 + i))});
    input.checked = {true, true, true};
    input.currentIndex = 2;
    input.oldClientName = "Demo Altmandant GmbH";
    input.operatorName = "ADMIN";
    return input;
}

// A conversion of the demo old client into a test client, with the operations of the steps (changeable).
struct DemoConversion {
    test::StepClient t;
    RunInput input;
    QStringList protocol;
    StepOperations ops;

    DemoConversion()
    {
        input = prepareDemo(t.old.path());
        t.c.operatorName = "ADMIN";
        t.run.Log = [this](const QString& line) { protocol << line; };
        ops = makeStepOperations(t.c);
    }
    QString yearFolder(int year) const { return input.years.at(std::size_t(year - 1995)).Datenpfad; }
    ConversionRun::Outcome convert(std::vector<bool> checked = {true, true, true})
    {
        input.checked = std::move(checked);
        t.c.input = input;
        t.run.Steps = standardStepTable(ops);
        protocol.clear();
        return t.run.Run(false, input);
    }
    QStringList snapshot(bool withLedger = false)
    {
        return test::clientFigures([this](const QString& sql) { return t.rows(sql).at(0); }, withLedger);
    }
    std::vector<QVariantList> postingsPerYear()
    {
        return t.rows("select cast(MONAT / 100 as integer), count(*) from K_BUCH group by 1 order by 1");
    }
    std::string text() const { return protocol.join('\n').toStdString(); }
};

} // namespace

TEST(stepsRerun, FiscalYearOfTheFolderAStepConverts)
{
    test::StepClient t;
    const QString current = t.folder();
    const QString previous = t.folder(true);
    ASSERT_TRUE(QFile::link(previous, t.client.filePath("link")));
    const struct {
        QString folder;
        int year; // 0: refused
    } rows[] = {{current, 2004},
                {previous, 2003},
                {previous + "/", 2003},
                {current + "/./prev/../", 2004},
                {t.client.filePath("link"), 2003},
                {t.client.path(), 0}};
    for (const auto& r : rows) {
        if (r.year)
            EXPECT_EQ(fiscalYearOfFolder(t.c, r.folder), r.year) << r.folder.toStdString();
        else
            EXPECT_THROW(fiscalYearOfFolder(t.c, r.folder), EVamo) << r.folder.toStdString();
    }
    // Without year rows (a single step on its own): the run's current fiscal year.
    t.c.input.years.clear();
    EXPECT_EQ(fiscalYearOfFolder(t.c, t.client.path()), 2004);
}

TEST(stepsRerun, TheDemoOldClientConvertedTwiceEqualsOnce)
{
    DemoConversion d;
    test::StepClient& t = d.t;
    // The number ranges of cost centres and charging definitions, as the default data holds them.
    t.db.client.exec("update or insert into BRQDEF (SATZART, IND1, IND2, IND3, F2, W1, W2, W3, W4) "
                     "values ('TI', 'KST', '', '', 'KSTNR', '1', '999999999999', '0', '1') matching (SATZART, IND1, IND2, IND3)");
    t.db.client.exec("update or insert into BRQDEF (SATZART, IND1, IND2, IND3, F2, W1, W2, W3, W4) "
                     "values ('TI', 'K_VERRECH', 'R', '', 'VERRECHNR', '1', '9999', '0', '1') "
                     "matching (SATZART, IND1, IND2, IND3)");
    ASSERT_EQ(d.convert(), ConversionRun::Outcome::Success) << d.text();
    const QStringList once = d.snapshot(true);
    for (const char* table : {"K_BUCH", "K_IDENTBUCH", "K_AUTOBUCH", "K_MENGEN", "K_VERRECH", "K_VERRTAB", "K_VERTEIL"})
        EXPECT_FALSE(once.filter(QString(table) + "=").value(0).startsWith(QString(table) + "=0.0000"))
            << table << " is empty: " << once.join(' ').toStdString();
    EXPECT_EQ(d.postingsPerYear(), (std::vector<QVariantList>{{1995, 3}, {1996, 3}, {1997, 5}}));
    // The cost-centre managers became persons; the postings from the invoicing carry its import definition; the
    // plan costs are there per period.
    EXPECT_EQ(t.rows("select cast(k.KSTNR as integer), trim(p.NAME1) from KST k join PERSONAL p "
                     "on p.PERSONALNR = k.PERSONALNR order by 1"),
              (std::vector<QVariantList>{{1000, "Müller"}, {2000, "Schmidt"}}));
    EXPECT_EQ(t.rows("select BETRAG from K_BUCH where IMPORTNR = 21"), (std::vector<QVariantList>{{250.0}}));
    EXPECT_EQ(t.value("select count(*) from K_IMPORT where SATZART = 'K' and IMPORTNR = 21 "
                      "and BEZEICHNUNG = 'BRQLine-Lomira'").toInt(), 1);
    EXPECT_EQ(t.value("select count(*) from K_IMPORT where SATZART = 'I' and IMPORTNR = 21").toInt(), 1);
    EXPECT_EQ(t.rows("select MONAT, FIXKOST from K_AUTOBUCH where KTNR = 'K1000' and KOARTNR = 4500 "
                     "and KOSTENDEF = 'PLAN' order by MONAT"),
              (std::vector<QVariantList>{{199701, 100.0}, {199702, 50.0}}));
    // Every definition step wrote: the calculation scheme, an accrual, charging, an apportionment, the key and a
    // distribution, a surcharge.
    const auto kinds = [&] { return t.rows("select KZVERRECH, count(*) from K_VERRECH group by 1 order by 1"); };
    const std::vector<QVariantList> definitionKinds = {{"0", 1}, {"A", 1}, {"R", 1}, {"U", 1}, {"V", 2}, {"Z", 1}};
    EXPECT_EQ(kinds(), definitionKinds);
    // The fixed values of the charging definition: its own position only.
    EXPECT_EQ(t.rows("select KTNR, PLANWERT, ISTWERT from K_VERTEIL where VERTEILNR = "
                     "(select VERTEILNR from K_VERRECH where KZVERRECH = 'R')"),
              (std::vector<QVariantList>{{"K2000", 1.0, 2.0}}));

    // A posting and a definition typed in between.
    t.db.client.exec("insert into K_BUCH (KTNR, KOARTNR, HERKUNFT, BUDATUM, MONAT, KZSH, BETRAG) "
                     "values ('K1000', 4000, 'M', '1997-02-02', 199702, 'S', 55)");
    t.db.client.exec("insert into K_VERRECH (VERRECHNR, KZVERRECH, BEZEICH) values (500, 'R', 'Neu')");
    const QStringList typed = d.snapshot(true);
    EXPECT_NE(typed, once);

    ASSERT_EQ(d.convert(), ConversionRun::Outcome::Success) << d.text();
    EXPECT_EQ(d.snapshot(true), typed);
    EXPECT_EQ(d.postingsPerYear(), (std::vector<QVariantList>{{1995, 3}, {1996, 3}, {1997, 6}}));
    EXPECT_EQ(t.value("select count(*) from K_BUCH where BETRAG = 55").toInt(), 1);
    EXPECT_EQ(t.value("select count(*) from K_VERRECH where VERRECHNR = 500 and KZVERRECH = 'R'").toInt(), 1);
    std::vector<QVariantList> withTyped = definitionKinds;
    withTyped[2] = {"R", 2};
    EXPECT_EQ(kinds(), withTyped);
    // One journal block per posting step and fiscal year.
    EXPECT_EQ(t.rows("select trim(IND1), trim(IND2), trim(IND3) from BRQDEF where SATZART = 'KKV' and IND2 like '%BUCHUNGEN' "
                     "order by 1, 2"),
              (std::vector<QVariantList>{{"1995", "BUCHUNGEN", "JOURNALNR:1"},
                                         {"1995", "IDENTBUCHUNGEN", "JOURNALNR:1"},
                                         {"1996", "BUCHUNGEN", "JOURNALNR:1"},
                                         {"1996", "IDENTBUCHUNGEN", "JOURNALNR:1"},
                                         {"1997", "BUCHUNGEN", "JOURNALNR:1"},
                                         {"1997", "IDENTBUCHUNGEN", "JOURNALNR:1"}}));
    // The number ranges of the definitions stand at the highest converted numbers.
    EXPECT_EQ(t.value("select trim(W3) from BRQDEF where SATZART = 'TI' and IND1 = 'K_VERRECH' and IND2 = 'R'").toString(),
              "500");
    EXPECT_EQ(t.value("select trim(W3) from BRQDEF where SATZART = 'TI' and IND1 = 'KST'").toString(), "2000");
}

// (a) An old file is cut short before the second run (a record cut off, or emptied altogether by a failed copy or a
// full disk): the run names it as damaged and ends with errors, and the rows the first run converted from it stay;
// once the file is whole again a run ends as one run.
TEST(stepsRerun, AFileThatCannotBeReadOnTheRerunLeavesTheEarlierRows)
{
    const struct {
        int year;
        const char* file;
        qint64 cut; // bytes cut off; -1: all of them
    } cases[] = {{1996, "KBUCH020.DAT", 37},  {1996, "KBUCH020.DAT", -1}, {1997, "KLABU020.DAT", -1},
                 {1997, "KKOST020.DAT", -1}, {1997, "KLART020.DAT", -1}, {1997, "KSTAM020.DAT", -1},
                 {1997, "KTABL020.DAT", -1}};
    DemoConversion d;
    ASSERT_EQ(d.convert(), ConversionRun::Outcome::Success) << d.text();
    const QStringList once = d.snapshot(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " of " + std::to_string(c.year) + " cut by " + std::to_string(c.cut));
        const QString file = QDir(d.yearFolder(c.year)).filePath(c.file);
        ASSERT_TRUE(QFile::copy(file, file + ".ganz"));
        ASSERT_TRUE(QFile::resize(file, c.cut < 0 ? 0 : QFileInfo(file).size() - c.cut));

        EXPECT_EQ(d.convert(), ConversionRun::Outcome::WithErrors) << d.text();
        EXPECT_GE(d.t.run.Errors(), 1);
        EXPECT_EQ(d.t.run.DamagedFiles, QStringList{file});
        if (c.cut < 0) {
            EXPECT_NE(d.protocol.join('\n').indexOf("ist unvollständig (0 Byte)!"), -1) << d.text();
        }
        EXPECT_FALSE(d.protocol.contains("Konvertierung erfolgreich beendet.")) << d.text();
        EXPECT_EQ(d.postingsPerYear(), (std::vector<QVariantList>{{1995, 3}, {1996, 3}, {1997, 5}}));
        EXPECT_EQ(d.snapshot(true), once);

        QFile::remove(file);
        ASSERT_TRUE(QFile::rename(file + ".ganz", file));
        ASSERT_EQ(d.convert(), ConversionRun::Outcome::Success) << d.text();
        EXPECT_EQ(d.snapshot(true), once);
    }
}

// Each fiscal year's postings are announced once in the protocol.
TEST(stepsRerun, EachYearsPostingsAreAnnouncedOnce)
{
    DemoConversion d;
    ASSERT_EQ(d.convert(), ConversionRun::Outcome::Success) << d.text();
    for (const QString year : {"1995", "1996", "1997"})
        EXPECT_EQ(d.protocol.count(QStringLiteral("Importiere Buchungen aus Geschäftsjahr 01.01.%1 - 31.12.%1").arg(year)),
                  1)
            << d.text();
}

// A re-run that chooses another current year than the first run: it replaces the postings, values and definitions
// the first run converted, and the client then holds what one run with that year gives (the master records of the
// first run stay, as records already there always do); back to the first year, what the first run gave.
TEST(stepsRerun, ARerunWithAnotherCurrentYearReplacesTheEarlierRun)
{
    // The postings, values and definitions of the measures.
    const auto replaced = [](const QStringList& snapshot) { return snapshot.mid(0, 9); };
    DemoConversion with1996;
    with1996.input.currentIndex = 1;
    ASSERT_EQ(with1996.convert(), ConversionRun::Outcome::Success) << with1996.text();
    const QStringList once1996 = with1996.snapshot();

    DemoConversion d;
    ASSERT_EQ(d.convert(), ConversionRun::Outcome::Success) << d.text();
    const QStringList once1997 = d.snapshot();
    d.input.currentIndex = 1;
    ASSERT_EQ(d.convert(), ConversionRun::Outcome::Success) << d.text();
    EXPECT_EQ(replaced(d.snapshot()), replaced(once1996));
    d.input.currentIndex = 2;
    ASSERT_EQ(d.convert(), ConversionRun::Outcome::Success) << d.text();
    EXPECT_EQ(d.snapshot(), once1997);
}

// (b) 1996 unchecked in the first run (its actual costs come from the cost file), checked in the second (its
// postings are converted instead): the client then holds what one run with 1996 checked gives. Unchecked again in a
// third run, the postings of 1996 the client holds keep the cost file's actual costs away: the same figures again.
TEST(stepsRerun, AnEarlierYearCheckedOnlyInTheSecondRunCountsOnce)
{
    DemoConversion single;
    ASSERT_EQ(single.convert(), ConversionRun::Outcome::Success) << single.text();
    DemoConversion twice;
    ASSERT_EQ(twice.convert({true, false, true}), ConversionRun::Outcome::Success) << twice.text();
    EXPECT_DOUBLE_EQ(twice.t.value("select sum(FIXKOST) from K_AUTOBUCH where MONAT between 199601 and 199612 "
                                   "and JOURNALNR = 0 and KOSTENDEF = 'IST'").toDouble(),
                     1000.0);
    EXPECT_NE(twice.snapshot(), single.snapshot());
    ASSERT_EQ(twice.convert(), ConversionRun::Outcome::Success) << twice.text();
    EXPECT_EQ(twice.snapshot(), single.snapshot());
    const auto actualFromCostFile = [&] {
        return twice.t.value("select count(*) from K_AUTOBUCH where JOURNALNR = 0 and KOSTENDEF = 'IST' "
                             "and MONAT between 199601 and 199612").toInt();
    };
    EXPECT_EQ(actualFromCostFile(), 0);

    ASSERT_EQ(twice.convert({true, false, true}), ConversionRun::Outcome::Success) << twice.text();
    EXPECT_EQ(twice.snapshot(), single.snapshot());
    EXPECT_EQ(actualFromCostFile(), 0);
}

// (c) A posting typed by another operator while the postings step converts gets a journal number among the
// converted ones; the next run still keeps it.
TEST(stepsRerun, APostingTypedWhileAStepConvertsSurvivesTheNextRun)
{
    DemoConversion d;
    std::unique_ptr<TsDatabase> desk = d.t.db.client.connect();
    bool typed = false;
    const StepOperation postings = d.ops.importPostings;
    d.ops.importPostings = [&, postings](const QString& folder) {
        if (!typed && folder == d.yearFolder(1997)) {
            typed = true;
            // Another operator posts while the step reads its records.
            QTimer::singleShot(0, [&] {
                TsTransaction tr(*desk);
                TsStatement st(*desk, "insert into K_BUCH (KTNR, KOARTNR, HERKUNFT, BUDATUM, MONAT, KZSH, BETRAG) "
                                      "values ('K1000', 4000, 'M', '1997-02-03', 199702, 'S', 77)");
                st.Execute(tr);
                tr.Commit();
            });
        }
        return postings(folder);
    };
    ASSERT_EQ(d.convert(), ConversionRun::Outcome::Success) << d.text();
    ASSERT_TRUE(typed);
    const qint64 journal = d.t.value("select JOURNALNR from K_BUCH where BETRAG = 77").toLongLong();
    EXPECT_GT(d.t.value("select count(*) from K_BUCH where JOURNALNR > ? and MONAT between 199701 and 199712",
                        {journal}).toInt(), 0)
        << "the typed posting's journal number lies within the numbers the step drew";
    ASSERT_EQ(d.convert(), ConversionRun::Outcome::Success) << d.text();
    EXPECT_EQ(d.t.value("select count(*) from K_BUCH where BETRAG = 77").toInt(), 1);
    EXPECT_EQ(d.postingsPerYear(), (std::vector<QVariantList>{{1995, 3}, {1996, 3}, {1997, 6}}));
}

namespace {

const char* const childDatabase = "VAMO_KONV_CHILD_DATABASE";
const char* const childOld = "VAMO_KONV_CHILD_OLD";
const char* const childReady = "VAMO_KONV_CHILD_READY";

} // namespace

// The child of the kill test: converts the demo old client into the named database and, inside the postings step
// of 1997 (its rows deleted and written again, not committed), says so and waits to be killed.
TEST(stepsRerun, DISABLED_ChildConversionWaitingInsideAStep)
{
    if (qEnvironmentVariableIsEmpty(childDatabase))
        GTEST_SKIP();
    TDataModule1 dm;
    dm.DatabaseName = qEnvironmentVariable(childDatabase);
    dm.ConnectParams.user = QStringLiteral("SYSDBA");
    ConversionRun run(dm);
    StepContext c{dm, run};
    c.operatorName = "ADMIN";
    const QString root = qEnvironmentVariable(childOld);
    const QString latest = QDir(root).filePath("DATEN/KOST97");
    RunInput input;
    for (int i = 0; i < 3; ++i)
        input.years.push_back({1995 + i, i, QStringLiteral("01.01.%1").arg(1995 + i), QStringLiteral("31.12.%1").arg(1995 + i),
                               QDir(root).filePath(QStringLiteral("DATEN/KOST9%1").arg(5 + i))});
    input.checked = {true, true, true};
    input.currentIndex = 2;
    input.oldClientName = "Demo Altmandant GmbH";
    input.operatorName = "ADMIN";
    c.input = input;
    StepOperations ops = makeStepOperations(c);
    const StepOperation postings = ops.importPostings;
    ops.importPostings = [&, postings](const QString& folder) {
        const bool done = postings(folder);
        if (folder == latest) {
            QFile ready(qEnvironmentVariable(childReady));
            ready.open(QIODevice::WriteOnly);
            ready.close();
            for (;;)
                QThread::sleep(1);
        }
        return done;
    };
    run.Steps = standardStepTable(ops);
    run.Run(false, input);
    FAIL() << "the child was not killed";
}

// A run killed (SIGKILL) in the middle of a step: the next run ends with what one run gives.
TEST(stepsRerun, ARunKilledInsideAStepThenRunAgainEqualsOneRun)
{
    DemoConversion d;
    ASSERT_EQ(d.convert(), ConversionRun::Outcome::Success) << d.text();
    const QStringList once = d.snapshot(true);

    // The child converts the same old client into the same database; this process lets go of it meanwhile.
    d.t.db.dm.ForceClose();
    const TsConnectParams params = d.t.db.client.db().params();
    d.t.db.client.db().Close();
    const QString ready = d.t.client.filePath("bereit");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(childDatabase, d.t.db.client.path());
    env.insert(childOld, d.t.old.path());
    env.insert(childReady, ready);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=stepsRerun.DISABLED_ChildConversionWaitingInsideAStep"});
    ASSERT_TRUE(child.waitForStarted());
    for (int i = 0; i < 1200 && !QFileInfo::exists(ready) && child.state() != QProcess::NotRunning; ++i)
        QThread::msleep(100);
    ASSERT_TRUE(QFileInfo::exists(ready)) << "the child did not reach the step";
    child.kill(); // SIGKILL
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    // The run after the kill works alone on the client, as the wizard's runs do (its repair of the killed engine's
    // pages needs the database to itself): the test's own connection comes back after it.
    // What the killed run left is gone before the first step: reading every row of the tables it wrote meets none of
    // its versions (nothing to back out).
    qint64 backouts = -1;
    const StepOperation definitions = d.ops.importDefinitions;
    d.ops.importDefinitions = [&](const QString& folder) {
        TsDatabase reader;
        reader.Open(d.t.db.client.path(), params);
        for (const char* table : {"K_BUCH", "K_AUTOBUCH", "K_IDENTBUCH", "K_MENGEN"})
            reader.SelectRow(QStringLiteral("select count(*) from ") + QLatin1String(table));
        backouts = reader
                       .SelectRow("select r.MON$RECORD_BACKOUTS from MON$ATTACHMENTS a join MON$RECORD_STATS r on "
                                  "r.MON$STAT_ID = a.MON$STAT_ID where a.MON$ATTACHMENT_ID = CURRENT_CONNECTION")
                       .value(0)
                       .toLongLong();
        reader.Close();
        return definitions(folder);
    };
    ASSERT_EQ(d.convert(), ConversionRun::Outcome::Success) << d.text();
    d.t.db.client.db().Open(d.t.db.client.path(), params);
    EXPECT_EQ(backouts, 0) << d.text();
    // The killed transaction no longer holds the oldest interesting place (which would keep the next run, and the
    // engine's automatic sweep in some operator's session, busy with it).
    const QVariantList markers = d.t.db.client.db().SelectRow(
        "select d.MON$OLDEST_TRANSACTION, (select count(*) from MON$TRANSACTIONS t where t.MON$TRANSACTION_ID = "
        "d.MON$OLDEST_TRANSACTION), d.MON$OLDEST_ACTIVE from MON$DATABASE d");
    EXPECT_TRUE(markers.value(1).toInt() == 1 || markers.value(0).toLongLong() + 1 >= markers.value(2).toLongLong())
        << markers.value(0).toString().toStdString() << " / " << markers.value(2).toString().toStdString();
    EXPECT_EQ(d.snapshot(true), once);
}
