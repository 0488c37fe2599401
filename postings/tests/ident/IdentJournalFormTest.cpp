// The quantity journal by ident number offscreen on the quantity client: opened from the shipped menu's word, a
// posting typed on "Manuelle" and stored with its generator number and its kind-I quantity row, the lock while
// editing, the info and balances, the import summary and the drill-down.
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/MemTable.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/TsGrid.h"
#include "framework/table/TsTable.h"
#include "postings/PostingsForms.h"
#include "postings/ident/TFKIdentBuchen.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/datamodule/ValueLists.h"
#include "shell/ktools/Periods.h"
#include "../extract/QuantityClient.h"
#include "../journal/JournalClient.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace vamo::postings::ident;
using namespace vamo::test;
using vamo::grid::TColumnEh;

namespace {

class IdentJournal : public ::testing::Test {
protected:
    void SetUp() override
    {
        fillQuantityClient(client);
        TBasisDefs& defs = BasisDefs();
        defs.Database = &client.db();
        defs.SetValue(QStringLiteral("Bedname"), QStringLiteral("MAI"));
        defs.SetValue(QStringLiteral("AKTPER"), QString());
        defs.SetValue(QStringLiteral("NKOMMAMENGEN"), QString());
        for (auto& [name, entries] : vamo::datamodule::BuildValueLists())
            defs.List(name) = entries;
        dm.LoadClientSettings();
        defs.OnExecuteCommand = [this](const CommandRequest& r, QString& result) {
            commands << r.Name + u'|' + r.Start;
            if (r.Name.compare(QStringLiteral("zqGridBtn.dll"), Qt::CaseInsensitive) == 0)
                result = lookupAnswer;
        };
        vamo::postings::registerPostingsForms();
    }
    void TearDown() override
    {
        form.reset();
        BasisDefs().OnExecuteCommand = nullptr;
        BasisDefs().Database = nullptr;
    }
    void open()
    {
        form.reset(static_cast<TFKIdentBuchen*>(vamo::forms::CreateFormByName(QStringLiteral("TFKIdentBuchen"), QString())));
        ASSERT_NE(form, nullptr);
        form->TA_Buchen->SetLockIdentity(journalAnna);
        form->resize(900, 600);
        form->show();
        QApplication::setActiveWindow(form.get());
        QApplication::processEvents();
        form->GR_Buchen->setFocus();
    }
    void key(int k)
    {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(form->GR_Buchen, &e);
        QApplication::processEvents();
    }
    // Commits a cell as the grid's cell editor does.
    bool commit(const char* field, const QString& text)
    {
        for (const TColumnEh& c : form->GR_Buchen->Columns())
            if (c.FieldName.compare(QLatin1String(field), Qt::CaseInsensitive) == 0) {
                QString t = text, v = text;
                bool useText = false, handled = false;
                try {
                    form->GR_Buchen->OnUpdateData(*form->GR_Buchen, c, t, v, useText, handled);
                } catch (const EAbort&) {
                    return false;
                }
                if (!handled)
                    form->TA_Buchen->FieldByName(c.FieldName).SetText(useText ? t : v);
                return true;
            }
        ADD_FAILURE() << "no column " << field;
        return false;
    }
    QString info(const QString& label)
    {
        TMemTable& t = *form->TA_Info;
        for (t.First(); !t.Eof(); t.Next())
            if (t.FieldByName("Bezeich").AsString() == label)
                return t.FieldByName("Info").AsString() + u'|' + t.FieldByName("Info2").AsString() + u'|'
                       + t.FieldByName("Info3").AsString();
        return QStringLiteral("<none>");
    }

    ClientDb client;
    vamo::datamodule::TDM_Vamo dm{BasisDefs(), &client.db()};
    vamo::datamodule::DM_VamoRegistration registration{dm};
    QStringList commands;
    QString lookupAnswer;
    std::unique_ptr<TFKIdentBuchen> form;
};

} // namespace

