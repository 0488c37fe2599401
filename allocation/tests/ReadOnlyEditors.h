#pragma once
// The demo client with an operator of a group that reaches "Kostenstellen" and "Kontierschlüssel" at "3 - Nur
// Lesen" and "Kostenarten" and "Leistungsarten" at "2 - Ändern" through the shipped menu; every question is
// answered Ja and recorded. `driveEditor` drives a modal editor the operator opens, also one opened from another.
#include "admin/logon/OperatorTable.h"
#include "admin/menu/MenuText.h"
#include "admin/newclient/DemoData.h"
#include "allocation/tests/AllocationMenu.h"
#include "framework/core/MessageDialog.h"
#include "framework/forms/TsForm.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "masterdata/kostenstellen/TKKostenstellen.h"
#include "postings/plan/TKPeriodenPlanung.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "tests/client/ClientDb.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace vamo::allocation::test {

inline const QString readOnlyGroup = QStringLiteral("TEST'G");
inline const QString readOnlyOperator = QStringLiteral("TESTE");

inline void settleEditors(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
}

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

// A window that stays open although it was closed (its close refused, or a window nobody drives) fails the test
// and is shut here, so that the event loop of its modal run returns.
inline void shutLeftOpen(QWidget* w, const char* why)
{
    if (!w || !w->isVisible())
        return;
    ADD_FAILURE() << why << ": " << w->metaObject()->className() << " \"" << w->windowTitle().toStdString() << '"';
    if (auto* form = qobject_cast<forms::TsForm*>(w)) {
        form->hide();
        emit form->closed();
    } else if (auto* dialog = qobject_cast<QDialog*>(w)) {
        dialog->reject();
    } else {
        w->hide();
    }
}

// Runs `open`, the operator's action that shows an editor of class T modally. Once the editor is the active modal
// window and `ready` holds for it, `drive` runs on it and the editor is closed (as by the window's close button). `drive` may open and
// drive further editors the same way: each modal window runs an event loop of its own, in which this poll goes on.
// A close the editor refuses, or a window that blocks `drive`, fails the test when `limitMs` is up and is shut,
// so that every event loop returns. False when no such editor showed.
template <class T>
bool driveEditor(const std::function<void()>& open, const std::function<bool(T&)>& ready,
                 const std::function<void(T&)>& drive, int limitMs = 60000)
{
    int seenPolls = 0;
    enum class Step { Waiting, Driving, Closing, Done };
    Step step = Step::Waiting;
    QPointer<T> editor;
    QDeadlineTimer deadline(limitMs);
    QDeadlineTimer closeDeadline;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        switch (step) {
        case Step::Waiting: {
            auto* shown = qobject_cast<T*>(QApplication::activeModalWidget());
            // The editor initialises itself from an event posted when it shows, which only the event loop of its
            // modal run delivers: it is driven a few polls later, when `ready` holds for it.
            if (shown != editor.data())
                seenPolls = 0;
            editor = shown;
            if (!shown || !shown->isVisible() || ++seenPolls < 3 || !ready(*shown)) {
                if (deadline.hasExpired())
                    shutLeftOpen(QApplication::activeModalWidget(), "a window blocks the editor's opening");
                return;
            }
            step = Step::Driving;
            settleEditors();
            if (editor) {
                QApplication::setActiveWindow(editor);
                drive(*editor);
            }
            step = Step::Closing;
            closeDeadline.setRemainingTime(5000);
            if (editor && editor->isVisible())
                editor->close();
            return;
        }
        case Step::Driving:
            // Only a window that `drive` left nobody to drive is shut: the innermost modal one.
            if (deadline.hasExpired())
                shutLeftOpen(QApplication::activeModalWidget(), "a window blocks the driven editor");
            return;
        case Step::Closing:
            if (!editor || !editor->isVisible()) {
                step = Step::Done;
                return;
            }
            if (closeDeadline.hasExpired()) {
                // A window left open above the editor first, then the editor itself.
                QWidget* top = QApplication::activeModalWidget();
                shutLeftOpen(top && top != editor.data() ? top : editor.data(), "the editor refuses to close");
            } else if (QApplication::activeModalWidget() == editor.data()) {
                editor->close();
            }
            return;
        case Step::Done:
            return;
        }
    });
    timer.start();
    open();
    timer.stop();
    return step != Step::Waiting;
}

// The same for an editor that is ready once it has initialised itself.
template <class T>
bool driveEditor(const std::function<void()>& open, const std::function<void(T&)>& drive)
{
    return driveEditor<T>(open, [](T&) { return true; }, drive);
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
        setMessageSeam({});
        registration.reset();
        dm.reset();
        BasisDefs().Database = nullptr;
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

    vamo::test::ClientDb client;
    std::unique_ptr<datamodule::TDM_Vamo> dm;
    std::unique_ptr<datamodule::DM_VamoRegistration> registration;
    std::unique_ptr<vamo::test::MenuWindow> menu;
    QStringList shown;
};

} // namespace vamo::allocation::test
