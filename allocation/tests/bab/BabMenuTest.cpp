// The cost allocation sheet's line form as the operator works it from the shipped menu: cost types moved between
// the line's grid and the free ones by Enter, double click and the buttons put the line into edit state and are
// saved with Ctrl+S, together with the surcharges or not at all, and a cancel brings them back; two operators and
// one cost type; the defaults of a new line; the surcharges' accounts and alternative-plan percentages; the empty
// list; deleting a line or a list with everything on it or nothing; the list administration behind "&Bearbeiten"
// and its copy dialog; the calculation layout's printing and report variables.
#include "tests/DbFixture.h"
#include "tests/LiveLockRows.h"
#include "BabMenu.h"

#include "allocation/bab/TKFBAB.h"
#include "allocation/bab/TKFBABListenverwaltung.h"
#include "allocation/bab/TKFKALK.h"
#include "allocation/bab/TStammBABKoartKopieren.h"
#include "framework/controls/TsCheck.h"
#include "framework/controls/TsEdit.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/db/TsDatabase.h"
#include "framework/forms/TabControl.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "shell/datamodule/SqlRows.h"
#include "tests/OpenTransactions.h"
#include "tests/TestApplication.h"

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTabBar>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vamo;
using namespace vamo::allocation;

namespace {

class BabMenuForm : public vamo::allocation::test::BabMenu {
protected:
    // Opens the line form from its menu line and drives it.
    void fromMenu(const std::function<void(TKFBAB&)>& drive)
    {
        bool driven = false;
        ASSERT_TRUE(menu->choose(QStringLiteral("BAB - und DB - Listenaufbau"), QStringLiteral("TKFBAB"),
                                 [&](forms::TsForm& f) {
                                     auto* form = qobject_cast<TKFBAB*>(&f);
                                     ASSERT_NE(form, nullptr);
                                     driven = true;
                                     drive(*form);
                                 }));
        EXPECT_TRUE(driven) << shown.join(u'\n').toStdString();
    }
    // The list grid to a line by the keyboard.
    static void toLine(TKFBAB& f, int babnr)
    {
        f.GR_Auswahl->setFocus();
        QTest::keyClick(f.GR_Auswahl, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < 20 && f.TA_BAB->FieldByName(QStringLiteral("BABNR")).AsInteger() != babnr; ++i)
            QTest::keyClick(f.GR_Auswahl, Qt::Key_Down);
        settle();
        ASSERT_EQ(f.TA_BAB->FieldByName(QStringLiteral("BABNR")).AsInteger(), babnr);
    }
    static void clickTab(TKFBAB& f, int tab)
    {
        QTest::mouseClick(f.TC_1->bar, Qt::LeftButton, {}, f.TC_1->bar->tabRect(tab).center());
        settle();
    }
    // A click on the row of a grid that shows this cost type.
    static void clickRow(grid::TsGrid& g, TMemTable& t, double koartnr, bool twice = false)
    {
        int row = -1, r = 0;
        for (t.First(); !t.Eof(); t.Next(), ++r)
            if (t.FieldByName(QStringLiteral("KOARTNR")).AsFloat() == koartnr)
                row = r;
        ASSERT_GE(row, 0) << koartnr;
        const QPoint at = g.visualRect(g.model()->index(row, 0)).center();
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, at);
        if (twice)
            QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, at);
        settle();
    }
    static QString costTypes(TMemTable& t)
    {
        QStringList out;
        for (t.First(); !t.Eof(); t.Next())
            out << QString::number(t.FieldByName(QStringLiteral("KOARTNR")).AsFloat());
        t.First();
        std::sort(out.begin(), out.end());
        return out.join(u',');
    }
    // What the mouse does at the end of a drag from one grid onto another: enter, move and drop on its rows.
    static bool drop(TKFBAB& f, grid::TsGrid& from, grid::TsGrid& onto)
    {
        std::unique_ptr<QMimeData> data(f.DragData(from));
        const QPoint at = onto.viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(onto.viewport(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(at), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(onto.viewport(), &dropped);
        settle();
        return dropped.isAccepted();
    }
    static void save(TKFBAB& f)
    {
        QTest::keyClick(f.GR_Koart, Qt::Key_S, Qt::ControlModifier);
        settle();
    }
    // The list combo to the list of that item by the keyboard.
    static void toList(TKFBAB& f, int item)
    {
        f.ED_Listennr->setFocus();
        QTest::keyClick(f.ED_Listennr, Qt::Key_Down, Qt::AltModifier);
        for (int i = f.ED_Listennr->ItemIndex(); i < item; ++i)
            QTest::keyClick(f.ED_Listennr, Qt::Key_Down);
        QTest::keyClick(f.ED_Listennr, Qt::Key_Return);
        settle();
    }
    // The free cost type moved to the line by Enter (the free ones shown first).
    static void assign(TKFBAB& f, double koartnr)
    {
        QTest::mouseClick(f.SB_Open, Qt::LeftButton);
        settle();
        clickRow(*f.GR_RestKoart, *f.TA_RestKoart, koartnr);
        QTest::keyClick(f.GR_RestKoart, Qt::Key_Return);
        settle();
    }
    // What the grid shows in the cell of that field on the current row.
    static QString cell(grid::TsGrid& g, const char* field, int row)
    {
        for (int c = 0; c < g.model()->columnCount(); ++c)
            if (const grid::TColumnEh* col = g.ShownColumn(c);
                col && col->FieldName.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                return g.model()->data(g.model()->index(row, c), Qt::DisplayRole).toString();
        return QStringLiteral("<no column>");
    }
    static void toColumn(grid::TsGrid& g, const char* field)
    {
        for (int c = 0; c < g.model()->columnCount(); ++c)
            if (const grid::TColumnEh* col = g.ShownColumn(c);
                col && col->FieldName.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                g.SetSelectedIndex(c);
    }
    // Types into the current cell of the grid and ends the input with Return.
    static void typeCell(grid::TsGrid& g, const QString& text)
    {
        g.setFocus();
        QTest::keyClicks(&g, text.left(1));
        QWidget* editor = g.focusWidget() ? g.focusWidget() : &g;
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
    }
    // The account lookup of the surcharge grid answers with this account.
    void lookupAnswers(const QString& ktnr)
    {
        menu->answer = [ktnr](const CommandRequest& r, QString& result) {
            if (r.Name != QLatin1String("zqGridBtn.dll"))
                return false;
            result = QStringLiteral("ktnr=") + ktnr;
            return true;
        };
    }
    // The database refuses every delete of surcharge rows from now on.
    void refuseSurchargeDeletes()
    {
        client.exec(QStringLiteral("create exception BAB_ABGELEHNT 'Zuschlag darf nicht weg'"));
        client.exec(QStringLiteral("create trigger K_BABZUSCH_ABLEHNEN for K_BABZUSCH before delete as begin "
                                   "exception BAB_ABGELEHNT; end"));
    }
};

TEST_F(BabMenuForm, MovedCostTypesPutTheLineIntoEditAndCtrlSSavesThem)
{
    fromMenu([&](TKFBAB& f) {
        toLine(f, 20);
        clickTab(f, 2);
        ASSERT_EQ(f.CurrentTab(), 2);
        EXPECT_EQ(costTypes(*f.TA_Koart), QStringLiteral("4100"));
        QTest::mouseClick(f.SB_Open, Qt::LeftButton);
        settle();
        ASSERT_TRUE(f.PAN_RestKoart->isVisible());
        EXPECT_EQ(costTypes(*f.TA_RestKoart), QStringLiteral("4200"));

        // Enter in the free cost types assigns the current one.
        clickRow(*f.GR_RestKoart, *f.TA_RestKoart, 4200);
        QTest::keyClick(f.GR_RestKoart, Qt::Key_Return);
        settle();
        EXPECT_EQ(f.TA_BAB->State(), dsEdit) << shown.join(u'\n').toStdString();
        EXPECT_FALSE(f.ED_Listennr->isEnabled());
        EXPECT_EQ(costTypes(*f.TA_Koart), QStringLiteral("4100,4200"));
        EXPECT_EQ(costTypes(*f.TA_RestKoart), QString());
        save(f);
        EXPECT_EQ(f.TA_BAB->State(), dsBrowse) << shown.join(u'\n').toStdString();
        EXPECT_EQ(lineCostTypes(1, 20), QStringLiteral("4100,4200"));

        // A double click in the line's grid gives one back; the button the other; both saved.
        clickRow(*f.GR_Koart, *f.TA_Koart, 4100, true);
        EXPECT_EQ(f.TA_BAB->State(), dsEdit);
        EXPECT_EQ(costTypes(*f.TA_RestKoart), QStringLiteral("4100"));
        clickRow(*f.GR_Koart, *f.TA_Koart, 4200);
        QTest::mouseClick(f.SB_Delete, Qt::LeftButton);
        settle();
        EXPECT_EQ(costTypes(*f.TA_Koart), QString());
        save(f);
        EXPECT_EQ(f.TA_BAB->State(), dsBrowse) << shown.join(u'\n').toStdString();
        EXPECT_EQ(lineCostTypes(1, 20), QString());

        // Ctrl+A and the add button take all free ones.
        f.GR_RestKoart->setFocus();
        QTest::keyClick(f.GR_RestKoart, Qt::Key_A, Qt::ControlModifier);
        QTest::mouseClick(f.SB_Add, Qt::LeftButton);
        settle();
        EXPECT_EQ(costTypes(*f.TA_Koart), QStringLiteral("4100,4200"));
        save(f);
        EXPECT_EQ(lineCostTypes(1, 20), QStringLiteral("4100,4200"));
        // The line row itself was stored with its change stamp.
        EXPECT_EQ(client.value(QStringLiteral("select trim(aendbed) from k_bab where listennr = 1 and babnr = 20")).toString(),
                  QStringLiteral("ADMIN"));
    });
}

TEST_F(BabMenuForm, CostTypesAreDraggedBetweenTheGridsOnlyAcross)
{
    fromMenu([&](TKFBAB& f) {
        toLine(f, 10);
        clickTab(f, 2);
        QTest::mouseClick(f.SB_Open, Qt::LeftButton);
        settle();
        EXPECT_EQ(costTypes(*f.TA_RestKoart), QStringLiteral("4200"));
        // A grid takes no drop from itself and none from elsewhere.
        EXPECT_FALSE(drop(f, *f.GR_RestKoart, *f.GR_RestKoart));
        EXPECT_FALSE(drop(f, *f.GR_Koart, *f.GR_Koart));
        EXPECT_EQ(f.TA_BAB->State(), dsBrowse);

        clickRow(*f.GR_RestKoart, *f.TA_RestKoart, 4200);
        EXPECT_TRUE(drop(f, *f.GR_RestKoart, *f.GR_Koart));
        EXPECT_EQ(costTypes(*f.TA_Koart), QStringLiteral("4000,4200"));
        EXPECT_EQ(f.TA_BAB->State(), dsEdit);
        clickRow(*f.GR_Koart, *f.TA_Koart, 4000);
        EXPECT_TRUE(drop(f, *f.GR_Koart, *f.GR_RestKoart));
        EXPECT_EQ(costTypes(*f.TA_Koart), QStringLiteral("4200"));
        EXPECT_EQ(costTypes(*f.TA_RestKoart), QStringLiteral("4000"));
        save(f);
        EXPECT_EQ(lineCostTypes(1, 10), QStringLiteral("4200"));
    });
}

TEST_F(BabMenuForm, BearbeitenOpensTheListsWhoseCopyTakesTheLinesAndTheTickedCostTypes)
{
    fromMenu([&](TKFBAB& f) {
        ASSERT_TRUE(f.SpeedButton1->isEnabled());
        bool listsShown = false, copyShown = false;
        auto copyDialog = whenShown<TStammBABKoartKopieren>(QStringLiteral("TStammBABKoartKopieren"), [&](TStammBABKoartKopieren& d) {
            copyShown = true;
            EXPECT_EQ(d.windowTitle(), QStringLiteral("BAB kopieren"));
            EXPECT_EQ(d.LA_Bez->text(), QStringLiteral("BAB-Liste kopieren"));
            EXPECT_TRUE(d.CB_Koartzuord->isVisible());
            // A number taken is refused before anything is written; the dialog stays.
            QTest::keyClicks(d.ED_Nr, QStringLiteral("2"));
            QTest::mouseClick(d.BT_Start, Qt::LeftButton);
            settle();
            EXPECT_TRUE(d.isVisible());
            EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("BAB-Liste schon vorhanden!"))) << shown.join(u'\n').toStdString();
            d.ED_Nr->clear();
            QTest::keyClicks(d.ED_Nr, QStringLiteral("5"));
            QTest::mouseClick(d.CB_Koartzuord, Qt::LeftButton);
            shown.clear();
            QTest::mouseClick(d.BT_Start, Qt::LeftButton);
            settle();
        });
        auto lists = whenShown<TKFBABListenverwaltung>(QStringLiteral("TKFBABListenverwaltung"), [&](TKFBABListenverwaltung& l) {
            listsShown = true;
            EXPECT_EQ(l.windowTitle(), QStringLiteral("BAB Listenverwaltung"));
            ASSERT_TRUE(l.TA_BABLst->Locate(QStringLiteral("LISTENNR"), 1));
            settle();
            QTest::mouseClick(l.NV_Verteil->Button(QStringLiteral("COPY")), Qt::LeftButton);
            settle();
            EXPECT_EQ(l.TA_BABLst->FieldByName(QStringLiteral("LISTENNR")).AsInteger(), 5);
        });
        QTest::mouseClick(f.SpeedButton1, Qt::LeftButton);
        settle();
        EXPECT_TRUE(listsShown);
        EXPECT_TRUE(copyShown);
        EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("- Kostenarten-Zuordnungen"))) << shown.join(u'\n').toStdString();
        // The new list is offered by the line form.
        EXPECT_TRUE(f.ED_Listennr->Items().contains(QStringLiteral("5 BAB"))) << f.ED_Listennr->Items().join(u'|').toStdString();
    });
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_bab where listennr = 5")), 12);
    EXPECT_EQ(lineCostTypes(5, 20), QStringLiteral("4100"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_babzusch where listennr = 5")), 0);
}

TEST_F(BabMenuForm, ALineHeldByAnotherOperatorKeepsItsCostTypes)
{
    vamo::test::LiveLockRows others(client.path(), vamo::test::embeddedParams());
    others.add(QStringLiteral("K_BAB"), QStringLiteral("120"), QStringLiteral("MAI_VAMO"), QStringLiteral("PC2"),
               QDateTime::currentDateTime());
    fromMenu([&](TKFBAB& f) {
        toLine(f, 20);
        clickTab(f, 2);
        QTest::mouseClick(f.SB_Open, Qt::LeftButton);
        settle();
        clickRow(*f.GR_RestKoart, *f.TA_RestKoart, 4200);
        shown.clear();
        QTest::keyClick(f.GR_RestKoart, Qt::Key_Return);
        settle();
        EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("gesperrt"))) << shown.join(u'\n').toStdString();
        EXPECT_EQ(f.TA_BAB->State(), dsBrowse);
        // Nothing moved that could not be saved.
        EXPECT_EQ(costTypes(*f.TA_Koart), QStringLiteral("4100"));
        EXPECT_EQ(costTypes(*f.TA_RestKoart), QStringLiteral("4200"));
    });
    EXPECT_EQ(lineCostTypes(1, 20), QStringLiteral("4100"));
}

