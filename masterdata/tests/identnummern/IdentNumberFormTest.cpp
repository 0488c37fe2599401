// The ident-number form on the activity-type client: the quantities posted for an ident number per receiver and
// activity type, the loads (once per record and period change, none while scrolling the list, again after
// REFRESH), the quantity overview with the ident key, the report variables of a text key with a double quote,
// the number's button, copy, the VIP combo and the delete guard of the database.
#include "../leistungsarten/ActivityTypeFixture.h"

#include "framework/controls/TsEdit.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "masterdata/copy/TStammKopieren.h"
#include "masterdata/identnummern/TKIdentnummern.h"
#include "shell/ktools/PeriodCombos.h"
#include "tests/TestApplication.h"

#include <QCoreApplication>
#include <QTest>
#include <QToolButton>

using namespace vamo::masterdata;

namespace {

class IdentNumberForm : public vamo::masterdata::test::ActivityTypeClient {
protected:
    // Opens the form, checks the ident table and sets both period combos to the whole year, so the
    // first load covers every month.
    TKIdentnummern& open()
    {
        TKIdentnummern& f = show<TKIdentnummern>(QStringLiteral("TKIdentnummern"));
        EXPECT_TRUE(f.TA_Ident->Active());
        wholeYear(*f.ED_Von, *f.ED_Bis);
        return f;
    }
    // Moves the ident cursor to the number, then shows tab 2, the quantities page, which starts
    // the load.
    static void showQuantities(TKIdentnummern& f, const QString& identnr)
    {
        ASSERT_TRUE(f.TA_Ident->Locate(QStringLiteral("IDENTNR"), identnr));
        f.ShowTab(2);
    }
    // Reads the quantity rows through quantityRows, keyed "receiver|activity type". The values
    // include the two descriptions.
    static std::map<QString, QString> rows(TKIdentnummern& f)
    {
        return quantityRows(*f.TA_Mengen, {QStringLiteral("EMPFKTNR"), QStringLiteral("LEISTNR")},
                            {QStringLiteral("EMPFKTNRBEZ"), QStringLiteral("LARTBEZ")});
    }
};

TEST_F(IdentNumberForm, QuantitiesPerReceiverAndActivityType)
{
    TKIdentnummern& f = open();
    showQuantities(f, QStringLiteral("4711"));
    // 4711 has one receiver, 1001 has two, and the number with a quote has none.
    EXPECT_EQ(rows(f), (std::map<QString, QString>{{"K3200|1", "0|15|Montage|Fertigungsstunden"}}));
    showQuantities(f, QStringLiteral("1001"));
    EXPECT_EQ(rows(f), (std::map<QString, QString>{{"T100|1", "0|270|Standardprodukt|Fertigungsstunden"},
                                                   {"T200|1", "0|150|Sonderanfertigung|Fertigungsstunden"}}));
    showQuantities(f, QStringLiteral("A\"1"));
    // An empty result, not an error, shows that the quote inside the key does not break the load.
    EXPECT_TRUE(f.TA_Mengen->IsEmpty());
}

TEST_F(IdentNumberForm, LoadsOncePerRecordAndPeriodChangeNoneWhileScrollingRefreshReloads)
{
    TKIdentnummern& f = open();
    // sqlOpens counts opened statements; moving through the ident list must leave it unchanged.
    const int start = sqlOpens;
    for (int i = 0; i < 3; ++i)
        f.TA_Ident->Next();
    EXPECT_EQ(sqlOpens, start);
    showQuantities(f, QStringLiteral("4711"));
    // Showing the quantities loads exactly once.
    EXPECT_EQ(sqlOpens, start + 1);
    selectPeriod(*f.ED_Von, QStringLiteral("03 (03.2026)"));
    choose(*f.ED_Bis, f.ED_Bis->ItemIndex() - 1);
    // Both combo changes together add exactly one more load.
    EXPECT_EQ(sqlOpens, start + 2);
    // The narrower period gives 2.5 of the year's 15 for the same receiver.
    EXPECT_EQ(rows(f), (std::map<QString, QString>{{"K3200|1", "0|2.5|Montage|Fertigungsstunden"}}));
    // REFRESH reloads without any other change.
    auto* refresh = qobject_cast<QToolButton*>(f.pNavBar1->Button(QStringLiteral("REFRESH")));
    ASSERT_NE(refresh, nullptr);
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_EQ(sqlOpens, start + 3);
}

TEST_F(IdentNumberForm, TheOverviewGetsTheIdentKey)
{
    TKIdentnummern& f = open();
    showQuantities(f, QStringLiteral("4711"));
    // Cleared so that only the double click's command is counted.
    commands.clear();
    QTest::mouseDClick(f.GR_LV->viewport(), Qt::LeftButton, {}, f.GR_LV->visualRect(f.GR_LV->currentIndex()).center());
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].name, QStringLiteral("ShowQuantityOverview"));
    EXPECT_EQ(commands[0].start, QStringLiteral("leistnr=1\r\nktnr=I4711\r\nempfktnr=K3200\r\nVonMonat=202601\r\nBisMonat=")
                                     + QString::number(vamo::ktools::PeriodComboMonat(*f.ED_Bis)));
    // Enter on the grid starts the overview a second time.
    QTest::keyClick(f.GR_LV, Qt::Key_Enter);
    ASSERT_EQ(commands.size(), 2u);
}

