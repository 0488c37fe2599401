// An editor opened from a form never has more rights than that form: an operator of a group that reaches
// "Kostenstellen" and "Kontierschlüssel" at "3 - Nur Lesen" opens, from the menu, cost centre 3000's plan row
// (double click: the period editor), its surcharge row (Return: the row editor) and the account-assignment key's
// distribution (Return: the distribution editor). Each editor shows at level 3; what the operator types there and
// the bar's check mark store nothing (every question is answered Ja). Del on the plan row and Ins on the surcharge
// tab, which delete and add, do nothing at that level. The plan presets opened from the plan editor show at level
// 3 and store nothing either. Ins and Del on the attachment lists of cost types and activity types change nothing
// at "2 - Ändern". The accrual path and the editors' own closing questions: ReadOnlyAccrualPathTest.cpp.
#include "allocation/definitions/TFVerteilung.h"
#include "allocation/rows/TFILVBearbeitung.h"
#include "allocation/tests/ReadOnlyEditors.h"
#include "framework/controls/TsEdit.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "framework/lookup/GridButton.h"
#include "masterdata/kontier/TKKontierschluessel.h"
#include "masterdata/kostenarten/TKKostenarten.h"
#include "masterdata/leistungsarten/TKLeistungsarten.h"
#include "masterdata/pattern/TMasterForm.h"
#include "postings/plan/TKPeriodenPlanung.h"
#include "postings/plan/TPlanVoreinstellungen.h"
#include "postings/tests/plan/GridCellTyping.h"

#include <QAbstractButton>
#include <QTabWidget>
#include <tuple>

using namespace vamo;
using namespace vamo::allocation::test;

