// The cost allocation sheet's line form on the worked example: the shipped menu's two lines, the cost types free
// per list (and the list switch), the enabling rules and tab colours, a deleted line's cost types and surcharges,
// and the report of each list kind. What the operator does with keys and mouse is in BabMenuTest.cpp.
#include "BabClient.h"

#include "admin/menu/MenuText.h"
#include "allocation/bab/TKFBAB.h"
#include "framework/controls/TsEdit.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"

#include <QAbstractButton>
#include <QTest>
#include <QToolButton>

using namespace vamo;
using namespace vamo::allocation;

namespace {

// Adds helpers on top of the sheet client for driving the line form directly.
class BabForm : public vamo::allocation::test::BabClient {
protected:
    TKFBAB& openBab()
    {
        // The form is opened by its registered class name and cast to the line form.
        auto* f = qobject_cast<TKFBAB*>(open(QStringLiteral("TKFBAB")));
        EXPECT_TRUE(f);
        return *f;
    }
    // Values are read as floats and printed with QString::number (4100 gives "4100"). An inactive
    // table gives an empty list, and the cursor is left on the first row.
    static QStringList column(TMemTable& t, const char* field)
    {
        QStringList out;
        if (!t.Active())
            return out;
        for (t.First(); !t.Eof(); t.Next())
            out << QString::number(t.FieldByName(QLatin1String(field)).AsFloat());
        t.First();
        return out;
    }
    // Selects the combo item by index and then calls the change handler explicitly, settling
    // events after each step.
    static void chooseList(TKFBAB& f, int item)
    {
        f.ED_Listennr->SelectItem(item);
        settle();
        f.ED_ListennrChange();
        settle();
    }
    // Fails the test if the line is not in the grid; otherwise the tab is shown with that line
    // current.
    static void showLine(TKFBAB& f, int babnr, int tab)
    {
        ASSERT_TRUE(f.TA_BAB->Locate(QStringLiteral("BABNR"), babnr));
        f.ShowTab(tab);
        settle();
    }
    // Makes the free cost type current and fails the test when it is not offered.
    static void selectRestRow(TKFBAB& f, double koartnr)
    {
        ASSERT_TRUE(f.TA_RestKoart->Locate(QStringLiteral("KOARTNR"), koartnr));
        settle();
    }
    // Counts the opens of the data module's SQL dataset only after countOpens has set its handler,
    // which replaces any handler set before.
    int sqlOpens = 0;
    void countOpens() { dm->TA_SQL.AfterOpen = [this](TDataSet&) { ++sqlOpens; }; }
};

// Level 0 entries start a group, and only captions under "&Verrechnung" are mapped to their
// command word; a caption that occurs twice keeps its last command.
TEST_F(BabForm, TheShippedMenuReachesBothFormsUnderVerrechnung)
{
    const menu::MenuDefinition m = menu::readMenuFile(qEnvironmentVariable("VAMO_SOURCE_DIR") +
                                                      QStringLiteral("/app/resources/Design/VAMO_Menue.txt"));
    QMap<QString, QString> words;
    QString group;
    for (const menu::MenuEntry& e : m.entries) {
        if (e.level == 0)
            group = e.caption;
        else if (group == QStringLiteral("&Verrechnung"))
            words.insert(e.caption, e.commandWord());
    }
    EXPECT_EQ(words.value(QStringLiteral("BAB - und DB - Listenaufbau")), QStringLiteral("TKFBAB"));
    EXPECT_EQ(words.value(QStringLiteral("Kalkulations - Listenaufbau")), QStringLiteral("TKFKALK"));
    auto* f = qobject_cast<TKFBAB*>(open(words.value(QStringLiteral("BAB - und DB - Listenaufbau"))));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("BAB - und DB - Listenaufbau"));
    EXPECT_EQ(f->ED_Listennr->Items(), (QStringList{"1 BAB", "2 Kalk"}));
    // All 12 lines of list 1 are shown, since it is the first list offered.
    EXPECT_EQ(f->TA_BAB->RecordCount(), 12);
}

