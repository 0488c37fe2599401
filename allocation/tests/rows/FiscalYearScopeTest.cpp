// Which allocation postings keep a row in its scope on a client whose fiscal year runs July to June: those of the
// open months in the order of the fiscal years, never the previous year's closed closing period.
#include "JulyTreeClient.h"
#include "RowEditorDriver.h"

#include "allocation/rows/AllocationRowStore.h"
#include "framework/controls/TsEdit.h"
#include "framework/db/TsDatabase.h"
#include "shell/ktools/Periods.h"

#include <QTest>

namespace vamo::allocation::test {

using FiscalYearScope = JulyTreeClient;

TEST_F(FiscalYearScope, PostingsInOpenMonthsKeepTheScope)
{
    const int firstOpen = ktools::FiscalPeriodToMonat(dm->FiscalYear(), dm->FirstOpenPeriod());
    ASSERT_EQ(firstOpen, 202407);
    struct Case {
        int monat;
        bool keeps;
    };
    const Case cases[] = {
        {202406, false}, // the previous year's last month, closed
        {202413, false}, // the previous year's closing period, closed
        {202407, true},  {202506, true},
        {202513, true}, // the year's own closing period
        {202613, true}, // a later year's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.monat);
        client.exec(QStringLiteral("delete from k_buch"));
        bookSurcharge(c.monat);
        TsTransaction tr(client.db());
        bool refused = false;
        try {
            checkScopeReleasable(client.db(), tr, 6, firstOpen);
        } catch (const EAllocationScopeBooked&) {
            refused = true;
        }
        EXPECT_EQ(refused, c.keeps);
    }
}

// The row editor moves a row whose postings lie in the previous year's closing period to another account.
TEST_F(FiscalYearScope, TheRowEditorMovesARowBookedInTheClosedPreviousClosingPeriod)
{
    bookSurcharge(202413);
    const auto caller = storedAssignmentRow(client, 1, 6);
    const QString result =
        driveRowEditor(QStringLiteral("StartArt=Update\r\nKzVerrech=Z"), caller.get(), [](TFILVBearbeitung& e) {
            QTest::mouseClick(e.ED_Ktnr, Qt::LeftButton);
            QTest::keyClick(e.ED_Ktnr, Qt::Key_Home);
            QTest::keyClick(e.ED_Ktnr, Qt::Key_End, Qt::ShiftModifier);
            QTest::keyClicks(e.ED_Ktnr, QStringLiteral("K200"));
            QTest::keyClick(e.ED_Ktnr, Qt::Key_S, Qt::ControlModifier);
        });
    EXPECT_EQ(result, QStringLiteral("verrtabnr=6"));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    EXPECT_EQ(client.value(QStringLiteral("select trim(ktnr) from k_verrtab where verrtabnr = 6")).toString(),
              QStringLiteral("K200"));
}

} // namespace vamo::allocation::test
