// The activity quantity tree on the activity client, opened from the shipped menu ("Mengen - Bearbeitung"): the tree
// of activity types, senders and receivers with their sums, the receivers of the chosen period, a new receiver with
// its checks, its save (quantity row and presets row) and the deletes in the grid and in the tree.
#include "framework/controls/TsEdit.h"
#include "tests/TestApplication.h"
#include "framework/controls/TsPopup.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridModel.h"
#include "framework/grid/TsNavBar.h"
#include "postings/mengen/TFMengenBearbeitung.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "../closing/ClosingMenu.h"
#include "../closing/GroupOperator.h"
#include "../plan/ActivityClient.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMap>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <memory>

using vamo::postings::mengen::TFMengenBearbeitung;

namespace {

// The receiver navigator's delete says what goes: the receiver's quantities of every period and fiscal year.
QString deleteQuestion(const char* receiver)
{
    // The message seam records each message as its key and text joined by '|', so this builds the
    // exact string the receiver delete question leaves in the fixture's message list, with %1
    // replaced by the receiver account, for example "K200".
    return QStringLiteral("KMENGENBEARBEITUNG_905|Soll der Empfänger %1 mit seinen Mengen aller Perioden und "
                          "Geschäftsjahre gelöscht werden?")
        .arg(QLatin1String(receiver));
}

// Each test gets a freshly filled activity client, a temporary client folder, a data module bound
// to that client's database, and seams that record every message and every intercepted command.
// The messages and commands lists grow over the whole test unless a test clears them, and the
// answers list is a queue of which each question takes one entry.
class QuantityTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The rows asserted below come from this fill, such as the plan quantity 407 of receiver
        // K200 under sender K100 and activity type 1 in 202407. The fixture is rebuilt for every
        // test, so database changes made in one test never reach the next.
        vamo::test::fillActivityClient(client);
        TBasisDefs& defs = BasisDefs();
        defs.Database = &client.db();
        // The client path is the temporary folder with a trailing separator, so anything written
        // there goes away with the fixture's QTemporaryDir.
        defs.SetValue(QStringLiteral("MandPfad"), folder.path() + QLatin1Char('/'));
        defs.SetValue(QStringLiteral("BEDNAME"), QStringLiteral("ADMIN"));
        defs.SetValue(QStringLiteral("BED_PROG"), QStringLiteral("ME-VAMO"));
        defs.SetValue(QStringLiteral("AKTPER"), QString());
        // Every form availability question the data module asks is answered with no.
        dm.FormAvailable = [](const QString&) { return false; };
        dm.LoadClientSettings();
        // Each shown message is recorded as "key|text" and answered with the front of the answers
        // queue; once the queue is empty every question gets mrYes. With answers = {mrCancel}, the
        // first question gets Cancel and any later one Yes.
        setMessageSeam([this](const MessageRequest& m) {
            messages << m.key + u'|' + m.text;
            return answers.isEmpty() ? int(mrYes) : answers.takeFirst();
        });
        // The shipped menu is the default; a test may call useMenu again to swap in a menu with
        // levels.
        useMenu(vamo::test::MenuWindow::shippedMenu());
    }
    // The main window with these menu lines (replacing the one before); the lookup list and the period editor are
    // answered here and their start lines kept.
    void useMenu(const QStringList& lines)
    {
        // On a second call the command handler in BasisDefs is still this fixture's wrapper from
        // the call before.
        TBasisDefs& defs = BasisDefs();
        if (menu) {
            // The handler saved with the old menu goes back first, so the handler read once the
            // new menu exists is never the wrapper from the previous call.
            defs.OnExecuteCommand = dispatcher;
            menu.reset();
        }
        // The menu is built before the handler is read, so whatever handler is set once the menu
        // exists becomes the dispatcher the wrapper forwards to.
        menu = std::make_unique<vamo::test::ClosingMenu>(lines);
        dispatcher = defs.OnExecuteCommand;
        // The wrapper answers two commands itself: the lookup list (zqGridBtn.dll) and
        // ShowPeriodQuantities are only recorded as "name|start" and never reach the dispatcher,
        // and the lookup list returns lookupAnswer as its result. Every other command goes on to
        // the saved dispatcher when there is one.
        defs.OnExecuteCommand = [this](const CommandRequest& r, QString& result) {
            if (r.Name == QLatin1String("zqGridBtn.dll") || r.Name == QLatin1String("ShowPeriodQuantities")) {
                commands << r.Name + u'|' + r.Start;
                if (r.Name == QLatin1String("zqGridBtn.dll"))
                    result = lookupAnswer;
                return;
            }
            if (dispatcher)
                dispatcher(r, result);
        };
    }
    // Teardown undoes SetUp in reverse: handler first, then the menu that was built on top of it,
    // then the message seam.
    void TearDown() override
    {
        BasisDefs().OnExecuteCommand = dispatcher;
        menu.reset();
        setMessageSeam({});
        // BasisDefs outlives the fixture, while the client database is a member destroyed after
        // TearDown, so the pointer is cleared here.
        BasisDefs().Database = nullptr;
    }

    // An ASSERT inside a lambda only returns from that lambda, so `driven` tells whether the menu
    // line really reached the form. When it did not, the failure lists the recorded messages,
    // which show why the form closed or never opened.
    void fromMenu(const std::function<void(TFMengenBearbeitung&)>& drive)
    {
        bool driven = false;
        ASSERT_TRUE(menu->choose(QStringLiteral("Mengen - Bearbeitung"), QStringLiteral("TFMengenBearbeitung"),
                                 [&](vamo::forms::TsForm& f) {
                                     auto* form = qobject_cast<TFMengenBearbeitung*>(&f);
                                     ASSERT_NE(form, nullptr);
                                     driven = true;
                                     drive(*form);
                                 }));
        EXPECT_TRUE(driven) << messages.join(u'\n').toStdString();
    }
    // The widget's open cell editor when it has the focus, else the widget.
    static QWidget* focus(QWidget* w)
    {
        // Key events go to the focus widget only when it lies inside w, for example the cell
        // editor a grid opened; otherwise to w itself, so a key meant for a grid never lands in
        // another window.
        QWidget* fw = QApplication::focusWidget();
        return fw && w->isAncestorOf(fw) ? fw : w;
    }
    static void key(QWidget* w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Only a key press is sent, synchronously, and processEvents then lets the work the
        // handler posted run before the test checks the result.
        QKeyEvent e(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(focus(w), &e);
        QApplication::processEvents();
    }
    // Characters as the keyboard sends them: the key code with its text (a grid's key handler sees the code).
    static void type(QWidget* w, const QString& text)
    {
        // The key code is that of the upper-case character while the text keeps the typed case:
        // typing "k100" sends Qt::Key_K with text "k", and the form is expected to store the
        // receiver as "K100".
        for (const QChar c : text) {
            QKeyEvent e(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
            QApplication::sendEvent(focus(w), &e);
        }
        QApplication::processEvents();
    }
    static void enterCell(QWidget* w, const QString& text)
    {
        // Ctrl+A first, so the new text replaces whatever a refused entry left in the open cell
        // editor.
        key(w, Qt::Key_A, Qt::ControlModifier);
        type(w, text);
        key(w, Qt::Key_Return);
    }
    static bool toNode(TFMengenBearbeitung& f, const QString& owner)
    {
        // Locate moves TA_Tab to the node when it is found. On a miss, every owner is listed for
        // the failure message, and the row the cursor had before the listing is restored.
        if (f.TA_Tab->Locate(QStringLiteral("OWNER"), owner))
            return true;
        QStringList owners;
        const int at = f.TA_Tab->RecNo();
        for (f.TA_Tab->First(); !f.TA_Tab->Eof(); f.TA_Tab->Next())
            owners << f.TA_Tab->FieldByName(QStringLiteral("OWNER")).AsString();
        f.TA_Tab->SetRecNo(at);
        ADD_FAILURE() << "no node " << owner.toStdString() << " in " << owners.join(u',').toStdString();
        return false;
    }
    // The receivers' page of sender K100 with activity type 1 in the period of that combo index.
    static bool toReceiverPage(TFMengenBearbeitung& f, int period)
    {
        // By the owners these tests assert, L1SK100 is sender K100 under activity type 1, and
        // L1SK100K200 is its receiver K200.
        if (!toNode(f, QStringLiteral("L1SK100")))
            return false;
        // The period is chosen before the page switch, and processEvents lets the receivers of
        // that period load.
        f.ED_Periode->SelectItem(period);
        QApplication::processEvents();
        f.PageControl1->setCurrentWidget(f.TS_Mengen);
        // The form's window is made active so that setFocus in the tests takes effect and
        // QApplication::focusWidget reports the grid or its editor.
        QApplication::setActiveWindow(f.window());
        return true;
    }
    // The cursor stays on the node afterwards. When the node is missing, the EXPECT records the
    // failure and the value is read from whatever row is current.
    static double treeValue(TFMengenBearbeitung& f, const QString& owner, const char* field)
    {
        EXPECT_TRUE(toNode(f, owner)) << owner.toStdString();
        return f.TA_Tab->FieldByName(QLatin1String(field)).AsFloat();
    }
    // Shown columns are compared by field name, ignoring case. A field that is not shown yields 0,
    // so it silently selects the first shown column.
    static int column(vamo::grid::TsGrid* g, const char* field)
    {
        for (int i = 0; i < g->gridModel()->ColumnCountShown(); ++i)
            if (g->ShownColumn(i)->FieldName.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                return i;
        return 0;
    }
    // `where` is a table name with an optional where clause, appended to "select count(*) from ".
    int count(const QString& where) { return client.value(QStringLiteral("select count(*) from ") + where).toInt(); }

    // Members are built in declaration order, so the client database exists before dm takes its
    // address and registration takes dm. Destruction runs in reverse, so dm and its registration
    // go before the client.
    vamo::test::ClientDb client;
    QTemporaryDir folder;
    vamo::datamodule::TDM_Vamo dm{BasisDefs(), &client.db()};
    vamo::datamodule::DM_VamoRegistration registration{dm};
    // Held by pointer so that useMenu can replace the menu and TearDown can drop it after the
    // handler is restored.
    std::unique_ptr<vamo::test::ClosingMenu> menu;
    // The command handler that was in BasisDefs before this fixture's wrapper; TearDown puts it
    // back.
    TBasisDefs::CommandHandler dispatcher;
    QStringList messages, commands;
    // Answers to the next questions, front first; mrYes once empty.
    QList<int> answers;
    // Result of the next lookup list; tests set it just before the key that opens the list.
    QString lookupAnswer;
};

TEST_F(QuantityTree, MenuLineShowsTheTreeWithItsSumsAndAPeriodChangeReloadsTheReceiversOnly)
{
    fromMenu([&](TFMengenBearbeitung& f) {
        // The form opens on the tree page.
        EXPECT_EQ(f.PageControl1->currentWidget(), f.TS_Tabelle);
        EXPECT_TRUE(toNode(f, QStringLiteral("L1")));
        EXPECT_TRUE(toNode(f, QStringLiteral("L2")));
        const double sender = treeValue(f, QStringLiteral("L1SK100"), "wplan");
        EXPECT_GT(sender, 0);
        // K200 is the only receiver of sender K100 with activity type 1 in the fill, so the
        // sender's plan sum equals the receiver's plan.
        EXPECT_DOUBLE_EQ(treeValue(f, QStringLiteral("L1SK100K200"), "wplan"), sender);
        EXPECT_DOUBLE_EQ(treeValue(f, QStringLiteral("L2SK100"), "wist"), 7);
        // The sender row: its receivers of period 1 (202407).
        ASSERT_TRUE(toNode(f, QStringLiteral("L1SK100")));
        // Selecting a sender node fixes the relation TA_Vrk that the receivers grid reads.
        EXPECT_EQ(f.TA_Vrk.ktnr, QStringLiteral("K100"));
        EXPECT_EQ(f.TA_Vrk.leistnr, 1);
        // Combo index 0 is period 202407 and index 1 is 202408, as the later month checks show.
        f.ED_Periode->SelectItem(0);
        QApplication::processEvents();
        ASSERT_EQ(f.TA_Menge->RecordCount(), 1);
        EXPECT_DOUBLE_EQ(f.TA_Menge->FieldByName(QStringLiteral("planmenge")).AsFloat(), 407);
        EXPECT_EQ(f.TA_Menge->FieldByName(QStringLiteral("empfktnrbez")).AsString().trimmed(), QStringLiteral("Lager"));
        // Another period: the receivers change, the tree keeps its row.
        const int treeRow = f.TA_Tab->RecNo();
        f.ED_Periode->SelectItem(1);
        QApplication::processEvents();
        EXPECT_TRUE(f.TA_Menge->IsEmpty());
        EXPECT_EQ(f.TA_Tab->RecNo(), treeRow);
        // Enter on the sender opens the page of its receivers; the captured activity shows the ident sum read-only.
        ASSERT_TRUE(toNode(f, QStringLiteral("L2SK100")));
        // Return is sent to the tree grid, so the grid needs the focus; key() delivers it to the
        // grid's editor if one is open.
        f.GR_Auswahl->setFocus();
        key(f.GR_Auswahl, Qt::Key_Return);
        EXPECT_EQ(f.PageControl1->currentWidget(), f.TS_Mengen);
        EXPECT_TRUE(f.ActualFromCapture);
    });
}

// The procedure gives a node after its children (its sums are theirs); the tree shows every node above its children,
// activity types, senders and receivers each in the order of their keys.
TEST_F(QuantityTree, TheTreeShowsEachNodeAboveItsChildrenInTheOrderOfTheKeys)
{
    // A node is accepted once its parent was seen on an earlier row, and an empty parent marks a
    // top node.
    fromMenu([&](TFMengenBearbeitung& f) {
        QStringList owners, seen;
        for (f.TA_Tab->First(); !f.TA_Tab->Eof(); f.TA_Tab->Next()) {
            const QString owner = f.TA_Tab->FieldByName(QStringLiteral("OWNER")).AsString();
            const QString parent = f.TA_Tab->FieldByName(QStringLiteral("PARENT")).AsString();
            EXPECT_TRUE(parent.isEmpty() || seen.contains(parent)) << owner.toStdString() << " above " << parent.toStdString();
            seen << owner;
            owners << owner;
        }
        EXPECT_TRUE(owners.contains(QStringLiteral("L1SK100K200"))) << owners.join(u',').toStdString();
        // The owners concatenate their keys, so a parent is a prefix of its children and sorts
        // before them: "L1" < "L1SK100" < "L1SK100K200". A sorted list therefore means both
        // parents-first order and key order.
        QStringList sorted = owners;
        sorted.sort();
        EXPECT_EQ(owners, sorted);
    });
}

// The receivers' names are asked for once each by the form; the tree is the one the procedure gives with its names
// (as the accounts' activity tab reads it), every column of every row: receivers under several senders, a locked
// one, one without master record.
TEST_F(QuantityTree, TheTreeHasTheRowsOfTheProcedureWithItsNames)
{
    // Extra quantity rows in 202409 through the database procedure: K100 under two senders, K300
    // (which the new-receiver test shows as locked) and K999 (which has no master record).
    for (const auto& [sender, leistnr, receiver] : {std::tuple{"K200", 1, "K100"}, std::tuple{"K200", 1, "K300"},
                                                   std::tuple{"K300", 1, "K200"}, std::tuple{"K300", 1, "K999"},
                                                   std::tuple{"K100", 2, "K300"}})
        client.exec(QStringLiteral("execute procedure BRQ_VAMO_INSERT_MENGEN (?, ?, ?, 202409, 5, 6, 'L')"),
                    {QString::fromLatin1(sender), leistnr, QString::fromLatin1(receiver)});
    // The form's column names, in the order of the procedure's output columns selected below.
    const QStringList columns{"owner", "parent", "funktion", "nr", "bezeichner", "wist", "wplan", "keyval", "leistnr", "ktnr", "empfktnr"};
    QMap<QString, QVariantList> expected;
    // The expected tree is read straight from the loading procedure and indexed by owner, which
    // the loop below treats as unique.
    for (const QVariantList& r : client.rows(QStringLiteral(
             "select rowner, rparent, rfunktion, rnr, rbezeichner, rist, rplan, rkeyval, rleistnr, rktnr, rempfktnr "
             "from BRQ_VAMO_LOAD_LEISTUNG('', 202407, 202513, '1')")))
        expected.insert(r.value(0).toString(), r);
    // K999 has no master record, so the procedure gives no name for it; K300 has the name "Alt".
    ASSERT_TRUE(expected.contains(QStringLiteral("L1SK300K999")));
    EXPECT_TRUE(expected.value(QStringLiteral("L1SK300K999")).value(4).isNull());
    EXPECT_EQ(expected.value(QStringLiteral("L1SK200K300")).value(4).toString(), QStringLiteral("Alt"));
    fromMenu([&](TFMengenBearbeitung& f) {
        int rows = 0;
        for (f.TA_Tab->First(); !f.TA_Tab->Eof(); f.TA_Tab->Next(), ++rows) {
            const QString owner = f.TA_Tab->FieldByName(QStringLiteral("owner")).AsString();
            SCOPED_TRACE(owner.toStdString());
            ASSERT_TRUE(expected.contains(owner));
            const QVariantList& want = expected.value(owner);
            // Every column is compared by null-ness and by value after the form field's own
            // Convert, so a type difference between the query result and the field does not count
            // as a mismatch.
            for (int c = 0; c < columns.size(); ++c) {
                const TField& field = f.TA_Tab->FieldByName(columns[c]);
                EXPECT_EQ(field.IsNull(), want.value(c).isNull()) << columns[c].toStdString();
                EXPECT_EQ(field.Value(), field.Convert(want.value(c))) << columns[c].toStdString();
            }
        }
        // Every form row was found among the expected ones; equal counts mean no expected row is
        // missing either.
        EXPECT_EQ(rows, expected.size());
    });
}

TEST_F(QuantityTree, NewReceiverIsCheckedSavedWithItsPresetsRowAndShownInTheTree)
{
    fromMenu([&](TFMengenBearbeitung& f) {
        ASSERT_TRUE(toReceiverPage(f, 0));
        f.GR_LV->setFocus();
        QApplication::processEvents();
        // Insert opens a new row and selects the receiver column.
        key(f.GR_LV, Qt::Key_Insert);
        ASSERT_EQ(f.TA_Menge->State(), dsInsert);
        ASSERT_EQ(f.GR_LV->SelectedIndex(), column(f.GR_LV, "empfktnr"));
        struct Case {
            const char* typed;
            const char* message;
        };
        // The refused receivers in order: a wrong prefix, a locked cost centre, one without master
        // record, and K200, which is already a receiver of this sender in 202407.
        const Case refused[] = {
            {"X100", "KMENGENBEARBEITUNG_799|Bitte \"K\" für Kostenstelle oder \"T\" für Kostenträger angeben!"},
            {"K300", "KMENGENBEARBEITUNG_812|Kostenstelle \"300\" ist gesperrt!"},
            {"K999", "KMENGENBEARBEITUNG_812|Kostenstelle \"999\" nicht angelegt!"},
            {"K200", "KMENGENBEARBEITUNG_716|Der Empfänger ist in der Tabelle bereits vorhanden!"},
        };
        // Typed into the receiver cell and committed with Enter: a refused receiver keeps the editor open with
        // the typed text and leaves the field empty.
        for (const Case& c : refused) {
            messages.clear();
            // On the first pass no editor is open yet, so the typed characters go to the grid;
            // afterwards the refused text is still in the open editor, and enterCell replaces it.
            if (f.GR_LV->EditorShown())
                enterCell(f.GR_LV, QString::fromUtf8(c.typed));
            else {
                type(f.GR_LV, QString::fromUtf8(c.typed));
                key(f.GR_LV, Qt::Key_Return);
            }
            ASSERT_EQ(messages.size(), 1) << c.typed;
            EXPECT_EQ(messages[0].toStdString(), c.message);
            EXPECT_TRUE(f.GR_LV->EditorShown()) << c.typed;
            // The refusal leaves the field empty, so nothing half-checked can be saved.
            EXPECT_TRUE(f.TA_Menge->FieldByName(QStringLiteral("empfktnr")).AsString().trimmed().isEmpty()) << c.typed;
        }
        messages.clear();
        // Lower case is accepted; the field holds the upper-case account and the name is looked up
        // from the master record.
        enterCell(f.GR_LV, QStringLiteral("k100"));
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        EXPECT_EQ(f.TA_Menge->FieldByName(QStringLiteral("empfktnr")).AsString(), QStringLiteral("K100"));
        EXPECT_EQ(f.TA_Menge->FieldByName(QStringLiteral("empfktnrbez")).AsString().trimmed(), QStringLiteral("Werk"));
        // The plan is set on the field directly, not typed, so only the save is under test here.
        f.TA_Menge->FieldByName(QStringLiteral("planmenge")).SetAsFloat(50);
        f.NV_Empf->Click(QStringLiteral("SAVE"));
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        // The tree shows the new receiver as its current row.
        EXPECT_EQ(f.TA_Tab->FieldByName(QStringLiteral("OWNER")).AsString().trimmed(), QStringLiteral("L1SK100K100"));
        // The status text ends with the operator set as BEDNAME in SetUp.
        EXPECT_TRUE(f.StatusText().endsWith(QStringLiteral("/ADMIN"))) << f.StatusText().toStdString();
    });
    // Checked after the form is gone: one kind-L quantity row for 202407 and exactly one presets
    // row in K_LEISTVOR for the new receiver.
    EXPECT_DOUBLE_EQ(client.value(QStringLiteral("select PLANMENGE from K_MENGEN where SATZART = 'L' and KTNR = 'K100' and "
                                                 "LEISTNR = 1 and EMPFKTNR = 'K100' and MONAT = 202407")).toDouble(),
                     50);
    EXPECT_EQ(count(QStringLiteral("K_LEISTVOR where SATZART = 'L' and KTNR = 'K100' and LEISTNR = 1 and EMPFKTNR = 'K100'")), 1);
}

TEST_F(QuantityTree, DeletesRefuseReceiversWithIdentPostingsAndKeepTheirActualQuantities)
{
    fromMenu([&](TFMengenBearbeitung& f) {
        // Grid delete of a receiver with ident postings is refused.
        ASSERT_TRUE(toNode(f, QStringLiteral("L2SK100")));
        // Index 1 is period 202408.
        f.ED_Periode->SelectItem(1); // 202408
        QApplication::processEvents();
        f.PageControl1->setCurrentWidget(f.TS_Mengen);
        ASSERT_EQ(f.TA_Menge->RecordCount(), 0); // no kind-L row yet
        ASSERT_TRUE(toNode(f, QStringLiteral("L1SK100")));
        // An activity type is deleted only in the master data.
        ASSERT_TRUE(toNode(f, QStringLiteral("L2")));
        f.GR_Auswahl->setFocus();
        key(f.GR_Auswahl, Qt::Key_Delete, Qt::ControlModifier);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("KMENGENBEARBEITUNG_106|"))) << messages[0].toStdString();
        // The receiver K200 of sender K100 / 2 in the tree: its kind-L and presets rows go, the kind-I rows stay.
        client.exec(QStringLiteral("insert into K_MENGEN (SATZART, KTNR, LEISTNR, EMPFKTNR, MONAT, JOURNALNR, PLANMENGE, ISTMENGE) "
                                   "values ('L', 'K100', 2, 'K200', 202408, 0, 9, 0)"));
        key(f.GR_Auswahl, Qt::Key_F5);
        ASSERT_TRUE(toNode(f, QStringLiteral("L2SK100K200")));
        f.ED_Periode->SelectItem(1);
        QApplication::processEvents();
        ASSERT_EQ(f.TA_Menge->RecordCount(), 1);
        messages.clear();
        // No answers are queued, so the delete question is answered Yes; message 901 follows it.
        QTest::mouseClick(f.NV_Empf->Button(QStringLiteral("DELETE")), Qt::LeftButton);
        ASSERT_EQ(messages.size(), 2);
        EXPECT_EQ(messages[0], deleteQuestion("K200"));
        EXPECT_TRUE(messages[1].startsWith(QStringLiteral("KMENGENBEARBEITUNG_901|"))) << messages[1].toStdString();
        messages.clear();
        // Ctrl+Del in the tree asks question 104, again answered Yes by default.
        ASSERT_TRUE(toNode(f, QStringLiteral("L2SK100K200")));
        f.GR_Auswahl->setFocus();
        key(f.GR_Auswahl, Qt::Key_Delete, Qt::ControlModifier);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("KMENGENBEARBEITUNG_104|Soll "))) << messages[0].toStdString();
    });
    // By the end no kind-L rows of activity type 2 are left, both kind-I rows remain, and the four
    // rows of activity type 1 are untouched.
    EXPECT_EQ(count(QStringLiteral("K_MENGEN where SATZART = 'L' and LEISTNR = 2")), 0);
    EXPECT_EQ(count(QStringLiteral("K_MENGEN where SATZART = 'I' and LEISTNR = 2")), 2);
    EXPECT_EQ(count(QStringLiteral("K_MENGEN where LEISTNR = 1")), 4);
}

