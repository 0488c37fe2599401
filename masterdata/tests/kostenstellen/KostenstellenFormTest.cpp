// The cost-centre form on the demo client: the list and its filter, the loaded-key rule, insert, the delete
// check, record locks, report variables and tab colours.
#include "KostenstellenFixture.h"

#include "framework/controls/TsEdit.h"
#include "framework/controls/TsText.h"
#include "framework/data/Field.h"
#include "framework/forms/TabControl.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/Locking.h"
#include "framework/table/TsTable.h"
#include "masterdata/pattern/ReportVars.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "shell/chart/TFSChart.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace vamo::masterdata;
using vamo::masterdata::test::CostCentreForm;
using vamo::masterdata::test::listRows;
using vamo::masterdata::test::reportVarOf;

TEST_F(CostCentreForm, FilterWordsNarrowTheListAndAnEmptyFilterListsAll)
{
    // Adds a seventh cost centre to the demo's six, which the first check counts.
    client.exec(QStringLiteral("insert into KST (KSTNR, SUCHNAME, BEZEICH1) values (0, 'FERTNULL', 'Fertig ohne')"));
    TKKostenstellen& f = open();
    // With rows present the form opens on the list tab, unlike the empty table, which opens tab 1.
    EXPECT_EQ(f.CurrentTab(), 0);
    EXPECT_EQ(listRows(*f.TA_Kst), 7);
    struct Case {
        const char* text;
        int rows;
    } cases[] = {{"+FERT", 3}, {"fert", 3}, {"werk", 3}, {"+fert mont", 1}, {"3100", 1},
                 {"-999", 0},  {"%", 6},    {"", 7},     {"x_y", 0}};
    // The filter is case-insensitive ("+FERT" and "fert" both give 3), a second word narrows 3
    // rows to 1, and "" restores all 7 while "%" gives only 6.
    for (const Case& c : cases) {
        f.ED_Filter->SetText(QString::fromUtf8(c.text));
        f.ApplyFilter();
        EXPECT_EQ(listRows(*f.TA_Kst), c.rows) << c.text;
    }
    // Leaving the line with the same text runs no new query.
    f.ED_Filter->SetText(QStringLiteral("+FERT"));
    f.ApplyFilter();
    // Closing the table makes any new query visible: it would leave the table active again.
    f.TA_Kst->Close();
    f.ApplyFilter();
    EXPECT_FALSE(f.TA_Kst->Active());
}

TEST_F(CostCentreForm, ListScrollingLoadsNoTabTheEditPageLoadsOnceAndF5Reloads)
{
    TKKostenstellen& f = open();
    f.TA_Kst->Locate(QStringLiteral("KSTNR"), 2000);
    // Starts at 2000 and moves one row on; the report variables below show that the row is 3000.
    f.TA_Kst->Next();
    // Moving through the list opens no detail query, and LoadedKeyValue 0 means that no record is
    // loaded yet.
    EXPECT_EQ(sqlOpens, 0);
    EXPECT_EQ(f.LoadedKeyValue(), 0.0);
    EXPECT_EQ(reportVarOf(QStringLiteral("FilterSQL")), QStringLiteral("kst.kstnr = 3000"));
    EXPECT_EQ(reportVarOf(QStringLiteral("Filter")), QStringLiteral("3000 Fertigung Werk 1"));
    // The status bar holds exactly three panels: the creation panel ends with the creator ADMIN,
    // and the third panel shows an empty last takeover.
    const auto panels = f.StatusBar1->findChildren<QLabel*>(QStringLiteral("_vamo_panel"));
    ASSERT_EQ(panels.size(), 3);
    EXPECT_TRUE(panels[0]->text().startsWith(QStringLiteral("Angelegt: ")));
    EXPECT_TRUE(panels[0]->text().endsWith(QStringLiteral("/ADMIN")));
    EXPECT_EQ(panels[2]->text(), QStringLiteral("Letzte Übernahme: /"));

    // Tab 3 lies on outer page 1 as inner page 2; with the empty table, tab 1 lies on inner page
    // 0.
    f.ShowTab(3);
    EXPECT_EQ(f.PG_0->currentIndex(), 1);
    EXPECT_EQ(f.PG_1->currentIndex(), 2);
    EXPECT_EQ(f.LoadedKeyValue(), 3000.0);
    const int perLoad = sqlOpens;
    // One load of record 3000 costs nine query opens.
    EXPECT_EQ(perLoad, 9); // costs, children, activities, plan, five allocation kinds
    // Other tabs and a new activation for the same record reuse what is loaded, so the count stays
    // at nine.
    f.ShowTab(2);
    f.ShowTab(5);
    f.FormActivate();
    EXPECT_EQ(sqlOpens, perLoad);
    f.ForceReload(); // F5
    EXPECT_EQ(sqlOpens, 2 * perLoad);
    f.ShowTab(0);
    // While the list tab shows, moving to another record loads nothing; the first edit-page tab
    // after that loads it once, giving 27.
    f.TA_Kst->Next();
    EXPECT_EQ(sqlOpens, 2 * perLoad);
    f.ShowTab(1);
    EXPECT_EQ(sqlOpens, 3 * perLoad);
}