TEST_F(BabMenuForm, AListOfKind2IsCopiedWithoutTheChoiceOfDependants)
{
    fromMenu([&](TKFBAB& f) {
        bool copyShown = false;
        auto copyDialog = whenShown<TStammBABKoartKopieren>(QStringLiteral("TStammBABKoartKopieren"), [&](TStammBABKoartKopieren& d) {
            copyShown = true;
            EXPECT_FALSE(d.CB_Koartzuord->isVisible());
            EXPECT_FALSE(d.CB_MitZuschl->isVisible());
            QTest::keyClicks(d.ED_Nr, QStringLiteral("8"));
            QTest::mouseClick(d.BT_Start, Qt::LeftButton);
            settle();
        });
        auto lists = whenShown<TKFBABListenverwaltung>(QStringLiteral("TKFBABListenverwaltung"), [&](TKFBABListenverwaltung& l) {
            ASSERT_TRUE(l.TA_BABLst->Locate(QStringLiteral("LISTENNR"), 2));
            settle();
            QTest::mouseClick(l.NV_Verteil->Button(QStringLiteral("COPY")), Qt::LeftButton);
            settle();
            EXPECT_EQ(l.TA_BABLst->FieldByName(QStringLiteral("LISTENNR")).AsInteger(), 8);
            EXPECT_EQ(l.TA_BABLst->FieldByName(QStringLiteral("KZLISTENART")).DisplayText(), QStringLiteral("2-BAB/Kalkulationen"));
        });
        QTest::mouseClick(f.SpeedButton1, Qt::LeftButton);
        settle();
        EXPECT_TRUE(copyShown);
    });
    // The lines with their ranges, the surcharge line's rates; no account rows.
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_bab where listennr = 8")), 6);
    EXPECT_EQ(client.value(QStringLiteral("select refkoart from k_bab where listennr = 8 and babnr = 10")).toString().trimmed(),
              QStringLiteral("4000-4100"));
    EXPECT_EQ(client.value(QStringLiteral("select zuverrnr from k_bab where listennr = 8 and babnr = 50")).toInt(), 7);
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_babzusch where listennr = 8")), 0);
}

