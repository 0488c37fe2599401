// One cost kind of an allocation run against scripted services: checks, calls, protocol.
#include "allocation/ilv/IlvRun.h"
#include "framework/core/Errors.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace vamo::allocation;

namespace {

// Scripted services for an IlvRun: the lookups answer from the maps below, and callRow records
// each call instead of running it, so the tests can read back exactly what the run sent.
struct FakeServices : IlvServices {
    // The run finds the verrtabnr in a row's keyval; a verrtabnr that is not a key makes
    // assignment() return nullopt, and the run then has no assignment for that row.
    QMap<int, IlvAssignment> assignments; // by VERRTABNR
    // Keyed by the number the run passes for a cost centre; the blocked-centre test shows that
    // K100 is asked for as "100". A number not in the map gets status 0, which the other tests run
    // through without a hint.
    QMap<QString, int> centreStatus;      // by number
    QList<IlvRowCall> calls;
    // When set, every callRow throws an EVamo, as a server error would, before anything is
    // recorded.
    bool failCalls = false;

    QString calculationName(int) override { return QStringLiteral("Muster"); }
    std::optional<IlvAssignment> assignment(int, int verrtabnr) override
    {
        if (!assignments.contains(verrtabnr))
            return std::nullopt;
        return assignments.value(verrtabnr);
    }
    int costCentreStatus(const QString& nr, const QString&) override { return centreStatus.value(nr, 0); }
    int costObjectStatus(const QString&, const QString&) override { return 0; }
    int costTypeStatus(double) override { return 0; }
    // Only the two leading digits count, and the year part is fixed: "04.2025" gives 202504,
    // "13.2025" gives the closing period 202513, and an empty text gives 0.
    int validityMonat(const QString& text) override
    {
        // "PP.2025" of a calendar fiscal year
        return text.isEmpty() ? 0 : 202500 + text.left(2).toInt();
    }
    QStringList callRow(const IlvRowCall& call) override
    {
        if (failCalls)
            throw EVamo(QStringLiteral("Monat 202501 ist abgerechnet"));
        calls << call;
        // One result line per call: the month, a separator character and the cost-centre number.
        // The run shows it in the protocol with a tab in place of the separator, as
        // "202501\tK100".
        return {QStringLiteral("202501") + QChar(0xA6) + call.ktnr};
    }
};

// Builds one tree row; ticked sets kzberech to "1". With verrtabnr 0 the keyval stays empty, so
// the row names no assignment.
IlvRow treeRow(const char* owner, const char* parent, int verrtabnr, bool ticked)
{
    IlvRow r;
    r.owner = QString::fromLatin1(owner);
    r.parent = QString::fromLatin1(parent);
    r.funktion = QStringLiteral("Kst.");
    r.nr = QString::number(verrtabnr);
    r.kalknr = 1;
    r.kzberech = ticked ? QStringLiteral("1") : QString();
    if (verrtabnr > 0)
        r.keyval = QStringLiteral("verrtabnr=%1").arg(verrtabnr);
    return r;
}

// An assignment of the given kind on the cost centre ktnr, with cost type 4100; abperiode and
// bisperiode stay empty unless a test sets them.
IlvAssignment assignmentOf(const char* kind, const char* ktnr)
{
    IlvAssignment a;
    a.kzverrech = QString::fromLatin1(kind);
    a.ktnr = QString::fromLatin1(ktnr);
    a.koartnr = 4100;
    a.verrechnr = 1;
    a.kzverteil = QStringLiteral("F");
    return a;
}

// A calendar fiscal year as months 202501..202512 with its dates; no fiscal start month is given,
// and there is no closing period 13.
const IlvRunRange range{202501, 202512, QStringLiteral("01.01.2025"), QStringLiteral("31.12.2025")};

// Calculation C1 holds an accrual kind AK1 with row 1 and a distribution kind VK1 with rows 2 and
// 3. VK1Z2D1 repeats verrtabnr 2 one level below VK1Z2, as its detail row.
std::vector<IlvRow> rows(bool tickAll)
{
    return {treeRow("C1", "0", 0, tickAll), treeRow("AK1", "C1", 0, tickAll), treeRow("AK1Z1", "AK1", 1, tickAll),
            treeRow("VK1", "C1", 0, tickAll), treeRow("VK1Z2", "VK1", 2, tickAll),
            treeRow("VK1Z2D1", "VK1Z2", 2, tickAll), treeRow("VK1Z3", "VK1", 3, tickAll)};
}

} // namespace

