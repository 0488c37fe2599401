#pragma once
// The demo client with an operator of a group that reaches "Kostenstellen" and "Kontierschlüssel" at "3 - Nur
// Lesen" and "Kostenarten" and "Leistungsarten" at "2 - Ändern" through the shipped menu; every question is
// answered Ja and recorded. `driveEditor` drives a modal editor the operator opens, also one opened from another.
#include "admin/logon/OperatorTable.h"
#include "admin/menu/MenuText.h"
#include "admin/newclient/DemoData.h"
#include "allocation/tests/AllocationMenu.h"
#include "allocation/tests/DemoClientTest.h"
#include "framework/core/MessageDialog.h"
#include "framework/forms/TsForm.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "masterdata/kostenstellen/TKKostenstellen.h"
#include "postings/plan/TKPeriodenPlanung.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "tests/ModalDriver.h"
#include "tests/client/ClientDb.h"

#include <QApplication>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace vamo::allocation::test {

inline const QString readOnlyGroup = QStringLiteral("TEST'G");
inline const QString readOnlyOperator = QStringLiteral("TESTE");

inline void settleEditors(int rounds = 5) { vamo::test::settleWindows(rounds); }

// The shipped menu with these levels on the lines of these forms.
inline QString restrictedMenu(const QList<std::pair<QString, int>>& levels)
{
    QStringList lines = vamo::test::MenuWindow::shippedMenu();
    for (QString& line : lines)
        for (const auto& [c, level] : levels)
            line.replace(QLatin1Char('"') + c + QStringLiteral("||||\",,0,"),
                         QLatin1Char('"') + c + QStringLiteral("||||\",,%1,").arg(level));
    return lines.join(QStringLiteral("\r\n"));
}

// Runs `open`, the operator's action that shows an editor of class T modally; once the editor has initialised
// itself and `ready` holds for it, `drive` runs on it and the editor is closed (see vamo::test::driveModal).
template <class T>
bool driveEditor(const std::function<void()>& open, const std::function<bool(T&)>& ready,
                 const std::function<void(T&)>& drive, int limitMs = 60000)
{
    return vamo::test::driveModal<T>(open, ready, drive, limitMs);
}

// The same for an editor that is ready once it has initialised itself.
template <class T>
bool driveEditor(const std::function<void()>& open, const std::function<void(T&)>& drive)
{
    return vamo::test::driveModal<T>(open, drive);
}

// The bar's check mark of an editor, clicked as the operator does.
inline void clickEditorSave(grid::TsNavBar* bar)
{
    if (QWidget* save = bar ? bar->Button(QStringLiteral("SAVE")) : nullptr)
        QTest::mouseClick(save, Qt::LeftButton);
    settleEditors();
}

// The plan editor has read its presets row and its 13 periods.
inline bool planEditorReady(postings::plan::TKPeriodenPlanung& p)
{
    return p.TA_PLANVOR->Active() && p.TA_PLAN->Active() && p.TA_PLAN->RecordCount() == 13;
}

// The plan editor of cost type 4000, opened with a double click on its row of the cost centre's plan tab.
inline bool drivePlanEditorOf4000(masterdata::TKKostenstellen& f,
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
        planEditorReady, drive);
}

class ReadOnlyEditors : public DemoClientTest {
protected:
    void SetUp() override
    {
        TBasisDefs& defs = BasisDefs();
        defs.SetValue(QStringLiteral("ProgName"), QStringLiteral("VAMO"));
        defs.SetValue(QStringLiteral("BED_PROG"), QStringLiteral("TESTE_VAMO"));
        DemoClientTest::SetUp();
        // Every question is answered Ja: the closing question's Ja among them.
        answer = mrYes;
        const QString menuText = restrictedMenu({{QStringLiteral("TKKostenstellen"), 3},
                                                 {QStringLiteral("TKKontierschluessel"), 3},
                                                 {QStringLiteral("TKKostenarten"), 2},
                                                 {QStringLiteral("TKLeistungsarten"), 2}});
        client.exec(QStringLiteral("insert into MENUES (PROGRAMM, GRUPPE, MENUEMEMO) values ('VAMO', ?, ?)"),
                    {readOnlyGroup, menuText});
        logon::InsertOperator(client.db(), QStringLiteral("VAMO"), readOnlyOperator, QStringLiteral("Test"), readOnlyGroup,
                              QStringLiteral("geheim"));
        defs.SetValue(QStringLiteral("BEDNAME"), readOnlyOperator);
        menu = std::make_unique<vamo::test::MenuWindow>(allocationFormRegistry(), menu::splitLines(menuText));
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
        DemoClientTest::TearDown();
    }

    // Opens cost centre `kstnr` from the menu (a double click on its row) and runs `drive` on the form.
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
    void costCentre3000(const std::function<void(masterdata::TKKostenstellen&)>& drive) { costCentre(3000, drive); }

    // The closing questions asked ("Daten wurden geändert. Speichern?").
    QStringList closingQuestions() const { return shown.filter(QStringLiteral("Speichern?")); }

    std::unique_ptr<vamo::test::MenuWindow> menu;
};

} // namespace vamo::allocation::test
