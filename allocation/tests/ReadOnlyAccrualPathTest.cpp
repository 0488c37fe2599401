// The accrual path of a read-only cost centre: the operator at "3 - Nur Lesen" opens cost centre 3100's accrual
// row (Return: the row editor), from it the accrual definitions ("&Bearbeitung Abgrenzung") and from those the
// plan of the accrual ("&Bearbeitung": the plan editor). Every level shows at level 3; what is typed there, the
// bars' check marks and the Ja of every closing question store nothing. The closing questions of the plan editor
// and of the row editor ask nothing at that level, and their Ja stores nothing: a plan editor opened on a plan
// without presets row, and a row editor that took over another definition's number from the definitions.
#include "allocation/definitions/TFAbgrenzung.h"
#include "allocation/rows/TFILVBearbeitung.h"
#include "allocation/tests/ReadOnlyEditors.h"
#include "framework/controls/TsEdit.h"
#include "framework/core/Helpers.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "masterdata/kostenstellen/AccountForm.h"
#include "postings/plan/TKPeriodenPlanung.h"
#include "postings/tests/plan/GridCellTyping.h"

#include <QTabWidget>
#include <QToolButton>

using namespace vamo;
using namespace vamo::allocation::test;
using vamo::allocation::TFAbgrenzung;
using vamo::allocation::TFILVBearbeitung;
using vamo::postings::plan::TKPeriodenPlanung;

namespace {

class ReadOnlyAccrualPath : public ReadOnlyEditors {
protected:
    void SetUp() override
    {
        ReadOnlyEditors::SetUp();
        // A second accrual definition, of the plan-cost kind, to move to in the definitions.
        client.exec(QStringLiteral("insert into K_VERRECH (KZVERRECH, VERRECHNR, BEZEICH, KZVERTEIL, ANLBED) "
                                   "values ('A', 2, 'Weihnachtsgeld', '1', 'ADMIN')"));
    }

    // What the path could change: the accrual row, the definitions, the accrual's plan and its presets row, and
    // the plan and presets of the row's own account and cost type.
    std::string stored()
    {
        const auto text = [this](const char* sql) { return client.value(QLatin1String(sql)).toString(); };
        const QStringList texts{
            text("select VERRECHNR || '/' || coalesce(ABPERIODE, '') || '/' || coalesce(AENDBED, '') from K_VERRTAB "
                 "where KALKNR = 1 and VERRTABNR = 11"),
            text("select list(VERRECHNR || ':' || BEZEICH || ':' || coalesce(KZVERTEIL, '') || ':' || "
                 "coalesce(AENDBED, ''), ',') from K_VERRECH where KZVERRECH = 'A'"),
            text("select coalesce(sum(FIXKOST), 0) || '/' || coalesce(sum(VARKOST), 0) || '/' || count(*) from K_AUTOBUCH "
                 "where KTNR in ('A1', 'A2', 'K3100') and KOSTENDEF = 'PLAN' and JOURNALNR = 0"),
            text("select list(KTNR || ':' || KOARTNR || ':' || coalesce(ERFASART, '') || ':' || coalesce(PLANFIX, 0) || "
                 "':' || coalesce(AENDBED, '') || ':' || coalesce(AENDDATUM, ''), ',') from K_PLANVOR "
                 "where KTNR in ('A1', 'A2', 'K3100')")};
        return texts.join(QLatin1Char('\n')).toStdString();
    }

    // Opens cost centre 3100's accrual row from its tab with Return and drives the row editor.
    bool accrualRowEditor(masterdata::TKKostenstellen& f, const std::function<void(TFILVBearbeitung&)>& drive)
    {
        f.ShowTab(2);
        const auto* tab = f.allocationTab(QLatin1Char('A'));
        if (!tab)
            return false;
        f.PG_1->setCurrentWidget(tab->page);
        settleEditors(10);
        if (!tab->table->Active() || !tab->table->Locate(QStringLiteral("KEYVAL"), QStringLiteral("verrtabnr=11")))
            return false;
        return driveEditor<TFILVBearbeitung>(
            [&] {
                QApplication::setActiveWindow(&f);
                tab->grid->setFocus();
                QTest::keyClick(tab->grid, Qt::Key_Return);
            },
            [](TFILVBearbeitung& e) { return e.TA_Verrtab->Active() && !e.TA_Verrtab->IsEmpty(); }, drive);
    }

    // The row editor's "&Bearbeitung Abgrenzung": the accrual definitions of the row.
    static bool accrualDefinitions(TFILVBearbeitung& row, const std::function<void(TFAbgrenzung&)>& drive)
    {
        return driveEditor<TFAbgrenzung>(
            [&] { QTest::mouseClick(row.SB_Neuanlage, Qt::LeftButton); },
            [](TFAbgrenzung& d) { return d.TA_Verrech->Active() && (d.PlanView() || d.AccrualView()); }, drive);
    }

