// An editor opened from a form never has more rights than that form: an operator of a group that reaches
// "Kostenstellen" and "Kontierschlüssel" at "3 - Nur Lesen" opens, from the menu, cost centre 3000's plan row
// (double click: the period editor), its surcharge row (Return: the row editor) and the account-assignment key's
// distribution (Return: the distribution editor). Each editor shows at level 3; what the operator types there, the
// bar's check mark and the Ja of the closing question store nothing. Del on the plan row and Ins on the surcharge
// tab, which delete and add, do nothing at that level. The same holds for what those editors open themselves (the
// accrual definitions and their plan, the plan presets), for their own closing question, and for Ins and Del on the
// attachment lists of cost types and activity types at "2 - Ändern".
#include "admin/logon/OperatorTable.h"
#include "admin/menu/MenuText.h"
#include "admin/newclient/DemoData.h"
#include "allocation/definitions/TFAbgrenzung.h"
#include "allocation/definitions/TFVerteilung.h"
#include "allocation/rows/TFILVBearbeitung.h"
#include "allocation/tests/AllocationMenu.h"
#include "framework/controls/TsEdit.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "masterdata/kontier/TKKontierschluessel.h"
#include "masterdata/kostenarten/TKKostenarten.h"
#include "masterdata/kostenstellen/TKKostenstellen.h"
#include "masterdata/leistungsarten/TKLeistungsarten.h"
#include "masterdata/pattern/TMasterForm.h"
#include "postings/plan/TKPeriodenPlanung.h"
#include "postings/plan/TPlanVoreinstellungen.h"
#include "postings/tests/plan/GridCellTyping.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "tests/client/ClientDb.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTabWidget>
#include <QTimer>
#include <tuple>
#include <gtest/gtest.h>

using namespace vamo;

namespace {

const QString readOnlyGroup = QStringLiteral("TEST'G");
const QString readOnlyOperator = QStringLiteral("TESTE");

void settleEditors(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
}

// The shipped menu with these levels on the lines of these forms.
QString restrictedMenu(const QList<std::pair<QString, int>>& levels)
{
    QStringList lines = vamo::test::MenuWindow::shippedMenu();
    for (QString& line : lines)
        for (const auto& [c, level] : levels)
            line.replace(QLatin1Char('"') + c + QStringLiteral("||||\",,0,"),
                         QLatin1Char('"') + c + QStringLiteral("||||\",,%1,").arg(level));
    return lines.join(QStringLiteral("\r\n"));
}

// Runs `drive` once on the first visible editor of class T, then closes it; `open` is the operator's action that
// opens it modally.
template <class T>
bool driveEditor(const std::function<void()>& open, const std::function<void(T&)>& drive)
{
    bool seen = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* editor = qobject_cast<T*>(w);
            if (!editor || !editor->isVisible() || seen)
                continue;
            seen = true;
            timer.stop();
            QPointer<T> guard(editor);
            drive(*editor);
            if (guard && guard->isVisible())
                guard->close();
            return;
        }
    });
    timer.start();
    open();
    timer.stop();
    return seen;
}

