// The journal form offscreen on the journal client: a posting typed on "Manuelle" through the grid's cell checks,
// the info of an imported posting reached from the import summary, the balances, and the selection.
#include "framework/controls/TsEdit.h"
#include "framework/data/MemTable.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "postings/PostingsForms.h"
#include "postings/journal/TFKBuchen.h"
#include "shell/datamodule/ValueLists.h"
#include "JournalClient.h"

#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace vamo::postings::journal;
using namespace vamo::test;
using vamo::grid::TColumnEh;

namespace {

// Each test runs on a filled journal client that BasisDefs points at, and calls open() to create
// the form by name. TearDown releases the form before it detaches the command hook and the
// database, so the form is destroyed while both are still set.
class JournalForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        fillJournalClient(client);
        TBasisDefs& defs = BasisDefs();
        defs.Database = &client.db();
        defs.SetValue(QStringLiteral("Bedname"), QStringLiteral("MAI"));
        // The current period and the document-number settings are cleared before
        // LoadClientSettings runs, so no value that an earlier test left in the shared BasisDefs
        // is carried over.
        defs.SetValue(QStringLiteral("AKTPER"), QString());
        defs.SetValue(QStringLiteral("ARTBLGNRERF"), QString());
        defs.SetValue(QStringLiteral("AKTBELEGNR"), QString());
        for (auto& [name, entries] : vamo::datamodule::BuildValueLists())
            defs.List(name) = entries;
        dm.LoadClientSettings();
        // Every command request is recorded as "Name|Start". Only the grid-button lookup, matched
        // without regard to case, gets lookupAnswer as its result. A test therefore sets
        // lookupAnswer before the commit that opens the lookup and clears it afterwards.
        defs.OnExecuteCommand = [this](const CommandRequest& r, QString& result) {
            commands << r.Name + u'|' + r.Start;
            if (r.Name.compare(QStringLiteral("zqGridBtn.dll"), Qt::CaseInsensitive) == 0)
                result = lookupAnswer;
        };
        // Registration is what lets CreateFormByName in open() find "TFKBuchen".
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
        form.reset(static_cast<TFKBuchen*>(vamo::forms::CreateFormByName(QStringLiteral("TFKBuchen"), QString())));
        ASSERT_NE(form, nullptr);
    }
    // Commits a cell of the postings grid as the cell editor does.
    bool commit(const char* field, const QString& text)
    {
        // Finds the column by field name, ignoring case, and hands copies of the typed text, as
        // display text t and as value v, to the grid's OnUpdateData handler. The handler may
        // rewrite either copy, pick one with useText, or set handled to store the value itself. An
        // EAbort from a cell check becomes false. If no column matches, the test fails and false
        // comes back.
        for (const TColumnEh& c : form->GR_Buchen->Columns())
            if (c.FieldName.compare(QLatin1String(field), Qt::CaseInsensitive) == 0) {
                QString t = text, v = text;
                bool useText = false, handled = false;
                try {
                    form->GR_Buchen->OnUpdateData(*form->GR_Buchen, c, t, v, useText, handled);
                } catch (const EAbort&) {
                    return false;
                }
                // When the handler left the field to the caller, the text it chose is written into
                // the field, as the grid's editor would write it.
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
    QString lines()
    {
        QStringList all;
        TMemTable& t = *form->TA_Info;
        for (t.First(); !t.Eof(); t.Next())
            all << t.FieldByName("Bezeich").AsString() + u'=' + t.FieldByName("Info").AsString() + u'|'
                       + t.FieldByName("Info2").AsString() + u'|' + t.FieldByName("Info3").AsString();
        // Every info row, joined with '#'. It is only streamed out as diagnostic text when a
        // balance check fails.
        return all.join(u'#');
    }
    void post(const char* herkunft, const char* ktnr, const char* gktnr, int monat, const char* butext, int importnr = 0)
    {
        // Journal numbers 0, date 15.05.2024, cost type 5000, side S, amount 10 and document
        // number B7 are fixed. An empty gktnr is stored as NULL, not as an empty string.
        client.exec(QStringLiteral("insert into K_BUCH (UEBERJRNR, JOURNALNR, HERKUNFT, BUDATUM, MONAT, KTNR, GKTNR, "
                                   "KOARTNR, KZSH, BETRAG, BUTEXT, IMPORTNR, BELEGNR) "
                                   "values (0, 0, ?, '15.05.2024', ?, ?, ?, 5000, 'S', 10, ?, ?, 'B7')"),
                    {QString::fromLatin1(herkunft), monat, QString::fromLatin1(ktnr),
                     *gktnr ? QVariant(QString::fromLatin1(gktnr)) : QVariant(), QString::fromLatin1(butext), importnr});
    }

    // Members are built in order, and dm and registration take client.db(), so client must come
    // first.
    ClientDb client;
    vamo::datamodule::TDM_Vamo dm{BasisDefs(), &client.db()};
    vamo::datamodule::DM_VamoRegistration registration{dm};
    QStringList commands;
    QString lookupAnswer;
    std::unique_ptr<TFKBuchen> form;
};

TEST_F(JournalForm, APostingTypedOnManualIsStoredAndShowsInTheBalances)
{
    JournalMessages messages;
    open();
    EXPECT_EQ(form->tabBar()->count(), 7);
    // With no postings stored, the first tab's flag is off. The second test turns it on with M and
    // MS postings.
    EXPECT_FALSE(form->tabFlags()[0]);
    ASSERT_TRUE(form->TA_Buchen->Active());
    EXPECT_EQ(form->ED_BelegErf->Text().left(1), "A");

    // Ins opens the new row with its automatic document number already filled in, before any cell
    // is typed.
    ASSERT_TRUE(form->GR_BuchenKeyDown(Qt::Key_Insert, {}));
    EXPECT_EQ(form->TA_Buchen->State(), dsInsert);
    EXPECT_EQ(form->TA_Buchen->FieldByName("belegnr").AsString(), "42");
    EXPECT_TRUE(commit("ktnr", "k100"));
    // The account typed in lower case, "k100", is stored as "K100".
    EXPECT_EQ(form->TA_Buchen->FieldByName("ktnr").AsString(), "K100");
    EXPECT_TRUE(commit("koartnr", "4711"));
    EXPECT_EQ(form->TA_Buchen->FieldByName("kzsh").AsString(), "H"); // the cost type's side
    // A zero amount is refused by the cell check. Its message is checked at the end of the test.
    EXPECT_FALSE(commit("betrag", "0"));
    EXPECT_TRUE(commit("betrag", "100"));
    // An unknown cost centre opens the stub lookup, which answers K300.
    lookupAnswer = QStringLiteral("KTNR=K300");
    EXPECT_TRUE(commit("ktnr", "K999"));
    EXPECT_EQ(form->TA_Buchen->FieldByName("ktnr").AsString(), "K300");
    // The last recorded command is the grid-button lookup, with its start text after the '|'.
    EXPECT_TRUE(commands.last().startsWith("zqGridBtn.dll|"));
    lookupAnswer.clear();
    EXPECT_TRUE(commit("ktnr", "K100"));

    bool ok = true;
    // The SAVE handler runs with an ok flag that it could clear. The stored row then carries a
    // journal number above 0.
    form->pNavBar1ButtonClick(form->pNavBar1->Button("SAVE"), ok);
    EXPECT_TRUE(ok);
    form->TA_Buchen->Post();
    EXPECT_EQ(client.value("select count(*) from K_BUCH where KTNR = 'K100' and BELEGNR = '42' and JOURNALNR > 0").toInt(), 1);
    EXPECT_EQ(client.value("select KOSTENDEF from K_AUTOBUCH").toString().trimmed(), "IST");

    form->PC_Infos->setCurrentWidget(form->TS_Saldo);
    // The single posting of 100 on side H shows as 0,00 | -100,00 | 100,00. On failure, the
    // collected messages and all info lines are printed.
    EXPECT_EQ(info("K100 Werk"), "0,00|-100,00|100,00") << messages.texts().join('\n').toStdString() << "\n"
                                                       << lines().toStdString();
    form->PC_Infos->setCurrentWidget(form->TS_Info);
    // No text was typed, so all three info fields are empty, which gives "||".
    EXPECT_EQ(info("Buchungstext"), "|"
                                    "|");
    EXPECT_EQ(info("Import aus"), "<none>"); // a manual posting
    EXPECT_EQ(info("Beleg-Info"), "<none>");
    EXPECT_TRUE(messages.texts().contains("Bitte geben Sie eine Betrag ein!"));
    EXPECT_TRUE(messages.texts().contains("Kostenstelle \"999\" ist nicht angelegt!"));
}

TEST_F(JournalForm, ImportSummaryInfoBalancesAndSelection)
{
    JournalMessages messages;
    // The same number under the ident postings' record kind comes first: a cost posting names the "K" one.
    client.exec("insert into K_IMPORT (SATZART, IMPORTNR, BEZEICHNUNG) values ('I', 7, 'Mengen')");
    client.exec("insert into K_IMPORT (SATZART, IMPORTNR, BEZEICHNUNG) values ('K', 7, 'Kosten')");
    client.exec("insert into KOART (KOARTNR, BEZEICH1) values (5000, 'Fremd')");
    // The E posting carries import 7 and belongs to "Externe". The MS posting has counter account
    // K300. The M posting lies in period 13 (202413).
    post("E", "K100", "", 202405, "47er Lauf", 7);
    post("MS", "K100", "K300", 202405, "Los 47");
    post("M", "K100", "", 202413, "Abschluss");
    open();
    EXPECT_TRUE(form->tabFlags()[0]);
    EXPECT_TRUE(form->tabFlags()[1]);
    EXPECT_FALSE(form->tabFlags()[2]);

    // "Externe": the summary, then the postings of the chosen import.
    form->tabBar()->setCurrentIndex(1);
    EXPECT_EQ(form->PC_1->currentWidget(), form->TS_Extern);
    // Only one summary row appears for import 7, and it takes its name, "Kosten", from the record
    // of kind K.
    ASSERT_EQ(form->TA_Extern->RecordCount(), 1) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(form->TA_Extern->FieldByName("importbez").AsString(), "Kosten");
    // Opening the chosen import switches the page to its postings.
    form->GR_ExternOpen();
    EXPECT_EQ(form->PC_1->currentWidget(), form->TS_Buchen);
    ASSERT_FALSE(form->TA_Buchen->IsEmpty());
    form->BuildInfo();
    EXPECT_EQ(info("Import aus"), "7,  Kosten||");
    EXPECT_EQ(info("Beleg-Info"), "Belegnummer: B7||");

    // "Manuelle": the MS posting's counter account with statistics; period 13 is not in the sums.
    form->tabBar()->setCurrentIndex(0);
    form->PC_Infos->setCurrentWidget(form->TS_Saldo);
    ASSERT_TRUE(form->TA_Buchen->Locate("herkunft", "MS"));
    form->BuildInfo();
    EXPECT_EQ(info("K100 Werk"), "0,00|20,00|-20,00"); // E and MS of May; the period-13 posting is left out
    EXPECT_EQ(info("K300 Neu"), "0,00|-10,00|10,00");  // the STAT line of the counter account

    // Selection: "+47" begins, "47" contains; a quote and a percent sign are bound, not SQL.
    const auto rowsFor = [&](const QString& text) {
        form->ED_Filter->SetText(text);
        form->ED_FilterExit();
        QStringList texts;
        for (form->TA_Buchen->First(); !form->TA_Buchen->Eof(); form->TA_Buchen->Next())
            texts << form->TA_Buchen->FieldByName("butext").AsString();
        return texts;
    };
    EXPECT_EQ(rowsFor("47"), QStringList{"Los 47"});
    EXPECT_EQ(rowsFor("+47"), QStringList{});
    EXPECT_EQ(rowsFor("+Los"), QStringList{"Los 47"});
    EXPECT_NO_THROW(rowsFor("%'"));
    // An empty filter brings back both manual postings.
    EXPECT_EQ(rowsFor(""), (QStringList{"Los 47", "Abschluss"}));
    form->tabBar()->setCurrentIndex(1);
    form->ED_Filter->SetText("+47");
    form->ED_FilterExit();
    // On "Externe", "+47" keeps import 7, whose posting "47er Lauf" begins with 47. "Los" matches
    // none of its postings, so the summary becomes empty.
    EXPECT_EQ(form->TA_Extern->RecordCount(), 1); // the summary takes the filter too
    form->ED_Filter->SetText("Los");
    form->ED_FilterExit();
    EXPECT_EQ(form->TA_Extern->RecordCount(), 0);
    // The whole test, including the "%'" filter, raised no message.
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();
}

} // namespace