    // In the definitions, the next one (number 2): its number is what they answer when they close.
    static void moveToTheNextDefinition(TFAbgrenzung& d)
    {
        QApplication::setActiveWindow(&d);
        if (QWidget* next = d.pNavBar1->Button(QStringLiteral("NEXT")))
            QTest::mouseClick(next, Qt::LeftButton);
        settleEditors();
    }
};

class ReadOnlyCloseQuestions : public ReadOnlyAccrualPath {};

TEST_F(ReadOnlyAccrualPath, NoLevelOfTheAccrualPathStoresAnything)
{
    const std::string before = stored();
    int rowLevel = -1, definitionsLevel = -1, planLevel = -1;
    bool definitionsDriven = false, planDriven = false;
    costCentre(3100, [&](masterdata::TKKostenstellen& f) {
        EXPECT_TRUE(accrualRowEditor(f, [&](TFILVBearbeitung& row) {
            rowLevel = row.GetRecht();
            ASSERT_TRUE(row.SB_Neuanlage->isEnabled());
            definitionsDriven = accrualDefinitions(row, [&](TFAbgrenzung& d) {
                definitionsLevel = d.GetRecht();
                EXPECT_TRUE(d.AccrualPageShown());
                d.ED_Bezeich->setFocus();
                QTest::keyClick(d.ED_Bezeich, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(d.ED_Bezeich, QStringLiteral("Geaendert"));
                clickEditorSave(d.pNavBar1);
                planDriven = driveEditor<TKPeriodenPlanung>(
                    [&] {
                        QApplication::setActiveWindow(&d);
                        QTest::mouseClick(d.SB_Bearbeitung, Qt::LeftButton);
                    },
                    planEditorReady,
                    [&](TKPeriodenPlanung& p) {
                        planLevel = p.GetRecht();
                        EXPECT_EQ(sTextValue(p.StartValue, QStringLiteral("ktnr")), QStringLiteral("A1"));
                        if (p.GR_Kost->isEnabled())
                            vamo::test::typeIntoCell(*p.GR_Kost, 0, "fixkost", QStringLiteral("9500"));
                        QApplication::setActiveWindow(&p);
                        p.ED_BetragGes->setFocus();
                        QTest::keyClicks(p.ED_BetragGes, QStringLiteral("9500"));
                        clickEditorSave(p.NV_Verteil);
                    });
                moveToTheNextDefinition(d);
            });
            // The row editor's own fields and check mark.
            QApplication::setActiveWindow(&row);
            row.ED_Koart->setFocus();
            QTest::keyClick(row.ED_Koart, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(row.ED_Koart, QStringLiteral("4000"));
            row.ED_Verrechnr->setFocus();
            settleEditors();
            clickEditorSave(row.pNavBar1);
        }));
    });
    EXPECT_TRUE(definitionsDriven);
    EXPECT_TRUE(planDriven);
    EXPECT_EQ(rowLevel, 3);
    EXPECT_EQ(definitionsLevel, 3);
    EXPECT_EQ(planLevel, 3);
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(closingQuestions().isEmpty()) << closingQuestions().join(QLatin1Char('\n')).toStdString();
}

// The plan editor of cost centre 3000 and cost type 4000 opens on a plan without presets row: at a level that may
// insert, that row is new from the start; read only, none is started and typing changes no record.
TEST_F(ReadOnlyCloseQuestions, ThePlanEditorsCloseAsksNothingAndStoresNothing)
{
    const auto presets = [this] {
        return client.value(QStringLiteral("select count(*) from K_PLANVOR where KTNR = 'K3000' and KOARTNR = 4000")).toInt();
    };
    const auto plan = [this] {
        return client
            .value(QStringLiteral("select coalesce(sum(FIXKOST), 0) || '/' || count(*) from K_AUTOBUCH where KTNR = 'K3000' "
                                  "and KOARTNR = 4000 and KOSTENDEF = 'PLAN'"))
            .toString();
    };
    ASSERT_EQ(presets(), 0);
    const QString planBefore = plan();
    int level = -1;
    bool changed = false;
    costCentre3000([&](masterdata::TKKostenstellen& f) {
        EXPECT_TRUE(drivePlanEditorOf4000(f, [&](TKPeriodenPlanung& p) {
            level = p.GetRecht();
            p.ED_BetragGes->setFocus();
            QTest::keyClicks(p.ED_BetragGes, QStringLiteral("9500"));
            settleEditors();
            changed = p.TA_PLANVOR->State() == dsInsert || p.TA_PLANVOR->State() == dsEdit;
            shown.clear();
            // The driver closes the editor now, as the window's close button does.
        }));
    });
    EXPECT_EQ(level, 3);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(closingQuestions().isEmpty()) << closingQuestions().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(presets(), 0);
    EXPECT_EQ(plan(), planBefore);
}

// The row editor takes over the number of the definition current when the definitions close: a change of its
// record, thrown away when the read-only editor closes.
TEST_F(ReadOnlyCloseQuestions, TheRowEditorsCloseAsksNothingAndStoresNothing)
{
    const std::string before = stored();
    int level = -1;
    QString takenOver;
    bool changed = false;
    costCentre(3100, [&](masterdata::TKKostenstellen& f) {
        EXPECT_TRUE(accrualRowEditor(f, [&](TFILVBearbeitung& row) {
            level = row.GetRecht();
            EXPECT_TRUE(accrualDefinitions(row, [](TFAbgrenzung& d) { moveToTheNextDefinition(d); }));
            settleEditors();
            takenOver = row.TA_Verrtab->FieldByName(QStringLiteral("verrechnr")).AsString();
            changed = row.TA_Verrtab->State() == dsEdit;
            shown.clear();
        }));
    });
    EXPECT_EQ(level, 3);
    EXPECT_EQ(takenOver, QStringLiteral("2"));
    EXPECT_TRUE(changed);
    EXPECT_TRUE(closingQuestions().isEmpty()) << closingQuestions().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(stored(), before);
}

} // namespace