TEST_F(CostCentreForm, EmptyTableOpensTheMasterPage)
{
    client.exec(QStringLiteral("delete from K_VERRTAB"));
    client.exec(QStringLiteral("delete from KST"));
    TKKostenstellen& f = open();
    // Without rows the form starts on the master page, and no detail query runs.
    EXPECT_EQ(f.CurrentTab(), 1);
    EXPECT_TRUE(f.EditPageShown());
    EXPECT_EQ(f.PG_1->currentIndex(), 0);
    EXPECT_EQ(sqlOpens, 0);
}

TEST_F(CostCentreForm, InsertDrawsTheNextNumberWithTheCreator)
{
    TKKostenstellen& f = open();
    f.pNavBar1->Click(QStringLiteral("INSERT"));
    EXPECT_EQ(f.CurrentTab(), 1);
    // The new row is already in the database before any save, with the fixture's operator ADMIN as
    // creator and a creation date.
    EXPECT_EQ(client.value(QStringLiteral("select ANLBED from KST where KSTNR = 4001")).toString(), QStringLiteral("ADMIN"));
    EXPECT_FALSE(client.value(QStringLiteral("select ANLDATUM from KST where KSTNR = 4001")).isNull());
    EXPECT_EQ(f.TA_Kst->FieldByName(QStringLiteral("KSTNR")).AsFloat(), 4001.0);
    const auto panels = f.StatusBar1->findChildren<QLabel*>(QStringLiteral("_vamo_panel"));
    EXPECT_TRUE(panels[0]->text().endsWith(QStringLiteral("/ADMIN")));
}

TEST_F(CostCentreForm, DeleteCheckListsEveryLinkAndNoKeepsTheRow)
{
    TKKostenstellen& f = open();
    f.TA_Kst->Locate(QStringLiteral("KSTNR"), 3000);
    // Each kind of row that goes or changes with the cost centre, with its count: its activity preset and its
    // children 3100 and 3200 too.
    EXPECT_EQ(f.DeleteCheckText(), QStringLiteral("Zuschläge (1)\r\nBuchungen (9)\r\nMengen (6)\r\nLeistungsvorgaben (1)\r\n"
                                                  "Kostenwerte (45)\r\n"
                                                  "Untergeordnete Kostenstellen verlieren ihre übergeordnete (2)\r\n"));
    // A No to the question makes Delete throw, and row 3000 stays.
    answer = mrNo;
    EXPECT_ANY_THROW(f.TA_Kst->Delete());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().key, QStringLiteral("KOSTENSTELLEN_1812"));
    EXPECT_TRUE(messages.back().text.startsWith(QStringLiteral("Folgende Verknüpfungen bestehen noch:\r\nZuschläge (1)\r\n")));
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from KST where KSTNR = 3000")).toInt(), 1);
    // A closed question counts as Cancel, which also aborts the delete.
    answer = mrCancel; // the question closed
    EXPECT_ANY_THROW(f.TA_Kst->Delete());
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from KST where KSTNR = 3000")).toInt(), 1);

    f.TA_Kst->Locate(QStringLiteral("KSTNR"), 1000);
    EXPECT_EQ(f.DeleteCheckText(),
              QStringLiteral("Umlagen (1)\r\nBuchungen (3)\r\nKostenwerte (15)\r\nEmpfänger in Verteilungen (1)\r\n"));
    client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1) values (5000, 'Frei')"));
    // Refresh lets the table see the row inserted directly through the client.
    f.TA_Kst->Refresh();
    f.TA_Kst->Locate(QStringLiteral("KSTNR"), 5000);
    // With no link the check text is empty, so the delete asks nothing and the row goes.
    EXPECT_EQ(f.DeleteCheckText(), QString());
    messages.clear();
    f.TA_Kst->Delete();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from KST where KSTNR = 5000")).toInt(), 0);
}

