// The allocation run (db/README.md, "Allocations"): the worked example to the cent and the invariants of a run.
#include "db/tests/AllocSupport.h"
#include "framework/db/DatabaseError.h"
#include "framework/db/TsDatabase.h"
#include "tests/DbFixture.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

using namespace vamo::dbtest;

namespace {

std::string str(const QString& s)
{
    return s.toStdString();
}

std::string lines(const QStringList& l)
{
    return str(l.join(QLatin1Char('\n')));
}

// Scans every assignment row of the client and returns the first one with the given table number;
// when no row has it, the test ends with std::runtime_error instead of going on with a default
// row.
AssignmentRow rowOf(ClientDatabase& db, int verrtabnr)
{
    for (const AssignmentRow& r : assignmentRows(db))
        if (r.verrtabnr == verrtabnr)
            return r;
    throw std::runtime_error("no such row");
}

// The lines of the allocation postings without their journal numbers, sorted.
QStringList allocationValueLines(ClientDatabase& db)
{
    QStringList out;
    // Takes every origin beginning with 'I' and leaves out the journal number, so two snapshots
    // compare equal whenever the same values were booked, no matter which journal numbers the
    // generator handed out.
    for (const QVariantList& r : db.rows(QStringLiteral(
             "select ktnr, koartnr, monat, kostendef, posnr, fixkost, varkost from k_autobuch "
             "where herkunft starting with 'I'")))
        out << QStringList{r[0].toString().trimmed(), QString::number(r[1].toDouble(), 'f', 2), r[2].toString(),
                           r[3].toString().trimmed(), r[4].toString(), QString::number(r[5].toDouble(), 'f', 2),
                           QString::number(r[6].toDouble(), 'f', 2)}
                   .join(QLatin1Char('|'));
    // The select has no order by, so the row order is not fixed; sorting is what makes two
    // snapshots comparable line by line.
    out.sort();
    return out;
}

// Each test gets a fresh client loaded with the allocation example; if the database reported
// failures, the fatal assertion in SetUp stops the test before its body runs and prints them.
struct AllocExample : ::testing::Test {
    ClientDatabase db;
    void SetUp() override
    {
        ASSERT_TRUE(db.failures().isEmpty()) << lines(db.failures());
        loadAllocExample(db);
    }
};

} // namespace

TEST_F(AllocExample, BooksTheReadmeTableToTheCent)
{
    bookExample(db);
    const QStringList expected = readmeExampleLines();
    // Guards against an empty or badly read expectation, which would otherwise pass against an
    // empty booking.
    ASSERT_GT(expected.size(), 200);
    EXPECT_EQ(lines(expected), lines(bookedLines(db)));

    // The posting carries the row account's line.
    for (const QVariantList& r : db.rows(QStringLiteral(
             "select b.kzsh, b.betrag, a.fixkost + a.varkost, b.kostendef from k_buch b "
             "join k_autobuch a on a.journalnr = b.journalnr and a.posnr = 1 where b.herkunft starting with 'I'")))
        EXPECT_NEAR((r[0].toString() == QLatin1String("H") ? -1 : 1) * r[1].toDouble(), r[2].toDouble(), 0.001)
            << str(r[3].toString());
    // Rates only (surcharge 3) and prices only (charging 4) are stored, of the last booked month.
    const QVariantList rates = db.rows(QStringLiteral(
        "select prozistfix, prozistvar, prozplanfix, prozplanvar from k_verrech where kzverrech = 'Z' and verrechnr = 3"))[0];
    // The tolerance of 1e-9 means the stored rates are already rounded to two decimals; for this
    // example the IST and PLAN rates of surcharge 3 come out equal.
    EXPECT_NEAR(rates[0].toDouble(), 123.08, 1e-9);
    EXPECT_NEAR(rates[1].toDouble(), 10.77, 1e-9);
    EXPECT_NEAR(rates[2].toDouble(), 123.08, 1e-9);
    EXPECT_NEAR(rates[3].toDouble(), 10.77, 1e-9);
    const QVariantList prices = db.rows(QStringLiteral(
        "select preisistfix, preisistvar, preisplanfix from k_verrech where kzverrech = 'R' and verrechnr = 4"))[0];
    // K100's costs of period 12 over its 7200 kWh: IST 1232.00 fixed, 421.50 variable; PLAN 1320.00 fixed
    EXPECT_NEAR(prices[0].toDouble(), 1232.0 / 7200, 1e-9);
    // Unlike the rates, prices are compared unrounded: for example, 421.50 / 7200 = 0.05854166…,
    // so the stored price keeps its full precision.
    EXPECT_NEAR(prices[1].toDouble(), 421.5 / 7200, 1e-9);
    EXPECT_NEAR(prices[2].toDouble(), 1320.0 / 7200, 1e-9);
}

