// The cost-object form on the demo client: reached from the shipped menu, the text key (numbers that look alike
// load apart), the filter, the three footers of the costs with the life-time row, a failing tab that leaves the
// others loaded, the delete check with the cost objects' keys, and the report variables of a text key.
#include "CostObjectFixture.h"

#include "admin/menu/MenuText.h"
#include "framework/controls/TsEdit.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "masterdata/MasterDataForms.h"
#include "masterdata/kostenstellen/CostsQuery.h"
#include "masterdata/pattern/ReportVars.h"
#include "tests/TestApplication.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTabWidget>
#include <QTest>

using namespace vamo::masterdata;
using vamo::masterdata::test::CostObjectForm;
using vamo::masterdata::test::listRows;
using vamo::masterdata::test::reportVarOf;

namespace {

// Reads one column from the first row to Eof, then goes back to First, so the table's current row
// is the first afterwards. An empty table gives an empty list.
QStringList column(TDataSet& t, const char* name)
{
    QStringList out;
    for (t.First(); !t.Eof(); t.Next())
        out << t.FieldByName(QLatin1String(name)).AsString();
    t.First();
    return out;
}

// This is a void helper, so a failing ASSERT here returns only from this function and the calling
// test goes on.
void locateKtr(TKKostentraeger& f, const QString& nr)
{
    ASSERT_TRUE(f.TA_Kst->Locate(QStringLiteral("KTRNR"), nr)) << nr.toStdString();
}

} // namespace

TEST_F(CostObjectForm, TheShippedMenuOpensTheFormUnderStammdaten)
{
    const vamo::menu::MenuDefinition menu = vamo::menu::readMenuFile(
        qEnvironmentVariable("VAMO_SOURCE_DIR") + QStringLiteral("/app/resources/Design/VAMO_Menue.txt"));
    QString group, word;
    // Level-0 entries set the current group. An entry captioned Kostenträger yields its command
    // word only under &Stammdaten; anywhere else it yields a text naming its group, so a failed
    // assertion shows where it sits. With no such entry the word stays empty.
    for (const vamo::menu::MenuEntry& e : menu.entries) {
        if (e.level == 0)
            group = e.caption;
        else if (e.caption == QStringLiteral("Kostenträger"))
            word = group == QStringLiteral("&Stammdaten") ? e.commandWord() : QStringLiteral("elsewhere: ") + group;
    }
    ASSERT_EQ(word, QStringLiteral("TKKostentraeger"));
    registerMasterDataForms();
    std::unique_ptr<vamo::forms::TsForm> opened(vamo::forms::formClassFactory(word)(nullptr, {}));
    auto* f = qobject_cast<TKKostentraeger*>(opened.get());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Kostenträger"));
}

TEST_F(CostObjectForm, NumbersThatLookAlikeLoadApartAndTheFilterHidesTheEmptyNumber)
{
    TKKostentraeger& f = openKtr();
    EXPECT_EQ(listRows(*f.TA_Kst), 3 + 2 + 5); // demo 100..300 with 110, 120, and the fixture's five
    f.ED_Filter->SetText(QStringLiteral("EXTRA"));
    f.ApplyFilter();
    // The expected order is character order ('+' before '0' before '1' before 'A'), not numeric
    // order. The fixture's empty number also carries the search name EXTRA but is absent.
    EXPECT_EQ(column(*f.TA_Kst, "KTRNR"), (QStringList{"+10", "0100", "10", "A\"1"}));
    f.ED_Filter->SetText(QString());
    f.ApplyFilter();

    locateKtr(f, QStringLiteral("100"));
    QTest::mouseDClick(f.GR_Auswahl->viewport(), Qt::LeftButton, {}, f.GR_Auswahl->visualRect(f.GR_Auswahl->currentIndex()).center());
    ASSERT_TRUE(f.EditPageShown());
    EXPECT_EQ(f.LoadedKeyText(), QStringLiteral("100"));
    // The loaded text key 100 becomes the cost key T100, the same form the K_BUCH rows in this
    // file use.
    EXPECT_EQ(f.LoadedKtnr(), QStringLiteral("T100"));
    // The counter's value after this first load serves as the opens per load; the loop expects
    // each later load to add exactly that many.
    const int perLoad = sqlOpens;
    EXPECT_GT(perLoad, 0);
    EXPECT_EQ(column(*f.TA_Plaetze, "KTRNR"), (QStringList{"110", "120"}));

    struct Case {
        const char* nr;
        int children;
    } cases[] = {{"0100", 0}, {"100", 2}, {"+10", 0}, {"10", 0}, {"A\"1", 0}};
    // loads starts at 1 for the double-click load, and each locate is expected to load once, so
    // after the third case (+10) sqlOpens must equal 4 × perLoad.
    int loads = 1;
    for (const Case& c : cases) {
        locateKtr(f, QString::fromLatin1(c.nr));
        ++loads;
        EXPECT_EQ(f.LoadedKeyText(), QString::fromLatin1(c.nr));
        EXPECT_EQ(sqlOpens, loads * perLoad - (c.children == 2 ? 0 : 0)) << c.nr;
        // Only 100 has the two children 110 and 120; 0100 and 10 get none, so children are matched
        // on the exact text key.
        EXPECT_EQ(f.TA_Plaetze->RecordCount(), c.children) << c.nr;
    }
}