namespace {

QString planOfAccount(vamo::test::ClientDb& client)
{
    return client
        .value(QStringLiteral("select sum(FIXKOST) || '/' || count(*) from K_AUTOBUCH where KTNR = 'K3000' and KOARTNR = 4000 "
                              "and KOSTENDEF = 'PLAN'"))
        .toString();
}

QString surchargeRow(vamo::test::ClientDb& client)
{
    return client
        .value(QStringLiteral("select coalesce(ABPERIODE, '') || '/' || coalesce(BISPERIODE, '') || '/' || "
                              "coalesce(AENDBED, '') from K_VERRTAB where KALKNR = 1 and VERRTABNR = 1"))
        .toString();
}

// The cost centre's surcharge tab shown, on its row of surcharge table 1; null (and a failure) where it is not.
const masterdata::TAccountForm::AllocationTab* surchargeTab(masterdata::TKKostenstellen& f)
{
    f.ShowTab(2);
    const auto* z = f.allocationTab(QLatin1Char('Z'));
    if (!z) {
        ADD_FAILURE() << "no surcharge tab";
        return nullptr;
    }
    f.PG_1->setCurrentWidget(z->page);
    settleEditors(10);
    if (!z->table->Active() || !z->table->Locate(QStringLiteral("KEYVAL"), QStringLiteral("verrtabnr=1"))) {
        ADD_FAILURE() << "the surcharge tab does not show the row of surcharge table 1";
        return nullptr;
    }
    return z;
}

QString distributionName(vamo::test::ClientDb& client)
{
    return client.value(QStringLiteral("select BEZEICH from K_VERRECH where KZVERRECH = 'V' and VERRECHNR = 1"))
        .toString()
        .trimmed();
}

TEST_F(ReadOnlyEditors, ThePlanEditorOfAReadOnlyCostCentreStoresNothing)
{
    const QString before = planOfAccount(client);
    int recht = -1;
    costCentre3000([&](masterdata::TKKostenstellen& f) {
        EXPECT_TRUE(drivePlanEditorOf4000(f, [&](postings::plan::TKPeriodenPlanung& e) {
            settleEditors();
            recht = e.GetRecht();
            if (e.GR_Kost->isEnabled())
                vamo::test::typeIntoCell(*e.GR_Kost, 0, "fixkost", QStringLiteral("9500"));
            QApplication::setActiveWindow(&e);
            e.ED_BetragGes->setFocus();
            QTest::keyClicks(e.ED_BetragGes, QStringLiteral("9500"));
            clickEditorSave(e.NV_Verteil);
        }));
        // Del on the plan row deletes the year's plan only where the level allows a delete; Ja is the answer.
        shown.clear();
        f.GR_Planung->setFocus();
        QTest::keyClick(f.GR_Planung, Qt::Key_Delete);
        settleEditors();
        EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    });
    EXPECT_EQ(recht, 3);
    EXPECT_EQ(planOfAccount(client), before);
}

TEST_F(ReadOnlyEditors, TheSurchargeEditorOfAReadOnlyCostCentreStoresNothing)
{
    const QString before = surchargeRow(client);
    int recht = -1;
    costCentre3000([&](masterdata::TKKostenstellen& f) {
        const auto* z = surchargeTab(f);
        ASSERT_NE(z, nullptr);
        EXPECT_TRUE(driveEditor<allocation::TFILVBearbeitung>(
            [&] {
                z->grid->setFocus();
                QTest::keyClick(z->grid, Qt::Key_Return);
            },
            [&](allocation::TFILVBearbeitung& e) {
                settleEditors();
                recht = e.GetRecht();
                QApplication::setActiveWindow(&e);
                e.ED_GueltigAb->setFocus();
                QTest::keyClick(e.ED_GueltigAb, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(e.ED_GueltigAb, QStringLiteral("012026"));
                e.ED_GueltigBis->setFocus();
                settleEditors();
                clickEditorSave(e.pNavBar1);
            }));
        // Ins on the tab opens no new row at the read-only level either.
        bool added = driveEditor<allocation::TFILVBearbeitung>(
            [&] {
                z->grid->setFocus();
                QTest::keyClick(z->grid, Qt::Key_Insert);
            },
            [](allocation::TFILVBearbeitung&) {});
        EXPECT_FALSE(added);
    });
    EXPECT_EQ(recht, 3);
    EXPECT_EQ(surchargeRow(client), before);
}

// The ".." buttons of the read-only row editor ("Zuschlag ändern") open no list whose choice it could not take:
// the lookup service, not the test, answers them here, and neither a list nor a message shows.
TEST_F(ReadOnlyEditors, TheRowEditorsLookupsDoNotOpenAtTheReadOnlyLevel)
{
    menu->answer = [](const CommandRequest& r, QString&) {
        return r.Name.endsWith(QStringLiteral(".dll"), Qt::CaseInsensitive)
               && r.Name.compare(QLatin1String("zqGridBtn.dll"), Qt::CaseInsensitive) != 0;
    };
    const QString before = surchargeRow(client);
    QStringList opened;
    costCentre3000([&](masterdata::TKKostenstellen& f) {
        const auto* z = surchargeTab(f);
        ASSERT_NE(z, nullptr);
        EXPECT_TRUE(driveEditor<allocation::TFILVBearbeitung>(
            [&] {
                z->grid->setFocus();
                QTest::keyClick(z->grid, Qt::Key_Return);
            },
            [&](allocation::TFILVBearbeitung& e) {
                settleEditors();
                EXPECT_EQ(e.GetRecht(), 3);
                for (TsEdit* edit : {e.ED_Verrechnr, e.ED_Ktnr, e.ED_Koart}) {
                    auto* button = edit->findChild<QAbstractButton*>();
                    ASSERT_NE(button, nullptr) << edit->objectName().toStdString();
                    QApplication::setActiveWindow(&e);
                    shown.clear();
                    if (vamo::test::driveModal<lookup::TFGridButton>(
                            [&] { QTest::mouseClick(button, Qt::LeftButton); }, [](lookup::TFGridButton&) {}))
                        opened << edit->objectName();
                    settleEditors();
                    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
                }
            }));
    });
    EXPECT_EQ(opened, QStringList());
    EXPECT_EQ(surchargeRow(client), before);
}

TEST_F(ReadOnlyEditors, TheDistributionOfAReadOnlyAccountAssignmentKeyStoresNothing)
{
    const QString before = distributionName(client);
    int recht = -1;
    bool driven = false;
    ASSERT_TRUE(menu->choose(QStringLiteral("Kontierschlüssel"), QStringLiteral("TKKontierschluessel"), [&](forms::TsForm& f) {
        auto* keys = qobject_cast<masterdata::TKKontierschluessel*>(&f);
        ASSERT_NE(keys, nullptr);
        EXPECT_EQ(keys->GetRecht(), 3);
        ASSERT_TRUE(keys->TA_Verteil->Locate(QStringLiteral("OWNER"), QStringLiteral("V1")));
        driven = driveEditor<allocation::TFVerteilung>(
            [&] {
                QApplication::setActiveWindow(keys);
                keys->GR_Verteilung->setFocus();
                QTest::keyClick(keys->GR_Verteilung, Qt::Key_Return);
            },
            [&](allocation::TFVerteilung& e) {
                settleEditors(10);
                recht = e.GetRecht();
                QApplication::setActiveWindow(&e);
                e.ED_Bezeich->setFocus();
                QTest::keyClick(e.ED_Bezeich, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(e.ED_Bezeich, QStringLiteral("Geaendert"));
                settleEditors();
                QTest::keyClick(e.ED_Bezeich, Qt::Key_S, Qt::ControlModifier);
                settleEditors();
            });
    }));
    EXPECT_TRUE(driven);
    EXPECT_EQ(recht, 3);
    EXPECT_EQ(distributionName(client), before);
}

// The plan presets, opened from the read-only plan editor, are read only: a method typed into them, their check
// mark and the Ja of their closing question store nothing.
TEST_F(ReadOnlyEditors, ThePlanPresetsOfAReadOnlyPlanEditorStoreNothing)
{
    const auto presets = [this] {
        return client.value(QStringLiteral("select coalesce(PPLANART, '') || '/' || coalesce(PMONATJAHR, '') from K_BASIS")).toString();
    };
    const QString before = presets();
    int recht = -1;
    costCentre3000([&](masterdata::TKKostenstellen& f) {
        EXPECT_TRUE(drivePlanEditorOf4000(f, [&](postings::plan::TKPeriodenPlanung& e) {
            settleEditors();
            QApplication::setActiveWindow(&e);
            EXPECT_TRUE(driveEditor<postings::plan::TPlanVoreinstellungen>(
                [&] { QTest::mouseClick(e.SB_Vorgabe, Qt::LeftButton); },
                [&](postings::plan::TPlanVoreinstellungen& p) {
                    settleEditors(10);
                    recht = p.GetRecht();
                    QApplication::setActiveWindow(&p);
                    p.ED_Einstell->setFocus();
                    QTest::keyClick(p.ED_Einstell, Qt::Key_S);
                    settleEditors();
                    clickEditorSave(p.NV_Verteil);
                }));
        }));
    });
    EXPECT_EQ(recht, 3);
    EXPECT_EQ(presets(), before);
}

// A master-data form with an attachment list, opened from the menu at "2 - Ändern".
struct AttachmentCase {
    const char* caption;
    const char* formClass;
    const char* table;
    const char* keyField;
    int key;
};

class ReadOnlyAttachments : public ReadOnlyEditors, public ::testing::WithParamInterface<AttachmentCase> {};

// Ins and Del in the attachment list add and delete only where the form's level allows an insert (1) and a
// delete (0), as the bar's buttons do: at "2 - Ändern" the archive is not called, nothing is asked, the stored
// list stays.
TEST_P(ReadOnlyAttachments, InsAndDelChangeNothingAtTheChangeLevel)
{
    const AttachmentCase c = GetParam();
    const QString stored = QStringLiteral("select ANLAGE from %1 where %2 = %3")
                               .arg(QLatin1String(c.table), QLatin1String(c.keyField)).arg(c.key);
    int archiveCalls = 0;
    menu->answer = [&](const CommandRequest& r, QString& result) {
        if (r.Name.startsWith(QStringLiteral("zqArchiv"), Qt::CaseInsensitive)) {
            ++archiveCalls;
            result = QStringLiteral("LfdNr=7\r\nBetreff=Neu-Sieben\r\n");
        }
        return r.Name.endsWith(QStringLiteral(".dll"), Qt::CaseInsensitive);
    };
    QString before;
    bool driven = false;
    ASSERT_TRUE(menu->choose(QString::fromUtf8(c.caption), QLatin1String(c.formClass), [&](forms::TsForm& f) {
        EXPECT_EQ(f.GetRecht(), 2);
        auto* form = qobject_cast<masterdata::TMasterForm*>(&f);
        TDataSet* record = nullptr;
        TMemTable* list = nullptr;
        grid::TsGrid* grid = nullptr;
        QTabWidget* pages = nullptr;
        if (auto* k = qobject_cast<masterdata::TKKostenarten*>(&f))
            std::tie(record, list, grid, pages) = std::tuple(k->TA_Koart, k->TA_Archiv, k->GR_Doku, k->PG_1);
        else if (auto* l = qobject_cast<masterdata::TKLeistungsarten*>(&f))
            std::tie(record, list, grid, pages) = std::tuple(l->TA_Lart, l->TA_Archiv, l->GR_Doku, l->PG_1);
        ASSERT_TRUE(form && record && list && grid && pages);
        ASSERT_TRUE(record->Locate(QLatin1String(c.keyField), c.key));
        settleEditors();
        list->Append();
        list->FieldByName(QStringLiteral("Lfdnr")).SetAsInteger(1);
        list->FieldByName(QStringLiteral("Betreff")).SetAsString(QStringLiteral("Rechnung-Eins"));
        list->Post();
        dm->StoreAttachments(*list, *record);
        before = client.value(stored).toString();
        ASSERT_TRUE(before.contains(QStringLiteral("Rechnung-Eins")));
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i)->isAncestorOf(grid))
                form->ShowTab(i + 1);
        settleEditors();
        ASSERT_TRUE(list->Locate(QStringLiteral("Lfdnr"), 1));
        QApplication::setActiveWindow(&f);
        grid->setFocus();
        shown.clear();
        QTest::keyClick(grid, Qt::Key_Delete);
        settleEditors();
        QTest::keyClick(grid, Qt::Key_Insert);
        settleEditors();
        driven = true;
    }));
    EXPECT_TRUE(driven);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(archiveCalls, 0);
    EXPECT_EQ(client.value(stored).toString(), before);
}

INSTANTIATE_TEST_SUITE_P(CostAndActivityTypes, ReadOnlyAttachments,
                         ::testing::Values(AttachmentCase{"Kostenarten", "TKKostenarten", "KOART", "KOARTNR", 4000},
                                           AttachmentCase{"Leistungsarten", "TKLeistungsarten", "K_LEISTUNG", "LEISTNR", 2}),
                         [](const auto& info) { return std::string(info.param.formClass); });

} // namespace