// A new line made with "+" and saved with ✓ follows the enabling rules of the level and surcharge flag chosen,
// at once and after the save: a cost-type line offers its account kind, cost part and surcharge flag and its tab
// of cost types is not grey; a surcharge line its base line. The lists show the code with its text, never the bare
// code.
TEST_F(BabMenuForm, ANewLineFollowsItsLevelAtOnceAndItsListsShowCodeAndText)
{
    fromMenu([&](TKFBAB& f) {
        answers = {int(mrYes)};
        QTest::mouseClick(f.NV_BAB->Button(QStringLiteral("INSERT")), Qt::LeftButton);
        settle();
        ASSERT_EQ(f.CurrentTab(), 1) << shown.join(u'\n').toStdString();
        // What a list shows.
        const auto shownText = [](TsEdit* list) { return static_cast<QLineEdit*>(list)->text(); };
        const auto lists = [&] {
            QStringList out;
            for (TsEdit* list : {f.ED_KZSummen, f.ED_KZZUSCHL, f.ED_KZKSTKTR, f.ED_Zuord, f.ED_KZLEERZEIL})
                out << shownText(list);
            return out;
        };
        EXPECT_EQ(lists(), (QStringList{QStringLiteral("0 Leerzeile"), QStringLiteral("Nein"), QStringLiteral("  KST + KTR"),
                                        QStringLiteral(" - fixe/variable - Kosten"), QStringLiteral("Ja")}));
        EXPECT_FALSE(f.ED_KZKSTKTR->isEnabled());
        f.ED_Bez1->setFocus();
        QTest::keyClicks(f.ED_Bez1, QStringLiteral("Neue Zeile"));
        // A list's item chosen by keys: dropped down, moved to by lines (up when negative), taken with Return.
        const auto pick = [](TsEdit* list, int lines) {
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
            for (int i = 0; i < std::abs(lines); ++i)
                QTest::keyClick(list, lines > 0 ? Qt::Key_Down : Qt::Key_Up);
            QTest::keyClick(list, Qt::Key_Return);
            settle();
        };
        const auto save = [&] {
            QTest::mouseClick(f.NV_BAB->Button(QStringLiteral("SAVE")), Qt::LeftButton);
            settle();
            EXPECT_EQ(f.TA_BAB->State(), dsBrowse) << shown.join(u'\n').toStdString();
        };
        const auto costTypeLine = [&](const char* when) {
            EXPECT_EQ(shownText(f.ED_KZSummen), QStringLiteral("1 Kostenverknüpfung")) << when;
            for (QWidget* w : {static_cast<QWidget*>(f.ED_KZKSTKTR), static_cast<QWidget*>(f.ED_Zuord),
                               static_cast<QWidget*>(f.ED_KZZUSCHL), f.PAN_Koart})
                EXPECT_TRUE(w->isEnabled()) << when << " " << w->objectName().toStdString();
            EXPECT_NE(f.TabColourOf(2), bab::TabColour::Grey) << when;
        };
        pick(f.ED_KZSummen, 1);
        costTypeLine("chosen");
        save();
        costTypeLine("saved");
        EXPECT_EQ(f.TA_BAB->FieldByName(QStringLiteral("KZSUMMEN")).AsString().trimmed(), QStringLiteral("1"));

        pick(f.ED_KZZUSCHL, -1);
        EXPECT_EQ(shownText(f.ED_KZZUSCHL), QStringLiteral("Ja"));
        EXPECT_TRUE(f.ED_ZuschBAB->isEnabled());
        save();
        EXPECT_TRUE(f.ED_ZuschBAB->isEnabled());
        EXPECT_TRUE(f.TS_Zuschlag->isEnabled());
        costTypeLine("surcharge saved");
        pick(f.ED_Zuord, 1);
        EXPECT_EQ(shownText(f.ED_Zuord), QStringLiteral("F - nur fixe Kosten "));
        save();
        EXPECT_EQ(lists(), (QStringList{QStringLiteral("1 Kostenverknüpfung"), QStringLiteral("Ja"), QStringLiteral("  KST + KTR"),
                                        QStringLiteral("F - nur fixe Kosten "), QStringLiteral("Ja")}));
        // The codes alone are stored.
        const int babnr = f.TA_BAB->FieldByName(QStringLiteral("BABNR")).AsInteger();
        EXPECT_EQ(client.value(QStringLiteral("select KZSUMMEN || '|' || KZZUSCHL || '|' || KZZUORD || '|' || KZLEERZEIL "
                                              "from K_BAB where LISTENNR = 1 and BABNR = ?"), {babnr}).toString(),
                  QStringLiteral("1|J|F|J"));
    });
}

