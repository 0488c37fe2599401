// The cost-object form opened from the shipped menu of the main window and driven by keys and mouse: the manager
// edited on the master page and saved with Ctrl+S, the allocation tabs loaded with the surcharge page's range while
// no allocation page is active, and the costs chart of a cost object.
#include "AccountMenu.h"
#include "CostObjectFixture.h"

#include "framework/controls/TsEdit.h"
#include "framework/controls/TsText.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/TabControl.h"
#include "framework/grid/TsGrid.h"
#include "framework/table/TsTable.h"
#include "shell/chart/TFSChart.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QTest>

using namespace vamo::masterdata;
using vamo::masterdata::test::AccountMenu;
using vamo::masterdata::test::CostObjectForm;

namespace {

// Five passes of the event loop, so queued events are handled before the next step.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Double-clicks the list row of the cost object, which opens its edit page.
void openRecord(TKKostentraeger& f, const QString& nr)
{
    // A failing ASSERT returns only from this helper, not from the test.
    ASSERT_TRUE(f.TA_Kst->Locate(QStringLiteral("KTRNR"), nr)) << nr.toStdString();
    settle();
    QTest::mouseDClick(f.GR_Auswahl->viewport(), Qt::LeftButton, {},
                       f.GR_Auswahl->visualRect(f.GR_Auswahl->currentIndex()).center());
    settle();
    ASSERT_TRUE(f.EditPageShown());
    // Checks that the edit page loaded the located number rather than an earlier record.
    ASSERT_EQ(f.LoadedKeyText(), nr);
}

void clickTab(TKKostentraeger& f, int tab)
{
    // Clicks the centre of the tab on TC_1's bar. The bar index is one above PG_1's page index, so
    // clickTab(f, 2) shows PG_1 page 1, as the tests below expect.
    QTest::mouseClick(f.TC_1->bar, Qt::LeftButton, {}, f.TC_1->bar->tabRect(tab).center());
    settle();
}

} // namespace

// Drives the form through AccountMenu as a user would, so the form belongs to the menu and `ktr`
// stays empty.
class CostObjectMenu : public CostObjectForm {
protected:
    // Puts every period field of the form on the whole demo year, without loading.
    void wholeYearOn(TKKostentraeger& f)
    {
        // Does the same as wholeYearKtr but on the given form, since `ktr` is not set when the
        // form comes from the menu.
        const QString from = QStringLiteral("01 (01.2026)"), to = QStringLiteral("13 (12.2026)");
        for (TsEdit* e : {f.ED_Von, f.ED_Von2, f.ED_Von3, f.ED_LVon})
            selectPeriod(*e, from);
        for (TsEdit* e : {f.ED_Bis, f.ED_Bis2, f.ED_Bis3, f.ED_LBis})
            selectPeriod(*e, to);
        for (const auto& t : f.allocations) {
            selectPeriod(*t.von, from);
            selectPeriod(*t.bis, to);
        }
    }
    // Chooses "Kostenträger" in the shipped menu and drives the form.
    void drive(const std::function<void(TKKostentraeger&)>& steps)
    {
        AccountMenu menu;
        // Each plug-in call is recorded in `commands` with the current report variables and
        // answered from `replies` by its name. A name without a reply gets an empty result.
        menu.plugin = [this](const CommandRequest& r, QString& result) {
            commands.push_back({r.Name, r.Start, BasisDefs().List(QStringLiteral("ReportVar")), r.Sender});
            result = replies.value(r.Name);
        };
        // An ASSERT inside the lambda returns only from the lambda, so `driven` shows whether the
        // steps were reached.
        bool driven = false;
        ASSERT_TRUE(menu.choose(QStringLiteral("Kostenträger"), QStringLiteral("TKKostentraeger"), [&](vamo::forms::TsForm& form) {
            auto* f = qobject_cast<TKKostentraeger*>(&form);
            ASSERT_NE(f, nullptr);
            driven = true;
            steps(*f);
        }));
        EXPECT_TRUE(menu.opened);
        EXPECT_TRUE(driven);
    }
};