TEST_F(CostCentreForm, ARowLockedByAnotherOperatorIsNotEdited)
{
    TKKostenstellen& f = open();
    f.TA_Kst->Locate(QStringLiteral("KSTNR"), 3000);
    // A second connection takes the lock, so it belongs to another session than the form's own.
    auto other = client.connect();
    const vamo::table::LockIdentity anna{QStringLiteral("ANNA_VAMO"), QStringLiteral("ANNA"), QStringLiteral("PC2"),
                                         QDateTime::currentDateTime()};
    ASSERT_EQ(vamo::table::callLockProcedure(*other, QStringLiteral("KST"), f.TA_Kst->FieldByName(QStringLiteral("KSTNR")).AsString(), anna, true).errCode, 0);
    // Edit throws, and the message STABLE_2734 names the lock holder ANNA.
    EXPECT_ANY_THROW(f.TA_Kst->Edit());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().key, QStringLiteral("STABLE_2734"));
    EXPECT_TRUE(messages.back().text.contains(QStringLiteral("ANNA")));
}

TEST_F(CostCentreForm, ReportVariablesFollowTheRecordAndLeaveWithTheForm)
{
    TKKostenstellen& f = open();
    f.TA_Kst->Locate(QStringLiteral("KSTNR"), 3100);
    EXPECT_EQ(reportVarOf(QStringLiteral("FilterTabelle")), QStringLiteral("KST"));
    EXPECT_EQ(reportVarOf(QStringLiteral("OrderSQL")), QStringLiteral("kst.kstnr"));
    EXPECT_EQ(reportVarOf(QStringLiteral("Sortierung")), QStringLiteral("Kostenstelle"));

    // A report from the list page with an empty filter passes no "FilterTabelle".
    f.Report(QStringLiteral("&Liste"));
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().name, QStringLiteral("zqReporter4.dll"));
    EXPECT_EQ(commands.back().start,
              QStringLiteral("Reportname=KKostenstellen Liste*.fr4\r\nDialogseitenNichtDrucken=1,2"));
    EXPECT_EQ(reportVar(commands.back().reportVars, QStringLiteral("FilterTabelle")), QString());
    EXPECT_EQ(reportVar(commands.back().reportVars, QStringLiteral("OrderSQL")), QStringLiteral("kst.kstnr"));
    EXPECT_EQ(reportVar(commands.back().reportVars, QStringLiteral("Sortierung")), QStringLiteral("Kostenstelle"));
    EXPECT_EQ(reportVarOf(QStringLiteral("FilterSQL")), QStringLiteral("kst.kstnr = 3100")); // set again afterwards

    // With a filter word the report gets FilterTabelle KST and the typed text, and FilterSQL holds
    // the word as the literal "FERT%" and not as a :W parameter.
    f.ED_Filter->SetText(QStringLiteral("+FERT"));
    f.ApplyFilter();
    f.Report(QStringLiteral("Grafik"));
    EXPECT_TRUE(commands.back().start.startsWith(QStringLiteral("Reportname=KKostenbericht Grafik*.fr4")));
    EXPECT_EQ(reportVar(commands.back().reportVars, QStringLiteral("FilterTabelle")), QStringLiteral("KST"));
    EXPECT_EQ(reportVar(commands.back().reportVars, QStringLiteral("Filter")), QStringLiteral("+FERT"));
    EXPECT_TRUE(reportVar(commands.back().reportVars, QStringLiteral("FilterSQL")).contains(QStringLiteral("\"FERT%\"")));
    EXPECT_FALSE(reportVar(commands.back().reportVars, QStringLiteral("FilterSQL")).contains(QStringLiteral(":W")));

    // The foreign entry "Fremd=1" checks that deactivation removes only the form's own variables.
    BasisDefs().List(QStringLiteral("ReportVar")).append(QStringLiteral("Fremd=1"));
    f.FormDeactivate();
    EXPECT_EQ(BasisDefs().List(QStringLiteral("ReportVar")), QStringList{QStringLiteral("Fremd=1")});
    // Activation sets the form's variables again, and destroying the form removes them once more.
    f.FormActivate();
    EXPECT_FALSE(reportVarOf(QStringLiteral("FilterSQL")).isEmpty());
    form.reset();
    EXPECT_EQ(BasisDefs().List(QStringLiteral("ReportVar")), QStringList{QStringLiteral("Fremd=1")});
}