// A receiver whose quantities all come from ident postings: the tree's delete says that it cannot delete it, asks
// nothing and changes nothing.
TEST_F(QuantityTree, ATreeDeleteOfAReceiverWithOnlyIdentQuantitiesSaysWhy)
{
    // The presets row and the kind-L rows go, so only the kind-I rows of this receiver remain.
    client.exec(QStringLiteral("delete from K_LEISTVOR where KTNR = 'K100' and LEISTNR = 2 and EMPFKTNR = 'K200'"));
    client.exec(QStringLiteral("delete from K_MENGEN where SATZART = 'L' and KTNR = 'K100' and LEISTNR = 2 and EMPFKTNR = 'K200'"));
    const int before = count(QStringLiteral("K_MENGEN where KTNR = 'K100' and LEISTNR = 2"));
    ASSERT_GT(count(QStringLiteral("K_MENGEN where SATZART = 'I' and KTNR = 'K100' and LEISTNR = 2 and EMPFKTNR = 'K200'")), 0);
    fromMenu([&](TFMengenBearbeitung& f) {
        ASSERT_TRUE(toNode(f, QStringLiteral("L2SK100K200")));
        messages.clear();
        f.GR_Auswahl->setFocus();
        // Message 901 is the only one: no question is asked before the refusal.
        key(f.GR_Auswahl, Qt::Key_Delete, Qt::ControlModifier);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("KMENGENBEARBEITUNG_901|"))) << messages[0].toStdString();
    });
    // Same row count as before the form opened.
    EXPECT_EQ(count(QStringLiteral("K_MENGEN where KTNR = 'K100' and LEISTNR = 2")), before);
}