class ReadOnlyEditors : public ::testing::Test {
protected:
    void SetUp() override
    {
        TBasisDefs& defs = BasisDefs();
        defs.Database = &client.db();
        defs.SetValue(QStringLiteral("ProgName"), QStringLiteral("VAMO"));
        defs.SetValue(QStringLiteral("BED_PROG"), QStringLiteral("TESTE_VAMO"));
        client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, F1, F2, W1, W2, W3, W4) values "
                                   "('TI', 'KST', '', '', 'Kostenstellen', 'KSTNR', '1', '999999999999', '0', '1')"));
        newclient::InsertDemoData(client.db(), QDate(2026, 6, 15));
        dm = std::make_unique<datamodule::TDM_Vamo>(defs, &client.db());
        registration = std::make_unique<datamodule::DM_VamoRegistration>(*dm);
        dm->LoadClientSettings();
        // Every question is answered Ja: the closing question's Ja among them.
        setMessageSeam([this](const MessageRequest& r) {
            shown << r.key + QLatin1Char(':') + r.text;
            return int(mrYes);
        });
        const QString menuText = restrictedMenu({{QStringLiteral("TKKostenstellen"), 3},
                                                 {QStringLiteral("TKKontierschluessel"), 3},
                                                 {QStringLiteral("TKKostenarten"), 2},
                                                 {QStringLiteral("TKLeistungsarten"), 2}});
        client.exec(QStringLiteral("insert into MENUES (PROGRAMM, GRUPPE, MENUEMEMO) values ('VAMO', ?, ?)"),
                    {readOnlyGroup, menuText});
        logon::InsertOperator(client.db(), QStringLiteral("VAMO"), readOnlyOperator, QStringLiteral("Test"), readOnlyGroup,
                              QStringLiteral("geheim"));
        defs.SetValue(QStringLiteral("BEDNAME"), readOnlyOperator);
        menu = std::make_unique<vamo::test::MenuWindow>(allocation::test::allocationFormRegistry(),
                                                        menu::splitLines(menuText));
        defs.SetValue(QStringLiteral("Bedname"), readOnlyOperator);
        defs.SetValue(QStringLiteral("Gruppe"), readOnlyGroup);
        defs.List(QStringLiteral("Rechte")).clear();
        menu->window().LoadMenue();
        menu->answer = [](const CommandRequest& r, QString&) {
            return r.Name.endsWith(QStringLiteral(".dll"), Qt::CaseInsensitive);
        };
    }
    void TearDown() override
    {
        menu.reset();
        setMessageSeam({});
        registration.reset();
        dm.reset();
        BasisDefs().Database = nullptr;
    }

    // Opens cost centre 3000 from the menu and runs `drive` on it.
    void costCentre3000(const std::function<void(masterdata::TKKostenstellen&)>& drive) { costCentre(3000, drive); }
    void costCentre(int kstnr, const std::function<void(masterdata::TKKostenstellen&)>& drive)
    {
        bool driven = false;
        ASSERT_TRUE(menu->choose(QStringLiteral("Kostenstellen"), QStringLiteral("TKKostenstellen"), [&](forms::TsForm& f) {
            auto* form = qobject_cast<masterdata::TKKostenstellen*>(&f);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->GetRecht(), 3);
            ASSERT_TRUE(form->TA_Kst->Locate(QStringLiteral("KSTNR"), kstnr));
            settleEditors();
            QApplication::setActiveWindow(form);
            QTest::mouseDClick(form->GR_Auswahl->viewport(), Qt::LeftButton, {},
                               form->GR_Auswahl->visualRect(form->GR_Auswahl->currentIndex()).center());
            settleEditors();
            driven = true;
            drive(*form);
        }));
        EXPECT_TRUE(driven);
    }

    QString planOfAccount()
    {
        return client
            .value(QStringLiteral("select sum(FIXKOST) || '/' || count(*) from K_AUTOBUCH where KTNR = 'K3000' and KOARTNR = 4000 "
                                  "and KOSTENDEF = 'PLAN'"))
            .toString();
    }
    QString surchargeRow()
    {
        return client
            .value(QStringLiteral("select coalesce(ABPERIODE, '') || '/' || coalesce(BISPERIODE, '') || '/' || "
                                  "coalesce(AENDBED, '') from K_VERRTAB where KALKNR = 1 and VERRTABNR = 1"))
            .toString();
    }
    QString accrualPlan()
    {
        return client
            .value(QStringLiteral("select sum(FIXKOST) || '/' || count(*) from K_AUTOBUCH where KTNR = 'A1' and KOSTENDEF = 'PLAN'"))
            .toString();
    }
    QString accrualPresets()
    {
        return client
            .value(QStringLiteral("select ERFASART || '/' || coalesce(AENDBED, '') || '/' || coalesce(AENDDATUM, '') from "
                                  "K_PLANVOR where KTNR = 'A1' and KOSTENDEF = 'PLAN'"))
            .toString();
    }
    QString accrualRow()
    {
        return client
            .value(QStringLiteral("select VERRECHNR || '/' || coalesce(AENDBED, '') from K_VERRTAB where VERRTABNR = 11"))
            .toString();
    }
    QString distributionName()
    {
        return client.value(QStringLiteral("select BEZEICH from K_VERRECH where KZVERRECH = 'V' and VERRECHNR = 1"))
            .toString()
            .trimmed();
    }

    vamo::test::ClientDb client;
    std::unique_ptr<datamodule::TDM_Vamo> dm;
    std::unique_ptr<datamodule::DM_VamoRegistration> registration;
    std::unique_ptr<vamo::test::MenuWindow> menu;
    QStringList shown;
};

// The bar's check mark of an editor, clicked as the operator does.
void clickEditorSave(grid::TsNavBar* bar)
{
    if (QWidget* save = bar ? bar->Button(QStringLiteral("SAVE")) : nullptr)
        QTest::mouseClick(save, Qt::LeftButton);
    settleEditors();
}

// The plan editor of cost type 4000, opened with a double click on its row of the cost centre's plan tab.
bool drivePlanEditorOf4000(masterdata::TKKostenstellen& f,
                           const std::function<void(postings::plan::TKPeriodenPlanung&)>& drive)
{
    f.ShowTab(5); // Planung
    settleEditors();
    if (!f.TA_Planung->Active() || !f.TA_Planung->Locate(QStringLiteral("KOARTNR"), 4000))
        return false;
    settleEditors();
    return driveEditor<postings::plan::TKPeriodenPlanung>(
        [&] {
            QTest::mouseDClick(f.GR_Planung->viewport(), Qt::LeftButton, {},
                               f.GR_Planung->visualRect(f.GR_Planung->currentIndex()).center());
        },
        drive);
}

} // namespace

TEST_F(ReadOnlyEditors, ThePlanEditorOfAReadOnlyCostCentreStoresNothing)
{
    const QString before = planOfAccount();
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
    EXPECT_EQ(planOfAccount(), before);
}

TEST_F(ReadOnlyEditors, TheSurchargeEditorOfAReadOnlyCostCentreStoresNothing)
{
    const QString before = surchargeRow();
    int recht = -1;
    costCentre3000([&](masterdata::TKKostenstellen& f) {
        f.ShowTab(2);
        const auto* z = f.allocationTab(QLatin1Char('Z'));
        ASSERT_NE(z, nullptr);
        f.PG_1->setCurrentWidget(z->page);
        settleEditors(10);
        ASSERT_TRUE(z->table->Active());
        ASSERT_TRUE(z->table->Locate(QStringLiteral("KEYVAL"), QStringLiteral("verrtabnr=1")));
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
    EXPECT_EQ(surchargeRow(), before);
}

TEST_F(ReadOnlyEditors, TheDistributionOfAReadOnlyAccountAssignmentKeyStoresNothing)
{
    const QString before = distributionName();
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
    EXPECT_EQ(distributionName(), before);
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

namespace {

// A master-data form with an attachment list, opened from the menu at "2 - Ändern".
struct AttachmentCase {
    const char* caption;
    const char* formClass;
    const char* table;
    const char* keyField;
    int key;
};

class ReadOnlyAttachments : public ReadOnlyEditors, public ::testing::WithParamInterface<AttachmentCase> {};

} // namespace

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