// Two operators save one cost type on two lines of a list at the same moment: the database keeps it on one line,
// and the later save is refused with the line that has it; the refused line keeps its moved cost type for another
// save.
TEST_F(BabMenuForm, TwoOperatorsSavingOneCostTypeOnTwoLinesLeaveItOnOne)
{
    const vamo::test::ExpectedActionErrors expectedFailures;
    std::unique_ptr<TsDatabase> other = client.connect();
    fromMenu([&](TKFBAB& f) {
        toLine(f, 20);
        clickTab(f, 2);
        assign(f, 4200);
        ASSERT_EQ(costTypes(*f.TA_Koart), QStringLiteral("4100,4200"));
        // The other operator's save of 4200 on line 10 is under way while this one saves.
        std::atomic<bool> started = false;
        std::thread operator2([&] {
            TsTransaction tr(*other);
            datamodule::execIn(tr, QStringLiteral("insert into k_babkoart (listennr, babnr, koartnr) values (1, 10, 4200)"));
            started = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            tr.Commit();
        });
        while (!started)
            std::this_thread::yield();
        shown.clear();
        save(f);
        operator2.join();
        EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("Die Kostenart 4200 gehört schon zur BAB-Zeile 10.")))
            << shown.join(u'\n').toStdString();
        EXPECT_EQ(f.TA_BAB->State(), dsEdit);
        EXPECT_EQ(costTypes(*f.TA_Koart), QStringLiteral("4100,4200"));
    });
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_babkoart where listennr = 1 and koartnr = 4200")), 1);
    EXPECT_EQ(lineCostTypes(1, 10), QStringLiteral("4000,4200"));
    EXPECT_EQ(lineCostTypes(1, 20), QStringLiteral("4100"));
    EXPECT_EQ(expectedFailures.texts().size(), 2);
}