TEST_F(CostObjectForm, CostsShowThreeFootersWithTheLifeTimeSums)
{
    // An earlier year's posting counts for the life time only.
    client.exec(QStringLiteral("insert into K_BUCH (HERKUNFT, BUDATUM, MONAT, KTNR, KOARTNR, KZSH, BETRAG, BELEGNR, BUTEXT) "
                               "values ('M', '2020-03-15', 202003, 'T100', 4110.5, 'S', 1000, '900', 'alt')"));
    TKKostentraeger& f = openKtr();
    wholeYearKtr();
    locateKtr(f, QStringLiteral("100"));
    f.ShowTab(2);
    ASSERT_EQ(f.LoadedKeyText(), QStringLiteral("100"));
    const QStringList koart = column(*f.TA_Kosten, "KOARTNR");
    // Within 2026 only cost type 4110.5 is booked on T100, so the costs hold one row.
    ASSERT_EQ(koart.size(), 1);
    EXPECT_EQ(f.TA_Kosten->FieldByName(QStringLiteral("KOARTNR")).AsFloat(), 4110.5);
    EXPECT_EQ(f.TA_Kosten->FieldByName(QStringLiteral("WERTC")).AsFloat(), 6600.0); // 2000 + 2200 + 2400
    EXPECT_EQ(f.CostFooter2Texts().size(), 3);
    // The third footer is the life-time row. The 2020 posting of 1000 adds to WERTB and to the
    // third value, so 6600 for the year becomes 7600, while WERTA gains nothing.
    EXPECT_EQ(f.CostFooter3Texts(), (QStringList{amountText(f.TA_Kosten->FieldByName(QStringLiteral("WERTA")).AsFloat() + 0),
                                                 amountText(f.TA_Kosten->FieldByName(QStringLiteral("WERTB")).AsFloat() + 1000),
                                                 amountText(7600)}));
    // The opening date bounds the life time.
    client.exec(QStringLiteral("update KTR set EROEFDATUM = '2026-01-01' where KTRNR = '100'"));
    // Refreshing the table, locating the row again and forcing the reload make the footers be
    // computed with the new opening date. That date drops the 2020 posting and leaves 6600.
    f.TA_Kst->Refresh();
    locateKtr(f, QStringLiteral("100"));
    f.ForceReload();
    EXPECT_EQ(f.CostFooter3Texts().value(2), amountText(6600));
}

TEST(CostObjectLifeTime, EmptyAndEarlyDatesSpanTheWholeRange)
{
    struct Case {
        QDate opening, closing;
        int von, bis;
    } cases[] = {{{}, {}, 190001, 299912},
                 {QDate(2025, 1, 1), QDate(2026, 12, 31), 202501, 202612},
                 {{}, QDate(1899, 12, 31), 190001, 299912},
                 {QDate(2024, 7, 3), {}, 202407, 299912}};
    // A date maps to year × 100 + month, so 3 July 2024 gives 202407. An empty opening gives
    // 190001, an empty closing gives 299912, and a closing date before 1900 gives the same result
    // as an empty one.
    for (const Case& c : cases) {
        const PeriodRange r = lifeTimeRange(c.opening, c.closing);
        EXPECT_EQ(r.von, c.von) << c.opening.toString().toStdString();
        EXPECT_EQ(r.bis, c.bis) << c.closing.toString().toStdString();
    }
}