TEST_F(BabForm, ACostTypeOfAListIsFreeOnlyInOtherLists)
{
    TKFBAB& f = openBab();
    showLine(f, 20, 2);
    EXPECT_EQ(column(*f.TA_Koart, "KOARTNR"), (QStringList{"4100"}));
    QTest::mouseClick(f.SB_Open, Qt::LeftButton);
    settle();
    EXPECT_TRUE(f.PAN_RestKoart->isVisible());
    EXPECT_EQ(column(*f.TA_RestKoart, "KOARTNR"), (QStringList{"4200"}));
    chooseList(f, 1);
    f.ShowTab(1);
    ASSERT_TRUE(f.TA_BAB->Locate(QStringLiteral("BABNR"), 10));
    f.ShowTab(2);
    settle();
    // List 2 has no cost types of its own; the page shows references, the free ones are all cost types.
    QTest::mouseClick(f.SB_Open, Qt::LeftButton);
    EXPECT_EQ(column(*f.TA_RestKoart, "KOARTNR"), (QStringList{"4000", "4100", "4200", "5000", "8000", "8100"}));
}

TEST_F(BabForm, EnablingRulesAndTabColoursFollowTheLine)
{
    TKFBAB& f = openBab();
    struct Case {
        int babnr;
        bool costTypes, surchargeBase, functionLines, surchargeTab;
        bab::TabColour tab2, tab3;
    } cases[] = {
        {5, false, false, false, false, bab::TabColour::Grey, bab::TabColour::Grey},
        {10, true, false, false, false, bab::TabColour::Green, bab::TabColour::Grey},
        {70, false, false, true, false, bab::TabColour::Grey, bab::TabColour::Grey},
        {90, true, true, false, true, bab::TabColour::Green, bab::TabColour::Green},
    };
    // Each case is checked on tab 1; the line number is added to any failure message.
    for (const Case& c : cases) {
        showLine(f, c.babnr, 1);
        EXPECT_EQ(f.ED_KZKSTKTR->isEnabled(), c.costTypes) << c.babnr;
        EXPECT_EQ(f.ED_ZuschBAB->isEnabled(), c.surchargeBase) << c.babnr;
        EXPECT_EQ(f.ED_FktZeile1->isEnabled(), c.functionLines) << c.babnr;
        EXPECT_EQ(f.TS_Zuschlag->isEnabled(), c.surchargeTab) << c.babnr;
        EXPECT_EQ(f.TabColourOf(2), c.tab2) << c.babnr;
        EXPECT_EQ(f.TabColourOf(3), c.tab3) << c.babnr;
    }
}

// Two answers of yes are queued, one for each confirmation that the delete asks.
TEST_F(BabForm, DeletingALineDeletesItsCostTypesAndSurcharges)
{
    TKFBAB& f = openBab();
    chooseList(f, 0);
    showLine(f, 10, 1);
    answers = {int(mrYes), int(mrYes)};
    f.NV_BAB->Click(QStringLiteral("DELETE"));
    settle();
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_bab where listennr = 1 and babnr = 10")), 0);
    EXPECT_EQ(lineCostTypes(1, 10), QString());
    // 4000 is free again in list 1.
    showLine(f, 20, 2);
    QTest::mouseClick(f.SB_Open, Qt::LeftButton);
    EXPECT_EQ(column(*f.TA_RestKoart, "KOARTNR"), (QStringList{"4000", "4200"}));
}

// List 1 is printed with "BAB" and list 2 with "&BAB"; the last two commands sent must name the
// plain report and the calculation report, and the report variables must hold list 2's number.
TEST_F(BabForm, PrintingSendsTheReportOfTheListKind)
{
    TKFBAB& f = openBab();
    f.Print(QStringLiteral("BAB"));
    chooseList(f, 1);
    f.Print(QStringLiteral("&BAB"));
    ASSERT_GE(commands.size(), 2u);
    const auto& a = commands[commands.size() - 2];
    const auto& b = commands.back();
    EXPECT_EQ(a.name, QStringLiteral("zqReporter4.dll"));
    EXPECT_TRUE(a.start.contains(QStringLiteral("KBAB*.fr4"))) << a.start.toStdString();
    EXPECT_TRUE(b.start.contains(QStringLiteral("KBAB Kalkulation*.fr4"))) << b.start.toStdString();
    const QStringList& vars = BasisDefs().List(QStringLiteral("ReportVar"));
    EXPECT_TRUE(vars.contains(QStringLiteral("listennr=2"))) << vars.join(u'|').toStdString();
    EXPECT_TRUE(vars.contains(QStringLiteral("TABELLE=K_BAB")));
}

} // namespace
