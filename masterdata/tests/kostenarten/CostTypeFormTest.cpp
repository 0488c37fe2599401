// The cost-type form on the demo client: the costs tab by its account selection, the one-shot load, the delete
// check, the cost split while editing, the coupled allocation-basis combos, insert defaults and the copy hook.
#include "CostTypeFixture.h"
#include "../kostentraeger/AccountMenu.h"
#include "../pattern/TitleClick.h"

#include "framework/controls/TsEdit.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/TabControl.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "masterdata/kostenarten/TKKostenarten.h"
#include "shell/chart/TFSChart.h"
#include "shell/datamodule/TDM_Vamo.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace vamo::masterdata;

namespace {

// Opens the cost-type form and drives its costs tab. Every helper acts on the single form kept by
// the fixture, so opening a form again replaces it.
class CostTypeForm : public vamo::masterdata::test::MasterDataClient {
protected:
    TKKostenarten& open()
    {
        // Shows the form through the fixture, then fixes the period range to the first and
        // thirteenth period items, so every costs load in these tests covers the same periods.
        TKKostenarten& f = show<TKKostenarten>(QStringLiteral("TKKostenarten"));
        EXPECT_TRUE(f.TA_Koart->Active());
        selectPeriod(*f.ED_Von, QStringLiteral("01 (01.2026)"));
        selectPeriod(*f.ED_Bis, QStringLiteral("13 (12.2026)"));
        return f;
    }
    // Shows the record on the costs tab and runs the timer's shot.
    void showCosts(TKKostenarten& f, double koartnr)
    {
        // An ASSERT in this void helper returns only from the helper, so a failed Locate leaves
        // the caller running on whatever record is current.
        ASSERT_TRUE(f.TA_Koart->Locate(QStringLiteral("KOARTNR"), koartnr));
        f.ShowTab(2);
        // Calling the timer's handler directly loads the costs now instead of waiting for the
        // timer to fire.
        f.TI_LoadKostenTimer();
    }
    std::map<QString, QString> costRows(TKKostenarten& f)
    {
        // The map is keyed by KTNR, so a second row with the same account number would overwrite
        // the first; the loop leaves TA_Kosten at Eof.
        std::map<QString, QString> rows;
        for (f.TA_Kosten->First(); !f.TA_Kosten->Eof(); f.TA_Kosten->Next())
            rows[f.TA_Kosten->FieldByName(QStringLiteral("KTNR")).AsString()] =
                f.TA_Kosten->FieldByName(QStringLiteral("KTNRBEZ")).AsString();
        return rows;
    }
    static void choose(TsEdit& combo, int item)
    {
        combo.SelectItem(item);
        // Five rounds of events let the combo's change handlers run before the caller checks the
        // form.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

TEST_F(CostTypeForm, CostsOfACostTypePerAccountSelection)
{
    TKKostenarten& f = open();
    // Selection 0 lists all accounts, 1 only those starting with K and 2 only those starting with
    // T, as the statement test shows. 4000 has only K accounts and 4110.5 only T100, so each has
    // one empty case.
    struct Case {
        double koartnr;
        int selection;
        std::map<QString, QString> rows;
    } cases[] = {
        {4000, 0, {{"K3000", "Fertigung"}, {"K3100", "Dreherei"}, {"K3200", "Montage"}}},
        {4000, 1, {{"K3000", "Fertigung"}, {"K3100", "Dreherei"}, {"K3200", "Montage"}}},
        {4000, 2, {}},
        {4110.5, 0, {{"T100", "Standardprodukt"}}},
        {4110.5, 1, {}},
        {4110.5, 2, {{"T100", "Standardprodukt"}}},
    };
    for (const Case& c : cases) {
        f.ED_Kosten->SelectItem(c.selection);
        // The record stays the same between cases, and tab changes on an unchanged record load
        // nothing, so the reload is forced after the selection is set.
        f.ForceReload();
        showCosts(f, c.koartnr);
        EXPECT_EQ(costRows(f), c.rows) << c.koartnr << " item " << c.selection;
    }
    // Ist fix and Ist variabel: the third column is their sum; the wages are variable.
    choose(*f.ED_Kost1, 1);
    // Columns a and b become Ist fix and Ist variabel. For K3000 all three wage amounts land in b
    // (12000 + 13200 + 14400 = 39600), a stays 0 and WERTC is their sum.
    choose(*f.ED_Kost2, 2);
    f.ED_Kosten->SelectItem(0);
    f.ForceReload();
    showCosts(f, 4000);
    ASSERT_TRUE(f.TA_Kosten->Locate(QStringLiteral("KTNR"), QStringLiteral("K3000")));
    const double a = f.TA_Kosten->FieldByName(QStringLiteral("WERTA")).AsFloat();
    const double b = f.TA_Kosten->FieldByName(QStringLiteral("WERTB")).AsFloat();
    EXPECT_DOUBLE_EQ(a, 0);
    EXPECT_DOUBLE_EQ(b, 12000 + 13200 + 14400);
    EXPECT_DOUBLE_EQ(f.TA_Kosten->FieldByName(QStringLiteral("WERTC")).AsFloat(), a + b);
}

TEST_F(CostTypeForm, ABurstOfChangesLoadsOnceAfterTheLastOne)
{
    TKKostenarten& f = open();
    ASSERT_TRUE(f.TA_Koart->Locate(QStringLiteral("KOARTNR"), 4000));
    f.ShowTab(2);
    // Showing the costs tab starts the timer instead of loading at once.
    EXPECT_TRUE(f.TI_LoadKosten->isActive());
    // 700 ms lets the pending shot fire; afterFirst counts the statements opened up to that load.
    wait(700);
    const int afterFirst = sqlOpens;
    EXPECT_FALSE(f.TI_LoadKosten->isActive());
    for (TsEdit* e : {f.ED_Von, f.ED_Bis, f.ED_Kost1, f.ED_Kost2, f.ED_Kosten}) {
        // Each combo flips between items 0 and 1 with 50 ms gaps. No load runs during the burst,
        // and the timer is still pending after it.
        choose(*e, e->ItemIndex() == 0 ? 1 : 0);
        wait(50);
    }
    EXPECT_EQ(sqlOpens, afterFirst);
    EXPECT_TRUE(f.TI_LoadKosten->isActive());
    wait(700);
    // Exactly one load follows the last change.
    EXPECT_EQ(sqlOpens, afterFirst + 1);
    // Tab changes on the same record load nothing new; the list page loads nothing.
    f.ShowTab(1);
    f.ShowTab(0);
    // Moving to the next record while the list page is shown starts no load either.
    f.TA_Koart->Next();
    wait(700);
    EXPECT_EQ(sqlOpens, afterFirst + 1);
}

TEST_F(CostTypeForm, DeleteCheckCountsPostingsAndBabLinesOfANumberWithDecimals)
{
    TKKostenarten& f = open();
    // 4110.5 checks that a number with decimals still finds its postings and its BAB lines.
    ASSERT_TRUE(f.TA_Koart->Locate(QStringLiteral("KOARTNR"), 4110.5));
    EXPECT_EQ(f.DeleteCheckText(), QStringLiteral("Buchungen sind vorhanden.\r\nBAB Zeilen sind noch verknüpft.\r\n"));
    // Answering No to the check's question makes Delete throw, shows KOSTENARTEN_1812 and leaves
    // the row in KOART.
    answer = mrNo;
    messages.clear();
    EXPECT_ANY_THROW(f.TA_Koart->Delete());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().key, QStringLiteral("KOSTENARTEN_1812"));
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from KOART where KOARTNR = 4110.5")).toInt(), 1);
    ASSERT_TRUE(f.TA_Koart->Locate(QStringLiteral("KOARTNR"), 4400));
    // 4400 has no links, so its check text is empty.
    EXPECT_EQ(f.DeleteCheckText(), QString());
}

TEST_F(CostTypeForm, SplitChangesTheVariatorWhileEditingAndTheMarkOnSave)
{
    TKKostenarten& f = open();
    ASSERT_TRUE(f.TA_Koart->Locate(QStringLiteral("KOARTNR"), 4400));
    f.ShowTab(1);
    EXPECT_TRUE(f.ED_Variator->isEnabled());
    // Variator 4,5 shows as 45 % variable and 55 % fixed; each unit of the variator is ten
    // percent.
    EXPECT_EQ(f.LA_Var->text(), QStringLiteral("45,00 %"));
    EXPECT_EQ(f.LA_Fix->text(), QStringLiteral("55,00 %"));

    f.TA_Koart->Edit();
    // Item 2 is split 3. The variator is set to 0 and locked at once, before Post, and the save
    // marks KZFIXVAR with F.
    choose(*f.ED_KzKostauft, 2); // 3-fix
    EXPECT_DOUBLE_EQ(f.TA_Koart->FieldByName(QStringLiteral("VARIATOR")).AsFloat(), 0);
    EXPECT_FALSE(f.ED_Variator->isEnabled());
    EXPECT_EQ(f.LA_Var->text(), QStringLiteral(" 0,00 %"));
    EXPECT_EQ(f.LA_Fix->text(), QStringLiteral("100,00 %"));
    f.TA_Koart->Post();
    EXPECT_EQ(client.value(QStringLiteral("select KZFIXVAR from KOART where KOARTNR = 4400")).toString(), QStringLiteral("F"));

    f.TA_Koart->Edit();
    // Item 3 is split 4. The variator goes to its top of 10, and the save writes V.
    choose(*f.ED_KzKostauft, 3); // 4-variabel
    EXPECT_DOUBLE_EQ(f.TA_Koart->FieldByName(QStringLiteral("VARIATOR")).AsFloat(), 10);
    EXPECT_EQ(f.LA_Var->text(), QStringLiteral("100,00 %"));
    f.TA_Koart->Post();
    EXPECT_EQ(client.value(QStringLiteral("select KZFIXVAR, VARIATOR from KOART where KOARTNR = 4400")),
              QVariant(QStringLiteral("V")));

    f.TA_Koart->Edit();
    choose(*f.ED_KzKostauft, 0); // 1-nachPlanung
    // Item 0 is split 1. The percentages are hidden, and the mark saved is a space.
    EXPECT_TRUE(f.LA_Var->isHidden());
    f.TA_Koart->Post();
    EXPECT_EQ(client.value(QStringLiteral("select KZFIXVAR from KOART where KOARTNR = 4400")).toString(), QStringLiteral(" "));

    // Outside of editing a split change writes nothing.
    ASSERT_TRUE(f.TA_Koart->Locate(QStringLiteral("KOARTNR"), 4100));
    EXPECT_EQ(f.TA_Koart->State(), dsBrowse);
    // Calling the change handler in browse state must not put the table into edit.
    f.ED_KzKostauftChange();
    EXPECT_EQ(f.TA_Koart->State(), dsBrowse);
}

TEST_F(CostTypeForm, TheAllocationBasisCombosGoByItemIndex)
{
    TKKostenarten& f = open();
    ASSERT_TRUE(f.TA_Koart->Locate(QStringLiteral("KOARTNR"), 4000));
    f.ShowTab(1);
    // ED_ILVSteuerung, the combo shown on the tab, and ED_KzILV are coupled by item index.
    EXPECT_EQ(f.ED_ILVSteuerung->ItemIndex(), f.ED_KzILV->ItemIndex());
    f.TA_Koart->Edit();
    choose(*f.ED_ILVSteuerung, 2);
    EXPECT_EQ(f.ED_KzILV->ItemIndex(), 2);
    f.TA_Koart->Post();
    // Item 2 is stored as N.
    EXPECT_EQ(client.value(QStringLiteral("select KZILV from KOART where KOARTNR = 4000")).toString(), QStringLiteral("N"));
    // Another record shows its own code in the visible combo.
    client.exec(QStringLiteral("update KOART set KZILV = 'J' where KOARTNR = 4100"));
    f.TA_Koart->Refresh();
    ASSERT_TRUE(f.TA_Koart->Locate(QStringLiteral("KOARTNR"), 4100));
    // A stored J appears as item 3 while the table stays in browse state, so showing a record does
    // not start an edit.
    EXPECT_EQ(f.ED_ILVSteuerung->ItemIndex(), 3);
    EXPECT_EQ(f.TA_Koart->State(), dsBrowse);
}

// The allocation basis of a cost type chosen as the operator does, from the shipped menu: the list of the visible
// combo opened with Alt+Down, a line reached with Down (or End) and taken with Return; the check mark saves it.
TEST_F(CostTypeForm, TheAllocationBasisChosenWithKeysInTheOpenListIsSaved)
{
    struct Case {
        const char* name;
        int key;
        const char* stored;
    };
    // Each case starts from item 0. Down reaches item 1, stored as A; End reaches the list's last
    // item, stored as J. End must go to the open list and not move the bar to its last record.
    const Case cases[] = {{"Down", Qt::Key_Down, "A"}, {"End (the list's, not the bar's last record)", Qt::Key_End, "J"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting the code lets both cases start from the blank code at item 0.
        client.exec(QStringLiteral("update KOART set KZILV = ' ' where KOARTNR = 4000"));
        vamo::masterdata::test::AccountMenu menu;
        bool driven = false;
        bool saveEnabled = false;
        // menu.choose opens the form from the shipped menu and runs the lambda on it. ASSERTs
        // inside the lambda return only from the lambda, so driven and saveEnabled are checked
        // after it.
        ASSERT_TRUE(menu.choose(QStringLiteral("Kostenarten"), QStringLiteral("TKKostenarten"), [&](vamo::forms::TsForm& form) {
            auto* f = qobject_cast<TKKostenarten*>(&form);
            ASSERT_NE(f, nullptr);
            driven = true;
            ASSERT_TRUE(f->TA_Koart->Locate(QStringLiteral("KOARTNR"), 4000));
            f->ShowTab(1);
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            ASSERT_TRUE(f->ED_ILVSteuerung->isVisible());
            ASSERT_EQ(f->ED_ILVSteuerung->ItemIndex(), 0);
            // The form's window is made active and the combo focused so that the key clicks reach
            // the combo and its popup.
            QApplication::setActiveWindow(f->window());
            f->ED_ILVSteuerung->setFocus();
            // Alt+Down opens the list, and DroppedDown confirms it is open before a line is
            // chosen.
            QTest::keyClick(f->ED_ILVSteuerung, Qt::Key_Down, Qt::AltModifier);
            ASSERT_TRUE(f->ED_ILVSteuerung->DroppedDown());
            QTest::keyClick(f->ED_ILVSteuerung, Qt::Key(c.key));
            QTest::keyClick(f->ED_ILVSteuerung, Qt::Key_Return);
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            QWidget* save = f->pNavBar1->Button(QStringLiteral("SAVE"));
            ASSERT_NE(save, nullptr);
            // Read before the click: the choice in the list must already have enabled the check
            // mark.
            saveEnabled = save->isEnabled();
            QTest::mouseClick(save, Qt::LeftButton);
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
        }));
        EXPECT_TRUE(driven);
        EXPECT_TRUE(saveEnabled);
        EXPECT_EQ(client.value(QStringLiteral("select KZILV from KOART where KOARTNR = 4000")).toString(),
                  QString::fromLatin1(c.stored));
    }
}

TEST_F(CostTypeForm, InsertWritesTheDefaultsAndCopyMovesToTheNewNumber)
{
    TKKostenarten& f = open();
    // Inserting from the bar writes the record at once with number 8001 and the insert defaults,
    // with ANLBED set to ADMIN.
    f.pNavBar1->Click(QStringLiteral("INSERT"));
    const auto row = client.rows(QStringLiteral("select KZKOSTAUFT, KZMORVA, KZSH, KONTENART, KZGEZUORD, ANLBED from KOART "
                                                "where KOARTNR = 8001"));
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0], (QVariantList{"1", "J", "S", "1", "E", "ADMIN"}));