TEST_F(CostObjectForm, AFailingCostsLoadIsShownAndTheOtherTabsStillLoad)
{
    // Collects the failures the altered procedure raises; the last check expects exactly one.
    const vamo::test::ExpectedActionErrors expectedFailures;
    // The cost procedure fails for every call.
    client.exec(QStringLiteral(
        "alter procedure BRQ_VAMO_KOSTEN_KTNR (KTNR VARCHAR(13), VON INTEGER, BIS INTEGER, PROMONAT VARCHAR(1), "
        "MITSOLL VARCHAR(1), GRUPPE VARCHAR(1)) RETURNS (RKOARTNR DOUBLE PRECISION, RMONAT INTEGER, RHERKUNFT "
        "VARCHAR(2), ISTGES DOUBLE PRECISION, ISTFIX DOUBLE PRECISION, ISTVAR DOUBLE PRECISION, PLANGES DOUBLE "
        "PRECISION, PLANFIX DOUBLE PRECISION, PLANVAR DOUBLE PRECISION, SOLLGES DOUBLE PRECISION, SOLLFIX DOUBLE "
        "PRECISION, SOLLVAR DOUBLE PRECISION, APLANGES DOUBLE PRECISION, APLANFIX DOUBLE PRECISION, APLANVAR DOUBLE "
        "PRECISION, ASOLLGES DOUBLE PRECISION, ASOLLFIX DOUBLE PRECISION, ASOLLVAR DOUBLE PRECISION, STATGES DOUBLE "
        "PRECISION, STATFIX DOUBLE PRECISION, STATVAR DOUBLE PRECISION) AS BEGIN RMONAT = 1 / 0; SUSPEND; END"));
    TKKostentraeger& f = openKtr();
    wholeYearKtr();
    locateKtr(f, QStringLiteral("100"));
    // With the procedure failing on 1 / 0, showing this tab reports the failure under the form's
    // title. The record, its children and the plan table are still loaded.
    f.ShowTab(1);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front().key, QStringLiteral("KOSTENTRAEGER_989"));
    EXPECT_EQ(messages.front().caption, f.windowTitle());
    EXPECT_EQ(f.LoadedKeyText(), QStringLiteral("100"));
    EXPECT_EQ(column(*f.TA_Plaetze, "KTRNR"), (QStringList{"110", "120"}));
    EXPECT_TRUE(f.TA_Planung->Active());
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

TEST_F(CostObjectForm, DeleteCheckCountsTheCostObjectsPostings)
{
    TKKostentraeger& f = openKtr();
    locateKtr(f, QStringLiteral("100"));
    // The demo client books costs and ident quantities (with their quantity rows) on cost object 100, which is a
    // receiver of distribution 2 and the superior of 110 and 120.
    EXPECT_EQ(f.DeleteCheckText(), QStringLiteral("Buchungen (3)\r\nIdentbuchungen (6)\r\nMengen (6)\r\nKostenwerte (3)\r\n"
                                                  "Empfänger in Verteilungen (1)\r\n"
                                                  "Untergeordnete Kostenträger verlieren ihren übergeordneten (2)\r\n"));
    // Answering no to the delete question makes Delete throw, and row 100 stays in KTR.
    answer = mrNo;
    EXPECT_ANY_THROW(f.TA_Kst->Delete());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().key, QStringLiteral("KOSTENTAEGER_1812"));
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from KTR where KTRNR = '100'")).toInt(), 1);
    // A number that only looks like a posted one has no links.
    locateKtr(f, QStringLiteral("0100"));
    EXPECT_EQ(f.DeleteCheckText(), QString());
    messages.clear();
    f.TA_Kst->Delete();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from KTR where KTRNR = '0100'")).toInt(), 0);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from KTR where KTRNR = '100'")).toInt(), 1);
}

TEST_F(CostObjectForm, ReportVariablesQuoteTheTextKey)
{
    TKKostentraeger& f = openKtr();
    locateKtr(f, QStringLiteral("A\"1"));
    EXPECT_EQ(reportVarOf(QStringLiteral("FilterTabelle")), QStringLiteral("KTR"));
    // The key goes into double quotes with its own quote doubled: A"1 becomes "A""1".
    EXPECT_EQ(reportVarOf(QStringLiteral("FilterSQL")), QStringLiteral("ktr.ktrnr = \"A\"\"1\""));
    EXPECT_EQ(reportVarOf(QStringLiteral("OrderSQL")), QStringLiteral("ktr.ktrnr"));
    // The Filter variable joins the number and BEZEICH1, each followed by a space.
    EXPECT_EQ(reportVarOf(QStringLiteral("Filter")), QStringLiteral("A\"1 Nummer A\"1 "));
    EXPECT_EQ(reportVarOf(QStringLiteral("Sortierung")), QStringLiteral("Kostenträger"));
    locateKtr(f, QStringLiteral("100"));
    f.ShowTab(1);
    // Printing the list after moving to 100 passes the report's start text and a FilterSQL that
    // follows the current record.
    f.Report(QStringLiteral("&Liste"));
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().start,
              QStringLiteral("Reportname=KKostenträger Liste*.fr4\r\nDialogseitenNichtDrucken=1,2"));
    EXPECT_EQ(reportVar(commands.back().reportVars, QStringLiteral("FilterSQL")), QStringLiteral("ktr.ktrnr = \"100\""));
}
