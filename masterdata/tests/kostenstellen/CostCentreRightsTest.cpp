// The rights level of a group's menu entry on the form it opens: an operator of group TEST'G, whose menu text gives
// "Kostenstellen" a level, opens the cost centres from the menu, opens cost centre 1000 with a double click, types
// into Bez. 2 and clicks the bar's check mark. The bar offers what the level allows, and what the level forbids is
// not stored.
#include "GroupOperator.h"

#include "framework/controls/TsEdit.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"

#include <QApplication>
#include <QTest>

using namespace vamo::masterdata;
using vamo::masterdata::test::AccountMenu;
using vamo::masterdata::test::CostCentreFormOfAGroup;

class CostCentreRights : public CostCentreFormOfAGroup {
protected:
    struct LevelCase {
        int level;
        bool opens;       // the menu entry opens the form
        bool mayInsert;   // the bar's buttons
        bool mayDelete;
        bool typedStored; // Bez. 2 typed and saved lands in KST
    };

    QString bezeich2() { return client.value(QStringLiteral("select BEZEICH2 from KST where KSTNR = 1000")).toString(); }
};

TEST_F(CostCentreRights, TheMenuEntrysLevelIsTheLevelOfTheFormItOpens)
{
    const LevelCase cases[] = {
        {1, true, true, false, true},
        {2, true, false, false, true},
        {3, true, false, false, false},
        {4, false, false, false, false},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.level);
        const QString before = bezeich2();
        AccountMenu menu;
        logOnAsGroupOperator(menu, c.level);
        ASSERT_FALSE(HasFatalFailure());
        int recht = -1;
        bool mayInsert = true, mayDelete = true, edited = false;
        ASSERT_TRUE(openCostCentre1000(menu, recht, [&](TKKostenstellen& form) {
            TKKostenstellen* f = &form;
            mayInsert = f->pNavBar1->ButtonEnabled(QStringLiteral("INSERT"));
            mayDelete = f->pNavBar1->ButtonEnabled(QStringLiteral("DELETE"));
            auto* edit = f->findChild<TsEdit*>(QStringLiteral("ED_BEZEICH2"));
            ASSERT_NE(edit, nullptr);
            QApplication::setActiveWindow(f);
            QTest::mouseClick(edit, Qt::LeftButton);
            edit->setFocus();
            settle();
            QTest::keyClick(edit, Qt::Key_End);
            QTest::keyClicks(edit, QStringLiteral("X"));
            edited = f->TA_Kst->State() == dsEdit;
            if (QWidget* save = f->pNavBar1->Button(QStringLiteral("SAVE")))
                QTest::mouseClick(save, Qt::LeftButton);
            settle();
            // Whatever was refused leaves nothing to save when the form goes.
            f->TA_Kst->Cancel();
        }));
        EXPECT_EQ(menu.opened, c.opens);
        if (c.opens) {
            EXPECT_EQ(recht, c.level);
            EXPECT_EQ(mayInsert, c.mayInsert);
            EXPECT_EQ(mayDelete, c.mayDelete);
            EXPECT_EQ(edited, c.typedStored);
        }
        EXPECT_EQ(bezeich2(), c.typedStored ? before + QLatin1Char('X') : before);
    }
}