TEST_F(CostObjectMenu, TheManagerIsEditedOnTheMasterPageAndSavedWithCtrlS)
{
    QString shownName;
    drive([&](TKKostentraeger& f) {
        openRecord(f, QStringLiteral("100"));
        // The header holds number, names and dates; the manager sits on the master page.
        auto* header = f.findChild<QWidget*>(QStringLiteral("PAN_Kopf"));
        auto* master = f.findChild<QWidget*>(QStringLiteral("TS_Stamm"));
        ASSERT_TRUE(header && master);
        for (const char* name : {"ED_KTRNR", "ED_SUCHNAME", "ED_BEZEICH1", "ED_BEZEICH2", "ED_Eroeffnung", "ED_Abschluss"})
            EXPECT_TRUE(header->isAncestorOf(f.findChild<QWidget*>(QLatin1String(name)))) << name;
        // The manager's label, number edit and name text sit on the master page, not in the
        // header.
        for (QWidget* w : std::initializer_list<QWidget*>{f.LA_KstLeiter, f.ED_PERSONALNR, f.CDT_Pers}) {
            EXPECT_TRUE(master->isAncestorOf(w)) << w->objectName().toStdString();
            EXPECT_FALSE(header->isAncestorOf(w)) << w->objectName().toStdString();
        }
        ASSERT_EQ(f.PG_1->currentWidget(), master);
        EXPECT_TRUE(f.ED_PERSONALNR->isVisible());
        EXPECT_EQ(f.CDT_Pers->text(), QStringLiteral("Meier Hans"));

        QApplication::setActiveWindow(&f);
        QTest::mouseClick(f.ED_PERSONALNR, Qt::LeftButton);
        f.ED_PERSONALNR->setFocus();
        settle();
        // End, Backspace and 2 replace the number's last digit with 2; the stored number is then
        // expected to be 2.
        QTest::keyClick(f.ED_PERSONALNR, Qt::Key_End);
        QTest::keyClick(f.ED_PERSONALNR, Qt::Key_Backspace);
        QTest::keyClicks(f.ED_PERSONALNR, QStringLiteral("2"));
        // Typing puts the table into edit state, and Ctrl+S on the edit saves it back to browse.
        EXPECT_EQ(f.TA_Kst->State(), dsEdit);
        QTest::keyClick(f.ED_PERSONALNR, Qt::Key_S, Qt::ControlModifier);
        settle();
        EXPECT_EQ(f.TA_Kst->State(), dsBrowse);
        // Read inside the callback while the form is still open; the new name is checked after the
        // menu returns.
        shownName = f.CDT_Pers->text();
    });
    EXPECT_EQ(client.value(QStringLiteral("select PERSONALNR from KTR where KTRNR = '100'")).toInt(), 2);
    EXPECT_EQ(shownName, QStringLiteral("Schulz Anna"));
}

