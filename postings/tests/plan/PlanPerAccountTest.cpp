// The plan editor per account on the activity client, opened from the shipped menu ("Plan - Bearbeitung") or with a
// start value: the account list with its filter and title sort, the plan of an account per cost type over the
// page's range, the period editor opened with the page's start lines, and a cost type's plan deleted for the
// months of the current fiscal year only.
#include "framework/controls/TsEdit.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "postings/plan/TFPlanBearbeitung.h"
#include "postings/plan/TKPeriodenPlanung.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/Periods.h"
#include "../closing/ClosingMenu.h"
#include "../closing/GroupOperator.h"
#include "ActivityClient.h"

#include <QHeaderView>
#include <QPointer>
#include <QTimer>
#include <QLabel>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <memory>

using vamo::postings::plan::TFPlanBearbeitung;

namespace {

class PlanPerAccount : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The client's tables are filled before BasisDefs is pointed at its database, so the data
        // module and the menu built below already find the accounts and plan rows.
        vamo::test::fillActivityClient(client);
        TBasisDefs& defs = BasisDefs();
        defs.Database = &client.db();
        // The client folder is the temporary directory's path with a trailing slash appended.
        defs.SetValue(QStringLiteral("MandPfad"), folder.path() + QLatin1Char('/'));
        defs.SetValue(QStringLiteral("BEDNAME"), QStringLiteral("ADMIN"));
        defs.SetValue(QStringLiteral("BED_PROG"), QStringLiteral("ME-VAMO"));
        defs.SetValue(QStringLiteral("ProgTitle"), QStringLiteral("VAMO"));
        defs.SetValue(QStringLiteral("AKTPER"), QString());
        // Every form name is answered as not available.
        dm.FormAvailable = [](const QString&) { return false; };
        dm.LoadClientSettings();
        // Each question is recorded as "key|text" in messages. It is answered with the first
        // queued entry of answers, or mrYes once the queue is empty, so a test that queues nothing
        // confirms every question.
        setMessageSeam([this](const MessageRequest& m) {
            messages << m.key + u'|' + m.text;
            return answers.isEmpty() ? int(mrYes) : answers.takeFirst();
        });
        // Building the menu through useMenu also installs the command interceptor, so every test
        // starts with lookups and editor calls captured.
        useMenu(vamo::test::MenuWindow::shippedMenu());
    }
    // The main window with these menu lines (replacing the one before).
    void useMenu(const QStringList& lines)
    {
        // When a menu already exists, OnExecuteCommand currently holds this fixture's interceptor.
        // The saved handler is put back first so the new interceptor wraps that handler and not
        // the old interceptor; repeated calls never chain.
        TBasisDefs& defs = BasisDefs();
        if (menu) {
            defs.OnExecuteCommand = dispatcher;
            menu.reset();
        }
        // The menu is built before the handler is read, so the saved dispatcher is whatever
        // handler is in place once the menu exists.
        menu = std::make_unique<vamo::test::ClosingMenu>(lines);
        // The lookup dialog and the period editor are answered here and their start lines kept.
        dispatcher = defs.OnExecuteCommand;
        defs.OnExecuteCommand = [this](const CommandRequest& r, QString& result) {
            // The cost-type lookup is always caught, and the period editor only while realEditor
            // is false. Both are recorded as "name|start lines" so tests can compare the exact
            // start text.
            if (r.Name == QLatin1String("zqGridBtn.dll") || (r.Name == QLatin1String("ShowPeriodPlanning") && !realEditor)) {
                commands << r.Name + u'|' + r.Start;
                // Only the lookup gets a result, the text in lookupAnswer, which the form reads as
                // the chosen cost type. A captured editor call returns nothing.
                if (r.Name == QLatin1String("zqGridBtn.dll"))
                    result = lookupAnswer;
                return;
            }
            // Every other command goes on to the saved handler, if there is one.
            if (dispatcher)
                dispatcher(r, result);
        };
    }
    void TearDown() override
    {
        // The saved handler is put back before the menu goes, and the seam and database are
        // cleared. Otherwise the globals would keep pointing at this fixture's interceptor and
        // client, which are destroyed with it.
        BasisDefs().OnExecuteCommand = dispatcher;
        menu.reset();
        setMessageSeam({});
        BasisDefs().Database = nullptr;
    }

    // Opens the form from the menu and drives it.
    void fromMenu(const std::function<void(TFPlanBearbeitung&)>& drive)
    {
        // The flag stays false when the menu never opens the form. The ASSERT inside the lambda
        // only leaves the lambda, so this flag carries that outcome out.
        bool driven = false;
        ASSERT_TRUE(menu->choose(QStringLiteral("Plan - Bearbeitung"), QStringLiteral("TFPlanBearbeitung"),
                                 [&](vamo::forms::TsForm& f) {
                                     auto* form = qobject_cast<TFPlanBearbeitung*>(&f);
                                     ASSERT_NE(form, nullptr);
                                     driven = true;
                                     drive(*form);
                                 }));
        // The recorded messages are joined into the failure text, so a form refused with a message
        // shows why.
        EXPECT_TRUE(driven) << messages.join(u'\n').toStdString();
    }
    // Opens the form as the dispatcher does for a start value (modally, driven while it shows).
    void withStart(const QString& start, const std::function<void(TFPlanBearbeitung&)>& drive)
    {
        // The form is created by class name through the registered factory, with no parent, the
        // same way the dispatcher creates it.
        const vamo::forms::FormFactory factory = vamo::forms::formClassFactory(QStringLiteral("TFPlanBearbeitung"));
        ASSERT_TRUE(factory);
        // The unique_ptr owns the form, so it is deleted when withStart returns, after drive has
        // run.
        std::unique_ptr<TFPlanBearbeitung> form(qobject_cast<TFPlanBearbeitung*>(factory(nullptr, {})));
        ASSERT_NE(form, nullptr);
        // StartValue is set before show() so the form already has it when it reacts to being
        // shown.
        form->StartValue = start;
        form->show();
        // Ten rounds of event processing let the form's queued start-up work run before it is
        // driven.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        drive(*form);
    }

    static void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(w, k, mods); }
    // Each item label is turned into its month number with PeriodLabelToMonat, and the first item
    // that matches is selected. The events it queues are processed so the plan reloads. If no
    // label matches, the test fails without stopping.
    static void chooseLabel(TsEdit* combo, int monat)
    {
        for (int i = 0; i < combo->Items().size(); ++i)
            if (vamo::ktools::PeriodLabelToMonat(combo->Items()[i]) == monat) {
                combo->SelectItem(i);
                QCoreApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no period " << monat;
    }
    // Moves the list to the account by the keyboard.
    static void toAccount(TFPlanBearbeitung& f, const char* ktnr)
    {
        // Ctrl+Home puts the list on its first row. Then Down is pressed until KTNR matches, at
        // most ten times, so an account that is absent ends at the ASSERT and not in an endless
        // loop.
        f.GR_Auswahl->setFocus();
        key(f.GR_Auswahl, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < 10 && f.TA_Ktnr->FieldByName(QStringLiteral("KTNR")).AsString().trimmed() != QLatin1String(ktnr); ++i)
            key(f.GR_Auswahl, Qt::Key_Down);
        ASSERT_EQ(f.TA_Ktnr->FieldByName(QStringLiteral("KTNR")).AsString().trimmed(), QLatin1String(ktnr));
    }
    // The plan table is walked from first row to end, collecting one field as a double. The cursor
    // is then put back on the first row, so later single-field reads see row one.
    static std::vector<double> planRows(TFPlanBearbeitung& f, const char* field)
    {
        std::vector<double> out;
        for (f.TA_Plan->First(); !f.TA_Plan->Eof(); f.TA_Plan->Next())
            out.push_back(f.TA_Plan->FieldByName(QLatin1String(field)).AsFloat());
        f.TA_Plan->First();
        return out;
    }
    int count(const char* where)
    {
        // The condition text is appended to the SQL as it stands.
        return client.value(QStringLiteral("select count(*) from K_AUTOBUCH where ") + QLatin1String(where)).toInt();
    }

    // client is declared before dm because members are built in declaration order and dm's
    // initializer uses client.db().
    vamo::test::ClientDb client;
    // The temporary directory serves as the client folder and is removed with the fixture.
    QTemporaryDir folder;
    vamo::datamodule::TDM_Vamo dm{BasisDefs(), &client.db()};
    vamo::datamodule::DM_VamoRegistration registration{dm};
    std::unique_ptr<vamo::test::ClosingMenu> menu;
    // The handler saved by useMenu, which is put back in useMenu and TearDown.
    TBasisDefs::CommandHandler dispatcher;
    QStringList messages, commands;
    // Answers are taken from the front, one per recorded question.
    QList<int> answers;
    QString lookupAnswer;
    bool realEditor = false; // the period editor opens through the program's dispatcher
};