// A line's cost types and surcharges are saved together: a cost type refused leaves the surcharge typed with it
// unsaved too; once the cost type is given back, both are stored.
TEST_F(BabMenuForm, ALinesCostTypesAndSurchargesAreSavedTogetherOrNotAtAll)
{
    const vamo::test::ExpectedActionErrors expectedFailures;
    lookupAnswers(QStringLiteral("K100"));
    fromMenu([&](TKFBAB& f) {
        toLine(f, 90);
        clickTab(f, 3);
        ASSERT_TRUE(f.TS_Zuschlag->isEnabled());
        QTest::mouseClick(f.NV_Anlagen->Button(QStringLiteral("INSERT")), Qt::LeftButton);
        settle();
        f.GR_Zusch->setFocus();
        QTest::keyClick(f.GR_Zusch, Qt::Key_F2);
        settle();
        // The row is still being typed when the line is saved.
        EXPECT_EQ(f.TA_Babzu->State(), dsInsert);
        EXPECT_EQ(f.TA_Babzu->FieldByName(QStringLiteral("KTNR")).AsString().trimmed(), QStringLiteral("K100"));
        clickTab(f, 2);
        assign(f, 4200);
        // Meanwhile another operator gave 4200 to line 10.
        client.exec(QStringLiteral("insert into k_babkoart (listennr, babnr, koartnr) values (1, 10, 4200)"));
        shown.clear();
        save(f);
        EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("Die Kostenart 4200 gehört schon zur BAB-Zeile 10.")))
            << shown.join(u'\n').toStdString();
        EXPECT_EQ(count(QStringLiteral("select count(*) from k_babzusch where listennr = 1 and babnr = 90")), 0);
        EXPECT_EQ(lineCostTypes(1, 90), QStringLiteral("8000"));

        clickRow(*f.GR_Koart, *f.TA_Koart, 4200);
        QTest::mouseClick(f.SB_Delete, Qt::LeftButton);
        settle();
        shown.clear();
        save(f);
        EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
        EXPECT_EQ(f.TA_BAB->State(), dsBrowse);
    });
    EXPECT_EQ(lineCostTypes(1, 90), QStringLiteral("8000"));
    EXPECT_EQ(client.value(QStringLiteral("select trim(ktnr) from k_babzusch where listennr = 1 and babnr = 90")).toString(),
              QStringLiteral("K100"));
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

