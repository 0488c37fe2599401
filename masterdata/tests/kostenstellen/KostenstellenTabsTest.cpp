// The detail tabs of the cost-centre form against values computed by hand from the demo client of 2026.
#include "KostenstellenFixture.h"

#include "framework/controls/TsEdit.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "framework/table/TsTable.h"
#include "masterdata/kostenstellen/CostsQuery.h"

#include <QMap>
#include <QTest>
#include <array>

using namespace vamo::masterdata;
using vamo::masterdata::test::CostCentreForm;

namespace {

// koartnr -> the three value columns.
QMap<int, std::array<double, 3>> costRows(TMemTable& t)
{
    // The map is keyed by KOARTNR cast to int, so a second row with the same cost type replaces
    // the first. The three WERTA to WERTC values keep their column order.
    QMap<int, std::array<double, 3>> rows;
    for (t.First(); !t.Eof(); t.Next())
        rows.insert(int(t.FieldByName(QStringLiteral("KOARTNR")).AsFloat()),
                    {t.FieldByName(QStringLiteral("WERTA")).AsFloat(), t.FieldByName(QStringLiteral("WERTB")).AsFloat(),
                     t.FieldByName(QStringLiteral("WERTC")).AsFloat()});
    return rows;
}

// Combo items are zero-based while codes start at 1, so code 6 selects item 5.
void selectCode(TsEdit& combo, int code)
{
    const auto change = combo.OnComboChange;
    // The change handler is detached while the item is set, so selecting does not run it. Each
    // test then calls LoadCosts or LoadPlan itself, which keeps the reload under the test's
    // control.
    combo.OnComboChange = nullptr;
    combo.SelectItem(code - 1);
    // The saved handler is put back so the form behaves as before once the code is set.
    combo.OnComboChange = change;
}

} // namespace

class CostCentreTabs : public CostCentreForm {
protected:
    // Opens the form, sets the whole-year range, moves TA_Kst to the given KSTNR and shows tab 2.
    // The command strings below carry VonMonat=202601 and BisMonat=202613, which matches that
    // range.
    TKKostenstellen& openOn(int kstnr)
    {
        TKKostenstellen& f = open();
        wholeYear();
        f.TA_Kst->Locate(QStringLiteral("KSTNR"), kstnr);
        f.ShowTab(2);
        return f;
    }
};