    ASSERT_TRUE(f.TA_Koart->Locate(QStringLiteral("KOARTNR"), 4110.5));
    // The reply given to the TStammKopieren command is a confirmation carrying the source number.
    replies[QStringLiteral("TStammKopieren")] = QStringLiteral("ModalResult=True\r\nKOARTNR=4110.5");
    commands.clear();
    f.pNavBar1->Click(QStringLiteral("COPY"));
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands[0].name, QStringLiteral("TStammKopieren"));
    // The start text names the table, the key field and the caption, and passes the source number
    // with a decimal point.
    EXPECT_TRUE(commands[0].start.contains(QStringLiteral("Tabelle=KOART\r\nKeyfield=KOARTNR\r\nCaption=Kostenart\r\n")));
    EXPECT_TRUE(commands[0].start.contains(QStringLiteral("Quelle=4110.5\r\nMaske=N7.2")));
}

TEST_F(CostTypeForm, RecordReportVariablesWriteTheNumberWithADecimalPoint)
{
    TKKostenarten& f = open();
    ASSERT_TRUE(f.TA_Koart->Locate(QStringLiteral("KOARTNR"), 4110.5));
    const QStringList& vars = BasisDefs().List(QStringLiteral("ReportVar"));
    // The filter writes 4110.5 with a point, although the form shows decimals with a comma
    // elsewhere.
    EXPECT_TRUE(vars.contains(QStringLiteral("FilterSQL=koart.koartnr = 4110.5")));
    EXPECT_TRUE(vars.contains(QStringLiteral("Filter=4110.5 Soziale Abgaben ")));
    EXPECT_TRUE(vars.contains(QStringLiteral("Sortierung=Kostenart")));
    f.Report(QStringLiteral("Kosten-&Bericht"));
    // The report command's start text opens with the report's name.
    EXPECT_TRUE(commands.back().start.startsWith(QStringLiteral("Reportname=KKostenbericht Kostenarten.fr4")));
}