// Runs `drive` once a form of the class shows (a modal one inside its own event loop), and closes it afterwards
// when still open.
class WhenShown : public QObject {
public:
    // The filter is installed on the whole application in the constructor and removed in the
    // destructor, so it only watches while this object is in scope.
    WhenShown(const char* className, std::function<void(QWidget&)> drive) : className_(className), drive_(std::move(drive))
    {
        qApp->installEventFilter(this);
    }
    ~WhenShown() override { qApp->removeEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The filter reacts only to the first Show of a widget whose class name, with any
        // namespace cut off at the last "::", equals the wanted name.
        if (e->type() != QEvent::Show || seen || !o->isWidgetType()
            || QString::fromLatin1(o->metaObject()->className()).section(QStringLiteral("::"), -1) != QLatin1String(className_))
            return false;
        seen = true;
        // The QPointer becomes null if the widget is destroyed before the timer fires, so drive_
        // and close are then skipped.
        QPointer<QWidget> form(static_cast<QWidget*>(o));
        // A zero timer with the form as context runs after the Show event has been delivered, from
        // the event loop that is running then, which is the modal form's own loop when it was
        // exec'd.
        QTimer::singleShot(0, form, [this, form] {
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            if (form && form->isVisible())
                drive_(*form);
            // The form is closed only when drive_ left it open, so a form that closes itself is
            // not closed twice.
            if (form && form->isVisible())
                form->close();
        });
        // Returning false lets the Show event still reach the widget.
        return false;
    }

private:
    const char* className_;
    std::function<void(QWidget&)> drive_;
};