TEST_F(QuantityTree, PeriodTableOpensTheQuantityEditorOfTheReceiver)
{
    fromMenu([&](TFMengenBearbeitung& f) {
        ASSERT_TRUE(toNode(f, QStringLiteral("L1SK100K200")));
        f.PageControl1->setCurrentWidget(f.TS_Mengen);
        // The wrapper records the command instead of running it; the start value lists key=value
        // pairs separated by CR LF.
        QTest::mouseClick(f.SB_Periodentabelle, Qt::LeftButton);
        ASSERT_EQ(commands.size(), 1);
        EXPECT_EQ(commands[0], QStringLiteral("ShowPeriodQuantities|ktnr=K100\r\nleistnr=1\r\nempfktnr=K200"));
    });
}

TEST_F(QuantityTree, StartValueFixesTheRelationInSingleMode)
{
    // Made straight from the form factory, without the menu, so StartValue can be set before the
    // form is shown.
    const vamo::forms::FormFactory factory = vamo::forms::formClassFactory(QStringLiteral("TFMengenBearbeitung"));
    ASSERT_TRUE(factory);
    std::unique_ptr<TFMengenBearbeitung> f(qobject_cast<TFMengenBearbeitung*>(factory(nullptr, {})));
    f->StartValue = QStringLiteral("ktnr=K100\r\nleistnr=2");
    f->show();
    // Several rounds let the work queued by show() run.
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(f->SingleMode());
    EXPECT_EQ(f->PageControl1->currentWidget(), f->TS_Mengen);
    EXPECT_FALSE(f->PageControl1->tabBar()->isVisible());
    // In single mode moving the tree cursor to the activity 1 node leaves the relation at K100 /
    // 2, as the next checks show.
    ASSERT_TRUE(toNode(*f, QStringLiteral("L1SK100")));
    EXPECT_EQ(f->TA_Vrk.leistnr, 2);
    EXPECT_EQ(f->TA_Vrk.ktnr, QStringLiteral("K100"));
    f->close();
}