// Cancel gives the moved cost types back to the free ones and writes nothing.
TEST_F(BabMenuForm, CancelBringsBackTheCostTypesOfTheLine)
{
    fromMenu([&](TKFBAB& f) {
        toLine(f, 20);
        clickTab(f, 2);
        assign(f, 4200);
        clickRow(*f.GR_Koart, *f.TA_Koart, 4100, true);
        EXPECT_EQ(costTypes(*f.TA_Koart), QStringLiteral("4200"));
        QTest::mouseClick(f.NV_BAB->Button(QStringLiteral("CANCEL")), Qt::LeftButton);
        settle();
        EXPECT_EQ(f.TA_BAB->State(), dsBrowse);
        EXPECT_EQ(costTypes(*f.TA_Koart), QStringLiteral("4100"));
        EXPECT_EQ(costTypes(*f.TA_RestKoart), QStringLiteral("4200"));
    });
    EXPECT_EQ(lineCostTypes(1, 20), QStringLiteral("4100"));
}

// A new line is stored with the defaults of a line: blank line, both account kinds, no surcharge, a blank line
// printed, the reference ranges included, fixed and variable costs; created by the operator.
TEST_F(BabMenuForm, ANewLineIsStoredWithTheDefaultsOfALine)
{
    int babnr = 0;
    fromMenu([&](TKFBAB& f) {
        QTest::mouseClick(f.NV_BAB->Button(QStringLiteral("INSERT")), Qt::LeftButton);
        settle();
        f.ED_Bez1->setFocus();
        QTest::keyClicks(f.ED_Bez1, QStringLiteral("Neu"));
        QTest::mouseClick(f.NV_BAB->Button(QStringLiteral("SAVE")), Qt::LeftButton);
        settle();
        EXPECT_EQ(f.TA_BAB->State(), dsBrowse) << shown.join(u'\n').toStdString();
        babnr = f.TA_BAB->FieldByName(QStringLiteral("BABNR")).AsInteger();
    });
    ASSERT_GT(babnr, 0);
    EXPECT_EQ(client.value(QStringLiteral("select kzsummen || '|' || kzkstktr || '|' || kzzuschl || '|' || kzleerzeil || '|' || "
                                          "kzrefkst || '|' || kzrefktr || '|' || kzzuord || '|' || trim(anlbed) from k_bab "
                                          "where listennr = 1 and babnr = ?"),
                           {babnr})
                  .toString(),
              QStringLiteral("0| |N|J|J|J| |ADMIN"));
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from k_bab where listennr = 1 and babnr = ? and anldatum is not null"),
                           {babnr})
                  .toInt(),
              1);
}

// The surcharge grid names the account of each row, also after the account was changed by the lookup or typed;
// saving a changed percentage keeps the row's alternative-plan percentages, which the form does not edit.
TEST_F(BabMenuForm, SurchargeRowsNameTheirAccountAndKeepTheirAlternativePlan)
{
    lookupAnswers(QStringLiteral("K100"));
    fromMenu([&](TKFBAB& f) {
        toList(f, 1);
        toLine(f, 40);
        clickTab(f, 3);
        ASSERT_EQ(f.TA_Babzu->RecordCount(), 1);
        EXPECT_EQ(cell(*f.GR_Zusch, "ktnrbez", 0), QStringLiteral("Stelle 200"));
        f.GR_Zusch->setFocus();
        QTest::keyClick(f.GR_Zusch, Qt::Key_F2);
        settle();
        EXPECT_EQ(cell(*f.GR_Zusch, "ktnr", 0).trimmed(), QStringLiteral("K100"));
        EXPECT_EQ(cell(*f.GR_Zusch, "ktnrbez", 0), QStringLiteral("Stelle 100"));
        toColumn(*f.GR_Zusch, "ktnr");
        typeCell(*f.GR_Zusch, QStringLiteral("K200"));
        EXPECT_EQ(cell(*f.GR_Zusch, "ktnrbez", 0), QStringLiteral("Stelle 200"));
        toColumn(*f.GR_Zusch, "planvar");
        typeCell(*f.GR_Zusch, QStringLiteral("7"));
        QTest::mouseClick(f.NV_BAB->Button(QStringLiteral("SAVE")), Qt::LeftButton);
        settle();
        EXPECT_EQ(f.TA_BAB->State(), dsBrowse) << shown.join(u'\n').toStdString();
    });
    EXPECT_EQ(client.rows(QStringLiteral("select trim(ktnr), planvar, istfix, aplanvar, aplanfix from k_babzusch "
                                         "where listennr = 2 and babnr = 40")),
              (std::vector<QVariantList>{{QStringLiteral("K200"), 7.0, 10.0, 3.0, 4.0}}));
}