TEST_F(PlanPerAccount, MenuLineListsTheAccountsAndShowsThePlanPerCostTypeOfTheRange)
{
    fromMenu([&](TFPlanBearbeitung& f) {
        // The list page is shown first when the form opens from the menu.
        EXPECT_EQ(f.PageControl1->currentWidget(), f.TS_Tabelle);
        EXPECT_EQ(f.TA_Ktnr->RecordCount(), 3);
        toAccount(f, "K100");
        // Return on an account row switches to the plan page for that account.
        key(f.GR_Auswahl, Qt::Key_Return);
        ASSERT_EQ(f.PageControl1->currentWidget(), f.TS_Plan);
        chooseLabel(f.ED_Von, 202407);
        chooseLabel(f.ED_Bis, 202506);
        // 4712 has a plan within ±0.009 and is not listed.
        EXPECT_EQ(planRows(f, "KOARTNR"), std::vector<double>{4711});
        EXPECT_EQ(planRows(f, "PLANVAR"), std::vector<double>{240});
        EXPECT_EQ(planRows(f, "PLANFIX"), std::vector<double>{120});
        EXPECT_EQ(planRows(f, "PLANGES"), std::vector<double>{360});
        EXPECT_EQ(f.TA_Plan->FieldByName(QStringLiteral("KOARTBEZ")).AsString().trimmed(), QStringLiteral("Material"));
        EXPECT_TRUE(f.LA_Konto1->text().startsWith(QStringLiteral("K100  Werk")));
        // The grid's status text shows when and by whom the plan was last changed.
        EXPECT_EQ(f.StatusText(f.GR_Planung), QStringLiteral("Geändert: 02.01.2025 08:30/ANNA"));
        // A range of one month, and the closing period alone.
        chooseLabel(f.ED_Bis, 202407);
        EXPECT_EQ(planRows(f, "PLANGES"), std::vector<double>{30});
        // The alternative-plan page keeps its own range; its status has no presets row of APLAN.
        f.PageControl1->setCurrentWidget(f.TS_APlan);
        QCoreApplication::processEvents();
        chooseLabel(f.ED_Von2, 202407);
        chooseLabel(f.ED_Bis2, 202409);
        // Three months on the alternative plan, 202407 to 202409, sum to 90.
        EXPECT_EQ(planRows(f, "APLANGES"), std::vector<double>{90});
        EXPECT_EQ(f.StatusText(f.GR_APlanung), QStringLiteral("Geändert: "));
        // Another account: nothing planned.
        f.PageControl1->setCurrentWidget(f.TS_Tabelle);
        toAccount(f, "K200");
        // Moving the list to K200 reloads the plan, which then has no rows.
        EXPECT_TRUE(f.TA_Plan->IsEmpty());
    });
}