TEST_F(IdentJournal, TheShippedMenuOpensItUnderBuchungen)
{
    QFile f(qEnvironmentVariable("VAMO_SOURCE_DIR") + QStringLiteral("/app/resources/Design/VAMO_Menue.txt"));
    if (!f.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no source folder";
    const QString text = QString::fromLatin1(f.readAll());
    const qsizetype buchungen = text.indexOf("\"&Buchungen\"");
    const qsizetype line = text.indexOf("\"Identbuchen\",\"TFKIdentBuchen||||\"");
    ASSERT_GT(buchungen, 0);
    EXPECT_GT(line, buchungen);
    EXPECT_LT(line, text.indexOf("\"&Verrechnung\""));
    std::unique_ptr<vamo::forms::TsForm> opened(vamo::forms::CreateFormByName(QStringLiteral("TFKIdentBuchen"), QString()));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->windowTitle(), "Identbuchen");
}

TEST_F(IdentJournal, APostingTypedOnManualIsStoredWithItsQuantityRow)
{
    JournalMessages messages;
    open();
    EXPECT_EQ(form->tabBar()->count(), 2);
    EXPECT_FALSE(form->tabFlags()[0]);
    EXPECT_EQ(form->CurrentOrigin(), "M");
    // Three decimals of quantities.
    for (const TColumnEh& c : form->GR_Buchen->Columns())
        if (c.FieldName.compare("buchmenge", Qt::CaseInsensitive) == 0) {
            EXPECT_EQ(c.DisplayFormat, "###,###,##0.000");
        }

    key(Qt::Key_Insert);
    ASSERT_EQ(form->TA_Buchen->State(), dsInsert);
    EXPECT_EQ(form->TA_Buchen->FieldByName("herkunft").AsString(), "M");
    EXPECT_EQ(form->GR_Buchen->SelectedIndex(), 0);
    EXPECT_TRUE(commit("buchdatum", "15.09.2024"));
    EXPECT_TRUE(commit("identnr", "i1001"));
    EXPECT_EQ(form->TA_Buchen->FieldByName("identnr").AsString(), "I1001");
    EXPECT_EQ(form->TA_Buchen->FieldByName("ktnr").AsString(), "K100");
    EXPECT_EQ(form->TA_Buchen->FieldByName("leistnr").AsInteger(), 1);
    EXPECT_EQ(form->TA_Buchen->FieldByName("buchtext").AsString(), "Fertigungsstunden");
    EXPECT_FALSE(commit("empfktnr", "K300")); // blocked "2"
    EXPECT_TRUE(commit("empfktnr", "tA1")) << messages.texts().join('\n').toStdString();
    EXPECT_FALSE(commit("buchmenge", "0"));
    EXPECT_TRUE(commit("buchmenge", "2,5"));
    EXPECT_EQ(form->TA_Buchen->FieldByName("monat").AsInteger(), 202409);
    key(Qt::Key_Up); // stores the row
    EXPECT_EQ(form->TA_Buchen->State(), dsBrowse) << messages.texts().join('\n').toStdString();
    const auto rows = client.rows("select JOURNALNR, MONAT, AENDBED, KTNR, EMPFKTNR, BUCHMENGE from K_IDENTBUCH");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_GT(rows[0][0].toInt(), 0);
    EXPECT_EQ(rows[0][1].toInt(), 202409);
    EXPECT_EQ(rows[0][2].toString().trimmed(), "MAI");
    EXPECT_EQ(client.value("select count(*) from K_MENGEN where SATZART = 'I' and JOURNALNR = ? and ISTMENGE = 2.5 "
                           "and KTNR = 'K100' and EMPFKTNR = 'TA1'",
                           {rows[0][0]})
                  .toInt(),
              1);
    EXPECT_TRUE(messages.texts().contains("Empfangs-Kostenstelle \"300\" hat ein Sperrkennzeichen!"));
    EXPECT_TRUE(messages.texts().contains("Bitte geben Sie eine Buchungsmenge ein!"));

    // The info of the stored row.
    form->BuildInfo();
    EXPECT_EQ(info("Buchungs-"), "Jahr: 2024,  Monat: " + vamo::ktools::MonthToFiscalPeriodText(dm.FiscalYear(), 9)
                                     + ", Einheit: Std||");
    EXPECT_EQ(info("Buchungstext"), "Fertigungsstunden||");
    EXPECT_EQ(info("Import aus"), "<none>");

    // Editing locks the row by its key value; a second workstation is refused.
    form->TA_Buchen->Edit();
    EXPECT_EQ(client.value("select count(*) from LOCKING where DATEI = 'K_IDENTBUCH'").toInt(), 1);
    auto other = client.connect();
    JournalWorkstation ws2(*other, QStringLiteral("BER"));
    TsTable table2;
    table2.SetDatabase(other.get());
    table2.SetLockIdentity(journalBernd);
    vamo::postings::journal::JournalData data2(table2, ws2.dm, ws2.defs, identJournalConfig());
    data2.setTab(0);
    data2.reopen();
    ASSERT_FALSE(table2.IsEmpty());
    EXPECT_THROW(table2.Edit(), EAbort);
    form->TA_Buchen->Cancel();
    EXPECT_EQ(client.value("select count(*) from LOCKING where DATEI = 'K_IDENTBUCH'").toInt(), 0);

    // The drill-down sends the six start lines to the quantity extract.
    commands.clear();
    form->GR_BuchenDblClick();
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands[0], "TKMengenBelegAuszug|Herkunft=M\nktnr=I1001\nleistnr=1\nempfktnr=TA1\nvonmonat=202409\nbismonat=202409");
}