TEST_F(CostCentreForm, TabsWithContentAreDrawnGreen)
{
    TKKostenstellen& f = open();
    EXPECT_TRUE(f.TC_1->OwnerDraw());
    const QColor green(0, 128, 0);
    f.TA_Kst->Locate(QStringLiteral("KSTNR"), 3000);
    EXPECT_EQ(f.TabCaptionColor(7), green); // Zuschlag: ANZZUSCH 1
    for (int tab : {0, 1, 2, 6, 8, 9, 10, 11})
        EXPECT_NE(f.TabCaptionColor(tab), green) << tab;
    // Filling ANLAGE on 1000 turns tab 11 green; 1000 has no surcharge, so tab 7 is not green.
    client.exec(QStringLiteral("update KST set ANLAGE = 'x' where KSTNR = 1000"));
    f.TA_Kst->Refresh();
    f.TA_Kst->Locate(QStringLiteral("KSTNR"), 1000);
    EXPECT_EQ(f.TabCaptionColor(11), green);
    EXPECT_NE(f.TabCaptionColor(7), green);
    // The tab control paints through the form.
    f.TC_1->resize(900, 30);
    QImage image(f.TC_1->bar->size(), QImage::Format_ARGB32);
    // Rendering the bar runs the owner-drawn painting; nothing is checked beyond the call
    // returning.
    f.TC_1->bar->render(&image);
}

TEST_F(CostCentreForm, ComboKeysStepThroughTheItems)
{
    TKKostenstellen& f = open();
    f.ShowTab(2);
    TsEdit& combo = *f.ED_Spalten;
    ASSERT_EQ(combo.ItemIndex(), 0);
    // The change handler is unhooked so that stepping the index starts no reaction.
    combo.OnComboChange = nullptr;
    const auto press = [&](Qt::Key key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&combo, &e);
    };
    // PageDown and PageUp step by one and stop at the ends; End jumps to the last of the eleven
    // items (index 10) and Home to index 0.
    press(Qt::Key_PageDown);
    EXPECT_EQ(combo.ItemIndex(), 1);
    press(Qt::Key_End);
    EXPECT_EQ(combo.ItemIndex(), 10);
    press(Qt::Key_PageDown);
    EXPECT_EQ(combo.ItemIndex(), 10);
    press(Qt::Key_Home);
    EXPECT_EQ(combo.ItemIndex(), 0);
    press(Qt::Key_PageUp);
    EXPECT_EQ(combo.ItemIndex(), 0);
}