TEST_F(PlanPerAccount, FilterWordsAndTitleSortOrderTheList)
{
    fromMenu([&](TFPlanBearbeitung& f) {
        // Typing "lag" only fills the filter line. Moving the focus into the list, plus event
        // processing, applies it.
        QTest::keyClicks(f.ED_Filter, QStringLiteral("lag"));
        f.GR_Auswahl->setFocus();
        QCoreApplication::processEvents();
        ASSERT_EQ(f.TA_Ktnr->RecordCount(), 1);
        EXPECT_EQ(f.TA_Ktnr->FieldByName(QStringLiteral("KTNR")).AsString().trimmed(), QStringLiteral("K200"));
        // Esc in the list returns to the filter line.
        key(f.GR_Auswahl, Qt::Key_Escape);
        EXPECT_TRUE(f.ED_Filter->hasFocus());
        f.ED_Filter->clear();
        f.GR_Auswahl->setFocus();
        QCoreApplication::processEvents();
        ASSERT_EQ(f.TA_Ktnr->RecordCount(), 3);
        // A click on the title "Bezeichnung 1": Alt, Lager, Werk.
        QHeaderView* header = f.GR_Auswahl->horizontalHeader();
        // The click lands 5 pixels inside the third header section, at half the header's height.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
        QStringList order;
        for (f.TA_Ktnr->First(); !f.TA_Ktnr->Eof(); f.TA_Ktnr->Next())
            order << f.TA_Ktnr->FieldByName(QStringLiteral("BEZEICH1")).AsString().trimmed();
        // After the click, the records come back in ascending order of BEZEICH1.
        EXPECT_EQ(order, (QStringList{QStringLiteral("Alt"), QStringLiteral("Lager"), QStringLiteral("Werk")}));
    });
}

TEST_F(PlanPerAccount, DeleteRemovesTheFiscalYearsMonthsOfThePagesKindOnly)
{
    // An extra PLAN row for month 202513, outside the page's range, checks that the delete only
    // touches the fiscal year's months. The cost type now has 15 PLAN rows.
    client.exec(QStringLiteral("insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, FIXKOST, VARKOST) "
                               "values ('K100', 4711, 202513, 'PLAN', 0, 0, 5, 5)"));
    fromMenu([&](TFPlanBearbeitung& f) {
        toAccount(f, "K100");
        key(f.GR_Auswahl, Qt::Key_Return);
        chooseLabel(f.ED_Von, 202407);
        chooseLabel(f.ED_Bis, 202506);
        ASSERT_EQ(f.TA_Plan->RecordCount(), 1);
        // No keeps everything.
        answers = {mrNo};
        f.GR_Planung->setFocus();
        key(f.GR_Planung, Qt::Key_Delete);
        EXPECT_EQ(count("KOSTENDEF = 'PLAN' and KOARTNR = 4711"), 15);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.first().toStdString(), QStringLiteral("KOSTENSTELLEN_001|Wollen Sie die Planung der Kostenart 4711,00 für \r\n"
                                                                 "  das komplette Jahr 2024 löschen?").toStdString());
        // No answer is queued any more, so the seam answers mrYes and the delete goes ahead.
        key(f.GR_Planung, Qt::Key_Delete);
        EXPECT_TRUE(f.TA_Plan->IsEmpty());
    });
    // Left: 202413 (the previous year's closing key), 202507, 202513, every APLAN line, 4712 and the presets row.
    std::vector<int> left;
    for (const QVariantList& r : client.rows(QStringLiteral("select MONAT from K_AUTOBUCH where KOSTENDEF = 'PLAN' and "
                                                            "KOARTNR = 4711 order by MONAT")))
        left.push_back(r[0].toInt());
    // The twelve months 202407 to 202412 and 202501 to 202506 are gone, so 15 − 12 = 3 rows
    // remain.
    EXPECT_EQ(left, (std::vector<int>{202413, 202507, 202513}));
    // APLAN rows are left alone by a delete on the PLAN page.
    EXPECT_EQ(count("KOSTENDEF = 'APLAN'"), 14);
    EXPECT_EQ(count("KOARTNR = 4712"), 1);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_PLANVOR")).toInt(), 1);
}