TEST(IlvRun, NoTickedRowsWritesTheOpeningAndTheClosingLineOnly)
{
    FakeServices services;
    IlvRun run(services, rows(false), range, true, QStringLiteral("ADMIN"));
    // With nothing ticked, runKind still succeeds and writes only its heading and the 78-character
    // rule.
    EXPECT_TRUE(run.runKind(QStringLiteral("IST")));
    ASSERT_EQ(2, run.protocol.size());
    EXPECT_EQ("Verrechnung von IST-Kosten", run.protocol[0].toStdString());
    EXPECT_EQ(std::string(78, '_'), run.protocol[1].toStdString());
    EXPECT_TRUE(services.calls.isEmpty());
    EXPECT_TRUE(run.keywordEntries.isEmpty());
}

TEST(IlvRun, CallsEachTickedRowWithTheRunRangeAndItsValidity)
{
    FakeServices services;
    services.assignments[1] = assignmentOf("A", "K300");
    services.assignments[2] = assignmentOf("V", "K100");
    services.assignments[3] = assignmentOf("V", "K200");
    services.assignments[3].abperiode = QStringLiteral("04.2025");
    IlvRun run(services, rows(true), range, true, QStringLiteral("ADMIN"));
    // Walkthrough for PLAN: row 1 is an accrual and is passed over. Row 2 is called with the full
    // range 202501..202512. Row 3 is valid from 04.2025, so its call starts at 202504.
    EXPECT_TRUE(run.runKind(QStringLiteral("PLAN")));
    // the accrual is passed over for PLAN, without a line
    ASSERT_EQ(2, services.calls.size());
    const IlvRowCall& first = services.calls[0];
    EXPECT_EQ("brq_vamo_ilv_verteilung", first.procedure.toStdString());
    EXPECT_EQ(202501, first.vonmonat);
    EXPECT_EQ(202512, first.bismonat);
    EXPECT_EQ("P", first.art.toStdString());
    EXPECT_EQ("D", first.kzverarbeit.toStdString());
    // Only the tail of the statement is pinned: the operator bind followed by fixed trailing
    // arguments.
    EXPECT_TRUE(first.statement().endsWith(QLatin1String(":bedienernr, 1, 0, 0, 0)")));
    EXPECT_EQ(202504, services.calls[1].vonmonat); // valid from period 04
    // the detail row below row 2 is shown under it and not run; result lines have tabs
    EXPECT_TRUE(run.protocol.contains(QStringLiteral("Kst. 2")));
    EXPECT_TRUE(run.protocol.contains(QStringLiteral("202501\tK100")));
    // Each kind that runs adds one keyword entry, built from the kind and the name that
    // calculationName returns.
    EXPECT_EQ("-PLAN (Muster: Verteilung)", run.keywordEntries.join(QString()).toStdString());
}

TEST(IlvRun, ABlockedCostCentreIsAHintAndTheOtherRowsStillRun)
{
    FakeServices services;
    services.assignments[2] = assignmentOf("V", "K100");
    services.assignments[3] = assignmentOf("V", "K200");
    // Status 3 for centre 100 turns row 2 into a hint line. Row 3 is still called, and runKind
    // reports false.
    services.centreStatus[QStringLiteral("100")] = 3;
    IlvRun run(services, rows(true), range, true, QStringLiteral("ADMIN"));
    EXPECT_FALSE(run.runKind(QStringLiteral("IST")));
    EXPECT_EQ(1, run.protocol.filter(QStringLiteral("Hinweis: Kostenstelle 100 ist gesperrt")).size());
    ASSERT_EQ(1, services.calls.size());
    EXPECT_EQ("K200", services.calls[0].ktnr.toStdString());
    // resetting is not blocked by a delete flag
    services.centreStatus[QStringLiteral("100")] = 2;
    services.calls.clear();
    // With false as the fourth argument the run resets: calls carry kzverarbeit "R", status 2 does
    // not stop row 2, and both rows are called.
    IlvRun reset(services, rows(true), range, false, QStringLiteral("ADMIN"));
    EXPECT_TRUE(reset.runKind(QStringLiteral("IST")));
    EXPECT_EQ(2, services.calls.size());
    EXPECT_EQ("R", services.calls[0].kzverarbeit.toStdString());
}