TEST_F(CostCentreTabs, CostsByColumnCodeWithBothFooterRows)
{
    // Actual column for wages: 12000 + 13200 + 14400 = 39600. Rent: 3000 + 3300 + 3600 = 9900.
    // Accrual: 500 + 550 + 600 = 1650.
    TKKostenstellen& f = openOn(3000);
    using Rows = QMap<int, std::array<double, 3>>;
    // Postings of January to March (+10 % a month): wages 12000 (all variable), rent 3000 and the accrual 500
    // (all fixed); plan of wages 4000 fixed + 8000 variable, rent 3000 fixed, each month of the year.
    EXPECT_EQ(costRows(*f.TA_Kosten), (Rows{{4000, {39600, 0, 39600}}, {4200, {0, 9900, 9900}}, {4900, {0, 1650, 1650}}}));
    // Degree of employment over all rows: target variable / plan variable; the target of January to March is
    // the plan times 330/400 (sent quantities of activity type 1), of April to December the plan itself.
    EXPECT_EQ(f.CostFooter2Texts(), (QStringList{QStringLiteral("Beschäftigungsgrad"), QString(), percentText(91800, 96000)}));

    // Code 6 gives plan, actual and plan minus actual. For wages that is 12000 × 12 = 144000 and
    // 144000 − 39600 = 104400. The accrual has no plan, so it shows −1650.
    selectCode(*f.ED_Spalten, 6);
    f.LoadCosts();
    EXPECT_EQ(costRows(*f.TA_Kosten),
              (Rows{{4000, {144000, 39600, 104400}}, {4200, {36000, 9900, 26100}}, {4900, {0, 1650, -1650}}}));
    // The deviation footer is the sum of the third column over the plan total. That is 104400 +
    // 26100 − 1650 = 128850 over 144000 + 36000 = 180000.
    EXPECT_EQ(f.CostFooter2Texts(), (QStringList{QStringLiteral("Abweichung"), QString(), percentText(128850, 180000)}));
    EXPECT_FALSE(f.ED_Kost1->isEnabled());

    // Under code 8 the third column is the target total. For wages: fixed 4000 × 12 = 48000, plus
    // variable 8000 × 3 × 0.825 = 19800 for January to March, plus 8000 × 9 = 72000 for the rest
    // of the year.
    selectCode(*f.ED_Spalten, 8);
    f.LoadCosts();
    const auto wages = costRows(*f.TA_Kosten)[4000];
    EXPECT_EQ(wages[0], 144000);
    EXPECT_EQ(wages[1], 39600);
    EXPECT_NEAR(wages[2], 48000 + 8000 * 3 * 0.825 + 8000 * 9, 0.001); // target total
    // The middle footer cell is the plan total less the actual total: 39600 + 9900 + 1650 = 51150.
    EXPECT_EQ(f.CostFooter2Texts().at(1), amountText(180000 - 51150));

    // Code 11 with actual total and actual fixed: the sum column and a single footer row.
    selectCode(*f.ED_Spalten, 11);
    // A second code is set on ED_Kost2 before the reload, so LoadCosts sees both codes together.
    selectCode(*f.ED_Kost2, 2);
    f.LoadCosts();
    EXPECT_TRUE(f.ED_Kost1->isEnabled());
    // Rent is all fixed, so its actual total and actual fixed are both 9900, and the sum column is
    // 19800.
    EXPECT_EQ(costRows(*f.TA_Kosten)[4200], (std::array<double, 3>{9900, 9900, 19800}));
    EXPECT_EQ(f.CostFooter2Texts(), QStringList());

    // "Abgrenzung": only cost types of account kind 3.
    selectCode(*f.ED_Spalten, 1);
    {
        // This does the same as selectCode, but with the raw item index 1 instead of a code.
        const auto change = f.ED_Kosten->OnComboChange;
        f.ED_Kosten->OnComboChange = nullptr;
        f.ED_Kosten->SelectItem(1);
        f.ED_Kosten->OnComboChange = change;
    }
    f.LoadCosts();
    EXPECT_EQ(costRows(*f.TA_Kosten).keys(), QList<int>{4900});
    // The computed name of the cost type.
    f.TA_Kosten->First();
    // KOARTBEZ is not a stored column but a name the query works out for the cost type.
    EXPECT_EQ(f.TA_Kosten->FieldByName(QStringLiteral("KOARTBEZ")).AsString(), QStringLiteral("Urlaubsrückstellung"));
}

TEST_F(CostCentreTabs, PlanZeroShowsZeroPercent)
{
    // Removing every PLAN and APLAN posting of K3000 makes the plan zero, so each percentage
    // footer divides by zero. The test expects 0.00 % in that case.
    client.exec(QStringLiteral("delete from K_AUTOBUCH where KTNR = 'K3000' and KOSTENDEF in ('PLAN', 'APLAN')"));
    TKKostenstellen& f = openOn(3000);
    EXPECT_EQ(f.CostFooter2Texts().at(2), QStringLiteral("0.00 %"));
    selectCode(*f.ED_Spalten, 6);
    f.LoadCosts();
    EXPECT_EQ(f.CostFooter2Texts().at(2), QStringLiteral("0.00 %"));
}