TEST_F(PlanPerAccount, InsertAsksTheCostTypeLookupAndOpensTheEditorWithThePagesStartLines)
{
    fromMenu([&](TFPlanBearbeitung& f) {
        toAccount(f, "K100");
        key(f.GR_Auswahl, Qt::Key_Return);
        f.PageControl1->setCurrentWidget(f.TS_APlan);
        QCoreApplication::processEvents();
        chooseLabel(f.ED_Von2, 202407);
        chooseLabel(f.ED_Bis2, 202506);
        // A lookup closed without a choice opens no editor.
        lookupAnswer.clear();
        f.GR_APlanung->setFocus();
        key(f.GR_APlanung, Qt::Key_Insert);
        ASSERT_EQ(commands.size(), 1);
        // The lookup is opened at the grid's bottom-left corner, in global coordinates.
        const QPoint corner = f.GR_APlanung->mapToGlobal(QPoint(0, f.GR_APlanung->height()));
        EXPECT_EQ(commands[0].toStdString(), QStringLiteral("zqGridBtn.dll|Return=koartnr=koartnr\r\nDialog=Koart\r\nLeft=%1\r\nTop=%2")
                                                 .arg(corner.x())
                                                 .arg(corner.y())
                                                 .toStdString());
        lookupAnswer = QStringLiteral("koartnr=4712");
        // Insert from the navigation bar adds two commands: the lookup, then the editor with cost
        // type 4712.
        f.sNavBar2->Click(QStringLiteral("INSERT"));
        ASSERT_EQ(commands.size(), 3);
        // The editor's start lines carry the account, the chosen cost type, APLAN for this page,
        // and the page's range.
        EXPECT_EQ(commands[2], QStringLiteral("ShowPeriodPlanning|ktnr=K100\r\nkoartnr=4712\r\nKostendef=APLAN\r\nvon=202407\r\nbis=202506"));
        // Enter on a row opens its cost type.
        f.GR_APlanung->setFocus();
        key(f.GR_APlanung, Qt::Key_Return);
        ASSERT_EQ(commands.size(), 4);
        EXPECT_EQ(commands[3], QStringLiteral("ShowPeriodPlanning|ktnr=K100\r\nkoartnr=4711\r\nKostendef=APLAN\r\nvon=202407\r\nbis=202506"));
    });
}

TEST_F(PlanPerAccount, StartValueLimitsTheListToOneAccountWithoutTabs)
{
    withStart(QStringLiteral("ktnr=K100"), [&](TFPlanBearbeitung& f) {
        EXPECT_TRUE(f.SingleAccount());
        EXPECT_EQ(f.TA_Ktnr->RecordCount(), 1);
        EXPECT_EQ(f.TA_Ktnr->FieldByName(QStringLiteral("KTNR")).AsString().trimmed(), QStringLiteral("K100"));
        EXPECT_EQ(f.PageControl1->currentWidget(), f.TS_Plan);
        EXPECT_FALSE(f.PageControl1->tabBar()->isVisible());
        EXPECT_FALSE(f.PAN_Filter->isVisible());
    });
    // This row links the number 77 to K200, so a "verrechnr=77" start resolves to that account.
    client.exec(QStringLiteral("insert into K_VERRTAB (VERRTABNR, VERRECHNR, KTNR) values (1, 77, 'K200')"));
    withStart(QStringLiteral("verrechnr=77"), [&](TFPlanBearbeitung& f) {
        EXPECT_EQ(f.TA_Ktnr->RecordCount(), 1);
        EXPECT_EQ(f.TA_Ktnr->FieldByName(QStringLiteral("KTNR")).AsString().trimmed(), QStringLiteral("K200"));
    });
    // A start key that is not recognised leaves the full list of three accounts and the normal
    // layout.
    withStart(QStringLiteral("anders=1"), [&](TFPlanBearbeitung& f) {
        EXPECT_FALSE(f.SingleAccount());
        EXPECT_EQ(f.TA_Ktnr->RecordCount(), 3);
    });
}