TEST_F(IdentJournal, EnterRulesRowCheckAndBalances)
{
    JournalMessages messages;
    // Plan of kind L and postings: an ident sender row is left out of the activity and receiver lines; the
    // previous fiscal year's closing period is not in the July range.
    client.exec("insert into K_MENGEN (SATZART, KTNR, LEISTNR, EMPFKTNR, MONAT, JOURNALNR, PLANMENGE, ISTMENGE) "
                "values ('L', 'K100', 1, 'TA1', 202409, 0, 10, 0)");
    client.exec("insert into K_MENGEN (SATZART, KTNR, LEISTNR, EMPFKTNR, MONAT, JOURNALNR, PLANMENGE, ISTMENGE) "
                "values ('I', 'I1002', 1, 'TA1', 202409, 0, 0, 100)");
    identPosting(client, "M", 202409, "I1001", "K100", 1, "TA1", 4, "eins");
    identPosting(client, "M", 202413, "I1001", "K100", 1, "TA1", 50, "Vorjahr");
    identPosting(client, "E", 202410, "I1002", "K100", 1, "TA1", 3, "extern", 7);
    open();
    EXPECT_TRUE(form->tabFlags()[0]);
    EXPECT_TRUE(form->tabFlags()[1]);
    ASSERT_TRUE(form->TA_Buchen->Locate("buchtext", "eins"));
    form->PC_Infos->setCurrentWidget(form->TS_Saldo);
    form->BuildInfo();
    EXPECT_EQ(info("K100 Werk"), "10,00|7,00|3,00");
    EXPECT_EQ(info("1 Fertigungsstunden"), "10,00|7,00|3,00");
    EXPECT_EQ(info("TA1 Auftrag"), "10,00|7,00|3,00");

    // "Externe": the summary by import, then its postings and the import info.
    form->tabBar()->setCurrentIndex(1);
    ASSERT_EQ(form->TA_Extern->RecordCount(), 1);
    EXPECT_EQ(form->TA_Extern->FieldByName("importbez").AsString(), "Zeiterfassung");
    EXPECT_DOUBLE_EQ(form->TA_Extern->FieldByName("Istmenge").AsFloat(), 3);
    form->GR_ExternOpen();
    form->PC_Infos->setCurrentWidget(form->TS_Info);
    form->BuildInfo();
    EXPECT_EQ(info("Import aus"), "7,  Zeiterfassung||");

    // F2 on "Manuelle" opens the lookup of the activity type.
    form->tabBar()->setCurrentIndex(0);
    key(Qt::Key_Insert);
    form->GR_Buchen->SetSelectedIndex(4); // leistnr
    QApplication::processEvents();
    commands.clear();
    key(Qt::Key_F2);
    ASSERT_EQ(commands.size(), 1);
    EXPECT_TRUE(commands[0].startsWith("zqGridBtn.dll|"));
    // The incomplete row is not stored.
    key(Qt::Key_Up);
    EXPECT_EQ(client.value("select count(*) from K_IDENTBUCH").toInt(), 3);
}