TEST_F(CostCentreTabs, ChildrenWithTheirDegreeOfEmployment)
{
    TKKostenstellen& f = openOn(3000);
    QMap<int, double> grad;
    QMap<int, QString> names;
    // TA_Plaetze holds one row per child cost centre. Each child's degree of employment is read by
    // its KSTNR.
    for (f.TA_Plaetze->First(); !f.TA_Plaetze->Eof(); f.TA_Plaetze->Next()) {
        const int nr = int(f.TA_Plaetze->FieldByName(QStringLiteral("KSTNR")).AsFloat());
        grad.insert(nr, f.TA_Plaetze->FieldByName(QStringLiteral("BGGRAD")).AsFloat());
        names.insert(nr, f.TA_Plaetze->FieldByName(QStringLiteral("LEISTBEZ")).AsString());
    }
    // Manual actual quantities and the demo's ident postings (kind I) against the plan.
    EXPECT_EQ(grad, (QMap<int, double>{{3100, 230.0}, {3200, 140.0}}));
    EXPECT_EQ(names.value(3200), QStringLiteral("Maschinenstunden"));
    f.TA_Plaetze->First();
    // OpenChild acts on the current row, here the first child, K3100. Its command carries that
    // account and the whole-year months.
    f.OpenChild();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().name, QStringLiteral("ShowQuantityOverview"));
    EXPECT_EQ(commands.back().start, QStringLiteral("leistnr=1\r\nktnr=K3100\r\nVonMonat=202601\r\nBisMonat=202613"));
}

TEST_F(CostCentreTabs, PlanKindsAndEditorLines)
{
    TKKostenstellen& f = openOn(3000);
    using Rows = QMap<int, std::array<double, 3>>;
    // Plan columns: wages variable 8000 × 12 = 96000, fixed 4000 × 12 = 48000, total 144000. Rent
    // is all fixed: 3000 × 12 = 36000.
    EXPECT_EQ(costRows(*f.TA_Planung), (Rows{{4000, {96000, 48000, 144000}}, {4200, {0, 36000, 36000}}}));
    selectCode(*f.ED_Plan, 2);
    f.LoadPlan();
    EXPECT_EQ(costRows(*f.TA_Planung), (Rows{{4000, {100800, 50400, 151200}}}));
    selectCode(*f.ED_Plan, 3);
    f.LoadPlan();
    EXPECT_EQ(costRows(*f.TA_Planung)[4900], (std::array<double, 3>{0, 1650, -1650}));

    selectCode(*f.ED_Plan, 2);
    f.LoadPlan();
    // OpenPlan passes the current cost type and the plan kind chosen on ED_Plan, which is APLAN
    // for code 2.
    f.OpenPlan();
    EXPECT_EQ(commands.back().name, QStringLiteral("ShowPeriodPlanning"));
    EXPECT_EQ(commands.back().start, QStringLiteral("ktnr=K3000\r\nkoartnr=4000\r\nKostendef=APLAN"));

    // Add: a cancelled lookup adds nothing; a chosen cost type goes to the plan editor.
    commands.clear();
    // With no reply registered, the lookup counts as cancelled. Only the lookup command is
    // recorded.
    f.AddPlan();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].name, QStringLiteral("zqGridBtn.dll"));
    EXPECT_TRUE(commands[0].start.startsWith(QStringLiteral("Return=koartnr=koartnr\r\nDialog=Koart\r\nLeft=")));
    // The reply supplies koartnr=4100. AddPlan then opens the period planning with that cost type
    // first in its start string.
    replies.insert(QStringLiteral("zqGridBtn.dll"), QStringLiteral("koartnr=4100"));
    f.AddPlan();
    EXPECT_EQ(commands.back().name, QStringLiteral("ShowPeriodPlanning"));
    EXPECT_EQ(commands.back().start, QStringLiteral("koartnr=4100\r\nktnr=K3000\r\nKostendef=APLAN"));
}