TEST_F(CostTypeForm, AnEmptyTableOpensTheMasterPage)
{
    // Both tables are emptied so that the form opens with no cost type at all.
    client.exec(QStringLiteral("delete from K_BABKOART"));
    client.exec(QStringLiteral("delete from KOART"));
    TKKostenarten& f = show<TKKostenarten>(QStringLiteral("TKKostenarten"));
    // An empty table sends the form to tab 1 with its edit page and first page shown.
    EXPECT_EQ(f.CurrentTab(), 1);
    EXPECT_TRUE(f.EditPageShown());
    EXPECT_EQ(f.PG_1->currentIndex(), 0);
}

TEST_F(CostTypeForm, AttachmentDeleteIsStoredWithTheRecord)
{
    TKKostenarten& f = open();
    ASSERT_TRUE(f.TA_Koart->Locate(QStringLiteral("KOARTNR"), 4000));
    // Two attachments stored with the cost type.
    TMemTable& list = *f.TA_Archiv;
    for (const auto& [nr, subject] : {std::pair{1, "Rechnung-Eins"}, std::pair{2, "Vertrag-Zwei"}}) {
        list.Append();
        list.FieldByName(QStringLiteral("Lfdnr")).SetAsInteger(nr);
        list.FieldByName(QStringLiteral("Betreff")).SetAsString(QString::fromLatin1(subject));
        list.Post();
    }
    // The two rows are stored into the record's ANLAGE field, which the checks below read back.
    dm->StoreAttachments(list, *f.TA_Koart);
    const QString stored = QStringLiteral("select ANLAGE from KOART where KOARTNR = 4000");
    ASSERT_TRUE(client.value(stored).toString().contains(QStringLiteral("Rechnung-Eins")));
    // The attachments page comes after the PG_1 pages, so its tab index equals their count.
    f.ShowTab(f.PG_1->count()); // the attachments page
    ASSERT_TRUE(list.Locate(QStringLiteral("Lfdnr"), 1));
    answer = mrYes;
    auto* del = qobject_cast<QToolButton*>(f.NV_Anlagen->Button(QStringLiteral("DELETE")));
    ASSERT_NE(del, nullptr);
    // With Yes as the answer, the bar's delete removes only the current attachment and stores the
    // rest with the record right away.
    QTest::mouseClick(del, Qt::LeftButton);
    EXPECT_FALSE(client.value(stored).toString().contains(QStringLiteral("Rechnung-Eins")));
    EXPECT_TRUE(client.value(stored).toString().contains(QStringLiteral("Vertrag-Zwei")));
    // The Delete key in the list does the same.
    ASSERT_TRUE(list.Locate(QStringLiteral("Lfdnr"), 2));
    // The Delete key in the grid removes the current attachment, number 2, in the same way.
    QTest::keyClick(f.GR_Doku, Qt::Key_Delete);
    EXPECT_FALSE(client.value(stored).toString().contains(QStringLiteral("Vertrag-Zwei")));
}

