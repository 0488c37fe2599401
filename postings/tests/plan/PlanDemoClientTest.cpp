// The new demo client through the shipped menu: "Plan - Bearbeitung" shows the plan of K3000 over periods 1 to 12 and
// opens the period editor of a cost type; "Mengen - Bearbeitung" shows the activity types with their senders and
// receivers and opens the period table of a receiver.
#include "admin/newclient/DemoData.h"
#include "framework/controls/TsEdit.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "framework/table/TsTable.h"
#include "postings/mengen/TFMengenBearbeitung.h"
#include "postings/plan/TFPlanBearbeitung.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/datamodule/ValueLists.h"
#include "shell/ktools/Periods.h"
#include "tests/client/ClientDb.h"
#include "../closing/ClosingMenu.h"

#include <QDate>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <memory>

using vamo::postings::mengen::TFMengenBearbeitung;
using vamo::postings::plan::TFPlanBearbeitung;

namespace {

// Each label is converted to a month number such as 202601, and the first match is selected.
// processEvents lets the form react to the selection. A missing month is a non-fatal failure that
// leaves the selection as it was.
void chooseMonat(TsEdit* combo, int monat)
{
    for (int i = 0; i < combo->Items().size(); ++i)
        if (vamo::ktools::PeriodLabelToMonat(combo->Items()[i]) == monat) {
            combo->SelectItem(i);
            QCoreApplication::processEvents();
            return;
        }
    ADD_FAILURE() << "no period " << monat;
}

} // namespace