TEST_F(IdentNumberForm, ReportVariablesQuoteTheTextKey)
{
    TKIdentnummern& f = open();
    ASSERT_TRUE(f.TA_Ident->Locate(QStringLiteral("IDENTNR"), QStringLiteral("A\"1")));
    f.ShowTab(1);
    // Showing tab 1 fills the "ReportVar" list with the current record's filter.
    const QStringList& vars = BasisDefs().List(QStringLiteral("ReportVar"));
    EXPECT_TRUE(vars.contains(QStringLiteral("FilterTabelle=IDENT")));
    // The key's own double quote is doubled inside the quoted filter, so A"1 becomes "A""1".
    EXPECT_TRUE(vars.contains(QStringLiteral("FilterSQL=ident.identnr = \"A\"\"1\""))) << vars.join(u'\n').toStdString();
    EXPECT_TRUE(vars.contains(QStringLiteral("OrderSQL=ident.identnr")));
    EXPECT_TRUE(vars.contains(QStringLiteral("Filter=A\"1 Zitat ")));
    EXPECT_TRUE(vars.contains(QStringLiteral("Sortierung=Identnummer")));
    f.ShowTab(0);
    // The list report started from tab 0 carries its own variables.
    f.Report(QStringLiteral("&Liste"));
    ASSERT_FALSE(commands.empty());
    EXPECT_TRUE(commands.back().start.startsWith(QStringLiteral("Reportname=KIdentnummern Liste*.fr4\r\n")));
    // Here OrderSQL is written in upper case, unlike the tab's variable.
    EXPECT_TRUE(commands.back().reportVars.contains(QStringLiteral("OrderSQL=IDENT.IDENTNR")))
        << commands.back().reportVars.join(u'\n').toStdString();
    // The number's button leads back to the list.
    f.ShowTab(1);
    // ok is passed by reference to the button handler.
    bool ok = true;
    f.ED_Identnr->OnButtonClick(f.ED_Identnr, QString(), ok);
    EXPECT_EQ(f.CurrentTab(), 0);
}