TEST_F(CostObjectMenu, WithoutAnAllocationPageTheAllocationTabsReadTheSurchargeRange)
{
    // A surcharge row of cost object 100 whose definition booked 50 on it in March.
    client.exec(QStringLiteral("insert into K_VERRTAB (KALKNR, VERRTABNR, KZBERECH, KZVERRECH, VERRECHNR, KTNR, KOARTNR, "
                               "ANLBED, ANLDATUM) values (1, 2, 'J', 'Z', 1, 'T100', 4110.5, 'ADMIN', current_timestamp)"));
    // The booking of 50 in March on T100 carries VERRECHNR 1, the same value the surcharge row's
    // VERRECHNR holds.
    client.exec(QStringLiteral("insert into K_BUCH (UEBERJRNR, JOURNALNR, HERKUNFT, BUDATUM, MONAT, KTNR, KOARTNR, VERRECHNR, "
                               "KOSTENDEF, KZSH, BETRAG, BELEGNR, BUTEXT) values (0, 990001, 'IZ', '2026-03-31', 202603, "
                               "'T100', 4110.5, 1, 'ISTZ', 'S', 50, 'Z1', 'Zuschlag')"));
    // The journal number just stored is read back so the K_AUTOBUCH row can point at it.
    const int journal = client.value(QStringLiteral("select max(JOURNALNR) from K_BUCH where BELEGNR = 'Z1'")).toInt();
    client.exec(QStringLiteral("insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, HERKUNFT, FIXKOST, "
                               "VARKOST) values ('T100', 4110.5, 202603, 'IST', ?, 1, 'IZ', 50, 0)"),
                {journal});
    // -1 marks a value that was never read because the callback stopped early.
    double shown = -1, onPage = -1;
    drive([&](TKKostentraeger& f) {
        wholeYearOn(f);
        // The allocation pages other than the surcharge's name March only.
        for (const auto& t : f.allocations)
            if (t.kind != QLatin1Char('Z')) {
                selectPeriod(*t.von, QStringLiteral("03 (03.2026)"));
                selectPeriod(*t.bis, QStringLiteral("03 (03.2026)"));
            }
        openRecord(f, QStringLiteral("100"));
        const auto* z = f.allocationTab(QLatin1Char('Z'));
        ASSERT_NE(z, nullptr);
        // The master page is still current, so the surcharge tab is loaded while no allocation
        // page is active.
        ASSERT_NE(f.PG_1->currentWidget(), z->page);
        ASSERT_TRUE(z->table->Locate(QStringLiteral("KEYVAL"), QStringLiteral("verrtabnr=2")));
        // WIST of row verrtabnr=2 holds the 50 booked in March.
        shown = z->table->FieldByName(QStringLiteral("WIST")).AsFloat();
        // On its own page the tab reads its own range.
        clickTab(f, f.PG_1->indexOf(z->page) + 1);
        ASSERT_EQ(f.PG_1->currentWidget(), z->page);
        ASSERT_TRUE(z->table->Locate(QStringLiteral("KEYVAL"), QStringLiteral("verrtabnr=2")));
        onPage = z->table->FieldByName(QStringLiteral("WIST")).AsFloat();
    });
    EXPECT_EQ(shown, 50.0);
    EXPECT_EQ(onPage, 50.0);
}

TEST_F(CostObjectMenu, TheChartButtonDrawsTheCostObjectsCosts)
{
    drive([&](TKKostentraeger& f) {
        wholeYearOn(f);
        openRecord(f, QStringLiteral("100"));
        // Bar tab 2 is PG_1 page 1, the page whose costs table is checked next.
        clickTab(f, 2);
        ASSERT_EQ(f.PG_1->currentIndex(), 1);
        ASSERT_EQ(f.TA_Kosten->RecordCount(), 1);
        // WERTA and WERTB of the single cost row are what the first two series must plot.
        const double a = f.TA_Kosten->FieldByName(QStringLiteral("WERTA")).AsFloat();
        const double b = f.TA_Kosten->FieldByName(QStringLiteral("WERTB")).AsFloat();
        // The chart button switches PC_Kosten to page 1, where the chart sits inside PAN_Chart1; a
        // second click switches back to page 0.
        QTest::mouseClick(f.CB_ChartKosten, Qt::LeftButton);
        settle();
        EXPECT_EQ(f.PC_Kosten->currentIndex(), 1);
        vamo::chart::TFSChart* chart = f.CostChart();
        ASSERT_NE(chart, nullptr);
        auto* panel = f.findChild<QWidget*>(QStringLiteral("PAN_Chart1"));
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isAncestorOf(chart));
        EXPECT_TRUE(chart->isVisibleTo(&f));
        ASSERT_GE(chart->seriesCount(), 2);
        // The cost type 4110.5 is one point of each series, labelled with its whole number.
        const auto& first = chart->series(0);
        const auto& second = chart->series(1);
        EXPECT_TRUE(first.active);
        ASSERT_EQ(first.points.size(), 1u);
        ASSERT_EQ(second.points.size(), 1u);
        EXPECT_EQ(first.points[0].label, QStringLiteral("4110.5"));
        EXPECT_EQ(second.points[0].label, QStringLiteral("4110.5"));
        EXPECT_DOUBLE_EQ(first.points[0].value, a);
        EXPECT_DOUBLE_EQ(second.points[0].value, b);
        // A nonzero sum keeps the value checks from passing on two zero values.
        EXPECT_NE(a + b, 0.0);
        QTest::mouseClick(f.CB_ChartKosten, Qt::LeftButton);
        EXPECT_EQ(f.PC_Kosten->currentIndex(), 0);
    });
}