TEST_F(PlanPerAccount, LeavingTheEditorWithNoShowsWhatItSaved)
{
    // The editor call now passes through to the program's dispatcher, so the real
    // TKPeriodenPlanung opens.
    realEditor = true;
    // The same steps run twice, once per way of opening the editor. The rows are reset at the
    // start of each pass.
    for (const bool byMouse : {false, true}) {
    SCOPED_TRACE(byMouse ? "double click" : "Enter");
    // FIXKOST is set to 10 in the twelve months of the range apart from 202413, so the plan page
    // shows 12 × 10 = 120.
    client.exec(QStringLiteral("update K_AUTOBUCH set FIXKOST = 10 where KTNR = 'K100' and KOARTNR = 4711 and KOSTENDEF = 'PLAN' "
                               "and MONAT between 202407 and 202506 and MONAT <> 202413"));
    fromMenu([&](TFPlanBearbeitung& f) {
        toAccount(f, "K100");
        key(f.GR_Auswahl, Qt::Key_Return);
        chooseLabel(f.ED_Von, 202407);
        chooseLabel(f.ED_Bis, 202506);
        ASSERT_EQ(planRows(f, "PLANFIX"), std::vector<double>{120});
        // In the editor: 1200 fixed spread over the year and saved, then 2400 calculated and left with "Nein".
        WhenShown editor("TKPeriodenPlanung", [&](QWidget& w) {
            auto& e = static_cast<vamo::postings::plan::TKPeriodenPlanung&>(w);
            // Each call replaces the fixed amount with the given text and presses Berechnen, which
            // spreads it over the months.
            const auto spread = [&](const char* amount) {
                e.ED_FixBetr->setFocus();
                e.ED_FixBetr->selectAll();
                QTest::keyClicks(e.ED_FixBetr, QLatin1String(amount));
                QTest::mouseClick(e.SB_Berechnen, Qt::LeftButton);
            };
            spread("1200");
            QTest::mouseClick(e.NV_Verteil->Button(QStringLiteral("SAVE")), Qt::LeftButton);
            // The 2400 is spread but not saved. messages is cleared so that only the question on
            // leaving is counted, and No is queued for it.
            spread("2400");
            messages.clear();
            answers = {mrNo};
            QTest::mouseClick(e.NV_Verteil->Button(QStringLiteral("EXIT")), Qt::LeftButton);
            // Up to five rounds of events give the editor time to close after EXIT.
            for (int i = 0; i < 5 && e.isVisible(); ++i)
                QCoreApplication::processEvents();
            EXPECT_FALSE(e.isVisible());
            EXPECT_EQ(messages.size(), 1);
        });
        f.GR_Planung->setFocus();
        if (byMouse) {
            // The double click lands in the middle of the first row's first cell.
            const QRect cell = f.GR_Planung->visualRect(f.GR_Planung->model()->index(0, 0));
            QTest::mouseDClick(f.GR_Planung->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        } else {
            key(f.GR_Planung, Qt::Key_Return);
        }
        ASSERT_TRUE(editor.seen);
        // The list shows the saved plan.
        int fix = -1;
        // The fixed-cost column is found by its field name, ignoring case, not by its position.
        for (int i = 0; i < f.GR_Planung->model()->columnCount(); ++i)
            if (f.GR_Planung->ShownColumn(i)->FieldName.compare(QLatin1String("planfix"), Qt::CaseInsensitive) == 0)
                fix = i;
        ASSERT_GE(fix, 0);
        // The cell shows the saved 1200 with German number formatting, not the unsaved 2400.
        EXPECT_EQ(f.GR_Planung->model()->index(0, fix).data().toString(), QStringLiteral("1.200,00"));
        EXPECT_EQ(planRows(f, "PLANFIX"), std::vector<double>{1200});
        EXPECT_EQ(planRows(f, "PLANVAR"), std::vector<double>{0});
    });
    // The two sums cover 202407 to 202412 and 202501 to 202506, leaving out 202413. Together they
    // equal the saved 1200.
    EXPECT_NEAR(client.value(QStringLiteral("select sum(FIXKOST) from K_AUTOBUCH where KTNR = 'K100' and KOARTNR = 4711 and "
                                            "KOSTENDEF = 'PLAN' and MONAT between 202407 and 202412")).toDouble()
                    + client.value(QStringLiteral("select sum(FIXKOST) from K_AUTOBUCH where KTNR = 'K100' and KOARTNR = 4711 "
                                                  "and KOSTENDEF = 'PLAN' and MONAT between 202501 and 202506")).toDouble(),
                1200, 1e-9);
    }
}

// An operator of a group whose menu line "Plan - Bearbeitung" has a level, every question answered Ja: Ins opens the
// cost-type lookup (and then the period editor) only up to "1", Delete on a plan row asks and deletes the fiscal
// year's plan of the cost type only at "0". Above, nothing opens, nothing is asked and nothing is deleted.
TEST_F(PlanPerAccount, InsertAndDeleteOfACostTypeFollowTheLevelOfTheMenuLine)
{
    struct Case {
        int level;
        bool inserts, deletes;
    };
    // The levels go from 3 down to 0. Insert needs level 1 or lower, and Delete needs 0.
    const Case cases[] = {{3, false, false}, {2, false, false}, {1, true, false}, {0, true, true}};
    vamo::test::GroupOperator op(client);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // The menu is rebuilt for each case with the form's line at that level. useMenu puts back
        // the saved handler first, so the interceptors do not pile up.
        useMenu(vamo::test::menuWithLevels({{QStringLiteral("TFPlanBearbeitung"), c.level}}));
        vamo::test::GroupOperator::enter(*menu);
        messages.clear();
        commands.clear();
        int recht = -1;
        fromMenu([&](TFPlanBearbeitung& f) {
            // The form's right must equal the menu line's level.
            recht = f.GetRecht();
            toAccount(f, "K100");
            key(f.GR_Auswahl, Qt::Key_Return);
            chooseLabel(f.ED_Von, 202407);
            chooseLabel(f.ED_Bis, 202506);
            ASSERT_EQ(f.TA_Plan->RecordCount(), 1);
            f.GR_Planung->setFocus();
            // The lookup would choose 4712, so wherever insert is allowed the editor is opened as
            // well.
            lookupAnswer = QStringLiteral("koartnr=4712");
            key(f.GR_Planung, Qt::Key_Insert);
            // No answer is queued, so a question that is asked is answered Yes.
            key(f.GR_Planung, Qt::Key_Delete);
        });
        EXPECT_EQ(recht, c.level);
        EXPECT_EQ(commands.filter(QStringLiteral("zqGridBtn.dll|")).size(), c.inserts ? 1 : 0);
        EXPECT_EQ(commands.filter(QStringLiteral("ShowPeriodPlanning|")).size(), c.inserts ? 1 : 0);
        EXPECT_EQ(messages.size(), c.deletes ? 1 : 0) << messages.join(u'\n').toStdString();
        // The fiscal year's twelve months go; 202413 and 202507 stay.
        EXPECT_EQ(count("KOSTENDEF = 'PLAN' and KOARTNR = 4711"), c.deletes ? 2 : 14);
    }
}

