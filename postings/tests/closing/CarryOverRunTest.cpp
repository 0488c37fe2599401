// The carry-over steps run through the data module on a client database: the lines they write, what they copy one
// year on, a second run giving the same rows, and an abort leaving the remaining steps without a copy.
#include "postings/closing/CarryOverRun.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "ClosingClient.h"

#include <QRegularExpression>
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

} // namespace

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
