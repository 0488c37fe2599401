// The quantity journal by ident number offscreen on the quantity client: opened from the shipped menu's word, a
// posting typed on "Manuelle" and stored with its generator number and its kind-I quantity row, the lock while
// editing, the info and balances, the import summary and the drill-down.
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/MemTable.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/controls/TsEdit.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "postings/PostingsForms.h"
#include "postings/ident/TFKIdentBuchen.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/datamodule/ValueLists.h"
#include "shell/ktools/Periods.h"
#include "../closing/ClosingMenu.h"
#include "../extract/QuantityClient.h"
#include "../journal/JournalClient.h"
#include "../journal/UserDoubleClick.h"
#include "tests/TestApplication.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QFile>
#include <QKeyEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vamo::postings::ident;
using namespace vamo::test;
using vamo::grid::TColumnEh;

namespace {

// Fixture for the ident journal: each test gets a fresh ClientDb filled with the quantity client,
// the global BasisDefs pointed at it, and a command hook that records what the form asks to run.
class IdentJournal : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Called without kzSollHaben, so KZSOLLHABEN stays null in these tests.
        fillQuantityClient(client);
        TBasisDefs& defs = BasisDefs();
        defs.Database = &client.db();
        // Bedname becomes the user mark stored with postings; the first posting test expects
        // AENDBED "MAI".
        defs.SetValue(QStringLiteral("Bedname"), QStringLiteral("MAI"));
        // Emptied before LoadClientSettings runs, so no value from an earlier test stays in the
        // shared BasisDefs.
        defs.SetValue(QStringLiteral("AKTPER"), QString());
        defs.SetValue(QStringLiteral("NKOMMAMENGEN"), QString());
        // Copies every value list BuildValueLists returns into BasisDefs, replacing entries of the
        // same name.
        for (auto& [name, entries] : vamo::datamodule::BuildValueLists())
            defs.List(name) = entries;
        dm.LoadClientSettings();
        // Records each command as "Name|Start", for example "TKMengenBelegAuszug|Herkunft=M…".
        // Only the grid lookup zqGridBtn.dll, matched case-insensitively, gets lookupAnswer as its
        // result; other commands leave result untouched.
        defs.OnExecuteCommand = [this](const CommandRequest& r, QString& result) {
            commands << r.Name + u'|' + r.Start;
            if (r.Name.compare(QStringLiteral("zqGridBtn.dll"), Qt::CaseInsensitive) == 0)
                result = lookupAnswer;
        };
        // Registers the forms so that CreateFormByName can build "TFKIdentBuchen".
        vamo::postings::registerPostingsForms();
    }
    void TearDown() override
    {
        // The form is destroyed while Database and the hook are still set; client, dm and
        // registration are destroyed later, in reverse declaration order.
        form.reset();
        BasisDefs().OnExecuteCommand = nullptr;
        BasisDefs().Database = nullptr;
    }
    void open()
    {
        // The static_cast relies on the registry building a TFKIdentBuchen under that name; the
        // null check catches a name that is not registered.
        form.reset(static_cast<TFKIdentBuchen*>(vamo::forms::CreateFormByName(QStringLiteral("TFKIdentBuchen"), QString())));
        ASSERT_NE(form, nullptr);
        // The lock identity journalAnna is what the edit lock is held under; the lock test opens a
        // second table as journalBernd.
        form->TA_Buchen->SetLockIdentity(journalAnna);
        form->resize(900, 600);
        form->show();
        // The window is made active and events are processed before the grid takes the focus, so
        // that the focus and the keys sent later reach the grid.
        QApplication::setActiveWindow(form.get());
        QApplication::processEvents();
        form->GR_Buchen->setFocus();
    }
    // Sends the key to the grid itself, whatever has the focus, unlike press.
    void key(int k)
    {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(form->GR_Buchen, &e);
        QApplication::processEvents();
    }
    // Keys as the operator types them: to the widget that has the focus (the grid or its cell editor).
    QWidget* focus() { return QApplication::focusWidget() ? QApplication::focusWidget() : form->GR_Buchen; }
    void press(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent e(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(focus(), &e);
        QApplication::processEvents();
    }
    // Each character is sent as a press and a release with key code 0 and only the text, so the
    // cell editor inserts it as typed input.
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
        // Ctrl+A selects the cell's content so that the typed text replaces it rather than being
        // added to it.
        press(Qt::Key_A, Qt::ControlModifier);
        type(text);
        press(Qt::Key_Return);
    }
    // Returns the index among the shown columns, matching field names case-insensitively. For an
    // unknown field it fails the test but returns 0 so that the caller can go on.
    int column(const char* field)
    {
        for (int i = 0; i < form->GR_Buchen->gridModel()->ColumnCountShown(); ++i)
            if (form->GR_Buchen->ShownColumn(i)->FieldName.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                return i;
        ADD_FAILURE() << "no column " << field;
        return 0;
    }
    void doubleClickCell(int row, const char* field)
    {
        userDoubleClick(*form->GR_Buchen, form->GR_Buchen->model()->index(row, column(field)));
    }
    // The selected column's field name in lower case, or empty when no column is selected.
    QString selected() { return form->GR_Buchen->SelectedColumn() ? form->GR_Buchen->SelectedColumn()->FieldName.toLower() : QString(); }
    // Ins and a complete row typed cell by cell, up to the quantity.
    void typeRow(const QString& text)
    {
        press(Qt::Key_Insert);
        ASSERT_EQ(form->TA_Buchen->State(), dsInsert);
        ASSERT_EQ(selected(), "buchdatum"); // a new posting starts on its date
        enterCell("15.09.2024");
        ASSERT_EQ(selected(), "identnr");
        enterCell("i1001"); // "i" at the start becomes "I"; the ident fills sender, activity and text
        ASSERT_EQ(selected(), "ktnr");
        press(Qt::Key_Return);
        press(Qt::Key_Return);
        ASSERT_EQ(selected(), "buchtext");
        enterCell(text);
        ASSERT_EQ(selected(), "buchmenge");
        enterCell("2,5");
        ASSERT_EQ(selected(), "empfktnr");
        press(Qt::Key_A, Qt::ControlModifier);
        type("tA1");
    }
    // Commits a cell as the grid's cell editor does.
    bool commit(const char* field, const QString& text)
    {
        for (const TColumnEh& c : form->GR_Buchen->Columns())
            if (c.FieldName.compare(QLatin1String(field), Qt::CaseInsensitive) == 0) {
                QString t = text, v = text;
                bool useText = false, handled = false;
                try {
                    form->GR_Buchen->OnUpdateData(*form->GR_Buchen, c, t, v, useText, handled);
                } catch (const EAbort&) {
                    return false;
                }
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

    // Declared before dm, because dm takes &client.db() and members are built in declaration
    // order.
    ClientDb client;
    vamo::datamodule::TDM_Vamo dm{BasisDefs(), &client.db()};
    vamo::datamodule::DM_VamoRegistration registration{dm};
    QStringList commands;
    // Stays empty in these tests, so the zqGridBtn.dll lookup gets an empty answer.
    QString lookupAnswer;
    std::unique_ptr<TFKIdentBuchen> form;
};

TEST_F(IdentJournal, TheShippedMenuOpensItUnderBuchungen)
{
    // Reads the shipped menu from VAMO_SOURCE_DIR; without a readable file the test is skipped
    // rather than failed.
    QFile f(qEnvironmentVariable("VAMO_SOURCE_DIR") + QStringLiteral("/app/resources/Design/VAMO_Menue.txt"));
    if (!f.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no source folder";
    const QString text = QString::fromLatin1(f.readAll());
    // The entry must lie after the "&Buchungen" heading and before "&Verrechnung", so it is listed
    // under Buchungen. The ASSERT_GT on buchungen also fails when the heading is missing (-1).
    const qsizetype buchungen = text.indexOf("\"&Buchungen\"");
    const qsizetype line = text.indexOf("\"Identbuchen\",\"TFKIdentBuchen||||\"");
    ASSERT_GT(buchungen, 0);
    EXPECT_GT(line, buchungen);
    EXPECT_LT(line, text.indexOf("\"&Verrechnung\""));
    std::unique_ptr<vamo::forms::TsForm> opened(vamo::forms::CreateFormByName(QStringLiteral("TFKIdentBuchen"), QString()));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->windowTitle(), "Identbuchen");
}

TEST_F(IdentJournal, APostingTypedOnManualIsStoredWithItsQuantityRow)
{
    JournalMessages messages;
    open();
    // Two tabs, "Manuelle" and the imports. With no postings yet, the first tab's flag is false;
    // EnterRulesRowCheckAndBalances sees both flags true once postings exist.
    EXPECT_EQ(form->tabBar()->count(), 2);
    EXPECT_FALSE(form->tabFlags()[0]);
    EXPECT_EQ(form->CurrentOrigin(), "M");
    // Three decimals of quantities.
    for (const TColumnEh& c : form->GR_Buchen->Columns())
        if (c.FieldName.compare("buchmenge", Qt::CaseInsensitive) == 0) {
            // Three decimals, from NKOMMAMENGEN '3' of the client.
            EXPECT_EQ(c.DisplayFormat, "###,###,##0.000");
        }

    key(Qt::Key_Insert);
    ASSERT_EQ(form->TA_Buchen->State(), dsInsert);
    EXPECT_EQ(form->TA_Buchen->FieldByName("herkunft").AsString(), "M");
    EXPECT_EQ(selected(), "buchdatum");
    // commit drives the column checks directly, without typing, so each refusal below can be
    // tested as a return value.
    EXPECT_TRUE(commit("buchdatum", "15.09.2024"));
    // "i1001" becomes "I1001", and ident 1001 fills sender K100, activity 1 and that activity's
    // name as text.
    EXPECT_TRUE(commit("identnr", "i1001"));
    EXPECT_EQ(form->TA_Buchen->FieldByName("identnr").AsString(), "I1001");
    EXPECT_EQ(form->TA_Buchen->FieldByName("ktnr").AsString(), "K100");
    EXPECT_EQ(form->TA_Buchen->FieldByName("leistnr").AsInteger(), 1);
    EXPECT_EQ(form->TA_Buchen->FieldByName("buchtext").AsString(), "Fertigungsstunden");
    // K300 carries blocking mark "2", so the commit throws EAbort and the message checked further
    // down is shown.
    EXPECT_FALSE(commit("empfktnr", "K300")); // blocked "2"
    EXPECT_TRUE(commit("empfktnr", "tA1")) << messages.texts().join('\n').toStdString();
    // A quantity of 0 is refused with "Bitte geben Sie eine Buchungsmenge ein!".
    EXPECT_FALSE(commit("buchmenge", "0"));
    EXPECT_TRUE(commit("buchmenge", "2,5"));
    // The period is derived from the date 15.09.2024, giving 202409.
    EXPECT_EQ(form->TA_Buchen->FieldByName("monat").AsInteger(), 202409);
    key(Qt::Key_Up); // stores the row
    EXPECT_EQ(form->TA_Buchen->State(), dsBrowse) << messages.texts().join('\n').toStdString();
    const auto rows = client.rows("select JOURNALNR, MONAT, AENDBED, KTNR, EMPFKTNR, BUCHMENGE from K_IDENTBUCH");
    ASSERT_EQ(rows.size(), 1u);
    // JOURNALNR is assigned on store, so it is above 0, whereas the helpers insert 0.
    EXPECT_GT(rows[0][0].toInt(), 0);
    EXPECT_EQ(rows[0][1].toInt(), 202409);
    EXPECT_EQ(rows[0][2].toString().trimmed(), "MAI");
    // Storing also writes a kind-I row to K_MENGEN under the same journal number, with 2.5 as
    // actual quantity and the sender and receiver as typed.
    EXPECT_EQ(client.value("select count(*) from K_MENGEN where SATZART = 'I' and JOURNALNR = ? and ISTMENGE = 2.5 "
                           "and KTNR = 'K100' and EMPFKTNR = 'TA1'",
                           {rows[0][0]})
                  .toInt(),
              1);
    EXPECT_TRUE(messages.texts().contains("Empfangs-Kostenstelle \"300\" hat ein Sperrkennzeichen!"));
    EXPECT_TRUE(messages.texts().contains("Bitte geben Sie eine Buchungsmenge ein!"));

    // The info of the stored row.
    form->BuildInfo();
    // The year and month come from the posting's date, with the month rendered as a period text of
    // the current fiscal year; the unit Std is taken from activity 1.
    EXPECT_EQ(info("Buchungs-"), "Jahr: 2024,  Monat: " + vamo::ktools::MonthToFiscalPeriodText(dm.FiscalYear(), 9)
                                     + ", Einheit: Std||");
    EXPECT_EQ(info("Buchungstext"), "Fertigungsstunden||");
    EXPECT_EQ(info("Import aus"), "<none>");

    // Editing locks the row by its key value; a second workstation is refused.
    form->TA_Buchen->Edit();
    EXPECT_EQ(client.value("select count(*) from LOCKING where DATEI = 'K_IDENTBUCH'").toInt(), 1);
    auto other = client.connect();
    JournalWorkstation ws2(*other, QStringLiteral("BER"));
    TsTable table2;
    table2.SetDatabase(other.get());
    table2.SetLockIdentity(journalBernd);
    vamo::postings::journal::JournalData data2(table2, ws2.dm, ws2.defs, identJournalConfig());
    data2.setTab(0);
    data2.reopen();
    ASSERT_FALSE(table2.IsEmpty());
    EXPECT_THROW(table2.Edit(), EAbort);
    form->TA_Buchen->Cancel();
    EXPECT_EQ(client.value("select count(*) from LOCKING where DATEI = 'K_IDENTBUCH'").toInt(), 0);

    // The drill-down sends the six start lines to the quantity extract.
    commands.clear();
    // The six start lines are the origin, the ident as ktnr, the activity, the receiver, and the
    // posting's month as both first and last month.
    form->GR_BuchenDblClick();
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands[0], "TKMengenBelegAuszug|Herkunft=M\nktnr=I1001\nleistnr=1\nempfktnr=TA1\nvonmonat=202409\nbismonat=202409");
}

TEST_F(IdentJournal, EnterRulesRowCheckAndBalances)
{
    JournalMessages messages;
    // Plan of kind L and postings: an ident sender row is left out of the activity and receiver lines; the
    // previous fiscal year's closing period is not in the July range.
    client.exec("insert into K_MENGEN (SATZART, KTNR, LEISTNR, EMPFKTNR, MONAT, JOURNALNR, PLANMENGE, ISTMENGE) "
                "values ('L', 'K100', 1, 'TA1', 202409, 0, 10, 0)");
    // The kind-I row with I1002 as its sender, carrying 100, is not counted in the activity and
    // receiver balances checked below.
    client.exec("insert into K_MENGEN (SATZART, KTNR, LEISTNR, EMPFKTNR, MONAT, JOURNALNR, PLANMENGE, ISTMENGE) "
                "values ('I', 'I1002', 1, 'TA1', 202409, 0, 0, 100)");
    // Counted are the 4 of September and the external 3 of October. The 50 of period 13 (date
    // 10.12.2024) is not counted.
    identPosting(client, "M", 202409, "I1001", "K100", 1, "TA1", 4, "eins");
    identPosting(client, "M", 202413, "I1001", "K100", 1, "TA1", 50, "Vorjahr");
    identPosting(client, "E", 202410, "I1002", "K100", 1, "TA1", 3, "extern", 7);
    open();
    EXPECT_TRUE(form->tabFlags()[0]);
    EXPECT_TRUE(form->tabFlags()[1]);
    ASSERT_TRUE(form->TA_Buchen->Locate("buchtext", "eins"));
    form->PC_Infos->setCurrentWidget(form->TS_Saldo);
    form->BuildInfo();
    // Plan 10, actual 4 + 3 = 7, and 10 − 7 = 3, the same for the cost centre, the activity and
    // the receiver lines.
    EXPECT_EQ(info("K100 Werk"), "10,00|7,00|3,00");
    EXPECT_EQ(info("1 Fertigungsstunden"), "10,00|7,00|3,00");
    EXPECT_EQ(info("TA1 Auftrag"), "10,00|7,00|3,00");

    // "Externe": the summary by import, then its postings and the import info.
    form->tabBar()->setCurrentIndex(1);
    // One summary row per import: only import 7 exists here, with its name from K_IMPORT and its
    // quantity 3.
    ASSERT_EQ(form->TA_Extern->RecordCount(), 1);
    EXPECT_EQ(form->TA_Extern->FieldByName("importbez").AsString(), "Zeiterfassung");
    EXPECT_DOUBLE_EQ(form->TA_Extern->FieldByName("Istmenge").AsFloat(), 3);
    // Opening the summary row shows that import's postings; the Info tab then names import 7 and
    // its title.
    form->GR_ExternOpen();
    form->PC_Infos->setCurrentWidget(form->TS_Info);
    form->BuildInfo();
    EXPECT_EQ(info("Import aus"), "7,  Zeiterfassung||");

    // F2 on "Manuelle" opens the lookup of the activity type.
    form->tabBar()->setCurrentIndex(0);
    key(Qt::Key_Insert);
    // With the row in insert, column index 4 is the activity, and F2 there sends the lookup
    // command through the hook.
    form->GR_Buchen->SetSelectedIndex(4); // leistnr
    QApplication::processEvents();
    commands.clear();
    key(Qt::Key_F2);
    ASSERT_EQ(commands.size(), 1);
    EXPECT_TRUE(commands[0].startsWith("zqGridBtn.dll|"));
    // The incomplete row is not stored.
    key(Qt::Key_Up);
    EXPECT_EQ(client.value("select count(*) from K_IDENTBUCH").toInt(), 3);
}

TEST_F(IdentJournal, APostingTypedWithTheKeyboardIsStored)
{
    JournalMessages messages;
    open();
    typeRow("Getippt");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(form->TA_Buchen->FieldByName("identnr").AsString(), "I1001");
    EXPECT_EQ(form->TA_Buchen->FieldByName("ktnr").AsString(), "K100");
    EXPECT_EQ(form->TA_Buchen->FieldByName("leistnr").AsInteger(), 1);
    // Enter commits "tA1" in the last column and stores the row in the same step.
    press(Qt::Key_Return); // Enter on the last column moves on and stores the row
    EXPECT_EQ(form->TA_Buchen->State(), dsBrowse) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(client.value("select count(*) from K_IDENTBUCH where IDENTNR = 'I1001' and KTNR = 'K100' and LEISTNR = 1 "
                           "and EMPFKTNR = 'TA1' and BUCHMENGE = 2.5 and BUCHTEXT = 'Getippt' and MONAT = 202409 "
                           "and JOURNALNR > 0")
                  .toInt(),
              1)
        << messages.texts().join('\n').toStdString();
    // The keyboard path also writes the kind-I quantity row.
    EXPECT_EQ(client.value("select count(*) from K_MENGEN where SATZART = 'I' and ISTMENGE = 2.5").toInt(), 1);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();
    // The cursor stands where the next posting starts.
    EXPECT_EQ(selected(), "buchdatum");
}

TEST_F(IdentJournal, ThePlusButtonStartsTheNewPostingOnItsDate)
{
    JournalMessages messages;
    open();
    // The nav bar's "INSERT" button is the "+" of the bar; the test fails if it is not a
    // QAbstractButton.
    auto* plus = qobject_cast<QAbstractButton*>(form->pNavBar1->Button(QStringLiteral("INSERT")));
    ASSERT_NE(plus, nullptr);
    QTest::mouseClick(plus, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(form->TA_Buchen->State(), dsInsert);
    EXPECT_EQ(selected(), "buchdatum");
    enterCell("16.09.2024");
    EXPECT_EQ(selected(), "identnr");
    EXPECT_EQ(form->TA_Buchen->FieldByName("buchdatum").AsDateTime().date(), QDate(2024, 9, 16));
    // The origin "M" comes from the "Manuelle" tab the journal opens on.
    EXPECT_EQ(form->TA_Buchen->FieldByName("herkunft").AsString(), "M");
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();
}

TEST_F(IdentJournal, ADoubleClickOnAnyColumnOpensTheExtract)
{
    identPosting(client, "M", 202409, "I1001", "K100", 1, "TA1", 4, "eins");
    identPosting(client, "M", 202410, "I1002", "K100", 2, "K400", 5, "zwei");
    JournalMessages messages;
    open();
    ASSERT_EQ(form->TA_Buchen->RecordCount(), 2);
    // Every column of row 0 gives the same drill-down for the September posting: no cell editor
    // opens and the table stays in browse.
    for (const char* field : {"buchtext", "buchmenge", "identnr", "buchdatum", "empfktnr", "leistnr"}) {
        SCOPED_TRACE(field);
        commands.clear();
        doubleClickCell(0, field);
        ASSERT_EQ(commands.size(), 1) << commands.join('\n').toStdString();
        EXPECT_EQ(commands[0], "TKMengenBelegAuszug|Herkunft=M\nktnr=I1001\nleistnr=1\nempfktnr=TA1\nvonmonat=202409\nbismonat=202409");
        EXPECT_FALSE(form->GR_Buchen->EditorShown());
        EXPECT_EQ(form->TA_Buchen->State(), dsBrowse);
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();
}

// From the menu: a double click opens the quantity extract (modal, through the program's dispatcher); closed again,
// "+" and the date typed at once keep every digit, also the first one, which reaches the grid before its editor.
TEST_F(IdentJournal, AfterTheExtractThePlusAndTheDateTypedAtOnceKeepEveryDigit)
{
    identPosting(client, "M", 202409, "I1001", "K100", 1, "TA1", 4, "eins");
    JournalMessages messages;
    // With the hook removed, the extract goes through the program's own dispatcher and is not
    // recorded in commands.
    BasisDefs().OnExecuteCommand = nullptr;
    ClosingMenu menu;
    // The extract closes as soon as it shows, as the operator closes it.
    struct CloseExtract : QObject {
        int shown = 0;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            auto* w = qobject_cast<QWidget*>(o);
            if (e->type() == QEvent::Show && w && w->isWindow()
                && QString::fromLatin1(o->metaObject()->className()).endsWith(QLatin1String("TKMengenBelegAuszug"))) {
                ++shown;
                QTimer::singleShot(0, w, [w] { w->close(); });
            }
            return false;
        }
    } closer;
    qApp->installEventFilter(&closer);
    const bool chosen = menu.choose(QStringLiteral("Identbuchen"), QStringLiteral("TFKIdentBuchen"), [&](vamo::forms::TsForm& f) {
        auto* ident = qobject_cast<TFKIdentBuchen*>(&f);
        ASSERT_NE(ident, nullptr);
        ident->TA_Buchen->SetLockIdentity(journalAnna);
        QApplication::setActiveWindow(ident->window());
        ident->GR_Buchen->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(ident->TA_Buchen->RecordCount(), 1);
        int dateColumn = -1, textColumn = -1;
        for (int i = 0; i < ident->GR_Buchen->gridModel()->ColumnCountShown(); ++i) {
            const QString name = ident->GR_Buchen->ShownColumn(i)->FieldName.toLower();
            if (name == QLatin1String("buchdatum"))
                dateColumn = i;
            if (name == QLatin1String("buchtext"))
                textColumn = i;
        }
        // Opens the extract modally; the filter has closed it by the time the call returns, so
        // shown is 1.
        userDoubleClick(*ident->GR_Buchen, ident->GR_Buchen->model()->index(0, textColumn));
        ASSERT_EQ(closer.shown, 1);
        ASSERT_EQ(QApplication::activeWindow(), nullptr); // the extract is closed, the window not yet active again
        auto* plus = qobject_cast<QAbstractButton*>(ident->pNavBar1->Button(QStringLiteral("INSERT")));
        ASSERT_NE(plus, nullptr);
        QTest::mouseClick(plus, Qt::LeftButton);
        ASSERT_EQ(ident->TA_Buchen->State(), dsInsert);
        ASSERT_EQ(ident->GR_Buchen->SelectedIndex(), dateColumn);
        const auto focus = [ident] { return QApplication::focusWidget() ? QApplication::focusWidget() : ident->GR_Buchen; };
        // The click on "+" brings the window back: the focus returns to the grid, while the date's editor is open.
        ASSERT_TRUE(ident->GR_Buchen->EditorShown());
        // The window is made active again before typing, as happens when the operator returns to
        // it. The eight digits are then sent to whatever has the focus, so the first one can reach
        // the grid before the editor.
        QApplication::setActiveWindow(ident->window());
        for (const QChar c : QStringLiteral("16092024")) {
            QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(focus(), &e);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(focus(), &enter);
        QApplication::processEvents();
        // 16092024 must give 16.09.2024; losing the first digit would change the date.
        EXPECT_EQ(ident->TA_Buchen->FieldByName("buchdatum").AsDateTime().date(), QDate(2024, 9, 16))
            << ident->TA_Buchen->FieldByName("buchdatum").AsString().toStdString();
        // The insert is cancelled so that the form closes without storing a row.
        ident->TA_Buchen->Cancel();
    });
    // Removed before the assertions, so that a failing ASSERT returning early does not leave the
    // filter installed.
    qApp->removeEventFilter(&closer);
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(menu.opened);
}

// What the cost journal has through the shared parts: sorting by a title click, the fixed column order, the
// pop-up "Standard Tabellenaufbau laden", a failing row dropped when the focus leaves the grid, Enter, Esc and F5
// in the imports list, Esc in "Selektion" closing the form.
TEST_F(IdentJournal, ItHasTheSharedPartsOfTheCostJournal)
{
    identPosting(client, "M", 202409, "I1001", "K100", 1, "TA1", 4, "Zeta");
    identPosting(client, "M", 202409, "I1001", "K100", 1, "TA1", 5, "Alpha");
    identPosting(client, "E", 202410, "I1002", "K100", 1, "TA1", 3, "extern", 7);
    JournalMessages messages;
    open();
    QTableView& grid = *form->GR_Buchen;
    QHeaderView& header = *grid.horizontalHeader();
    const auto textOfRow = [&](int row) { return grid.model()->index(row, column("buchtext")).data().toString(); };
    // Before sorting, "Zeta" is the first row.
    ASSERT_EQ(textOfRow(0), "Zeta");
    {
        SCOPED_TRACE("a title click sorts");
        const int col = column("buchtext");
        // The click goes to the middle of the buchtext section of the header's viewport;
        // afterwards the rows run Alpha, Zeta.
        QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                          QPoint(header.sectionViewportPosition(col) + header.sectionSize(col) / 2, header.height() / 2));
        QApplication::processEvents();
        EXPECT_EQ(textOfRow(0), "Alpha");
        EXPECT_EQ(textOfRow(1), "Zeta");
    }
    {
        SCOPED_TRACE("a moved column goes back");
        header.setSectionsMovable(true);
        const int col = column("identnr");
        const int visual = header.visualIndex(col);
        // The section is moved three places; the grid keeps its fixed order and returns it to
        // where it was.
        header.moveSection(visual, visual + 3);
        QApplication::processEvents();
        EXPECT_EQ(header.visualIndex(col), visual);
    }
    {
        SCOPED_TRACE("the pop-up loads the layout as designed");
        ASSERT_NE(form->PopupMenu1, nullptr);
        const int shown = form->GR_Buchen->gridModel()->ColumnCountShown();
        // Hiding buchtext lowers the shown count by one; the pop-up's "Standard Tabellenaufbau
        // laden" brings it back.
        for (TColumnEh& c : form->GR_Buchen->Columns())
            if (c.FieldName.compare("buchtext", Qt::CaseInsensitive) == 0)
                c.Visible = false;
        form->GR_Buchen->ColumnsChanged();
        ASSERT_EQ(form->GR_Buchen->gridModel()->ColumnCountShown(), shown - 1);
        const QPoint at = grid.visualRect(grid.model()->index(0, 1)).center();
        // A mouse context-menu event on the viewport at row 0, column 1 opens PopupMenu1, and a
        // click in the geometry of the action chooses it.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, grid.viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid.viewport(), &menuEvent);
        QApplication::processEvents();
        ASSERT_TRUE(form->PopupMenu1->isVisible());
        QTest::mouseClick(form->PopupMenu1, Qt::LeftButton, {},
                          form->PopupMenu1->actionGeometry(form->StandardTabellenaufbauladen1).center());
        QApplication::processEvents();
        EXPECT_EQ(form->GR_Buchen->gridModel()->ColumnCountShown(), shown);
    }
    {
        SCOPED_TRACE("leaving the grid drops a failing row");
        form->GR_Buchen->setFocus();
        // A new row holding only the date fails the row check when the focus moves to the filter
        // field. It is dropped back to browse with "Buchungszeile enthält Fehler", and nothing is
        // added to the three postings.
        press(Qt::Key_Insert);
        ASSERT_EQ(form->TA_Buchen->State(), dsInsert);
        enterCell("17.09.2024");
        form->ED_Filter->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(form->TA_Buchen->State(), dsBrowse);
        bool rowCheck = false;
        for (const QString& t : messages.texts())
            rowCheck = rowCheck || t.contains("Buchungszeile enthält Fehler");
        EXPECT_TRUE(rowCheck) << messages.texts().join('\n').toStdString();
        EXPECT_EQ(client.value("select count(*) from K_IDENTBUCH").toInt(), 3);
    }
    {
        SCOPED_TRACE("the imports list");
        form->tabBar()->setCurrentIndex(1);
        QApplication::processEvents();
        ASSERT_EQ(form->TA_Extern->RecordCount(), 1);
        // A second import (8) is written directly to the database; the list only shows it after F5
        // reloads, giving two rows.
        identPosting(client, "E", 202410, "I1002", "K100", 1, "TA1", 6, "nachher", 8); // another workstation
        form->GR_Extern->setFocus();
        QApplication::processEvents();
        press(Qt::Key_F5);
        EXPECT_EQ(form->TA_Extern->RecordCount(), 2);
        // Esc in the imports list moves the focus to the filter field or one of its children.
        press(Qt::Key_Escape);
        QWidget* focused = QApplication::focusWidget();
        EXPECT_TRUE(focused == form->ED_Filter || form->ED_Filter->isAncestorOf(focused));
    }
    {
        SCOPED_TRACE("Esc in the selection closes the form");
        bool closed = false;
        // Esc in the filter field closes the form and emits closed.
        QObject::connect(form.get(), &vamo::forms::TsForm::closed, [&] { closed = true; });
        QPointer<TFKIdentBuchen> alive = form.get();
        form->ED_Filter->setFocus();
        QApplication::processEvents();
        press(Qt::Key_Escape);
        EXPECT_TRUE(closed);
        // If the close deleted the form through a deferred delete, the QPointer is null and the
        // unique_ptr releases it instead of deleting it a second time.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!alive)
            (void)form.release();
    }
}

TEST_F(IdentJournal, F7CopiesTheCellOfTheRowBeforeAndSkipsReadOnlyAndHiddenColumns)
{
    // The template row: I1002, K400, activity 2, TA1, quantity 4, date 10.09.2024 (day 10 from
    // identPosting).
    identPosting(client, "M", 202409, "I1002", "K400", 2, "TA1", 4, "Vorlage");
    JournalMessages messages;
    open();
    struct Case {
        const char* field;
        const char* readOnly; // a column made read-only ("" none)
        const char* hidden;   // a column hidden ("" none)
        const char* copied;   // the field's value after F7
        const char* next;     // the column selected after F7
    };
    // F7 copies the previous row's value into the selected cell and moves on past read-only and
    // hidden columns. For example, on identnr with ktnr read-only the cursor lands on leistnr, and
    // on ktnr with leistnr hidden it lands on buchtext.
    const Case cases[] = {
        {"buchdatum", "", "", "10.09.2024", "identnr"},
        {"identnr", "", "", "I1002", "ktnr"},
        {"identnr", "ktnr", "", "I1002", "leistnr"},
        {"ktnr", "", "leistnr", "K400", "buchtext"},
        {"leistnr", "buchtext", "", "2", "buchmenge"},
        {"buchtext", "", "", "Vorlage", "buchmenge"},
        {"buchmenge", "", "", "4", "empfktnr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.readOnly + " " + c.hidden);
        for (TColumnEh& col : form->GR_Buchen->Columns()) {
            // Exactly the case's column is read-only and exactly its hidden column is invisible;
            // every other column is reset, so no case inherits the previous one's setup.
            col.ReadOnly = col.FieldName.compare(QLatin1String(c.readOnly), Qt::CaseInsensitive) == 0;
            col.Visible = col.FieldName.compare(QLatin1String(c.hidden), Qt::CaseInsensitive) != 0;
        }
        form->GR_Buchen->ColumnsChanged();
        press(Qt::Key_Insert);
        ASSERT_EQ(form->TA_Buchen->State(), dsInsert);
        form->GR_Buchen->SetSelectedIndex(column(c.field));
        QApplication::processEvents();
        press(Qt::Key_F7);
        TField& f = form->TA_Buchen->FieldByName(QLatin1String(c.field));
        // Dates are compared as dd.MM.yyyy, other fields as trimmed text.
        const QString value = f.DataType() == ftDate || f.DataType() == ftDateTime
                                  ? f.AsDateTime().date().toString("dd.MM.yyyy")
                                  : f.AsString().trimmed();
        EXPECT_EQ(value, QLatin1String(c.copied));
        EXPECT_EQ(selected(), QLatin1String(c.next));
        press(Qt::Key_Escape); // the cell editor F7's move opened
        // A second Esc cancels the insert when the first only closed the editor.
        if (form->TA_Buchen->State() != dsBrowse)
            press(Qt::Key_Escape);
        ASSERT_EQ(form->TA_Buchen->State(), dsBrowse);
        form->GR_Buchen->setFocus();
    }
    // On the last column F7 copies and stores the row as Enter does.
    for (TColumnEh& col : form->GR_Buchen->Columns()) {
        col.ReadOnly = false;
        col.Visible = true;
    }
    form->GR_Buchen->ColumnsChanged();
    press(Qt::Key_Insert);
    // Up to 12 presses of F7 copy column after column; on the last column F7 stores the row, so
    // the template text now appears twice.
    for (int i = 0; i < 12 && form->TA_Buchen->State() == dsInsert; ++i)
        press(Qt::Key_F7);
    EXPECT_EQ(form->TA_Buchen->State(), dsBrowse) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(client.value("select count(*) from K_IDENTBUCH where BUCHTEXT = 'Vorlage' and IDENTNR = 'I1002' "
                           "and EMPFKTNR = 'TA1' and BUCHMENGE = 4")
                  .toInt(),
              2)
        << messages.texts().join('\n').toStdString();
}

TEST_F(IdentJournal, AFailedStoreKeepsTheRowInEditWithTheErrorShown)
{
    // Collects the one error the rejected store raises, as counted at the end.
    const vamo::test::ExpectedActionErrors expectedFailures;
    client.exec("create exception E_ABGELEHNT 'Buchung abgelehnt'");
    // The trigger rejects any insert whose text is 'FEHLER', so the store fails in the database.
    client.exec("create trigger T_ABLEHNEN for K_IDENTBUCH before insert as begin "
                "if (new.BUCHTEXT = 'FEHLER') then exception E_ABGELEHNT; end");
    JournalMessages messages;
    open();
    typeRow("FEHLER");
    if (HasFatalFailure())
        return;
    press(Qt::Key_Return);
    // The failed store leaves the row in insert with the database's message shown, and writes no
    // posting, no kind-I quantity row and no lock.
    EXPECT_EQ(form->TA_Buchen->State(), dsInsert);
    bool shown = false;
    for (const QString& t : messages.texts())
        shown = shown || t.contains("Buchung abgelehnt");
    EXPECT_TRUE(shown) << messages.texts().join('\n').toStdString();
    // The row is kept as typed.
    EXPECT_EQ(form->TA_Buchen->FieldByName("identnr").AsString(), "I1001");
    EXPECT_EQ(form->TA_Buchen->FieldByName("empfktnr").AsString(), "TA1");
    EXPECT_DOUBLE_EQ(form->TA_Buchen->FieldByName("buchmenge").AsFloat(), 2.5);
    EXPECT_EQ(client.value("select count(*) from K_IDENTBUCH").toInt(), 0);
    EXPECT_EQ(client.value("select count(*) from K_MENGEN where SATZART = 'I'").toInt(), 0);
    EXPECT_EQ(client.value("select count(*) from LOCKING").toInt(), 0);
    // Mended, the same row is stored.
    form->GR_Buchen->SetSelectedIndex(column("buchtext"));
    QApplication::processEvents();
    form->GR_Buchen->setFocus();
    enterCell("richtig");
    form->GR_Buchen->SetSelectedIndex(column("empfktnr"));
    QApplication::processEvents();
    form->GR_Buchen->setFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(form->TA_Buchen->State(), dsBrowse) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(client.value("select count(*) from K_IDENTBUCH where BUCHTEXT = 'richtig' and BUCHMENGE = 2.5").toInt(), 1);
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

// A row typed up to its last column and stored with the bar's check mark: the grid shows its first columns again,
// the cursor on the date where the next posting starts, as after the store by Enter.
TEST_F(IdentJournal, TheCheckMarkFromTheLastColumnStoresAndScrollsBackToTheFirstColumn)
{
    JournalMessages messages;
    open();
    // A narrow form, so that typing up to the receiver scrolls the grid to the right.
    form->resize(520, 600);
    QApplication::processEvents();
    typeRow("Mit Haken");
    if (HasFatalFailure())
        return;
    QScrollBar* bar = form->GR_Buchen->horizontalScrollBar();
    ASSERT_GT(bar->value(), 0); // the last column is scrolled into view
    // The check mark stores the row, scrolls back to the first column and puts the cursor on the
    // date.
    QTest::mouseClick(form->pNavBar1->Button(QStringLiteral("SAVE")), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(form->TA_Buchen->State(), dsBrowse) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(client.value("select count(*) from K_IDENTBUCH where BUCHTEXT = 'Mit Haken' and EMPFKTNR = 'TA1'").toInt(), 1)
        << messages.texts().join('\n').toStdString();
    EXPECT_EQ(selected(), "buchdatum");
    EXPECT_EQ(bar->value(), 0);
}

// Another program closes September while a September posting is typed: Yes at the closed-period question of the
// store switches the journal to period 13, and its head and period combo show it.
TEST_F(IdentJournal, YesAtTheClosedPeriodQuestionOfAStoreShowsPeriod13)
{
    JournalMessages messages;
    open();
    ASSERT_EQ(form->LA_Aktper->text(), QStringLiteral("akt.Periode 3"));
    typeRow("Nach Abschluss");
    if (HasFatalFailure())
        return;
    // Another connection closes September after the row has been typed, so the store meets a
    // closed period.
    client.connect()->ExecuteImmediate(QStringLiteral("update K_BASIS set ABGERECHBIS = '30.09.2024'"));
    press(Qt::Key_Return); // Enter on the last column stores the row
    EXPECT_EQ(form->TA_Buchen->State(), dsBrowse) << messages.texts().join('\n').toStdString();
    EXPECT_TRUE(messages.texts().join('\n').contains(QStringLiteral("Abgeschlossenen Zeitraum")))
        << messages.texts().join('\n').toStdString();
    // With Yes, the posting is stored in period 13 as 202513, K_BASIS.AKTPER becomes 13, and the
    // head label and the period combo follow.
    EXPECT_EQ(client.value("select MONAT from K_IDENTBUCH where BUCHTEXT = 'Nach Abschluss'").toInt(), 202513);
    EXPECT_EQ(client.value("select AKTPER from K_BASIS").toInt(), 13);
    EXPECT_EQ(form->LA_Aktper->text(), QStringLiteral("akt.Periode 13"));
    EXPECT_TRUE(form->ED_AktPeriode->Text().startsWith(QStringLiteral("13"))) << form->ED_AktPeriode->Text().toStdString();
}

// Year-end 2024/25 into 2025/26, the month close of July 2025 and the fiscal-year change back: period 13 of 2024/25
// is closed too. The head does not offer period 13, and a December date typed into a new row is refused without the
// period-13 question; nothing is stored.
TEST_F(IdentJournal, AYearClosedBeyondItsEndOffersNoPeriodAndRefusesItsDates)
{
    JournalMessages messages;
    // Closed until 31.07.2025, past the fiscal year's end on 30.06.2025, so period 13 of 2024/25
    // is closed too. LoadClientSettings runs again because SetUp loaded the earlier values.
    client.exec(QStringLiteral("update K_BASIS set ABGERECHBIS = '31.07.2025', AKTPER = 2"));
    dm.LoadClientSettings();
    open();
    EXPECT_NE(form->LA_Aktper->text(), QStringLiteral("akt.Periode 13"));
    EXPECT_TRUE(form->LA_Aktper->text().contains(QStringLiteral("Wirtschaftsjahr abgeschlossen")))
        << form->LA_Aktper->text().toStdString();
    press(Qt::Key_Insert);
    ASSERT_EQ(form->TA_Buchen->State(), dsInsert);
    ASSERT_EQ(selected(), "buchdatum");
    // A December 2024 date is refused with "kann nicht mehr gebucht werden", without the period-13
    // question, and the cursor stays on the date.
    enterCell("15.12.2024");
    const QString texts = messages.texts().join('\n');
    EXPECT_TRUE(texts.contains(QStringLiteral("kann nicht mehr gebucht werden"))) << texts.toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Abgeschlossenen Zeitraum"))) << texts.toStdString();
    EXPECT_EQ(selected(), "buchdatum");
    // The first Esc closes the editor and the second cancels the insert; nothing is stored.
    press(Qt::Key_Escape);
    press(Qt::Key_Escape);
    EXPECT_EQ(client.value("select count(*) from K_IDENTBUCH").toInt(), 0);
}

// A quantity is a number as the operator writes it: "1.234,5" is stored as 1234.5; a text that is no finite number
// ("nan", "inf", "1e999", letters after digits) is refused with the words a number field gives, nothing is stored,
// and the cell keeps the text to be corrected.
TEST_F(IdentJournal, AQuantityThatIsNoNumberIsRefusedAndTheCellKeepsItToBeCorrected)
{
    JournalMessages messages;
    open();
    press(Qt::Key_Insert);
    enterCell("15.09.2024");
    enterCell("i1001");
    press(Qt::Key_Return);
    press(Qt::Key_Return);
    enterCell("Zahl");
    ASSERT_EQ(selected(), "buchmenge");
    // Counts the messages already checked, so that each round compares only the one new message.
    int shown = 0;
    // "1e999" overflows to infinity; each of these gives exactly one "'…' ist kein gültiger
    // Gleitkommawert", keeps the text in the editor and leaves the field null.
    for (const char* typed : {"nan", "inf", "-inf", "1e999", "2abc"}) {
        SCOPED_TRACE(typed);
        enterCell(QString::fromLatin1(typed));
        const QStringList texts = messages.texts().mid(shown);
        shown = int(messages.texts().size());
        EXPECT_EQ(texts, QStringList{QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(QLatin1String(typed))});
        EXPECT_EQ(selected(), "buchmenge");
        auto* editor = form->GR_Buchen->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), QString::fromLatin1(typed));
        EXPECT_TRUE(form->TA_Buchen->FieldByName("buchmenge").IsNull());
    }
    // The dot groups thousands and the comma marks decimals, so "1.234,5" is stored as 1234.5 with
    // no further message.
    enterCell("1.234,5");
    ASSERT_EQ(selected(), "empfktnr");
    press(Qt::Key_A, Qt::ControlModifier);
    type("tA1");
    press(Qt::Key_Return);
    EXPECT_EQ(form->TA_Buchen->State(), dsBrowse) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(messages.texts().size(), shown) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(client.value("select BUCHMENGE from K_IDENTBUCH where BUCHTEXT = 'Zahl'").toDouble(), 1234.5);
}
} // namespace