// The form is created with no activity types in the database.
TEST_F(QuantityTree, WithoutActivityTypesTheFormSaysSoAndCloses)
{
    // What names an activity type goes first: the database refuses to delete one still in use.
    client.exec(QStringLiteral("delete from K_IDENTBUCH"));
    client.exec(QStringLiteral("delete from K_MENGEN"));
    client.exec(QStringLiteral("delete from K_LEISTVOR"));
    client.exec(QStringLiteral("delete from K_LEISTUNG"));
    const vamo::forms::FormFactory factory = vamo::forms::formClassFactory(QStringLiteral("TFMengenBearbeitung"));
    std::unique_ptr<TFMengenBearbeitung> f(qobject_cast<TFMengenBearbeitung*>(factory(nullptr, {})));
    f->show();
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    // Without activity types the form shows message 195 and hides itself.
    EXPECT_FALSE(f->isVisible());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("KMENGENBEARBEITUNG_195|Sie haben noch keine Leistungsarten"))) << messages[0].toStdString();
}

TEST_F(QuantityTree, KeysStartANewReceiverWithItsLookupList)
{
    fromMenu([&](TFMengenBearbeitung& f) {
        ASSERT_TRUE(toReceiverPage(f, 1)); // 202408: no receivers yet
        struct Case {
            const char* name;
            int key;
            bool toReceiverColumn;
        };
        // Enter only on an empty receiver cell, F4 only in the receiver column.
        const Case keys[] = {{"Insert", Qt::Key_Insert, false}, {"F2", Qt::Key_F2, false}, {"F4", Qt::Key_F4, true},
                             {"Enter", Qt::Key_Return, false}};
        for (const Case& c : keys) {
            // Each case starts from an empty grid: Cancel drops the insert row the previous case
            // left.
            f.TA_Menge->Cancel();
            ASSERT_TRUE(f.TA_Menge->IsEmpty()) << c.name;
            f.GR_LV->setFocus();
            // F4 starts in the receiver column and the other keys in the plan column, so each case
            // also shows the move to the receiver column.
            f.GR_LV->SetSelectedIndex(c.toReceiverColumn ? column(f.GR_LV, "empfktnr") : column(f.GR_LV, "planmenge"));
            commands.clear();
            key(f.GR_LV, c.key);
            EXPECT_EQ(f.TA_Menge->State(), dsInsert) << c.name;
            EXPECT_EQ(f.GR_LV->SelectedIndex(), column(f.GR_LV, "empfktnr")) << c.name;
            // The new row gets the month of the chosen period, 202408.
            EXPECT_EQ(f.TA_Menge->FieldByName(QStringLiteral("monat")).AsInteger(), 202408) << c.name;
            ASSERT_EQ(commands.size(), 1) << c.name;
            // Each key opens the lookup list exactly once, asking for KTNR returned as EMPFKTNR.
            EXPECT_EQ(commands[0], QStringLiteral("zqGridBtn.dll|Return=EMPFKTNR=KTNR\r\nDialog=KTNR")) << c.name;
        }
        // The account chosen in the lookup list passes the checks of a typed one.
        f.TA_Menge->Cancel();
        f.GR_LV->setFocus();
        messages.clear();
        // The lookup result passes the same checks as a typed receiver: K300 gives message 812 and
        // leaves the field empty.
        lookupAnswer = QStringLiteral("EMPFKTNR=K300");
        key(f.GR_LV, Qt::Key_Insert);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("KMENGENBEARBEITUNG_812|"))) << messages[0].toStdString();
        EXPECT_TRUE(f.TA_Menge->FieldByName(QStringLiteral("empfktnr")).AsString().trimmed().isEmpty());
        f.TA_Menge->Cancel();
        messages.clear();
        // K100 passes, and its name is filled as for a typed receiver.
        lookupAnswer = QStringLiteral("EMPFKTNR=K100");
        key(f.GR_LV, Qt::Key_F2);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        EXPECT_EQ(f.TA_Menge->FieldByName(QStringLiteral("empfktnr")).AsString(), QStringLiteral("K100"));
        EXPECT_EQ(f.TA_Menge->FieldByName(QStringLiteral("empfktnrbez")).AsString().trimmed(), QStringLiteral("Werk"));
        f.TA_Menge->Cancel();
    });
}