TEST_F(AllocExample, LinesOfDistributionApportionmentAndChargingSumToZeroPerPosting)
{
    bookExample(db);
    // Sums each posting's lines by journal; distribution (IV), apportionment (IU) and charging
    // (IR) are checked, and accrual postings (IA) are not part of this test.
    const auto sums = db.rows(QStringLiteral(
        "select b.journalnr, b.herkunft, sum(a.fixkost), sum(a.varkost), count(*) from k_buch b "
        "join k_autobuch a on a.journalnr = b.journalnr where b.herkunft in ('IV', 'IU', 'IR') group by 1, 2"));
    // Requiring more than 50 postings keeps the loop from passing on an empty result.
    ASSERT_GT(sums.size(), 50u);
    for (const QVariantList& r : sums) {
        EXPECT_NEAR(r[2].toDouble(), 0, 1e-6) << "journal " << r[0].toInt() << " " << str(r[1].toString());
        EXPECT_NEAR(r[3].toDouble(), 0, 1e-6) << "journal " << r[0].toInt() << " " << str(r[1].toString());
        // At least two lines: the row account's line plus at least one counter line.
        EXPECT_GE(r[4].toInt(), 2);
    }
}

TEST_F(AllocExample, BookingTwiceEqualsBookingOnce)
{
    bookExample(db);
    const QStringList once = allocationValueLines(db);
    // Kept as a QVariant, so the second count must match both in type and in value.
    const QVariant postings = db.value(QStringLiteral("select count(*) from k_buch where herkunft starting with 'I'"));
    bookExample(db);
    EXPECT_EQ(lines(once), lines(allocationValueLines(db)));
    EXPECT_EQ(postings, db.value(QStringLiteral("select count(*) from k_buch where herkunft starting with 'I'")));
}

TEST_F(AllocExample, ResetRestoresTheValueLines)
{
    // Takes a snapshot before anything is booked; the ASSERT_NE below ensures the booking really
    // changed it, so restoring it in mode R proves something.
    const QStringList before = valueLinesChecksum(db);
    bookExample(db);
    ASSERT_NE(lines(before), lines(valueLinesChecksum(db)));
    bookExample(db, QStringLiteral("R"));
    EXPECT_EQ(lines(before), lines(valueLinesChecksum(db)));
    EXPECT_EQ(0, db.value(QStringLiteral("select count(*) from k_buch where herkunft starting with 'I'")).toInt());
}

TEST_F(AllocExample, ClosedMonthFailsTheCallAndWritesNothing)
{
    const AssignmentRow energy = rowOf(db, 10);
    // Books row 10 for the whole year while every month is still open.
    runRow(db, energy, QStringLiteral("IST"), 202501, 202512);
    const QStringList booked = allocationValueLines(db);
    db.exec(QStringLiteral("update k_basis set abgerechbis = '31.01.2025'"));
    // Doubling K100's costs would make any write by the failing calls show up as changed lines.
    db.exec(QStringLiteral("update k_buch set betrag = betrag * 2 where herkunft = 'M' and ktnr = 'K100'"));
    for (const char* mode : {"D", "R"})
        EXPECT_THROW(runRow(db, energy, QStringLiteral("IST"), 202501, 202512, QString::fromLatin1(mode)), EDatabaseError) << mode;
    EXPECT_EQ(lines(booked), lines(allocationValueLines(db)));
    // The open months alone still book.
    EXPECT_NO_THROW(runRow(db, energy, QStringLiteral("IST"), 202502, 202512));
}

TEST_F(AllocExample, BadArgumentsAndMissingDefinitionFail)
{
    AssignmentRow row = rowOf(db, 10);
    // Each call breaks one argument: an unknown cost definition, a range whose start lies after
    // its end, an unknown mode, and then a definition number of 99.
    EXPECT_THROW(runRow(db, row, QStringLiteral("XYZ"), 202501, 202512), EDatabaseError);
    EXPECT_THROW(runRow(db, row, QStringLiteral("IST"), 202512, 202501), EDatabaseError);
    EXPECT_THROW(runRow(db, row, QStringLiteral("IST"), 202501, 202512, QStringLiteral("X")), EDatabaseError);
    row.verrechnr = 99;
    EXPECT_THROW(runRow(db, row, QStringLiteral("IST"), 202501, 202512), EDatabaseError);
}

TEST_F(AllocExample, AccrualRunsForActualCostsOnly)
{
    const QStringList notes = runRow(db, rowOf(db, 1), QStringLiteral("PLAN"), 202501, 202512);
    // A PLAN run of accrual row 1 returns exactly one line starting with "Hinweis: " and books no
    // IA posting.
    EXPECT_TRUE(notes.filter(QStringLiteral("Hinweis: ")).size() == 1) << lines(notes);
    EXPECT_EQ(0, db.value(QStringLiteral("select count(*) from k_buch where herkunft = 'IA'")).toInt());
}