TEST(IlvRun, AServerErrorEndsTheKind)
{
    FakeServices services;
    services.assignments[2] = assignmentOf("V", "K100");
    services.failCalls = true;
    QString shown;
    IlvRun run(services, rows(true), range, true, QStringLiteral("ADMIN"));
    // onError receives the exception's text; the protocol of the kind is still closed with its
    // rule.
    run.onError = [&](const QString& m) { shown = m; };
    EXPECT_FALSE(run.runKind(QStringLiteral("IST")));
    EXPECT_EQ("Monat 202501 ist abgerechnet", shown.toStdString());
    EXPECT_EQ(std::string(78, '_'), run.protocol.last().toStdString());
}

TEST(IlvRun, CancelStopsBeforeTheNextRow)
{
    FakeServices services;
    services.assignments[2] = assignmentOf("V", "K100");
    services.assignments[3] = assignmentOf("V", "K200");
    IlvRun run(services, rows(true), range, true, QStringLiteral("ADMIN"));
    // The run asks cancelled before each row. It turns true once the first call is recorded, so
    // row 3 is never called.
    run.cancelled = [&] { return !services.calls.isEmpty(); };
    EXPECT_FALSE(run.runKind(QStringLiteral("IST")));
    EXPECT_EQ(1, services.calls.size());
}

TEST(IlvRun, ARowValidWhollyOutsideTheRangeIsPassedOverWithALineAndTheRunGoesOn)
{
    FakeServices services;
    services.assignments[2] = assignmentOf("V", "K100");
    services.assignments[2].abperiode = QStringLiteral("01.2025");
    services.assignments[2].bisperiode = QStringLiteral("03.2025");
    services.assignments[3] = assignmentOf("V", "K200");
    services.assignments[3].bisperiode = QStringLiteral("13.2025"); // the closing period lies after the range's end
    // Walkthrough for April to December: row 2 is valid 202501..202503, which ends before 202504,
    // so it is passed over with a line. Row 3 has no start, so it gets 202504, and its end 202513
    // is cut to 202512.
    const IlvRunRange aprilToDecember{202504, 202512, QStringLiteral("01.04.2025"), QStringLiteral("31.12.2025")};
    IlvRun run(services, rows(true), aprilToDecember, true, QStringLiteral("ADMIN"));
    EXPECT_TRUE(run.runKind(QStringLiteral("IST")));
    // Both kinds walk the same rows, so each call and each passed-over line appears twice.
    EXPECT_TRUE(run.runKind(QStringLiteral("PLAN"))); // the later cost kinds run as well
    ASSERT_EQ(2, services.calls.size());
    for (const IlvRowCall& call : services.calls) {
        EXPECT_EQ("K200", call.ktnr.toStdString());
        EXPECT_EQ(202504, call.vonmonat);
        EXPECT_EQ(202512, call.bismonat);
    }
    EXPECT_EQ(2, run.protocol.filter(QStringLiteral("Gültigkeit 01.2025 - 03.2025 außerhalb des Zeitraums")).size());
}

TEST(IlvRun, AClosingKeyLiesAfterItsFiscalYearsLastMonthWhenTheRangeIsNarrowed)
{
    FakeServices services;
    services.assignments[2] = assignmentOf("V", "K100");
    services.assignments[2].abperiode = QStringLiteral("07.2025"); // from July 2025: the next fiscal year
    services.assignments[3] = assignmentOf("V", "K200");
    services.assignments[3].bisperiode = QStringLiteral("12.2025"); // up to December 2025, past the closing period
    // a July fiscal year 2024/25 with its closing period: 202407 .. 202513, where 202513 follows June 2025
    const IlvRunRange julyYear{202407, 202513, QStringLiteral("01.07.2024"), QStringLiteral("30.06.2025"), 7};
    // Walkthrough with fiscal start month 7: 07.2025 lies after the range end 30.06.2025, even
    // though 202507 is below 202513, so row 2 is passed over. Row 3's end 12.2025 lies past the
    // closing period, so its call keeps the range end 202513. Its empty start gives 202407.
    IlvRun run(services, rows(true), julyYear, true, QStringLiteral("ADMIN"));
    EXPECT_TRUE(run.runKind(QStringLiteral("IST")));
    ASSERT_EQ(1, services.calls.size());
    EXPECT_EQ("K200", services.calls[0].ktnr.toStdString());
    EXPECT_EQ(202407, services.calls[0].vonmonat);
    EXPECT_EQ(202513, services.calls[0].bismonat);
    EXPECT_EQ(1, run.protocol.filter(QStringLiteral("außerhalb des Zeitraums")).size());
}