TEST_F(CostCentreTabs, DeletingThePlanYearKeepsTheClosingPeriod)
{
    // Adds a plan row for month 202613 next to the twelve monthly rows, which gives 13 rows to
    // count before the delete.
    client.exec(QStringLiteral("execute procedure BRQ_VAMO_INSERT_PLAN ('K3000', 4200, 202613, 50, 0, 'PLAN')"));
    TKKostenstellen& f = openOn(3000);
    ASSERT_TRUE(f.TA_Planung->Locate(QStringLiteral("KOARTNR"), 4200));
    const QString count = QStringLiteral("select count(*) from K_AUTOBUCH where KTNR = 'K3000' and KOARTNR = 4200 "
                                         "and KOSTENDEF = 'PLAN'");
    // Cancel still shows message KOSTENSTELLEN_001, which names the year, but deletes nothing.
    answer = mrCancel; // the question closed: nothing
    f.DeletePlanYear();
    EXPECT_EQ(messages.back().key, QStringLiteral("KOSTENSTELLEN_001"));
    EXPECT_TRUE(messages.back().text.contains(QStringLiteral("2026")));
    EXPECT_EQ(client.value(count).toInt(), 13);
    answer = mrYes;
    ASSERT_TRUE(f.TA_Planung->Locate(QStringLiteral("KOARTNR"), 4200));
    f.DeletePlanYear();
    // After a yes, only the 202613 row of cost type 4200 remains, and the wages plan of 4000 keeps
    // all its 12 rows.
    EXPECT_EQ(client.value(count).toInt(), 1);
    EXPECT_EQ(client.value(count + QStringLiteral(" and MONAT = 202613")).toInt(), 1);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_AUTOBUCH where KTNR = 'K3000' and KOARTNR = 4000 and KOSTENDEF = 'PLAN'")).toInt(), 12);
}

TEST_F(CostCentreTabs, ActivitiesAddAndDeleteKeepIdentQuantities)
{
    client.exec(QStringLiteral("insert into K_MENGEN (SATZART, KTNR, LEISTNR, EMPFKTNR, MONAT, JOURNALNR, PLANMENGE, "
                               "ISTMENGE) values ('I', 'K3200', 2, '', 202602, 77, 0, 5)"));
    TKKostenstellen& f = openOn(3200);
    ASSERT_FALSE(f.TA_Leistung->IsEmpty());
    EXPECT_TRUE(f.TA_Leistung->TreeMode());
    // Last puts the cursor on a row below the activity type. DeleteActivity still works on the
    // type's node.
    f.TA_Leistung->Last(); // a row below the activity type: the delete moves to the type's node
    f.DeleteActivity();
    EXPECT_EQ(messages.back().key, QStringLiteral("KOSTENSTELLEN_005"));
    EXPECT_TRUE(messages.back().text.contains(QStringLiteral("Montage")));
    const QString rows = QStringLiteral("select count(*) from K_MENGEN where KTNR = 'K3200' and LEISTNR = 2 and SATZART = ");
    EXPECT_EQ(client.value(rows + QStringLiteral("'L'")).toInt(), 0);
    EXPECT_EQ(client.value(rows + QStringLiteral("'I' and JOURNALNR = 77")).toInt(), 1);

    // Add: the sender row of the chosen activity type, then the quantity editor.
    replies.insert(QStringLiteral("zqGridBtn.dll"), QStringLiteral("leistnr=3"));
    f.AddActivity();
    EXPECT_EQ(commands.back().name, QStringLiteral("TFMengenBearbeitung"));
    EXPECT_EQ(commands.back().start, QStringLiteral("leistnr=3\r\nktnr=K3200"));
    // The sum of the two counts only shows that adding activity type 3 wrote at least one row to
    // K_LEISTVOR or K_MENGEN.
    EXPECT_GT(client.value(QStringLiteral("select count(*) from K_LEISTVOR where KTNR = 'K3200' and LEISTNR = 3")).toInt()
                  + client.value(QStringLiteral("select count(*) from K_MENGEN where KTNR = 'K3200' and LEISTNR = 3")).toInt(),
              0);
}