namespace {

void clickBar(vamo::grid::TsNavBar& bar, const char* word)
{
    // A real mouse click on the tool button runs the bar's click path; an ASSERT failure returns
    // only from this helper.
    auto* b = qobject_cast<QToolButton*>(bar.Button(QString::fromLatin1(word)));
    ASSERT_NE(b, nullptr) << word;
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace

TEST_F(CostCentreForm, InsertThenCancelLeavesNoRow)
{
    TKKostenstellen& f = open();
    const QString created = QStringLiteral("select count(*) from KST where KSTNR = 4001");
    clickBar(*f.pNavBar1, "INSERT");
    ASSERT_EQ(client.value(created).toInt(), 1);
    // The inserted row is edited first, so Cancel removes a row that has typed content too.
    f.TA_Kst->Edit();                                  // the user starts typing the name
    f.TA_Kst->FieldByName(QStringLiteral("BEZEICH1")).SetAsString(QStringLiteral("x"));
    clickBar(*f.pNavBar1, "CANCEL");
    EXPECT_EQ(client.value(created).toInt(), 0);
    // After the cancel only the six demo rows remain.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from KST")).toInt(), 6);
    // A new record typed and saved stays (the next number: a drawn number is not drawn again).
    clickBar(*f.pNavBar1, "INSERT");
    const int next = int(f.TA_Kst->FieldByName(QStringLiteral("KSTNR")).AsFloat());
    EXPECT_EQ(next, 4002);
    f.TA_Kst->Edit();
    f.TA_Kst->FieldByName(QStringLiteral("BEZEICH1")).SetAsString(QStringLiteral("Lager"));
    clickBar(*f.pNavBar1, "SAVE");
    // Moving away is what removes an unsaved inserted row (see the next test), so this move checks
    // that a saved row stays.
    f.TA_Kst->Locate(QStringLiteral("KSTNR"), 3000);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(client.value(QStringLiteral("select BEZEICH1 from KST where KSTNR = ?"), {next}).toString(), QStringLiteral("Lager"));
}

TEST_F(CostCentreForm, InsertThenAnotherRecordLeavesNoEmptyRow)
{
    TKKostenstellen& f = open();
    clickBar(*f.pNavBar1, "INSERT");
    ASSERT_EQ(client.value(QStringLiteral("select count(*) from KST where KSTNR = 4001")).toInt(), 1);
    // The user goes to another number instead.
    ASSERT_TRUE(f.TA_Kst->Locate(QStringLiteral("KSTNR"), 3000));
    // The empty inserted row is deleted only after these event passes, so the count is read after
    // them.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from KST where KSTNR = 4001")).toInt(), 0);
    // Closing the form after an insert leaves nothing either.
    clickBar(*f.pNavBar1, "INSERT");
    const int next = int(f.TA_Kst->FieldByName(QStringLiteral("KSTNR")).AsFloat());
    ASSERT_EQ(client.value(QStringLiteral("select count(*) from KST where KSTNR = ?"), {next}).toInt(), 1);
    // Closing the form also deletes the row that was inserted but never typed into.
    f.close();
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from KST where KSTNR = ?"), {next}).toInt(), 0);
}

TEST_F(CostCentreForm, GrafikDrawsTheCostsChart)
{
    TKKostenstellen& f = open();
    // Every period field covers periods 1 to 13 before record 3000 is chosen.
    wholeYear();
    ASSERT_TRUE(f.TA_Kst->Locate(QStringLiteral("KSTNR"), 3000));
    f.ShowTab(2);
    // The checkbox switches PC_Kosten to the chart page, and a second click switches back to the
    // table.
    QTest::mouseClick(f.CB_ChartKosten, Qt::LeftButton);
    EXPECT_EQ(f.PC_Kosten->currentIndex(), 1);
    vamo::chart::TFSChart* chart = f.CostChart();
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->isVisibleTo(&f));
    ASSERT_GE(chart->seriesCount(), 2);
    const auto& ist = chart->series(0);
    EXPECT_TRUE(ist.active);
    // The first series of record 3000 has three points; the first has label 4000 and value 39600.
    ASSERT_EQ(ist.points.size(), 3u);
    EXPECT_EQ(ist.points[0].label, QStringLiteral("4000"));
    EXPECT_DOUBLE_EQ(ist.points[0].value, 39600);
    // Back to the table.
    QTest::mouseClick(f.CB_ChartKosten, Qt::LeftButton);
    EXPECT_EQ(f.PC_Kosten->currentIndex(), 0);
}

TEST_F(CostCentreForm, LeaderButtonOpensThePersonnelLookupAndTakesTheChoice)
{
    client.exec(QStringLiteral("insert into PERSONAL (PERSONALNR, NAME1, NAME2) values (7, 'Erika', 'Muster')"));
    TKKostenstellen& f = open();
    ASSERT_TRUE(f.hasPersonal());
    ASSERT_TRUE(f.TA_Kst->Locate(QStringLiteral("KSTNR"), 3000));
    f.ShowTab(1);
    // The lookup's reply comes from the fixture's command handler as "personalnr=7", which puts
    // the record in edit with PERSONALNR 7.
    replies.insert(QStringLiteral("zqGridButton.dll"), QStringLiteral("personalnr=7"));
    f.ED_PERSONALNR->ButtonClick();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().name, QStringLiteral("zqGridButton.dll"));
    EXPECT_EQ(f.TA_Kst->State(), dsEdit);
    EXPECT_EQ(f.TA_Kst->FieldByName(QStringLiteral("PERSONALNR")).AsInteger(), 7);
    clickBar(*f.pNavBar1, "SAVE");
    EXPECT_EQ(client.value(QStringLiteral("select PERSONALNR from KST where KSTNR = 3000")).toInt(), 7);
}