TEST_F(QuantityTree, NewSenderFromTheTreeIsRegisteredOnceAndSaysSoForAKnownOne)
{
    fromMenu([&](TFMengenBearbeitung& f) {
        ASSERT_TRUE(toNode(f, QStringLiteral("L1")));
        QApplication::setActiveWindow(f.window());
        f.GR_Auswahl->setFocus();
        // K100 already exists as a sender of activity type 1, so message 103 follows the lookup
        // list.
        lookupAnswer = QStringLiteral("ktnr=K100");
        key(f.GR_Auswahl, Qt::Key_Insert);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0], QStringLiteral("KMENGENBEARBEITUNG_103|Der Sender ist bereits vorhanden!"));
        ASSERT_EQ(commands.size(), 1);
        EXPECT_TRUE(commands[0].startsWith(QStringLiteral("zqGridBtn.dll|Return="))) << commands[0].toStdString();
        EXPECT_TRUE(commands[0].contains(QStringLiteral("\r\nDialog=ktnr\r\n"))) << commands[0].toStdString();
        messages.clear();
        ASSERT_TRUE(toNode(f, QStringLiteral("L1")));
        // The new sender K200 becomes the current tree row, with its description and number.
        lookupAnswer = QStringLiteral("ktnr=K200");
        key(f.GR_Auswahl, Qt::Key_Insert);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        EXPECT_EQ(f.TA_Tab->FieldByName(QStringLiteral("OWNER")).AsString().trimmed(), QStringLiteral("L1SK200"));
        EXPECT_EQ(f.TA_Tab->FieldByName(QStringLiteral("funktion")).AsString().trimmed(), QStringLiteral("Sender-Kst. Lager"));
        EXPECT_EQ(f.TA_Tab->FieldByName(QStringLiteral("nr")).AsString().trimmed(), QStringLiteral("200"));
        // Enter on the new sender opens its receivers: its first row waits with the receiver still empty.
        key(f.GR_Auswahl, Qt::Key_Return);
        EXPECT_EQ(f.PageControl1->currentWidget(), f.TS_Mengen);
        EXPECT_EQ(f.TA_Vrk.ktnr, QStringLiteral("K200"));
        EXPECT_EQ(f.TA_Menge->State(), dsInsert);
        EXPECT_EQ(f.TA_Menge->FieldByName(QStringLiteral("ktnr")).AsString(), QStringLiteral("K200"));
        EXPECT_EQ(f.TA_Menge->FieldByName(QStringLiteral("leistnr")).AsInteger(), 1);
        EXPECT_TRUE(f.TA_Menge->FieldByName(QStringLiteral("empfktnr")).AsString().trimmed().isEmpty());
        EXPECT_EQ(f.GR_LV->SelectedIndex(), column(f.GR_LV, "empfktnr"));
        // Such a row holds nothing to save: the form closes without asking.
        messages.clear();
        // EXIT with only that empty row: no question, and the row is dropped back to browse.
        f.NV_Lart->Click(QStringLiteral("EXIT"));
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        EXPECT_EQ(f.TA_Menge->State(), dsBrowse);
    });
    // One presets row for K200; the refused K100 wrote none.
    EXPECT_EQ(count(QStringLiteral("K_LEISTVOR where SATZART = 'L' and KTNR = 'K200' and LEISTNR = 1")), 1);
}

TEST_F(QuantityTree, AFailingWriteKeepsTheReceiverRowInItsEditWithTheErrorShown)
{
    // The trigger makes every insert into K_MENGEN with plan quantity 13 fail with the exception's
    // text, so one save can be made to fail on purpose.
    client.exec(QStringLiteral("create exception MENGEN_TEST_FEHLER 'Testfehler'"));
    client.db().ExecuteImmediate(QStringLiteral("create trigger MENGEN_TEST_BI for K_MENGEN active before insert position 5 as "
                                                "begin if (new.PLANMENGE = 13) then exception MENGEN_TEST_FEHLER; end"));
    fromMenu([&](TFMengenBearbeitung& f) {
        ASSERT_TRUE(toReceiverPage(f, 0));
        f.GR_LV->setFocus();
        lookupAnswer = QStringLiteral("EMPFKTNR=K100");
        // Insert opens the lookup list, which answers K100.
        key(f.GR_LV, Qt::Key_Insert);
        ASSERT_EQ(f.TA_Menge->FieldByName(QStringLiteral("empfktnr")).AsString(), QStringLiteral("K100"));
        f.GR_LV->SetSelectedIndex(column(f.GR_LV, "planmenge"));
        f.TA_Menge->FieldByName(QStringLiteral("planmenge")).SetAsFloat(13);
        messages.clear();
        {
            // Inside this scope the failed save is expected as exactly one action error.
            const vamo::test::ExpectedActionErrors refused;
            f.NV_Empf->Click(QStringLiteral("SAVE"));
            EXPECT_EQ(refused.texts().size(), 1);
        }
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QStringLiteral("Testfehler"))) << messages[0].toStdString();
        // The row stays in its insert, the tree gets no node and no presets row is written, so the
        // quantity row and the presets row are saved together or not at all.
        EXPECT_EQ(f.TA_Menge->State(), dsInsert);
        EXPECT_FALSE(f.TA_Tab->Locate(QStringLiteral("OWNER"), QStringLiteral("L1SK100K100")));
        EXPECT_EQ(count(QStringLiteral("K_LEISTVOR where KTNR = 'K100' and LEISTNR = 1 and EMPFKTNR = 'K100'")), 0);
        // Another quantity goes through.
        messages.clear();
        // The same row with 14 saves, returns to browse and becomes the current tree node.
        f.TA_Menge->FieldByName(QStringLiteral("planmenge")).SetAsFloat(14);
        f.NV_Empf->Click(QStringLiteral("SAVE"));
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        EXPECT_EQ(f.TA_Menge->State(), dsBrowse);
        EXPECT_EQ(f.TA_Tab->FieldByName(QStringLiteral("OWNER")).AsString().trimmed(), QStringLiteral("L1SK100K100"));
    });
    EXPECT_EQ(count(QStringLiteral("K_MENGEN where KTNR = 'K100' and LEISTNR = 1 and EMPFKTNR = 'K100' and PLANMENGE = 14")), 1);
    EXPECT_EQ(count(QStringLiteral("K_LEISTVOR where KTNR = 'K100' and LEISTNR = 1 and EMPFKTNR = 'K100'")), 1);
}