TEST_F(CostCentreTabs, AllocationTreeOfTheSurchargeAndItsDelete)
{
    TKKostenstellen& f = openOn(3000);
    const auto* z = f.allocationTab(QLatin1Char('Z'));
    ASSERT_NE(z, nullptr);
    // KEYVAL identifies the tree row. Each action below locates it again before it runs, because
    // the call before it may have moved the cursor.
    ASSERT_TRUE(z->table->Locate(QStringLiteral("KEYVAL"), QStringLiteral("verrtabnr=1")));
    f.AddAllocationRow(QLatin1Char('Z'));
    EXPECT_EQ(commands.back().name, QStringLiteral("ShowAllocationRowEditor"));
    EXPECT_EQ(commands.back().start, QStringLiteral("KzVerrech=Z\r\nStartArt=Insert\r\nKtnr=K3000"));
    ASSERT_TRUE(z->table->Locate(QStringLiteral("KEYVAL"), QStringLiteral("verrtabnr=1")));
    f.OpenAllocationRow(QLatin1Char('Z'));
    EXPECT_EQ(commands.back().start, QStringLiteral("KzVerrech=Z\r\nStartArt=Update\r\nKalkNr=1\r\nKtnr=K3000"));
    ASSERT_TRUE(z->table->Locate(QStringLiteral("KEYVAL"), QStringLiteral("verrtabnr=1")));
    // Answering no leaves the single K_VERRTAB row of K3000 in place.
    answer = mrNo;
    f.DeleteAllocationNode(QLatin1Char('Z'));
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_VERRTAB where KTNR = 'K3000'")).toInt(), 1);
    answer = mrYes;
    ASSERT_TRUE(z->table->Locate(QStringLiteral("KEYVAL"), QStringLiteral("verrtabnr=1")));
    f.DeleteAllocationNode(QLatin1Char('Z'));
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_VERRTAB where KTNR = 'K3000'")).toInt(), 0);
    // Deleting the node also brings KST.ANZZUSCH down to 0.
    EXPECT_EQ(client.value(QStringLiteral("select ANZZUSCH from KST where KSTNR = 3000")).toInt(), 0);
}

TEST_F(CostCentreTabs, CostsDrillDownLines)
{
    TKKostenstellen& f = openOn(3000);
    ASSERT_TRUE(f.TA_Kosten->Locate(QStringLiteral("KOARTNR"), 4200));
    f.OpenCosts();
    EXPECT_EQ(commands.back().name, QStringLiteral("TKKostenProPeriode"));
    // The drill-down passes the current column and cost codes, the account, the cost type, the
    // origin and the month range.
    EXPECT_EQ(commands.back().start, QStringLiteral("KostenNr=0\r\nSpalteNr=1\r\nKost1=1\r\nKost2=4\r\nKtnr=K3000\r\n"
                                                    "Koartnr=4200\r\nHerkunft=F\r\nVonMonat=202601\r\nBisMonat=202613"));
}

TEST_F(CostCentreTabs, CalculationNodeDeleteKeepsOtherAccountsAndKinds)
{
    // Calculation 1 also holds a surcharge row of another account and an allocation row of this account.
    client.exec(QStringLiteral("insert into K_VERRTAB (KALKNR, VERRTABNR, KZBERECH, KZVERRECH, VERRECHNR, KTNR, KOARTNR) "
                               "values (1, 2, 'J', 'Z', 1, 'K3100', 4000)"));
    // Calculation 1 now holds a row of another account (K3100) and an R row of this account, next
    // to K3000's Z rows.
    client.exec(QStringLiteral("insert into K_VERRTAB (KALKNR, VERRTABNR, KZBERECH, KZVERRECH, VERRECHNR, KTNR, KOARTNR) "
                               "values (1, 3, 'J', 'R', 1, 'K3000', 4000)"));
    TKKostenstellen& f = openOn(3000);
    const auto* z = f.allocationTab(QLatin1Char('Z'));
    ASSERT_NE(z, nullptr);
    ASSERT_TRUE(z->table->Locate(QStringLiteral("OWNER"), QStringLiteral("ZK1")));
    EXPECT_TRUE(z->table->FieldByName(QStringLiteral("FUNKTION")).AsString().startsWith(QStringLiteral("Kalkulation 1")));
    answer = mrYes;
    // The Delete key on the grid of the Z tab runs the node delete, and the mrYes answer above
    // confirms it.
    QTest::keyClick(z->grid, Qt::Key_Delete);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_VERRTAB where KTNR = 'K3000' and KZVERRECH = 'Z'")).toInt(), 0);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_VERRTAB where KTNR = 'K3100' and KZVERRECH = 'Z'")).toInt(), 1);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_VERRTAB where KTNR = 'K3000' and KZVERRECH = 'R'")).toInt(), 1);
}