TEST_F(AllocExample, SwitchedOffApportionmentAndDistributionBookNothing)
{
    db.exec(QStringLiteral("update k_basis set ilvumlvertei = 'N'"));
    const QStringList notes = runRow(db, rowOf(db, 10), QStringLiteral("IST"), 202501, 202501);
    EXPECT_EQ(1, notes.filter(QStringLiteral("Hinweis: ")).size()) << lines(notes);
    EXPECT_EQ(0, db.value(QStringLiteral("select count(*) from k_buch where herkunft starting with 'I'")).toInt());
}

TEST_F(AllocExample, NegativeCostsStayWhenTheClientSaysSo)
{
    // With ilvohneminus 'J' and a credit of 2000 on K100's variable part in January, that part
    // turns negative.
    db.exec(QStringLiteral("update k_basis set ilvohneminus = 'J'"));
    db.exec(QStringLiteral("insert into k_buch (herkunft, monat, ktnr, koartnr, kzsh, btrfixvar, betrag) "
                           "values ('M', 202501, 'K100', 4100, 'H', 'V', 2000)"));
    const QStringList notes = runRow(db, rowOf(db, 10), QStringLiteral("IST"), 202501, 202501);
    EXPECT_EQ(1, notes.filter(QStringLiteral("Hinweis: ")).size()) << lines(notes);
    // fixed 600 is distributed, variable 900 - 2000 stays
    EXPECT_EQ(QVariant(0.0), db.value(QStringLiteral("select sum(varkost) from k_autobuch where herkunft = 'IV'")));
    // The row account's line (posnr 1) gives up only the fixed 600.
    EXPECT_NEAR(db.value(QStringLiteral("select fixkost from k_autobuch where herkunft = 'IV' and posnr = 1")).toDouble(),
                -600, 1e-9);
}

TEST_F(AllocExample, ProtocolHasAHeadAndALinePerMonthAndAccount)
{
    const QStringList notes = runRow(db, rowOf(db, 10), QStringLiteral("IST"), 202501, 202501);
    // A head line plus one line per month and account; only the head and the first two account
    // lines are checked here.
    ASSERT_EQ(5, notes.size()) << lines(notes);
    // The protocol separates its fields with U+00A6, the broken bar.
    const QString sep = QString(QChar(0xA6));
    EXPECT_TRUE(notes[0].startsWith(QStringLiteral("Verteilung 1") + sep)) << str(notes[0]);
    // Fields: month, account, fixed, variable; the row account K100 gives, and K300 receives
    // 300.00 and 450.00, half of each.
    EXPECT_EQ(str(QStringList({"202501", "K100", "-600.00", "-900.00"}).join(sep)), str(notes[1]));
    EXPECT_EQ(str(QStringList({"202501", "K300", "300.00", "450.00"}).join(sep)), str(notes[2]));
}

TEST_F(AllocExample, TwoOperatorsBookingOneRowBookItOnce)
{
    const AssignmentRow row = rowOf(db, 10);
    // Two separate connections, so each thread works in its own transaction.
    auto first = db.connect();
    auto second = db.connect();
    // Shared between the threads, hence atomic.
    std::atomic<bool> firstCalled{false};
    std::atomic<int> failures{0};
    std::thread a([&] {
        TsTransaction tr(*first);
        runRowIn(*first, tr, row, QStringLiteral("IST"), 202501, 202512);
        firstCalled = true;
        // Keeps the first transaction open and uncommitted while the second call runs against the
        // same row.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        tr.Commit();
    });
    std::thread b([&] {
        // Starts the second call only after the first call has returned, so the two overlap inside
        // the first transaction.
        while (!firstCalled)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        try {
            TsTransaction tr(*second);
            runRowIn(*second, tr, row, QStringLiteral("IST"), 202501, 202512);
            tr.Commit();
        } catch (const EDatabaseError&) {
            ++failures; // the lock of the definition row: the second call waits, then meets the first one's update
        }
    });
    a.join();
    b.join();
    // The second call may either fail on the lock or rebook after the first commit; the counts
    // below must then equal a single booking of row 10, not a doubled one.
    EXPECT_LE(failures.load(), 1);
    EXPECT_EQ(3, db.value(QStringLiteral("select count(*) from k_buch where herkunft = 'IV'")).toInt());
    EXPECT_EQ(12, db.value(QStringLiteral("select count(*) from k_autobuch where herkunft = 'IV'")).toInt());
    EXPECT_NEAR(0, db.value(QStringLiteral("select sum(fixkost + varkost) from k_autobuch where herkunft = 'IV'")).toDouble(),
                1e-9);
}

