// The journal driven as an operator drives it, with key and mouse events on the real widgets: a posting typed with
// the keyboard alone is stored; opening and closing changes nothing; an edit in one row and a click into another
// leaves the other row as it was; the delete after Esc removes the chosen row; the cell editor or a lookup taking
// the focus is no leaving of the grid; F5 anywhere in the form, F7 through a row.
#include "framework/controls/TsEdit.h"
#include "framework/core/Helpers.h"
#include "framework/data/MemTable.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "postings/PostingsForms.h"
#include "postings/journal/TFKBuchen.h"
#include "shell/datamodule/ValueLists.h"
#include "shell/main/FormRegistry.h"
#include "shell/main/MainMessages.h"
#include "shell/main/MenuWidgets.h"
#include "shell/main/ProgramForms.h"
#include "shell/main/TFHaupt.h"
#include "tests/TestSupport.h"
#include "JournalClient.h"
#include "UserDoubleClick.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QAbstractItemView>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

#include <gtest/gtest.h>

using namespace vamo::postings::journal;
using namespace vamo::test;
using vamo::grid::TColumnEh;

namespace {

// The lookup service of the main window: records the request; the lookup takes the focus while it is open.
struct RecordingLookups : vamo::shell::LookupService {
    QStringList* commands = nullptr;
    QString serveLookup(const CommandRequest& r) override
    {
        *commands << r.Name;
        if (QWidget* f = QApplication::focusWidget())
            f->clearFocus();
        return {};
    }
};

class JournalTyping : public ::testing::Test {
protected:
    void SetUp() override
    {
        fillJournalClient(client);
        client.exec("insert into KOART (KOARTNR, BEZEICH1) values (5000, 'Fremd')");
        TBasisDefs& defs = BasisDefs();
        defs.Database = &client.db();
        defs.SetValue(QStringLiteral("Bedname"), QStringLiteral("MAI"));
        defs.SetValue(QStringLiteral("AKTPER"), QString());
        defs.SetValue(QStringLiteral("ARTBLGNRERF"), QString());
        defs.SetValue(QStringLiteral("AKTBELEGNR"), QString());
        for (auto& [name, entries] : vamo::datamodule::BuildValueLists())
            defs.List(name) = entries;
        defs.SetValue(QStringLiteral("Gruppe"), QStringLiteral("ADMIN"));
        defs.SetValue(QStringLiteral("ProgName"), QStringLiteral("VAMO"));
        dm.LoadClientSettings();
        lookups.commands = &commands;
        setMessageSeam([this](const MessageRequest& r) {
            messages << r.text;
            // The message box takes the focus while it is shown.
            if (QWidget* f = QApplication::focusWidget())
                f->clearFocus();
            return int(mrYes);
        });
        vamo::postings::registerPostingsForms();
    }
    void TearDown() override
    {
        if (form)
            form->TA_Buchen->Cancel();
        window.reset();
        setMessageSeam({});
        BasisDefs().List(QStringLiteral("Rechte")).clear();
        BasisDefs().OnExecuteCommand = nullptr;
        BasisDefs().Database = nullptr;
    }
    // The main window with the shipped menu; "Buchungen" / "Buchen" opens the journal through the dispatcher. With
    // a level, the menu line gives it to an operator of a group other than ADMIN.
    void open(int level = 0)
    {
        QFile menu(qEnvironmentVariable("VAMO_SOURCE_DIR") + QStringLiteral("/app/resources/Design/VAMO_Menue.txt"));
        QStringList lines;
        if (menu.open(QIODevice::ReadOnly))
            for (const QByteArray& line : menu.readAll().split('\n'))
                lines << QString::fromLatin1(line).trimmed().replace(QStringLiteral("\"TFKBuchen||||\",,0,"),
                                                                     QStringLiteral("\"TFKBuchen||||\",,%1,").arg(level));
        else
            lines << QStringLiteral("[MENUE]") << QStringLiteral("1=0,\"&Buchungen\",\"\",0")
                  << QStringLiteral("2=1,\"Buchen\",\"TFKBuchen||||\",,0,\"\",0");
        BasisDefs().List(QStringLiteral("Menue")) = lines;
        vamo::shell::registerProgramForms(registry);
        vamo::shell::MainWindowSetup setup;
        setup.forms = &registry;
        setup.database = &client.db();
        setup.lookups = &lookups;
        setup.dataRoot = dir.file(QStringLiteral("root"));
        setup.pluginFolder = dir.file(QStringLiteral("plugins"));
        setup.settingsFile = dir.file(QStringLiteral("vamo.ini"));
        window = std::make_unique<vamo::shell::TFHaupt>(setup);
        window->resize(1200, 900);
        window->show();
        if (level > 0) {
            BasisDefs().SetValue(QStringLiteral("Gruppe"), QStringLiteral("TEST'G"));
            BasisDefs().List(QStringLiteral("Rechte")).clear();
        }
        window->LoadMenue();
        QAction* item = vamo::shell::findMenuItemByCommand(window->menuBar(), QStringLiteral("TFKBuchen"), true);
        ASSERT_NE(item, nullptr);
        window->Menueclick(item);
        QCoreApplication::sendPostedEvents(window.get(), vamo::shell::WM_RUNMENUITEM);
        for (QMdiSubWindow* sub : window->mdiArea()->subWindowList())
            if (auto* f = qobject_cast<TFKBuchen*>(sub->widget()))
                form = f;
        ASSERT_NE(form, nullptr) << messages.join('\n').toStdString();
        form->TA_Buchen->SetLockIdentity(journalAnna);
        form->window()->resize(1000, 700);
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
        grid()->setFocus();
        QApplication::processEvents();
    }
    vamo::grid::TsGrid* grid() { return form->GR_Buchen; }
    int column(const char* field)
    {
        for (int i = 0; i < grid()->gridModel()->ColumnCountShown(); ++i)
            if (grid()->ShownColumn(i)->FieldName.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                return i;
        ADD_FAILURE() << "no column " << field;
        return 0;
    }
    QWidget* focus() { return QApplication::focusWidget() ? QApplication::focusWidget() : grid(); }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent e(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(focus(), &e);
        QApplication::processEvents();
    }
    void type(const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(focus(), &e);
            QKeyEvent r(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(focus(), &r);
        }
        QApplication::processEvents();
    }
    // A cell typed over and left with Enter.
    void enterCell(const QString& text)
    {
        key(Qt::Key_A, Qt::ControlModifier); // select what the editor holds
        type(text);
        key(Qt::Key_Return);
    }
    void clickCell(int row, const char* field)
    {
        const QPoint at = grid()->visualRect(grid()->model()->index(row, column(field))).center();
        QWidget* vp = grid()->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(vp, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(vp, &release);
        QApplication::processEvents();
    }
    void doubleClickCell(int row, const char* field)
    {
        userDoubleClick(*grid(), grid()->model()->index(row, column(field)));
    }
    // Ins and a posting typed cell by cell up to its amount, whose Enter stores it.
    void typePosting(const QString& text, const QString& amount)
    {
        key(Qt::Key_Insert);
        key(Qt::Key_Return); // the date as proposed
        enterCell("k100");
        enterCell("4711"); // on past the document number (automatic, read-only)
        enterCell(text);
        key(Qt::Key_Return); // the side as the cost type gave it
        enterCell(amount);
    }
    // The model row showing the posting with this text.
    int rowOf(const QString& butext)
    {
        for (int r = 0; r < grid()->model()->rowCount(); ++r)
            if (grid()->model()->index(r, column("butext")).data().toString() == butext)
                return r;
        ADD_FAILURE() << "no row " << butext.toStdString();
        return -1;
    }
    void post(const char* butext, double betrag, int koartnr = 5000)
    {
        client.exec(QStringLiteral("insert into K_BUCH (UEBERJRNR, JOURNALNR, HERKUNFT, BUDATUM, MONAT, KTNR, "
                                   "KOARTNR, KZSH, BETRAG, BUTEXT, BELEGNR) "
                                   "values (0, 0, 'M', '15.05.2024', 202405, 'K100', ?, 'S', ?, ?, 'B7')"),
                    {koartnr, betrag, QString::fromLatin1(butext)});
    }
    QStringList titles()
    {
        QStringList t;
        for (int i = 0; i < grid()->model()->columnCount(); ++i)
            t << grid()->model()->headerData(i, Qt::Horizontal).toString();
        return t;
    }
    bool shown(const char* part) const
    {
        for (const QString& m : messages)
            if (m.contains(QString::fromUtf8(part)))
                return true;
        return false;
    }
    QString stored(const char* butext)
    {
        const auto rows = client.rows(QStringLiteral("select BUDATUM, MONAT, BETRAG, KTNR, KOARTNR from K_BUCH where BUTEXT = ?"),
                                      {QString::fromLatin1(butext)});
        if (rows.size() != 1)
            return QStringLiteral("%1 rows").arg(rows.size());
        QStringList values;
        for (const QVariant& v : rows.front())
            values << v.toString();
        return values.join(u'|');
    }
    bool rowCheckShown() const
    {
        for (const QString& m : messages)
            if (m.contains(QStringLiteral("Buchungszeile enthält Fehler")))
                return true;
        return false;
    }

    ClientDb client;
    vamo::datamodule::TDM_Vamo dm{BasisDefs(), &client.db()};
    vamo::datamodule::DM_VamoRegistration registration{dm};
    TempDir dir;
    QStringList commands;
    QStringList messages;
    RecordingLookups lookups;
    vamo::shell::FormRegistry registry;
    std::unique_ptr<vamo::shell::TFHaupt> window;
    QPointer<TFKBuchen> form;
};

TEST_F(JournalTyping, APostingTypedWithTheKeyboardAloneIsStored)
{
    open();
    key(Qt::Key_Insert);
    ASSERT_EQ(form->TA_Buchen->State(), dsInsert);
    EXPECT_EQ(grid()->SelectedIndex(), column("budatum"));
    EXPECT_TRUE(grid()->EditorShown()); // the cell editor took the focus: no leaving of the grid
    EXPECT_FALSE(rowCheckShown());
    key(Qt::Key_Return); // the date as proposed
    EXPECT_EQ(grid()->SelectedIndex(), column("ktnr"));
    enterCell("k100");
    EXPECT_EQ(grid()->SelectedIndex(), column("koartnr"));
    ASSERT_TRUE(grid()->ShownColumn(column("belegnr"))->ReadOnly); // the document number is automatic
    enterCell("4711");
    EXPECT_EQ(form->TA_Buchen->FieldByName("kzsh").AsString(), "H");
    EXPECT_EQ(grid()->SelectedIndex(), column("butext")); // Enter passes the read-only document number
    enterCell("Getippt");
    key(Qt::Key_Return); // the side as the cost type gave it
    EXPECT_EQ(grid()->SelectedIndex(), column("betrag"));
    enterCell("123");
    EXPECT_FALSE(rowCheckShown()) << messages.join('\n').toStdString();
    EXPECT_EQ(form->TA_Buchen->State(), dsBrowse) << messages.join('\n').toStdString();
    EXPECT_EQ(client.value("select count(*) from K_BUCH where KTNR = 'K100' and KOARTNR = 4711 and KZSH = 'H' "
                           "and BETRAG = 123 and BUTEXT = 'Getippt' and BELEGNR = '42' and JOURNALNR > 0")
                  .toInt(),
              1)
        << messages.join('\n').toStdString();
    // The next one.
    key(Qt::Key_Insert);
    EXPECT_EQ(form->TA_Buchen->State(), dsInsert);
}

// A newcomer goes through a new row with Tab: the cell editor's Tab leads onto the read-only document number, and
// Tab there moves on to the text (Shift+Tab back) with the row kept, as Tab does in the cells around it.
TEST_F(JournalTyping, TabPastTheReadOnlyDocumentNumberMovesOnAndKeepsTheRow)
{
    open();
    key(Qt::Key_Insert);
    key(Qt::Key_Return); // the date as proposed
    enterCell("k100");
    ASSERT_EQ(grid()->SelectedIndex(), column("koartnr"));
    key(Qt::Key_A, Qt::ControlModifier);
    type("4711");
    key(Qt::Key_Tab);
    ASSERT_EQ(grid()->SelectedIndex(), column("belegnr"));
    ASSERT_FALSE(grid()->EditorShown());
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(grid()->SelectedIndex(), column("koartnr"));
    EXPECT_EQ(form->TA_Buchen->State(), dsInsert);
    grid()->SetSelectedIndex(column("belegnr"));
    QApplication::processEvents();
    key(Qt::Key_Tab);
    EXPECT_EQ(grid()->SelectedIndex(), column("butext"));
    EXPECT_TRUE(grid()->hasFocus() || grid()->isAncestorOf(QApplication::focusWidget()));
    EXPECT_FALSE(rowCheckShown()) << messages.join('\n').toStdString();
    ASSERT_EQ(form->TA_Buchen->State(), dsInsert);
    EXPECT_EQ(form->TA_Buchen->FieldByName("koartnr").AsFloat(), 4711);
    enterCell("Getabbt");
    key(Qt::Key_Return); // the side as the cost type gave it
    enterCell("12");
    EXPECT_EQ(form->TA_Buchen->State(), dsBrowse) << messages.join('\n').toStdString();
    EXPECT_EQ(client.value("select count(*) from K_BUCH where KTNR = 'K100' and KOARTNR = 4711 and BETRAG = 12 "
                           "and BUTEXT = 'Getabbt'")
                  .toInt(),
              1)
        << messages.join('\n').toStdString();
    // On a stored row Tab still leads to the next control of the form.
    key(Qt::Key_Tab);
    EXPECT_FALSE(grid()->hasFocus());
}

// Postings whose amounts add up beyond what the database can sum: the balances tab does not stay empty without a
// word, its line says that the balances cannot be formed and why.
TEST_F(JournalTyping, BalancesTheDatabaseCannotAddUpAreSaidOnTheirTab)
{
    for (const auto& [monat, date] : {std::pair{202405, "15.05.2024"}, std::pair{202406, "15.06.2024"}})
        client.exec(QStringLiteral("insert into K_BUCH (UEBERJRNR, JOURNALNR, HERKUNFT, BUDATUM, MONAT, KTNR, KOARTNR, "
                                   "KZSH, BETRAG, BUTEXT, BELEGNR) values (0, 0, 'M', ?, ?, 'K100', 5000, 'S', "
                                   "1.7e308, 'riesig', 'B7')"),
                    {QString::fromLatin1(date), monat});
    open();
    QTabBar* tabs = form->PC_Infos->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(form->PC_Infos->indexOf(form->TS_Saldo)).center());
    QApplication::processEvents();
    ASSERT_EQ(form->PC_Infos->currentWidget(), form->TS_Saldo);
    QStringList shownLines;
    TMemTable& info = *form->TA_Info;
    for (info.First(); !info.Eof(); info.Next())
        shownLines << info.FieldByName("Bezeich").AsString() + u'|' + info.FieldByName("Info").AsString();
    EXPECT_TRUE(shownLines.join(u'\n').contains(QStringLiteral("Fehler|Die Salden können nicht berechnet werden:")))
        << shownLines.join(u'\n').toStdString();
}

TEST_F(JournalTyping, AfterEnterStoresAPostingTheCursorStandsOnTheDateWithNoListOpen)
{
    open();
    typePosting("Erste", "10");
    ASSERT_EQ(form->TA_Buchen->State(), dsBrowse) << messages.join('\n').toStdString();
    ASSERT_EQ(client.value("select count(*) from K_BUCH where BUTEXT = 'Erste'").toInt(), 1);
    EXPECT_EQ(grid()->SelectedIndex(), column("budatum"));
    EXPECT_EQ(qobject_cast<QComboBox*>(QApplication::focusWidget()), nullptr);
    for (QComboBox* box : grid()->findChildren<QComboBox*>())
        EXPECT_FALSE(box->view()->isVisible());
    // Down leaves the stored posting as it is: no origin changed, no counter-account error.
    key(Qt::Key_Down);
    EXPECT_EQ(form->TA_Buchen->State(), dsBrowse);
    EXPECT_EQ(client.value("select HERKUNFT from K_BUCH where BUTEXT = 'Erste'").toString().trimmed(), "M");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // The next posting is typed the same way.
    typePosting("Zweite", "20");
    EXPECT_EQ(client.value("select count(*) from K_BUCH where BUTEXT in ('Erste', 'Zweite') and HERKUNFT = 'M'").toInt(), 2)
        << messages.join('\n').toStdString();
    EXPECT_EQ(grid()->SelectedIndex(), column("budatum"));
}

TEST_F(JournalTyping, ADoubleClickOnAnyColumnOpensTheExtract)
{
    post("erste", 10);
    post("zweite", 20);
    open();
    QStringList opened;
    BasisDefs().OnExecuteCommand = [&](const CommandRequest& r, QString&) { opened << r.Name + u'|' + r.Start; };
    for (const char* field : {"belegnr", "butext", "betrag", "ktnr", "budatum", "herkunft"}) {
        SCOPED_TRACE(field);
        opened.clear();
        doubleClickCell(rowOf("zweite"), field);
        ASSERT_EQ(opened.size(), 1);
        EXPECT_TRUE(opened[0].startsWith("TKostenBelegAuszug|Herkunft=M")) << opened[0].toStdString();
        EXPECT_TRUE(opened[0].contains("\nktnr=K100\nkoartnr=5000\nvonmonat=202405\n")) << opened[0].toStdString();
        EXPECT_FALSE(grid()->EditorShown());
        EXPECT_EQ(form->TA_Buchen->State(), dsBrowse);
        EXPECT_EQ(form->TA_Buchen->FieldByName("butext").AsString(), "zweite");
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(JournalTyping, OpeningAndClosingChangesNothing)
{
    post("erste", 10);
    post("zweite", 20);
    const QString first = stored("erste"), second = stored("zweite");
    open();
    clickCell(rowOf("erste"), "budatum");
    clickCell(rowOf("zweite"), "budatum");
    form->ED_Filter->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(form->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(stored("erste"), first);
    EXPECT_EQ(stored("zweite"), second);
    EXPECT_EQ(client.value("select count(*) from K_BUCH where AENDDATUM is not null").toInt(), 0);
}

TEST_F(JournalTyping, OnlyLeavingForAnotherControlChecksTheRow)
{
    open();
    key(Qt::Key_Insert);
    ASSERT_EQ(form->TA_Buchen->State(), dsInsert);
    // The cell editor and a lookup take the focus: the new row stays.
    grid()->SetSelectedIndex(column("ktnr"));
    QApplication::processEvents();
    key(Qt::Key_F2);
    EXPECT_FALSE(commands.isEmpty());
    EXPECT_FALSE(rowCheckShown()) << messages.join('\n').toStdString();
    EXPECT_EQ(form->TA_Buchen->State(), dsInsert);
    // Another control of the form: the row is checked and, incomplete, dropped.
    grid()->setFocus();
    form->ED_Filter->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(rowCheckShown());
    EXPECT_EQ(form->TA_Buchen->State(), dsBrowse);
}

TEST_F(JournalTyping, AnEditInOneRowAndAClickIntoAnotherLeavesTheOtherRowAsItWas)
{
    post("erste", 10);
    post("zweite", 20);
    open();
    clickCell(rowOf("zweite"), "betrag");
    ASSERT_TRUE(grid()->EditorShown());
    key(Qt::Key_A, Qt::ControlModifier);
    type("55");
    // The operator clicks into the other posting's amount while the editor holds the new value.
    clickCell(rowOf("erste"), "betrag");
    EXPECT_FALSE(rowCheckShown()) << messages.join('\n').toStdString();
    EXPECT_EQ(client.value("select BETRAG from K_BUCH where BUTEXT = 'erste'").toDouble(), 10);
    EXPECT_EQ(client.value("select BETRAG from K_BUCH where BUTEXT = 'zweite'").toDouble(), 55)
        << messages.join('\n').toStdString();
    // The editor now shows the clicked posting's amount.
    ASSERT_TRUE(grid()->EditorShown());
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(sStrToFloat(editor->text()), 10);
    EXPECT_EQ(form->TA_Buchen->FieldByName("butext").AsString(), "erste");
}

TEST_F(JournalTyping, TheDeleteAfterEscRemovesTheChosenRowOnly)
{
    post("erste", 10);
    post("zweite", 20);
    post("dritte", 30);
    open();
    clickCell(rowOf("zweite"), "butext");
    key(Qt::Key_Escape);
    key(Qt::Key_Escape); // the editor the click opened, then the grid
    ASSERT_TRUE(form->ED_Filter->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == form->ED_Filter);
    auto* button = qobject_cast<QAbstractButton*>(form->pNavBar1->Button(QStringLiteral("DELETE")));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(shown("löschen")) << messages.join('\n').toStdString();
    EXPECT_EQ(stored("zweite"), "0 rows");
    EXPECT_NE(stored("erste"), "0 rows");
    EXPECT_NE(stored("dritte"), "0 rows");
}

TEST_F(JournalTyping, ATypedDocumentNumberIsStoredAndTheColumnsStayAsTheyWere)
{
    struct Case {
        const char* mode;
        const char* typed;
        const char* text;
    };
    for (const Case c : {Case{"J", "17", "numerisch"}, Case{"L", "R17", "alphanumerisch"}}) {
        SCOPED_TRACE(c.mode);
        window.reset();
        // The mode as another workstation set it before the client was opened.
        client.exec("update K_BASIS set ARTBLGNRERF = ?", {QString::fromLatin1(c.mode)});
        BasisDefs().SetValue(QStringLiteral("ARTBLGNRERF"), QString());
        dm.LoadClientSettings();
        open();
        if (HasFatalFailure())
            return;
        const QStringList before = titles();
        // The design's columns: "H" is the origin's.
        EXPECT_EQ(before.count("H"), 1) << before.join('|').toStdString();
        key(Qt::Key_Insert);
        ASSERT_EQ(form->TA_Buchen->State(), dsInsert);
        key(Qt::Key_Return);
        enterCell("k100");
        enterCell("4711");
        ASSERT_EQ(grid()->SelectedIndex(), column("belegnr"));
        enterCell(QString::fromLatin1(c.typed));
        EXPECT_EQ(grid()->SelectedIndex(), column("butext"));
        enterCell(QString::fromLatin1(c.text));
        key(Qt::Key_Return);
        enterCell("50");
        EXPECT_EQ(form->TA_Buchen->State(), dsBrowse) << messages.join('\n').toStdString();
        EXPECT_EQ(client.value("select BELEGNR from K_BUCH where BUTEXT = ?", {QString::fromLatin1(c.text)}).toString().trimmed(),
                  QString::fromLatin1(c.typed))
            << messages.join('\n').toStdString();
        EXPECT_EQ(titles(), before);
    }
    // Typed numbers leave the automatic counter alone.
    EXPECT_EQ(client.value("select AKTBELEGNR from K_BASIS").toString().trimmed(), "41");
}

TEST_F(JournalTyping, AfterATabSwitchAClickEditsTheClickedRowWithoutALockMessage)
{
    post("erste", 10, 5000);
    post("zweite", 20, 4711);
    open();
    clickCell(rowOf("zweite"), "koartnr");
    QTabBar* tabs = form->tabBar();
    ASSERT_NE(tabs, nullptr);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QApplication::processEvents();
    ASSERT_EQ(form->data().tab(), 1);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QApplication::processEvents();
    ASSERT_EQ(form->data().tab(), 0);
    clickCell(rowOf("erste"), "koartnr");
    ASSERT_TRUE(grid()->EditorShown());
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(sStrToFloat(editor->text()), 5000) << editor->text().toStdString();
    clickCell(rowOf("erste"), "betrag");
    key(Qt::Key_A, Qt::ControlModifier);
    type("77");
    key(Qt::Key_Return);
    EXPECT_FALSE(shown("Satzsperre")) << messages.join('\n').toStdString();
    clickCell(rowOf("zweite"), "butext");
    EXPECT_FALSE(shown("Satzsperre")) << messages.join('\n').toStdString();
    EXPECT_EQ(client.value("select BETRAG from K_BUCH where BUTEXT = 'erste'").toDouble(), 77)
        << messages.join('\n').toStdString();
    EXPECT_EQ(client.value("select BETRAG from K_BUCH where BUTEXT = 'zweite'").toDouble(), 20);
    EXPECT_EQ(client.value("select KOARTNR from K_BUCH where BUTEXT = 'erste'").toDouble(), 5000);
}

TEST_F(JournalTyping, F5AnywhereInTheFormReadsThePostingsAgain)
{
    post("erste", 10);
    open();
    form->ED_Filter->setFocus();
    QApplication::processEvents();
    post("nachher", 40); // another workstation
    key(Qt::Key_F5);
    EXPECT_GE(rowOf("nachher"), 0);
    // From the settings page too.
    post("spaeter", 50);
    form->ED_AktPeriode->setFocus();
    QApplication::processEvents();
    key(Qt::Key_F5);
    EXPECT_GE(rowOf("spaeter"), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(JournalTyping, F7CopiesThePreviousRowAndOnTheLastColumnStoresIt)
{
    post("vorlage", 30);
    open();
    key(Qt::Key_Insert);
    ASSERT_EQ(form->TA_Buchen->State(), dsInsert);
    // Through the row: each F7 copies the cell and moves on; on the last column it is Enter.
    for (int i = 0; i < 12 && form->TA_Buchen->State() == dsInsert; ++i)
        key(Qt::Key_F7);
    EXPECT_EQ(form->TA_Buchen->State(), dsBrowse) << messages.join('\n').toStdString();
    EXPECT_EQ(client.value("select count(*) from K_BUCH where BUTEXT = 'vorlage' and BETRAG = 30 and KTNR = 'K100' "
                           "and KOARTNR = 5000 and MONAT = 202405 and JOURNALNR > 0")
                  .toInt(),
              2)
        << messages.join('\n').toStdString();
    // On the last column itself the key is Enter at once.
    key(Qt::Key_Insert);
    ASSERT_EQ(form->TA_Buchen->State(), dsInsert);
    for (int i = 0; i < 5; ++i)
        key(Qt::Key_F7);
    ASSERT_EQ(grid()->SelectedIndex(), column("betrag"));
    key(Qt::Key_A, Qt::ControlModifier);
    type("31");
    clickCell(grid()->currentIndex().row(), "gktnr");
    ASSERT_EQ(grid()->SelectedIndex(), grid()->gridModel()->ColumnCountShown() - 1);
    ASSERT_EQ(form->TA_Buchen->State(), dsInsert);
    key(Qt::Key_F7);
    EXPECT_EQ(form->TA_Buchen->State(), dsBrowse) << messages.join('\n').toStdString();
    EXPECT_EQ(client.value("select count(*) from K_BUCH where BUTEXT = 'vorlage' and BETRAG = 31").toInt(), 1)
        << messages.join('\n').toStdString();
}

// Another program closes March after this one opened the journal: a date typed into March asks the closed-period
// question, and Yes stores the posting in period 13 instead of the closed month.
TEST_F(JournalTyping, ADateInAMonthAnotherProgramClosedAfterTheLogonAsksFirst)
{
    open();
    client.connect()->ExecuteImmediate(QStringLiteral("update K_BASIS set ABGERECHBIS = '31.03.2024', AKTPER = 4"));
    key(Qt::Key_Insert);
    ASSERT_EQ(grid()->SelectedIndex(), column("budatum"));
    enterCell("15.03.2024");
    EXPECT_TRUE(shown("Abgeschlossenen Zeitraum")) << messages.join('\n').toStdString();
    enterCell("k100");
    enterCell("4711");
    enterCell("Nach Abschluss");
    key(Qt::Key_Return);
    enterCell("10");
    EXPECT_EQ(form->TA_Buchen->State(), dsBrowse) << messages.join('\n').toStdString();
    EXPECT_EQ(client.value("select MONAT from K_BUCH where BUTEXT = 'Nach Abschluss'").toInt(), 202413)
        << messages.join('\n').toStdString();
}

// The journal opens with its first column ("H") in view, and a switch to another tab and back keeps the grid's own
// font: the dates are not cut.
TEST_F(JournalTyping, ItOpensWithTheFirstColumnInViewAndATabSwitchKeepsTheGridsFont)
{
    post("erste", 10);
    open();
    const int origin = column("herkunft");
    const int date = column("budatum");
    EXPECT_EQ(grid()->horizontalScrollBar()->value(), 0);
    EXPECT_GE(grid()->columnViewportPosition(origin), 0);
    const QFont font = grid()->font();
    const QString dateText = grid()->model()->index(rowOf("erste"), date).data().toString();
    ASSERT_EQ(dateText, "15.05.2024");
    QTabBar* tabs = form->tabBar();
    ASSERT_NE(tabs, nullptr);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    QApplication::processEvents();
    ASSERT_EQ(form->data().tab(), 2);
    EXPECT_NE(grid()->palette().color(QPalette::Base), form->palette().color(QPalette::Base)); // read-only colour
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QApplication::processEvents();
    ASSERT_EQ(form->data().tab(), 0);
    EXPECT_EQ(grid()->font(), font);
    EXPECT_EQ(grid()->viewport()->font(), font);
    EXPECT_EQ(grid()->horizontalScrollBar()->value(), 0);
    EXPECT_LE(QFontMetrics(grid()->viewport()->font()).horizontalAdvance(dateText) + 4, grid()->columnWidth(date));
}

// The journal's settings at a level that allows no change: another current period is shown and worked in without
// being stored for the client, and the client's document-number mode cannot be chosen.
TEST_F(JournalTyping, AReadOnlyJournalStoresNoSettingOfTheClient)
{
    const QVariant storedPeriod = client.value(QStringLiteral("select AKTPER from K_BASIS"));
    const QVariant storedMode = client.value(QStringLiteral("select ARTBLGNRERF from K_BASIS"));
    open(3);
    ASSERT_EQ(form->GetRecht(), 3);
    form->PC_1->setCurrentWidget(form->TS_Einstellungen);
    QApplication::processEvents();
    EXPECT_FALSE(form->ED_BelegErf->isEnabled());
    const int shown = form->ED_AktPeriode->ItemIndex();
    ASSERT_GT(form->ED_AktPeriode->Items().size(), 1);
    form->ED_AktPeriode->SelectItem(shown == 0 ? 1 : 0);
    QApplication::processEvents();
    const int chosen = sStrToInt(form->ED_AktPeriode->Items()[shown == 0 ? 1 : 0].left(2).trimmed());
    EXPECT_EQ(BasisDefs().GetValue(QStringLiteral("AKTPER")), QString::number(chosen));
    EXPECT_EQ(client.value(QStringLiteral("select AKTPER from K_BASIS")), storedPeriod);
    EXPECT_EQ(client.value(QStringLiteral("select ARTBLGNRERF from K_BASIS")), storedMode);
}

// Another program closes May after this one opened the journal; a posting of May is changed and stored with ✓: Yes
// at the closed-period question switches the journal to period 13, and its head and period combo show it, as after
// the same answer at the date cell. The next new row goes with period 13 as shown.
TEST_F(JournalTyping, YesAtTheClosedPeriodQuestionOfAStoreShowsPeriod13)
{
    post("alt", 10);
    open();
    ASSERT_TRUE(form->LA_Aktper->text().startsWith(QStringLiteral("akt.Periode 3 ("))) << form->LA_Aktper->text().toStdString();
    client.connect()->ExecuteImmediate(QStringLiteral("update K_BASIS set ABGERECHBIS = '31.05.2024'"));
    clickCell(rowOf("alt"), "butext");
    enterCell("geaendert");
    auto* save = qobject_cast<QAbstractButton*>(form->pNavBar1->Button(QStringLiteral("SAVE")));
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(save, Qt::LeftButton); // ✓
    QApplication::processEvents();
    EXPECT_TRUE(shown("Abgeschlossenen Zeitraum")) << messages.join('\n').toStdString();
    EXPECT_EQ(form->TA_Buchen->State(), dsBrowse) << messages.join('\n').toStdString();
    EXPECT_EQ(client.value(QStringLiteral("select MONAT from K_BUCH where BUTEXT = 'geaendert'")).toInt(), 202413);
    EXPECT_EQ(client.value(QStringLiteral("select AKTPER from K_BASIS")).toInt(), 13);
    EXPECT_TRUE(form->LA_Aktper->text().startsWith(QStringLiteral("akt.Periode 13 ("))) << form->LA_Aktper->text().toStdString();
    EXPECT_TRUE(form->ED_AktPeriode->Text().startsWith(QStringLiteral("13"))) << form->ED_AktPeriode->Text().toStdString();
}

// Year-end 2024 into 2025, the month close of January 2025 and the fiscal-year change back to 2024 leave the closing
// date after the year's end: period 13 of 2024 is closed too. The head says that the year is closed instead of
// offering period 13, the period combo offers no period, and a December date typed into a new row is refused with
// the closed period named, without the period-13 question; nothing is stored and the client's period stays.
TEST_F(JournalTyping, AYearClosedBeyondItsEndOffersNoPeriodAndRefusesItsDates)
{
    client.exec(QStringLiteral("update K_BASIS set ABGERECHBIS = '31.01.2025', AKTPER = 2"));
    dm.LoadClientSettings();
    open();
    EXPECT_FALSE(form->LA_Aktper->text().startsWith(QStringLiteral("akt.Periode 13"))) << form->LA_Aktper->text().toStdString();
    EXPECT_TRUE(form->LA_Aktper->text().contains(QStringLiteral("Wirtschaftsjahr abgeschlossen")))
        << form->LA_Aktper->text().toStdString();
    EXPECT_TRUE(form->ED_AktPeriode->Items().isEmpty()) << form->ED_AktPeriode->Items().join('|').toStdString();
    key(Qt::Key_Insert);
    ASSERT_EQ(form->TA_Buchen->State(), dsInsert);
    ASSERT_EQ(grid()->SelectedIndex(), column("budatum"));
    enterCell("15.12.2024");
    EXPECT_TRUE(shown("In die Periode 13.2024 kann nicht mehr gebucht werden")) << messages.join('\n').toStdString();
    EXPECT_FALSE(shown("Abgeschlossenen Zeitraum")) << messages.join('\n').toStdString();
    EXPECT_EQ(grid()->SelectedIndex(), column("budatum")); // the cell stays to be corrected
    key(Qt::Key_Escape);
    key(Qt::Key_Escape);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_BUCH")).toInt(), 0);
    EXPECT_EQ(client.value(QStringLiteral("select AKTPER from K_BASIS")).toInt(), 2);
}

// "−" on a posting of a month closed by another program: the posting is deleted without the closed-period question,
// and the journal stays in its current period.
TEST_F(JournalTyping, DeletingAPostingOfAClosedMonthLeavesTheCurrentPeriod)
{
    post("alt", 10);
    post("neu", 20);
    open();
    client.connect()->ExecuteImmediate(QStringLiteral("update K_BASIS set ABGERECHBIS = '31.05.2024'"));
    clickCell(rowOf("alt"), "butext");
    key(Qt::Key_Escape);
    key(Qt::Key_Escape);
    auto* button = qobject_cast<QAbstractButton*>(form->pNavBar1->Button(QStringLiteral("DELETE")));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(shown("Abgeschlossenen Zeitraum")) << messages.join('\n').toStdString();
    EXPECT_EQ(stored("alt"), "0 rows");
    EXPECT_NE(stored("neu"), "0 rows");
    EXPECT_EQ(client.value(QStringLiteral("select AKTPER from K_BASIS")).toInt(), 3);
    EXPECT_TRUE(form->LA_Aktper->text().startsWith(QStringLiteral("akt.Periode 3 ("))) << form->LA_Aktper->text().toStdString();
}

// Another program closes March, the journal's current period, after this one opened it: Ins proposes the day after
// the closing date the database holds, not a day of the closed month.
TEST_F(JournalTyping, ANewRowProposesNoDayOfAMonthClosedAfterTheLogon)
{
    open();
    client.connect()->ExecuteImmediate(QStringLiteral("update K_BASIS set ABGERECHBIS = '31.03.2024'"));
    key(Qt::Key_Insert);
    ASSERT_EQ(form->TA_Buchen->State(), dsInsert);
    EXPECT_EQ(form->TA_Buchen->FieldByName("budatum").AsDateTime().date(), QDate(2024, 4, 1));
    EXPECT_EQ(form->TA_Buchen->FieldByName("monat").AsInteger(), 202404);
}

// An amount is a number as the operator writes it: "1.234,50" is stored as 1234.5; a text that is no finite number
// ("nan", "inf", "1e999", letters after digits) is refused with the words a number field gives, nothing is stored,
// and the cell keeps the text to be corrected.
TEST_F(JournalTyping, AnAmountThatIsNoNumberIsRefusedAndTheCellKeepsItToBeCorrected)
{
    open();
    key(Qt::Key_Insert);
    key(Qt::Key_Return); // the date as proposed
    enterCell("k100");
    enterCell("4711");
    enterCell("Zahl");
    key(Qt::Key_Return); // the side as the cost type gave it
    ASSERT_EQ(grid()->SelectedIndex(), column("betrag"));
    for (const char* typed : {"nan", "inf", "-inf", "1e999", "12abc"}) {
        SCOPED_TRACE(typed);
        messages.clear();
        enterCell(QString::fromLatin1(typed));
        EXPECT_EQ(messages, QStringList{QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(QLatin1String(typed))});
        EXPECT_EQ(form->TA_Buchen->State(), dsInsert);
        EXPECT_EQ(grid()->SelectedIndex(), column("betrag"));
        auto* editor = grid()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), QString::fromLatin1(typed));
        EXPECT_TRUE(form->TA_Buchen->FieldByName("betrag").IsNull());
        EXPECT_EQ(stored("Zahl"), "0 rows");
    }
    messages.clear();
    enterCell(QStringLiteral("1.234,50"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(form->TA_Buchen->State(), dsBrowse);
    EXPECT_EQ(client.value("select BETRAG from K_BUCH where BUTEXT = 'Zahl'").toDouble(), 1234.5);
}

// Amounts are summed over a client's lifetime: an amount beyond 9.999.999.999.999,99 ("1e300", "1,7e308") is refused
// with a message that names the limit, nothing is stored, and the sum of the amounts stays a number.
TEST_F(JournalTyping, AnAmountBeyondTheLimitIsRefusedWithTheLimitAndNothingIsStored)
{
    open();
    key(Qt::Key_Insert);
    key(Qt::Key_Return); // the date as proposed
    enterCell("k100");
    enterCell("4711");
    enterCell("Riesig");
    key(Qt::Key_Return); // the side as the cost type gave it
    ASSERT_EQ(grid()->SelectedIndex(), column("betrag"));
    for (const char* typed : {"1e300", "1,7e308", "-1,7e308", "10.000.000.000.000,00"}) {
        SCOPED_TRACE(typed);
        messages.clear();
        enterCell(QString::fromLatin1(typed));
        EXPECT_EQ(messages, QStringList{QStringLiteral("'%1' ist kein gültiger Gleitkommawert: Beträge, Mengen und "
                                                       "Preise gehen bis 9.999.999.999.999,99")
                                            .arg(QLatin1String(typed))});
        EXPECT_EQ(form->TA_Buchen->State(), dsInsert);
        auto* editor = grid()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), QString::fromLatin1(typed));
        EXPECT_TRUE(form->TA_Buchen->FieldByName("betrag").IsNull());
        EXPECT_EQ(stored("Riesig"), "0 rows");
    }
    messages.clear();
    enterCell(QStringLiteral("9.999.999.999.999,99"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(form->TA_Buchen->State(), dsBrowse);
    EXPECT_EQ(client.value("select BETRAG from K_BUCH where BUTEXT = 'Riesig'").toDouble(), 9999999999999.99);
    EXPECT_EQ(client.value("select count(*) from K_BUCH where abs(BETRAG) > 1e13").toInt(), 0);
}
} // namespace