// A receiver row typed into the grid of the sender K100 / activity 1 in period 1, still in its edit.
void typeReceiverRow(TFMengenBearbeitung& f, const std::function<void(QWidget*, int)>& key,
                     const std::function<void(QWidget*, const QString&)>& type, int planColumn)
{
    // An ASSERT here only returns from this helper; the caller goes on.
    ASSERT_TRUE(f.TA_Tab->Locate(QStringLiteral("OWNER"), QStringLiteral("L1SK100")));
    f.ED_Periode->SelectItem(0);
    QApplication::processEvents();
    f.PageControl1->setCurrentWidget(f.TS_Mengen);
    QApplication::setActiveWindow(f.window());
    f.GR_LV->setFocus();
    // Insert selects the receiver column, so "K100" goes into the receiver cell.
    key(f.GR_LV, Qt::Key_Insert);
    type(f.GR_LV, QStringLiteral("K100"));
    key(f.GR_LV, Qt::Key_Return);
    // 25 is typed into the plan column and committed with Enter, but not saved: the row stays in
    // dsInsert.
    f.GR_LV->SetSelectedIndex(planColumn);
    type(f.GR_LV, QStringLiteral("25"));
    key(f.GR_LV, Qt::Key_Return);
    ASSERT_EQ(f.TA_Menge->State(), dsInsert);
    ASSERT_EQ(f.TA_Menge->FieldByName(QStringLiteral("empfktnr")).AsString(), QStringLiteral("K100"));
}

// The question about a changed receiver row, asked on closing, on a period change and on a tree
// row change, compared as a whole string.
const QString kCloseQuestion = QStringLiteral("KMEMNGENBEARBEITUNG_164|Daten wurden geändert. Speichern?");

// True while the receiver row is in insert or edit.
bool editingRow(TFMengenBearbeitung& f)
{
    return f.TA_Menge->State() == dsInsert || f.TA_Menge->State() == dsEdit;
}
// The row typeReceiverRow types, in any month; tests append a MONAT condition when the month
// matters.
const QString kTypedRow = QStringLiteral("K_MENGEN where KTNR = 'K100' and LEISTNR = 1 and EMPFKTNR = 'K100' and PLANMENGE = 25");

TEST_F(QuantityTree, ClosingWithAChangedReceiverRowAsksAndCancelKeepsItNoDropsIt)
{
    fromMenu([&](TFMengenBearbeitung& f) {
        typeReceiverRow(f, [](QWidget* w, int k) { key(w, k); }, type, column(f.GR_LV, "planmenge"));
        messages.clear();
        // Cancel keeps the form open and the row in its insert.
        answers = {mrCancel};
        f.close();
        QApplication::processEvents();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0], kCloseQuestion);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.TA_Menge->State(), dsInsert);
        messages.clear();
        answers = {mrNo};
        // Closing may destroy the form; QPointer becomes null then, so the check accepts a form
        // either gone or hidden.
        const QPointer<TFMengenBearbeitung> form(&f);
        f.close();
        QApplication::processEvents();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0], kCloseQuestion);
        EXPECT_TRUE(!form || !form->isVisible());
    });
    // No stored the typed row nowhere.
    EXPECT_EQ(count(kTypedRow), 0);
}

TEST_F(QuantityTree, ClosingWithAChangedReceiverRowAndYesSavesIt)
{
    fromMenu([&](TFMengenBearbeitung& f) {
        typeReceiverRow(f, [](QWidget* w, int k) { key(w, k); }, type, column(f.GR_LV, "planmenge"));
        messages.clear();
        answers = {mrYes};
        // EXIT asks the same question; Yes stores both the quantity row and the presets row.
        f.NV_Lart->Click(QStringLiteral("EXIT"));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0], kCloseQuestion);
    });
    EXPECT_EQ(count(kTypedRow), 1);
    EXPECT_EQ(count(QStringLiteral("K_LEISTVOR where SATZART = 'L' and KTNR = 'K100' and LEISTNR = 1 and EMPFKTNR = 'K100'")), 1);
}

// A typed receiver row saved with "Ja" on the way to the next period, the period chosen by PageDown, in the open
// list by keyboard or by mouse: the receivers of that period are shown, and a plan typed into one of them is
// stored in that period.
TEST_F(QuantityTree, AfterJaOnAPeriodChangeTheReceiversOfTheNewPeriodAreShownAndTyped)
{
    // Unlike key(), this sends straight to the combo, with no redirect to a focused child and no
    // processEvents.
    const auto press = [](QWidget* w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(w, &e);
    };
    const struct Case {
        const char* how;
        std::function<void(TsEdit*)> choose; // period 2 (202408) from period 1
    } cases[] = {
        {"PageDown", [&](TsEdit* combo) { press(combo, Qt::Key_PageDown); }},
        {"list, keyboard",
         [&](TsEdit* combo) {
             press(combo, Qt::Key_Down, Qt::AltModifier);
             ASSERT_NE(combo->Popup(), nullptr);
             press(combo, Qt::Key_Down);
             press(combo, Qt::Key_Return);
         }},
        {"list, mouse",
         [&](TsEdit* combo) {
             press(combo, Qt::Key_Down, Qt::AltModifier);
             TsPopup* list = combo->Popup();
             ASSERT_NE(list, nullptr);
             // Row 1 of the open list is period 202408.
             QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(1)).center());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Each case starts from the same data: the typed receiver's rows and every 202408 row of
        // sender K100 / 1 go, and one K200 row with plan 60 in 202408 is written, so the new
        // period shows exactly one receiver.
        client.exec(QStringLiteral("delete from K_MENGEN where KTNR = 'K100' and LEISTNR = 1 and (EMPFKTNR = 'K100' or MONAT = 202408)"));
        client.exec(QStringLiteral("delete from K_LEISTVOR where KTNR = 'K100' and LEISTNR = 1 and EMPFKTNR = 'K100'"));
        client.exec(QStringLiteral("insert into K_MENGEN (SATZART, KTNR, LEISTNR, EMPFKTNR, MONAT, JOURNALNR, PLANMENGE, ISTMENGE) "
                                   "values ('L', 'K100', 1, 'K200', 202408, 0, 60, 0)"));
        fromMenu([&](TFMengenBearbeitung& f) {
            typeReceiverRow(f, [](QWidget* w, int k) { key(w, k); }, type, column(f.GR_LV, "planmenge"));
            messages.clear();
            answers = {mrYes};
            f.ED_Periode->setFocus();
            c.choose(f.ED_Periode);
            // Several rounds let the list close, the question be asked and the new period load.
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0], kCloseQuestion);
            EXPECT_EQ(f.ED_Periode->ItemIndex(), 1);
            EXPECT_EQ(f.SelectedMonat(), 202408);
            ASSERT_EQ(f.TA_Menge->RecordCount(), 1);
            EXPECT_EQ(f.TA_Menge->FieldByName(QStringLiteral("monat")).AsInteger(), 202408);
            EXPECT_EQ(f.TA_Menge->FieldByName(QStringLiteral("empfktnr")).AsString(), QStringLiteral("K200"));
            EXPECT_DOUBLE_EQ(f.TA_Menge->FieldByName(QStringLiteral("planmenge")).AsFloat(), 60);

            QApplication::setActiveWindow(f.window()); // the list was a window of its own
            f.GR_LV->setFocus();
            f.GR_LV->SetSelectedIndex(column(f.GR_LV, "planmenge"));
            // 75 replaces the 60 of K200 in 202408; the save adds no message to the one question.
            type(f.GR_LV, QStringLiteral("75"));
            key(f.GR_LV, Qt::Key_Return);
            f.NV_Empf->Click(QStringLiteral("SAVE"));
            EXPECT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
        });
        // The row saved by Yes belongs to the period left, 202407, not to the new one.
        EXPECT_EQ(count(kTypedRow + QStringLiteral(" and MONAT = 202407")), 1);
        const auto plan = [this](int monat) {
            return client.value(QStringLiteral("select PLANMENGE from K_MENGEN where SATZART = 'L' and KTNR = 'K100' and "
                                               "LEISTNR = 1 and EMPFKTNR = 'K200' and MONAT = ?"),
                                {monat}).toDouble();
        };
        EXPECT_DOUBLE_EQ(plan(202408), 75);
        // The plan of K200 in 202407 stays at the 407 of the fill.
        EXPECT_DOUBLE_EQ(plan(202407), 407);
    }
}