TEST(PlanPerAccountDemoClient, PlanOfAnAccountAndTheQuantityTreeWithItsPeriodTable)
{
    vamo::test::ClientDb client;
    QTemporaryDir folder;
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, F1, F2, W1, W2, W3, W4) values "
                               "('TI', 'KST', '', '', 'Kostenstellen', 'KSTNR', '1', '999999999999', '0', '1')"));
    // The date passed here fixes the demo data's year, which the period choices 202601..202612
    // below rely on.
    vamo::newclient::InsertDemoData(client.db(), QDate(2026, 6, 15));
    TBasisDefs& defs = BasisDefs();
    // defs is shared beyond this test. Its database, command handler and the message seam are put
    // back at the end.
    defs.Database = &client.db();
    defs.SetValue(QStringLiteral("MandPfad"), folder.path() + QLatin1Char('/'));
    defs.SetValue(QStringLiteral("BEDNAME"), QStringLiteral("ADMIN"));
    defs.SetValue(QStringLiteral("BED_PROG"), QStringLiteral("ME-VAMO"));
    defs.SetValue(QStringLiteral("AKTPER"), QString());
    vamo::datamodule::TDM_Vamo dm{defs, &client.db()};
    vamo::datamodule::DM_VamoRegistration registration{dm};
    dm.FormAvailable = [](const QString&) { return false; };
    dm.LoadClientSettings();
    for (auto& [name, entries] : vamo::datamodule::BuildValueLists())
        defs.List(name) = entries;
    QStringList messages, commands;
    // Each message is recorded as key|text and answered Ok, so no dialog blocks. The records are
    // printed if a form callback never ran.
    setMessageSeam([&](const MessageRequest& m) {
        messages << m.key + u'|' + m.text;
        return int(mrOk);
    });
    auto menu = std::make_unique<vamo::test::ClosingMenu>();
    // The period editors are answered here and their start lines kept.
    const TBasisDefs::CommandHandler dispatcher = defs.OnExecuteCommand;
    defs.OnExecuteCommand = [&](const CommandRequest& r, QString& result) {
        // The two period editors are not opened; only their name and start text are recorded, so
        // the exact start string can be checked.
        if (r.Name == QLatin1String("ShowPeriodPlanning") || r.Name == QLatin1String("ShowPeriodQuantities")) {
            commands << r.Name + u'|' + r.Start;
            return;
        }
        if (dispatcher)
            dispatcher(r, result);
    };

    bool planShown = false;
    EXPECT_TRUE(menu->choose(QStringLiteral("Plan - Bearbeitung"), QStringLiteral("TFPlanBearbeitung"), [&](vamo::forms::TsForm& form) {
        auto& f = static_cast<TFPlanBearbeitung&>(form);
        // Return on the selection grid must switch to the plan page for the located account.
        ASSERT_TRUE(f.TA_Ktnr->Locate(QStringLiteral("KTNR"), QStringLiteral("K3000")));
        f.GR_Auswahl->setFocus();
        QTest::keyClick(f.GR_Auswahl, Qt::Key_Return);
        ASSERT_EQ(f.PageControl1->currentWidget(), f.TS_Plan);
        chooseMonat(f.ED_Von, 202601);
        chooseMonat(f.ED_Bis, 202612);
        ASSERT_TRUE(f.TA_Plan->Locate(QStringLiteral("KOARTNR"), 4000));
        // PLANGES is the sum: 96000 + 48000 = 144000.
        EXPECT_DOUBLE_EQ(f.TA_Plan->FieldByName(QStringLiteral("PLANVAR")).AsFloat(), 96000);
        EXPECT_DOUBLE_EQ(f.TA_Plan->FieldByName(QStringLiteral("PLANFIX")).AsFloat(), 48000);
        EXPECT_DOUBLE_EQ(f.TA_Plan->FieldByName(QStringLiteral("PLANGES")).AsFloat(), 144000);
        f.GR_Planung->setFocus();
        QTest::keyClick(f.GR_Planung, Qt::Key_Return);
        ASSERT_EQ(commands.size(), 1);
        // The start string's lines are separated by CR LF and carry the chosen range.
        EXPECT_EQ(commands[0], QStringLiteral("ShowPeriodPlanning|ktnr=K3000\r\nkoartnr=4000\r\nKostendef=PLAN\r\nvon=202601\r\nbis=202612"));
        planShown = true;
    }));
    EXPECT_TRUE(planShown) << messages.join(u'\n').toStdString();

    // Cleared so the second part counts only its own command.
    commands.clear();
    bool treeShown = false;
    EXPECT_TRUE(menu->choose(QStringLiteral("Mengen - Bearbeitung"), QStringLiteral("TFMengenBearbeitung"), [&](vamo::forms::TsForm& form) {
        auto& f = static_cast<TFMengenBearbeitung&>(form);
        // Every node must exist. The last locate leaves the cursor on the node whose plan quantity
        // and period table are checked.
        for (const char* node : {"L1", "L2", "L1SK3000", "L1SK3100", "L2SK3200", "L1SK3000K3100"})
            EXPECT_TRUE(f.TA_Tab->Locate(QStringLiteral("OWNER"), QLatin1String(node))) << node;
        ASSERT_TRUE(f.TA_Tab->Locate(QStringLiteral("OWNER"), QStringLiteral("L1SK3000K3100")));
        EXPECT_DOUBLE_EQ(f.TA_Tab->FieldByName(QStringLiteral("wplan")).AsFloat(), 300);
        f.PageControl1->setCurrentWidget(f.TS_Mengen);
        // On the quantities page, this button sends the one ShowPeriodQuantities command for the
        // current node.
        QTest::mouseClick(f.SB_Periodentabelle, Qt::LeftButton);
        ASSERT_EQ(commands.size(), 1);
        EXPECT_EQ(commands[0], QStringLiteral("ShowPeriodQuantities|ktnr=K3000\r\nleistnr=1\r\nempfktnr=K3100"));
        treeShown = true;
    }));
    EXPECT_TRUE(treeShown) << messages.join(u'\n').toStdString();
    defs.OnExecuteCommand = dispatcher;
    // The menu and its forms go first, while the seam and the database are still in place.
    menu.reset();
    setMessageSeam({});
    defs.Database = nullptr;
}