// A surcharge account is a cost centre or a cost object that exists: an unknown one typed into the row is refused
// with a word when the line is saved, and nothing of the line is stored; the row is there to be corrected.
TEST_F(BabMenuForm, AnUnknownSurchargeAccountIsRefused)
{
    fromMenu([&](TKFBAB& f) {
        toList(f, 1);
        toLine(f, 40);
        clickTab(f, 3);
        ASSERT_EQ(f.TA_Babzu->RecordCount(), 1);
        f.GR_Zusch->setFocus();
        toColumn(*f.GR_Zusch, "ktnr");
        typeCell(*f.GR_Zusch, QStringLiteral("K9999"));
        toColumn(*f.GR_Zusch, "planvar");
        typeCell(*f.GR_Zusch, QStringLiteral("8"));
        shown.clear();
        QTest::mouseClick(f.NV_BAB->Button(QStringLiteral("SAVE")), Qt::LeftButton);
        settle();
        EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("Kostenstelle \"9999\""))) << shown.join(u'\n').toStdString();
        EXPECT_EQ(f.TA_BAB->State(), dsEdit);
        EXPECT_NE(f.TA_Babzu->State(), dsBrowse);

        toColumn(*f.GR_Zusch, "ktnr");
        typeCell(*f.GR_Zusch, QStringLiteral("K100"));
        shown.clear();
        QTest::mouseClick(f.NV_BAB->Button(QStringLiteral("SAVE")), Qt::LeftButton);
        settle();
        EXPECT_EQ(f.TA_BAB->State(), dsBrowse) << shown.join(u'\n').toStdString();
    });
    EXPECT_EQ(client.rows(QStringLiteral("select trim(ktnr), planvar from k_babzusch where listennr = 2 and babnr = 40")),
              (std::vector<QVariantList>{{QStringLiteral("K100"), 8.0}}));
}

// A list without lines: the tabs of cost types and surcharges ask for a line first and go back to the line's tab.
TEST_F(BabMenuForm, AnEmptyListAsksForALineFirst)
{
    client.exec(QStringLiteral("insert into k_bablisten (listennr, bezeich, kzlistenart) values (3, 'Leer', '')"));
    fromMenu([&](TKFBAB& f) {
        toList(f, 2);
        ASSERT_EQ(f.TA_BAB->RecordCount(), 0);
        for (int tab : {2, 3}) {
            shown.clear();
            clickTab(f, tab);
            EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("Bitte zuerst eine BAB-Zeile definieren!")))
                << tab << shown.join(u'\n').toStdString();
            EXPECT_EQ(f.CurrentTab(), 1) << tab;
        }
    });
}

// A line is deleted with its cost types and surcharges in one transaction: when the surcharges cannot be deleted,
// the line stays with everything on it.
TEST_F(BabMenuForm, ALineWhoseSurchargesCannotGoStaysWhole)
{
    const vamo::test::ExpectedActionErrors expectedFailures;
    refuseSurchargeDeletes();
    fromMenu([&](TKFBAB& f) {
        toList(f, 1);
        toLine(f, 40);
        answers = {int(mrYes), int(mrYes)};
        shown.clear();
        QTest::mouseClick(f.NV_BAB->Button(QStringLiteral("DELETE")), Qt::LeftButton);
        settle();
        EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("Zuschlag darf nicht weg"))) << shown.join(u'\n').toStdString();
    });
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_bab where listennr = 2 and babnr = 40")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_babzusch where listennr = 2 and babnr = 40")), 1);
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

// Two operators: A deletes a line that B still shows. B's delete of it is refused ("Kein Löschen möglich") and
// keeps no transaction open: nothing of the line's cost types is held, and B's next save of another line is stored.
TEST_F(BabMenuForm, ADeleteOfALineGoneMeanwhileKeepsNoTransactionAndTheNextSaveIsStored)
{
    const vamo::test::ExpectedActionErrors expectedFailures;
    std::unique_ptr<TsDatabase> operatorA = client.connect();
    const qint64 operatorB = vamo::test::attachmentId(client.db());
    fromMenu([&](TKFBAB& f) {
        toLine(f, 10);
        operatorA->ExecuteImmediate(QStringLiteral("delete from k_bab where listennr = 1 and babnr = 10"));
        answers = {int(mrYes), int(mrYes)};
        shown.clear();
        QTest::mouseClick(f.NV_BAB->Button(QStringLiteral("DELETE")), Qt::LeftButton);
        settle();
        EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("Kein Löschen möglich"))) << shown.join(u'\n').toStdString();
        EXPECT_EQ(vamo::test::openWriteTransactions(*operatorA, operatorB), 0);
        // The line's cost type, which B's delete had taken, is free for A at once.
        TsTransaction tr(*operatorA, TsTransactionOptions::readCommittedNoWait());
        EXPECT_NO_THROW(datamodule::execIn(tr, QStringLiteral("delete from k_babkoart where listennr = 1 and babnr = 10")));
        tr.Commit();

        toLine(f, 20);
        clickTab(f, 2);
        assign(f, 4200);
        save(f);
        EXPECT_EQ(vamo::test::openWriteTransactions(*operatorA, operatorB), 0);
    });
    EXPECT_EQ(lineCostTypes(1, 20), QStringLiteral("4100,4200")); // committed: read in a transaction of its own
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