TEST_F(QuantityTree, TheReceiverNavigatorsDeleteAsksFirst)
{
    const QString receiverRows = QStringLiteral("K_MENGEN where SATZART = 'L' and KTNR = 'K100' and LEISTNR = 1 and EMPFKTNR = 'K200'");
    // A second receiver of the sender, which stays.
    client.exec(QStringLiteral("insert into KST (KSTNR, SUCHNAME, BEZEICH1) values (400, 'VERSAND', 'Versand')"));
    client.exec(QStringLiteral("insert into K_MENGEN (SATZART, KTNR, LEISTNR, EMPFKTNR, MONAT, JOURNALNR, PLANMENGE, "
                               "ISTMENGE) values ('L', 'K100', 1, 'K400', 202407, 0, 50, 2)"));
    fromMenu([&](TFMengenBearbeitung& f) {
        // The sender's sum is its receivers' sums: K200's plan plus K400's 50.
        EXPECT_DOUBLE_EQ(treeValue(f, QStringLiteral("L1SK100"), "wplan"),
                         treeValue(f, QStringLiteral("L1SK100K200"), "wplan") + 50);
        ASSERT_TRUE(toReceiverPage(f, 0));
        ASSERT_EQ(f.TA_Menge->RecordCount(), 2);
        QWidget* button = f.NV_Empf->Button(QStringLiteral("DELETE"));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        // No keeps the receiver with its months.
        messages.clear();
        answers = {mrNo};
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0], deleteQuestion("K200"));
        // No keeps all four rows of K200, across its periods.
        EXPECT_EQ(count(receiverRows), 4);
        EXPECT_EQ(f.TA_Menge->RecordCount(), 2);
        EXPECT_TRUE(f.TA_Tab->Locate(QStringLiteral("OWNER"), QStringLiteral("L1SK100K200")));
        // The Locate above moved the tree cursor to the receiver, so the sender is made current
        // again before the second click.
        ASSERT_TRUE(toNode(f, QStringLiteral("L1SK100")));
        // Yes deletes them (of every period and year), the receiver leaves the tree, and the sums of its sender and
        // activity type at once are those a new reading of the tree (F5) shows.
        messages.clear();
        answers = {mrYes};
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0], deleteQuestion("K200"));
        // Only K400 remains in the grid, and the sender's and activity type's sums drop to its 50
        // at once; F5 rereads the tree and gives the same sums.
        ASSERT_EQ(f.TA_Menge->RecordCount(), 1);
        EXPECT_EQ(f.TA_Menge->FieldByName(QStringLiteral("empfktnr")).AsString().trimmed(), QStringLiteral("K400"));
        EXPECT_FALSE(f.TA_Tab->Locate(QStringLiteral("OWNER"), QStringLiteral("L1SK100K200")));
        EXPECT_DOUBLE_EQ(treeValue(f, QStringLiteral("L1SK100"), "wplan"), 50);
        EXPECT_DOUBLE_EQ(treeValue(f, QStringLiteral("L1"), "wplan"), 50);
        f.GR_Auswahl->setFocus();
        key(f.GR_Auswahl, Qt::Key_F5);
        EXPECT_DOUBLE_EQ(treeValue(f, QStringLiteral("L1SK100"), "wplan"), 50);
        EXPECT_DOUBLE_EQ(treeValue(f, QStringLiteral("L1"), "wplan"), 50);
    });
    EXPECT_EQ(count(receiverRows), 0);
}

TEST_F(QuantityTree, ATypedReceiverRowIsAskedForWhenThePeriodOrTheTreeRowChanges)
{
    struct Case {
        const char* what;
        // Also decides which of tree row and period should have moved.
        bool byTree; // else by the period
        int answer;
        bool kept;   // the row still in its edit, tree row and period as before
        int stored;  // rows of the typed receiver afterwards
    };
    // Worked example: "tree, Nein" leaves the edit, moves the tree cursor off L1SK100 and keeps
    // period index 0; "period, Nein" keeps the tree row and reaches period index 1.
    const Case cases[] = {
        {"period, Abbruch", false, mrCancel, true, 0}, {"period, Nein", false, mrNo, false, 0},
        {"period, Ja", false, mrYes, false, 1},        {"tree, Abbruch", true, mrCancel, true, 0},
        {"tree, Nein", true, mrNo, false, 0},          {"tree, Ja", true, mrYes, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without the typed receiver, since a Ja case stores it.
        client.exec(QStringLiteral("delete from K_MENGEN where KTNR = 'K100' and LEISTNR = 1 and EMPFKTNR = 'K100'"));
        client.exec(QStringLiteral("delete from K_LEISTVOR where KTNR = 'K100' and LEISTNR = 1 and EMPFKTNR = 'K100'"));
        fromMenu([&](TFMengenBearbeitung& f) {
            typeReceiverRow(f, [](QWidget* w, int k) { key(w, k); }, type, column(f.GR_LV, "planmenge"));
            messages.clear();
            answers = {c.answer};
            if (c.byTree) {
                f.PageControl1->setCurrentWidget(f.TS_Tabelle);
                f.GR_Auswahl->setFocus();
                key(f.GR_Auswahl, Qt::Key_Down);
            } else {
                f.ED_Periode->setFocus();
                key(f.ED_Periode, Qt::Key_PageDown);
            }
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0], kCloseQuestion);
            EXPECT_EQ(editingRow(f), c.kept);
            EXPECT_EQ(f.TA_Tab->FieldByName(QStringLiteral("OWNER")).AsString().trimmed() == QLatin1String("L1SK100"),
                      c.kept || !c.byTree);
            EXPECT_EQ(f.ED_Periode->ItemIndex(), c.kept || c.byTree ? 0 : 1);
            if (c.kept) {
                EXPECT_EQ(f.TA_Menge->FieldByName(QStringLiteral("empfktnr")).AsString(), QStringLiteral("K100"));
                EXPECT_EQ(f.TA_Vrk.ktnr, QStringLiteral("K100"));
                EXPECT_EQ(f.TA_Vrk.leistnr, 1);
                // Without the Cancel, closing the form would ask again, the empty queue would
                // answer Yes and the row would be stored, breaking stored = 0.
                f.TA_Menge->Cancel();
            }
        });
        EXPECT_EQ(count(kTypedRow), c.stored);
    }
}

