// The month close's deletion on the demo client with fiscal years from July to June: it deletes and exports every
// key up to the closed month in time order. The closing period of a fiscal year (202413, 202513) comes right after
// that year's June: the first month of the next year takes it in, its own year's June does not.
#include "framework/core/BasisDefs.h"
#include "framework/formats/XmlDataReader.h"
#include "postings/closing/MonthCloseRun.h"
#include "tests/client/JulyDemoClient.h"
#include "ClosingClient.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <iterator>
#include <set>

using namespace vamo::postings::closing;
using vamo::ktools::FiscalYearSettings;

namespace {

// The demo client in the fiscal year starting in July of `startYear`, closed up to `closed`, with a client folder.
struct JulyClient {
    vamo::test::ClientDb client;
    TBasisDefs defs;
    QTemporaryDir folder;

    JulyClient(int startYear, const QDate& closed)
    {
        vamo::test::fillJulyDemoClient(client);
        client.exec(QStringLiteral("update BRQDEF set W1 = ?, W2 = ?, W3 = ? where SATZART = 'KO1'"),
                    {QStringLiteral("01.07.%1").arg(startYear), QStringLiteral("30.06.%1").arg(startYear + 1),
                     closed.toString(QStringLiteral("dd.MM.yyyy"))});
        client.exec(QStringLiteral("delete from K_BASIS"));
        client.exec(QStringLiteral("insert into K_BASIS (LFDNR, ABGERECHBIS, AKTPER) values (1, ?, 1)"),
                    {closed.startOfDay()});
        defs.SetValue(QStringLiteral("MandPfad"), folder.path() + QLatin1Char('/'));
        defs.SetValue(QStringLiteral("BEDNAME"), QStringLiteral("ADMIN"));
        defs.SetDate(QStringLiteral("AbgerechBis"), closed);
    }

    std::set<int> months(const QString& table)
    {
        std::set<int> out;
        for (const QVariantList& r : client.rows(QStringLiteral("select distinct MONAT from %1").arg(table)))
            out.insert(r.value(0).toInt());
        return out;
    }

    std::set<int> monthsInFile(const QString& name)
    {
        std::set<int> out;
        vamo::exchange::XmlDataHandler h;
        h.row = [&](const vamo::exchange::XmlRow& row) {
            out.insert(row.value(u"MONAT").toInt());
            return true;
        };
        vamo::exchange::readXmlDataFile(QDir(folder.path()).filePath(name), h);
        return out;
    }
};

std::set<int> without(const std::set<int>& all, const std::set<int>& kept)
{
    std::set<int> out;
    std::set_difference(all.begin(), all.end(), kept.begin(), kept.end(), std::inserter(out, out.end()));
    return out;
}

} // namespace

TEST(JulyMonthCloseDeletion, DeletesEveryKeyUpToTheMonthInTimeOrder)
{
    {
        vamo::test::ClientDb probe;
        // The statements split month keys with the server function mod.
        if (const QString missing = vamo::test::missingServerFunctions(probe); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
    }
    const struct {
        const char* name;
        int startYear;
        QDate closed;
        const char* lastDay;
        std::set<int> kept; // the keys that stay in both tables
    } cases[] = {
        // July 2025 comes after June 2025 and the year's closing period 202513.
        {"first month of the next year", 2025, QDate(2025, 6, 30), "31.07.2025",
         {202508, 202509, 202510, 202511, 202512}},
        // June 2025 comes before 202513; the closing period of the year before lies long behind it.
        {"last month of the year", 2024, QDate(2025, 5, 31), "30.06.2025",
         {202507, 202508, 202509, 202510, 202511, 202512, 202513}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JulyClient j(c.startYear, c.closed);
        const std::set<int> postings = j.months(QStringLiteral("K_BUCH"));
        const std::set<int> identPostings = j.months(QStringLiteral("K_IDENTBUCH"));
        ASSERT_TRUE(postings.count(202413) && postings.count(202513) && identPostings.count(202513));
        MonthCloseRun run(j.defs, j.client.db());
        const ClosingMonth month = chooseClosingMonth(FiscalYearSettings::forStart(c.startYear, 7), c.closed);
        ASSERT_EQ(month.lastDayText, QString::fromLatin1(c.lastDay));
        ASSERT_TRUE(run.Run(month, {true, true, true, true}));
        ASSERT_EQ(run.Lines().last(), QStringLiteral("Monatsabschluss erfolgreich."))
            << run.Lines().join(u'\n').toStdString();

        EXPECT_EQ(j.months(QStringLiteral("K_BUCH")), c.kept);
        EXPECT_EQ(j.months(QStringLiteral("K_IDENTBUCH")), c.kept);
        const QString day = QString::fromLatin1(c.lastDay);
        EXPECT_EQ(j.monthsInFile(QStringLiteral("Buchungen_%1.XML").arg(day)), without(postings, c.kept));
        EXPECT_EQ(j.monthsInFile(QStringLiteral("Identbuchungen_%1.XML").arg(day)), without(identPostings, c.kept));
    }
}