TEST_F(IdentNumberForm, CopyTakesTheNextNumberAndTheVipComboStoresItsDigit)
{
    // Gives 4711 an ANLAGE value so the copy can show that this field is left out.
    client.exec(QStringLiteral("update IDENT set ANLAGE = 'Dokument' where IDENTNR = '4711'"));
    TKIdentnummern& f = open();
    std::unique_ptr<vamo::forms::TsForm> dialog;
    // The handler records every command. For TStammKopieren it creates the dialog, hands it the
    // start text, confirms it with OK and returns its ReturnValue as the command's result.
    BasisDefs().OnExecuteCommand = [&](const CommandRequest& r, QString& result) {
        commands.push_back({r.Name, r.Start, {}, r.Sender});
        if (r.Name != QLatin1String("TStammKopieren"))
            return;
        dialog.reset(vamo::forms::formClassFactory(r.Name)(nullptr, {}));
        auto* copy = qobject_cast<TStammKopieren*>(dialog.get());
        copy->StartValue = r.Start;
        copy->show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(copy->BT_OKClick());
        result = copy->ReturnValue;
    };
    ASSERT_TRUE(f.TA_Ident->Locate(QStringLiteral("IDENTNR"), QStringLiteral("4711")));
    f.pNavBar1->Click(QStringLiteral("COPY"));
    ASSERT_FALSE(commands.empty());
    EXPECT_TRUE(commands[0].start.contains(QStringLiteral("Tabelle=IDENT\r\nKeyfield=IDENTNR\r\nCaption=Identnummer\r\nOhne=ANLAGE\r\nQuelle=4711")))
        << commands[0].start.toStdString();
    // The copy lands on 1003 and takes BEZEICH1 and KTNR from 4711, but leaves ANLAGE empty.
    const auto row = client.rows(QStringLiteral("select BEZEICH1, KTNR, ANLAGE from IDENT where IDENTNR = '1003'"));
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0][0].toString(), QStringLiteral("Schlosser"));
    EXPECT_EQ(row[0][1].toString(), QStringLiteral("K3000"));
    EXPECT_TRUE(row[0][2].isNull() || row[0][2].toString().isEmpty());
    // The form's cursor moves to the copy.
    EXPECT_EQ(f.TA_Ident->FieldByName(QStringLiteral("IDENTNR")).AsString(), QStringLiteral("1003"));

    f.ShowTab(1);
    f.TA_Ident->Edit();
    // Picking combo entry 1 stores the digit "1" in VIP.
    choose(*f.ED_VIP, 1);
    f.TA_Ident->Post();
    EXPECT_EQ(client.value(QStringLiteral("select VIP from IDENT where IDENTNR = '1003'")).toString(), QStringLiteral("1"));
}

TEST_F(IdentNumberForm, TheDatabaseRefusesToDeleteAnIdentNumberWithPostings)
{
    const vamo::test::ExpectedActionErrors expectedFailures;
    TKIdentnummern& f = open();
    auto* del = qobject_cast<QToolButton*>(f.pNavBar1->Button(QStringLiteral("DELETE")));
    ASSERT_NE(del, nullptr);
    answer = mrYes;
    // 4711 has postings, so the database refuses the delete.
    ASSERT_TRUE(f.TA_Ident->Locate(QStringLiteral("IDENTNR"), QStringLiteral("4711")));
    messages.clear();
    QTest::mouseClick(del, Qt::LeftButton);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from IDENT where IDENTNR = '4711'")).toInt(), 1);
    // The refusal must show the database's message naming the number.
    bool shown = false;
    for (const auto& m : messages)
        shown = shown || m.text.contains(QStringLiteral("Die Identnummer 4711 hat noch Identbuchungen"));
    EXPECT_TRUE(shown);
    // If the failed delete left the table outside browse mode, it is cancelled, and the refresh
    // rereads the table before the second delete.
    if (f.TA_Ident->State() != dsBrowse)
        f.TA_Ident->Cancel();
    f.TA_Ident->Refresh();
    ASSERT_TRUE(f.TA_Ident->Locate(QStringLiteral("IDENTNR"), QStringLiteral("A\"1")));
    QTest::mouseClick(del, Qt::LeftButton);
    // A"1 has no postings and is removed; the key is bound as a parameter because it contains a
    // quote.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from IDENT where IDENTNR = ?"), {QStringLiteral("A\"1")}).toInt(), 0);
    // Only the first delete raised an action error.
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

TEST_F(IdentNumberForm, ALayoutMayShowTheReceiverNumber)
{
    TKIdentnummern& f = open();
    // Appends a column bound to empfkstktr to the quantity grid before the load.
    std::vector<vamo::grid::TColumnEh> columns = f.GR_LV->Columns();
    vamo::grid::TColumnEh c;
    c.FieldName = QStringLiteral("empfkstktr");
    columns.push_back(c);
    f.GR_LV->SetColumns(columns);
    showQuantities(f, QStringLiteral("1001"));
    ASSERT_TRUE(f.TA_Mengen->Locate(QStringLiteral("EMPFKTNR"), QStringLiteral("T200")));
    // RecNo counts from 1, so the grid row is RecNo - 1. The appended last column shows T200's
    // receiver number without its letter.
    EXPECT_EQ(f.GR_LV->model()->index(f.TA_Mengen->RecNo() - 1, f.GR_LV->model()->columnCount() - 1).data().toString(),
              QStringLiteral("200"));
}

} // namespace