// A program whose operator was deleted, or whose logon row another computer took over, deletes no plan any more:
// after the question the operator is told, and the year's plan stays.
TEST_F(PlanPerAccount, AProgramThatLostItsLogonRowDeletesNoPlan)
{
    struct Case {
        const char* name;
        // The member function that changes the logon state is called after the plan page is open
        // and before Delete.
        void (vamo::test::GroupOperator::*meanwhile)();
        const char* told;
    };
    const Case cases[] = {{"operator deleted", &vamo::test::GroupOperator::deleteOperator, "STABLE_2781|"},
                          {"taken over", &vamo::test::GroupOperator::takeOverFromAnotherComputer, "STABLE_2782|"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vamo::test::GroupOperator op(client);
        useMenu(vamo::test::menuWithLevels({{QStringLiteral("TFPlanBearbeitung"), 0}}));
        vamo::test::GroupOperator::enter(*menu);
        // The operator must hold the logon row before the change, otherwise the case would test
        // nothing.
        ASSERT_TRUE(op.takeLogonRow());
        messages.clear();
        fromMenu([&](TFPlanBearbeitung& f) {
            toAccount(f, "K100");
            key(f.GR_Auswahl, Qt::Key_Return);
            (op.*c.meanwhile)();
            f.GR_Planung->setFocus();
            key(f.GR_Planung, Qt::Key_Delete);
        });
        // Two messages are expected: the delete question, answered Yes, and then the notice that
        // matches the case.
        ASSERT_EQ(messages.size(), 2) << messages.join(u'\n').toStdString();
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("KOSTENSTELLEN_001|"))) << messages[0].toStdString();
        EXPECT_TRUE(messages[1].startsWith(QLatin1String(c.told))) << messages[1].toStdString();
        EXPECT_EQ(count("KOSTENDEF = 'PLAN' and KOARTNR = 4711"), 14);
    }
}

} // namespace
