// What the calculation tree writes, against other sessions and on a client whose fiscal year runs July to June.
#include "allocation/ilv/IlvTreeEdit.h"
#include "allocation/rows/AllocationRowStore.h"
#include "allocation/tests/rows/JulyTreeClient.h"
#include "framework/db/TsDatabase.h"
#include "shell/ktools/Periods.h"

#include <chrono>
#include <functional>
#include <thread>

namespace vamo::allocation::test {

using TreeStore = JulyTreeClient;

// A row whose postings lie in the previous year's closing period (closed) goes; one booked in an open month stays.
TEST_F(TreeStore, ARowBookedOnlyInThePreviousClosingPeriodCanBeDeleted)
{
    const int firstOpen = ktools::FiscalPeriodToMonat(dm->FiscalYear(), dm->FirstOpenPeriod());
    bookSurcharge(202413);
    deleteAssignment(client.db(), 1, 6, firstOpen);
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_verrtab where verrtabnr = 6")), 0);

    client.exec(QStringLiteral("insert into k_buch (herkunft, monat, ktnr, koartnr, verrechnr, kzsh, btrfixvar, betrag) "
                               "values ('IV', 202513, 'K200', 4100, 4, 'S', 'F', 50)"));
    EXPECT_THROW(deleteAssignment(client.db(), 1, 5, firstOpen), EAllocationScopeBooked);
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_verrtab where verrtabnr = 5")), 1);
}

// Another session stores the number this one tries and commits while this one waits for it: the retry takes the
// next number, not one more (rows end at 7, calculations at 2).
TEST_F(TreeStore, ANumberTakenMeanwhileGivesTheNextOne)
{
    struct Case {
        const char* what;
        const char* otherInsert;
        std::function<qint64(TsDatabase&)> insert;
        const char* waitingStatement;
        qint64 expected;
    };
    const Case cases[] = {
        {"row",
         "insert into k_verrtab (kalknr, verrtabnr, kzverrech, verrechnr, ktnr, koartnr) values (2, 8, 'V', 3, 'K100', 4100)",
         [](TsDatabase& db) {
             AllocationRowValues row;
             row.kalknr = 1;
             row.kzverrech = QStringLiteral("V");
             row.verrechnr = 4;
             row.ktnr = QStringLiteral("K100");
             row.koartnr = 4000;
             return insertAllocationRow(db, row, QStringLiteral("ZWEI"));
         },
         "insert into k_verrtab", 9},
        {"calculation", "insert into k_verrech (kzverrech, verrechnr, bezeich) values ('0', 3, 'Andere')",
         [](TsDatabase& db) { return qint64(insertCalculation(db, QStringLiteral("Meine"))); }, "insert into k_verrech",
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<TsDatabase> other = client.connect();
        auto otherTr = std::make_unique<TsTransaction>(*other);
        {
            TsStatement st(*other, QString::fromLatin1(c.otherInsert));
            st.Execute(*otherTr);
        }
        qint64 number = 0;
        std::thread mine([&] {
            const std::unique_ptr<TsDatabase> db = client.connect();
            number = c.insert(*db);
        });
        // The other session commits once this one waits for its uncommitted number.
        const QString waiting = QStringLiteral("select count(*) from mon$statements where mon$state = 1 and "
                                               "mon$sql_text starting with '%1'")
                                    .arg(QLatin1String(c.waitingStatement));
        for (int i = 0; i < 250 && count(waiting) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        otherTr->Commit();
        mine.join();
        EXPECT_EQ(number, c.expected);
    }
}

} // namespace vamo::allocation::test