namespace {

// Carries the database path from the parent test to the child process; when it is unset, the child
// test skips, so an ordinary run never executes it.
const char* const kFaultDbVariable = "VAMO_ALLOC_FAULT_DB";

// The months each allocation scope (origin, definition, account, cost type, cost kind) is booked in.
QMap<QString, QString> scopeMonths(ClientDatabase& db)
{
    // Maps each scope (origin, definition, account, cost type, cost kind) to the months it was
    // booked in, listed in ascending order because of the order by; equal strings mean the same
    // months were booked.
    QMap<QString, QString> out;
    for (const QVariantList& r : db.rows(QStringLiteral(
             "select herkunft, verrechnr, ktnr, koartnr, kostendef, monat from k_buch "
             "where herkunft starting with 'I' order by 1, 2, 3, 4, 5, 6"))) {
        const QString scope = QStringList{r[0].toString().trimmed(), r[1].toString(), r[2].toString().trimmed(),
                                          QString::number(r[3].toDouble(), 'f', 2), r[4].toString().trimmed()}
                                  .join(QLatin1Char('|'));
        out[scope] += r[5].toString() + QLatin1Char(' ');
    }
    return out;
}

} // namespace

// The child of the fault test below: books the example's IST rows over twelve months, each row committed, and in
// the middle of the charging row 6 (a line in every month) reports its progress and waits to be killed.
TEST(AllocFaultChild, BooksUntilKilled)
{
    const QString path = qEnvironmentVariable(kFaultDbVariable);
    if (path.isEmpty())
        GTEST_SKIP() << "runs as the child of AllocFault only";
    TsDatabase db;
    db.Open(path, vamo::test::embeddedParams());
    // Each row is booked in its own transaction and committed before the next, so a kill leaves
    // the earlier rows committed and the current one uncommitted.
    for (const AssignmentRow& row : assignmentRowsIn(db)) {
        TsTransaction tr(db);
        runRowIn(db, tr, row, QStringLiteral("IST"), 202501, 202512, QStringLiteral("D"), [&](const QString& line) {
            // Called for each protocol line; at row 6's April line it prints a marker and sleeps,
            // so the parent can kill the child in the middle of that row.
            if (row.verrtabnr == 6 && line.startsWith(QStringLiteral("202504"))) {
                std::fputs("ALLOCATION-MIDWAY\n", stdout);
                // The flush is needed because the output goes through a pipe to the parent, and
                // without it the marker could stay in the buffer.
                std::fflush(stdout);
                std::this_thread::sleep_for(std::chrono::minutes(5));
            }
        });
        tr.Commit();
    }
}

TEST(AllocFault, AKilledRunLeavesEveryRowWhollyBookedForItsRangeOrNotAtAll)
{
    // A reference client books every row over the full year, giving the complete set of scopes and
    // months.
    ClientDatabase reference;
    loadAllocExample(reference);
    for (const AssignmentRow& row : assignmentRows(reference))
        runRow(reference, row, QStringLiteral("IST"), 202501, 202512);
    const QMap<QString, QString> whole = scopeMonths(reference);

    ClientDatabase db;
    loadAllocExample(db);
    // Closed so that the child process can open the same database file.
    db.close();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kFaultDbVariable), db.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Runs the same test binary again, found through Linux's /proc/self/exe, filtered down to the
    // child test.
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                {QStringLiteral("--gtest_filter=AllocFaultChild.BooksUntilKilled")});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray output;
    QElapsedTimer timer;
    timer.start();
    // Reads the child's output until the marker appears, the child exits, or 240 seconds have
    // passed.
    while (!output.contains("ALLOCATION-MIDWAY") && timer.elapsed() < 240000 && child.state() == QProcess::Running) {
        child.waitForReadyRead(1000);
        output += child.readAll();
    }
    ASSERT_TRUE(output.contains("ALLOCATION-MIDWAY")) << output.toStdString();
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished();
    // Reopened so that the test reads what the killed child left in the file.
    db.reopen();

    const QMap<QString, QString> booked = scopeMonths(db);
    // the rows before the killed one are booked, the killed one and the rows after it are not
    EXPECT_GT(booked.size(), 0);
    // Some rows are committed but not all of them.
    EXPECT_LT(booked.size(), whole.size());
    for (auto it = booked.cbegin(); it != booked.cend(); ++it)
        EXPECT_EQ(str(whole.value(it.key())), str(it.value())) << str(it.key());
    // The killed charging row left nothing behind: no IR posting on K200 with cost type 7000.
    EXPECT_EQ(0, db.value(QStringLiteral("select count(*) from k_buch where herkunft = 'IR' and ktnr = 'K200' "
                                         "and koartnr = 7000")).toInt());
    // lines only of the booked postings
    EXPECT_EQ(0, db.value(QStringLiteral("select count(*) from k_autobuch a where a.herkunft starting with 'I' and "
                                         "not exists (select 1 from k_buch b where b.journalnr = a.journalnr)")).toInt());
}