TEST_F(CostTypeForm, GrafikDrawsTheCostsChart)
{
    TKKostenarten& f = open();
    showCosts(f, 4000);
    // The check box switches the costs area to its chart page.
    QTest::mouseClick(f.CB_ChartKosten, Qt::LeftButton);
    EXPECT_EQ(f.PC_Kosten->currentIndex(), 1);
    vamo::chart::TFSChart* chart = f.CostChart();
    ASSERT_NE(chart, nullptr);
    ASSERT_GE(chart->seriesCount(), 2);
    // The first series has three points, one per account listed for 4000, with K3000 first.
    ASSERT_EQ(chart->series(0).points.size(), 3u);
    EXPECT_EQ(chart->series(0).points[0].label, QStringLiteral("K3000"));
    EXPECT_GT(chart->series(0).points[0].value, 0);
}

TEST_F(CostTypeForm, ATitleClickSortsTheListAscendingUnderItsArrow)
{
    TKKostenarten& f = open();
    f.ShowTab(0);
    // clickTitle gives the section that was clicked; the sort indicator must sit on that section.
    const int name = vamo::masterdata::test::clickTitle(*f.GR_Auswahl, QStringLiteral("Bezeichnung 1"));
    ASSERT_GE(name, 0);
    QHeaderView* header = f.GR_Auswahl->horizontalHeader();
    QStringList names;
    for (f.TA_Koart->First(); !f.TA_Koart->Eof(); f.TA_Koart->Next())
        names << f.TA_Koart->FieldByName(QStringLiteral("BEZEICH1")).AsString();
    ASSERT_GT(names.size(), 2);
    // Ascending order puts the smallest BEZEICH1, as the database orders it, in the first row.
    EXPECT_EQ(names.first(), client.value(QStringLiteral("select min(BEZEICH1) from KOART")).toString());
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), name);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

} // namespace