// An operator of a group whose menu line "Mengen - Bearbeitung" has a level, every question answered Ja: Ins in the
// tree registers a sender and Ins in the receivers starts a new receiver (stored by the close question) only up to
// "1", a typed plan quantity of a shown receiver is stored only up to "2", and Ctrl+Del in the tree deletes a
// receiver's quantities only at "0". Above, no lookup list opens, nothing is asked and nothing is stored.
TEST_F(QuantityTree, TheTreeAndTheReceiversFollowTheLevelOfTheMenuLine)
{
    struct Case {
        int level;
        bool inserts, changes, deletes;
    };
    // Each level with what it allows: 3 nothing, 2 changes, 1 also inserts, 0 also deletes.
    const Case cases[] = {{3, false, false, false}, {2, false, true, false}, {1, true, true, false}, {0, true, true, true}};
    const QString newSender = QStringLiteral("K_LEISTVOR where SATZART = 'L' and KTNR = 'K200' and LEISTNR = 1");
    const QString deletedReceiver = QStringLiteral("K_MENGEN where SATZART = 'L' and KTNR = 'K100' and LEISTNR = 1 and EMPFKTNR = 'K200'");
    const QString newReceiver = QStringLiteral("K_MENGEN where SATZART = 'L' and KTNR = 'K100' and LEISTNR = 1 and EMPFKTNR = 'K100'");
    const QString changedPlan = QStringLiteral("select PLANMENGE from K_MENGEN where SATZART = 'L' and KTNR = 'K100' and "
                                               "LEISTNR = 1 and EMPFKTNR = 'K400' and MONAT = 202407");
    // K400 is the shown receiver whose plan quantity each level tries to change.
    client.exec(QStringLiteral("insert into KST (KSTNR, SUCHNAME, BEZEICH1) values (400, 'VERSAND', 'Versand')"));
    client.exec(QStringLiteral("insert into K_MENGEN (SATZART, KTNR, LEISTNR, EMPFKTNR, MONAT, JOURNALNR, PLANMENGE, "
                               "ISTMENGE) values ('L', 'K100', 1, 'K400', 202407, 0, 50, 2)"));
    // One group operator for all levels; each level only swaps the menu and enters it again.
    vamo::test::GroupOperator op(client);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // The new menu replaces the previous one, and the operator enters it.
        useMenu(vamo::test::menuWithLevels({{QStringLiteral("TFMengenBearbeitung"), c.level}}));
        vamo::test::GroupOperator::enter(*menu);
        messages.clear();
        commands.clear();
        // -1 makes a form that never reached the drive fail the level check.
        int recht = -1;
        fromMenu([&](TFMengenBearbeitung& f) {
            recht = f.GetRecht();
            QApplication::setActiveWindow(f.window());
            ASSERT_TRUE(toNode(f, QStringLiteral("L1")));
            f.GR_Auswahl->setFocus();
            lookupAnswer = QStringLiteral("ktnr=K200");
            // Insert on the activity type node tries to register sender K200 through the lookup
            // list.
            key(f.GR_Auswahl, Qt::Key_Insert);
            ASSERT_TRUE(toNode(f, QStringLiteral("L1SK100K200")));
            f.GR_Auswahl->setFocus();
            // Ctrl+Del on receiver K200 tries to delete its quantities.
            key(f.GR_Auswahl, Qt::Key_Delete, Qt::ControlModifier);
            ASSERT_TRUE(toReceiverPage(f, 0));
            ASSERT_TRUE(f.TA_Menge->Locate(QStringLiteral("empfktnr"), QStringLiteral("K400")));
            f.GR_LV->setFocus();
            f.GR_LV->SetSelectedIndex(column(f.GR_LV, "planmenge"));
            // 99 is typed over K400's plan of 50 in 202407.
            type(f.GR_LV, QStringLiteral("99"));
            key(f.GR_LV, Qt::Key_Return);
            // A new receiver: the typed quantity is saved first.
            lookupAnswer = QStringLiteral("EMPFKTNR=K100");
            // Insert on the receivers tries a new receiver K100 through the lookup list.
            key(f.GR_LV, Qt::Key_Insert);
        }); // closed by the menu window: the close question
        EXPECT_EQ(recht, c.level);
        // Two lookup lists, one from the tree and one from the receivers, open only where inserts
        // are allowed.
        EXPECT_EQ(commands.filter(QStringLiteral("zqGridBtn.dll")).size(), c.inserts ? 2 : 0);
        EXPECT_EQ(count(newSender), c.inserts ? 1 : 0);
        EXPECT_EQ(count(newReceiver), c.inserts ? 1 : 0);
        EXPECT_EQ(count(deletedReceiver), c.deletes ? 0 : 4);
        EXPECT_DOUBLE_EQ(client.value(changedPlan).toDouble(), c.changes ? 99 : 50);
        EXPECT_EQ(messages.filter(QStringLiteral("KMENGENBEARBEITUNG_104|")).size(), c.deletes ? 1 : 0);
        // The close question comes only where changes are allowed.
        EXPECT_EQ(messages.filter(kCloseQuestion).size(), c.changes ? 1 : 0) << messages.join(u'\n').toStdString();
        // The next level starts from the same client.
        client.exec(QStringLiteral("delete from ") + newSender);
        client.exec(QStringLiteral("delete from ") + newReceiver);
        client.exec(QStringLiteral("delete from K_LEISTVOR where KTNR = 'K100' and LEISTNR = 1 and EMPFKTNR = 'K100'"));
        client.exec(QStringLiteral("update K_MENGEN set PLANMENGE = 50 where SATZART = 'L' and EMPFKTNR = 'K400'"));
    }
}

// A program whose operator was deleted, or whose logon row another computer took over, deletes no quantities any
// more: after the question the operator is told, and the receiver's rows stay.
TEST_F(QuantityTree, AProgramThatLostItsLogonRowDeletesNoQuantities)
{
    struct Case {
        const char* name;
        // The change made to the operator while the form is open.
        void (vamo::test::GroupOperator::*meanwhile)();
        const char* told;
    };
    const Case cases[] = {{"operator deleted", &vamo::test::GroupOperator::deleteOperator, "STABLE_2781|"},
                          {"taken over", &vamo::test::GroupOperator::takeOverFromAnotherComputer, "STABLE_2782|"}};
    const QString receiverRows = QStringLiteral("K_MENGEN where SATZART = 'L' and KTNR = 'K100' and LEISTNR = 1 and EMPFKTNR = 'K200'");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh operator for each case.
        vamo::test::GroupOperator op(client);
        useMenu(vamo::test::menuWithLevels({{QStringLiteral("TFMengenBearbeitung"), 0}}));
        vamo::test::GroupOperator::enter(*menu);
        // The operator needs its logon row before the form opens, so that losing it later is what
        // the case shows.
        ASSERT_TRUE(op.takeLogonRow());
        messages.clear();
        fromMenu([&](TFMengenBearbeitung& f) {
            (op.*c.meanwhile)();
            QApplication::setActiveWindow(f.window());
            ASSERT_TRUE(toNode(f, QStringLiteral("L1SK100K200")));
            f.GR_Auswahl->setFocus();
            key(f.GR_Auswahl, Qt::Key_Delete, Qt::ControlModifier);
        });
        // The question is asked and answered Yes, then the operator is told, and all four rows of
        // K200 remain.
        ASSERT_EQ(messages.size(), 2) << messages.join(u'\n').toStdString();
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("KMENGENBEARBEITUNG_104|"))) << messages[0].toStdString();
        EXPECT_TRUE(messages[1].startsWith(QLatin1String(c.told))) << messages[1].toStdString();
        EXPECT_EQ(count(receiverRows), 4);
    }
}

} // namespace