// The leader's name beside the number: the person's names, also when the second one is empty (NULL), as the
// personnel grid and the converter's manager step leave a name nobody typed.
TEST_F(CostCentreForm, TheLeaderShowsThePersonsNames)
{
    struct Case {
        int nr;
        const char* values;
        const char* shown;
    };
    for (const Case& c : {Case{7, "(7, 'Erika', 'Muster')", "Erika Muster"}, Case{8, "(8, 'Meier', null)", "Meier"},
                          Case{9, "(9, null, 'Hans')", "Hans"}}) {
        SCOPED_TRACE(c.shown);
        client.exec(QStringLiteral("insert into PERSONAL (PERSONALNR, NAME1, NAME2) values ") + QLatin1String(c.values));
        client.exec(QStringLiteral("update KST set PERSONALNR = %1 where KSTNR = 3000").arg(c.nr));
        // Each pass replaces the fixture's form, so every case reads the updated row anew.
        TKKostenstellen& f = open();
        ASSERT_TRUE(f.TA_Kst->Locate(QStringLiteral("KSTNR"), 3000));
        f.ShowTab(1);
        // Extra event passes let the leader's name label fill before it is read; NULL names come
        // out without a stray space.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(f.CDT_Pers->text(), QLatin1String(c.shown));
    }
}

TEST_F(CostCentreForm, CopyButtonOpensARegisteredCopyDialog)
{
    TKKostenstellen& f = open();
    ASSERT_TRUE(f.TA_Kst->Locate(QStringLiteral("KSTNR"), 3000));
    clickBar(*f.pNavBar1, "COPY");
    ASSERT_FALSE(commands.empty());
    const QString dialog = commands.back().name;
    // The command's name must be a registered form class, and its start text names the table kst
    // and its key field kstnr.
    EXPECT_TRUE(vamo::forms::formClassFactory(dialog)) << dialog.toStdString();
    EXPECT_TRUE(commands.back().start.startsWith(QStringLiteral("Tabelle=kst\r\nKeyfield=kstnr\r\n")))
        << commands.back().start.toStdString();
}
