// The rights level of a group's menu entry on the form it opens: an operator of group TEST'G, whose menu text gives
// "Kostenstellen" a level, opens the cost centres from the menu, opens cost centre 1000 with a double click, types
// into Bez. 2 and clicks the bar's check mark. The bar offers what the level allows, and what the level forbids is
// not stored.
#include "../kostentraeger/AccountMenu.h"
#include "KostenstellenFixture.h"

#include "admin/logon/OperatorTable.h"
#include "admin/menu/MenuText.h"
#include "framework/controls/TsEdit.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"

#include <QApplication>
#include <QTest>

using namespace vamo::masterdata;
using vamo::masterdata::test::AccountMenu;
using vamo::masterdata::test::CostCentreForm;

class CostCentreRights : public CostCentreForm {
protected:
    inline static const QString group = QStringLiteral("TEST'G");
    inline static const QString operatorName = QStringLiteral("TESTE");

    struct LevelCase {
        int level;
        bool opens;       // the menu entry opens the form
        bool mayInsert;   // the bar's buttons
        bool mayDelete;
        bool typedStored; // Bez. 2 typed and saved lands in KST
    };

    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // The shipped menu with the level of the line "Kostenstellen" set.
    static QString menuWithCostCentreLevel(int level)
    {
        QStringList lines = vamo::test::MenuWindow::shippedMenu();
        for (QString& line : lines)
            if (line.contains(QLatin1String("\"Kostenstellen\",\"TKKostenstellen||||\",,0,")))
                line.replace(QLatin1String(",,0,"), QStringLiteral(",,%1,").arg(level));
        return lines.join(QStringLiteral("\r\n"));
    }

    // The group's row and its operator, as the rights administration stores them; the program then works with
    // what the logon reads for the operator.
    void logOnAsGroupOperator(AccountMenu& menu, int level)
    {
        client.exec(QStringLiteral("delete from MENUES where GRUPPE = ?"), {group});
        client.exec(QStringLiteral("delete from USERTABLE where BEDIENERNR = ?"), {operatorName});
        client.exec(QStringLiteral("insert into MENUES (PROGRAMM, GRUPPE, MENUEMEMO) values ('VAMO', ?, ?)"),
                    {group, menuWithCostCentreLevel(level)});
        vamo::logon::InsertOperator(client.db(), QStringLiteral("VAMO"), operatorName, QStringLiteral("Test"), group,
                                    QStringLiteral("geheim"));
        const auto row = vamo::logon::ReadOperatorRow(client.db(), QStringLiteral("VAMO"), operatorName);
        ASSERT_TRUE(row);
        TBasisDefs& defs = BasisDefs();
        defs.SetValue(QStringLiteral("Bedname"), operatorName);
        defs.SetValue(QStringLiteral("Gruppe"), row->Gruppe.trimmed());
        defs.List(QStringLiteral("Menue")) = vamo::menu::splitLines(row->MenueMemo);
        menu.window().LoadMenue();
    }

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
        ASSERT_TRUE(menu.choose(QStringLiteral("Kostenstellen"), QStringLiteral("TKKostenstellen"), [&](vamo::forms::TsForm& form) {
            auto* f = qobject_cast<TKKostenstellen*>(&form);
            ASSERT_NE(f, nullptr);
            recht = f->GetRecht();
            ASSERT_TRUE(f->TA_Kst->Locate(QStringLiteral("KSTNR"), QStringLiteral("1000")));
            settle();
            QTest::mouseDClick(f->GR_Auswahl->viewport(), Qt::LeftButton, {},
                               f->GR_Auswahl->visualRect(f->GR_Auswahl->currentIndex()).center());
            settle();
            ASSERT_TRUE(f->EditPageShown());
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