// A list is deleted with its lines in one transaction: when a part cannot be deleted, the list stays whole. The
// list on display that is deleted is no longer shown: the line form goes to the first list left.
TEST_F(BabMenuForm, DeletingAListTakesItsLinesOrNothingAndTheFormLeavesIt)
{
    const vamo::test::ExpectedActionErrors expectedFailures;
    client.exec(QStringLiteral("insert into k_bablisten (listennr, bezeich, kzlistenart) values (3, 'Drei', '')"));
    client.exec(QStringLiteral("insert into k_bab (listennr, babnr, bezeich) values (3, 10, 'Zeile')"));
    client.exec(QStringLiteral("insert into k_babkoart (listennr, babnr, koartnr) values (3, 10, 4000)"));
    refuseSurchargeDeletes();
    fromMenu([&](TKFBAB& f) {
        const auto deleteList = [&](int list) {
            auto lists = whenShown<TKFBABListenverwaltung>(QStringLiteral("TKFBABListenverwaltung"), [&](TKFBABListenverwaltung& l) {
                ASSERT_TRUE(l.TA_BABLst->Locate(QStringLiteral("LISTENNR"), list));
                settle();
                answers = {int(mrYes), int(mrYes)};
                QTest::mouseClick(l.NV_Verteil->Button(QStringLiteral("DELETE")), Qt::LeftButton);
                settle();
            });
            QTest::mouseClick(f.SpeedButton1, Qt::LeftButton);
            settle();
        };
        // List 2 has a surcharge row, which may not go: nothing of it goes.
        toList(f, 1);
        shown.clear();
        deleteList(2);
        EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("Zuschlag darf nicht weg"))) << shown.join(u'\n').toStdString();
        EXPECT_EQ(count(QStringLiteral("select count(*) from k_bablisten where listennr = 2")), 1);
        EXPECT_EQ(count(QStringLiteral("select count(*) from k_bab where listennr = 2")), 6);
        EXPECT_TRUE(f.ED_Listennr->Text().startsWith(QStringLiteral("2 "))) << f.ED_Listennr->Text().toStdString();

        // List 3, on display, goes with its line and cost type; the form shows list 1.
        toList(f, 2);
        ASSERT_EQ(f.TA_BAB->RecordCount(), 1);
        deleteList(3);
        EXPECT_EQ(f.ED_Listennr->Text(), QStringLiteral("1 BAB"));
        EXPECT_EQ(f.TA_BAB->RecordCount(), 12);
        EXPECT_FALSE(f.ED_Listennr->Items().contains(QStringLiteral("3 Drei")));
    });
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_bablisten where listennr = 3")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_bab where listennr = 3")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_babkoart where listennr = 3")), 0);
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

// The calculation layout prints the sheet's report of its printer menu, and leaving it removes the line form's
// report variables "listennr" and "Bezeich" (the others stay).
TEST_F(BabMenuForm, TheCalculationLayoutPrintsAndRemovesTheLinesReportVariables)
{
    QStringList& vars = BasisDefs().List(QStringLiteral("ReportVar"));
    bool driven = false;
    ASSERT_TRUE(menu->choose(QStringLiteral("Kalkulations - Listenaufbau"), QStringLiteral("TKFKALK"), [&](forms::TsForm& form) {
        auto* f = qobject_cast<TKFKALK*>(&form);
        ASSERT_NE(f, nullptr);
        driven = true;
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Kalkulations - Listenaufbau"));
        vars = QStringList{QStringLiteral("TABELLE=K_BAB"), QStringLiteral("listennr=1"), QStringLiteral("Bezeich=Löhne")};
        QAction* bab = vamo::allocation::test::printerEntry(*f->pNavBar1, QStringLiteral("BAB"));
        ASSERT_NE(bab, nullptr);
        QStringList sent;
        menu->answer = [&sent](const CommandRequest& r, QString&) {
            sent << r.Name + QLatin1Char('|') + r.Start;
            return true;
        };
        bab->trigger();
        settle();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_TRUE(sent[0].startsWith(QStringLiteral("zqReporter4.dll|Reportname=KBAB*.fr4\r\nDialogseitenNichtDrucken=1,2"
                                                      "\r\nVON.Liste=")))
            << sent[0].toStdString();
        menu->answer = nullptr;
        // Another window becomes active: the form is left.
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        settle();
        EXPECT_EQ(vars, QStringList{QStringLiteral("TABELLE=K_BAB")});
        // Closing it does the same.
        vars << QStringLiteral("listennr=2") << QStringLiteral("Bezeich=Energie");
    }));
    EXPECT_TRUE(driven);
    settle();
    EXPECT_EQ(vars, QStringList{QStringLiteral("TABELLE=K_BAB")});
}

} // namespace
