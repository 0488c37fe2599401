// The quantity editor of one activity relation on the activity client: the calculation table, the periods of the
// fiscal year by their exact month, the save of 13 kind-L rows in one transaction with the presets row, and a
// captured activity type whose actual quantities come from the ident postings and stay untouched.
#include "framework/controls/TsEdit.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/db/TsDatabase.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/table/Locking.h"
#include "framework/table/TsTable.h"
#include "postings/mengen/QuantityCalc.h"
#include "postings/mengen/TKMengenProPeriode.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "tests/TestApplication.h"
#include "../closing/ClosingMenu.h"
#include "../plan/ActivityClient.h"
#include "../plan/GridCellTyping.h"
#include "tests/TestApplication.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <array>
#include <memory>

using vamo::postings::mengen::asksClearOthers;
using vamo::postings::mengen::calculateQuantities;
using vamo::postings::mengen::PeriodQuantity;
using vamo::postings::mengen::QuantityInput;
using vamo::postings::mengen::TKMengenProPeriode;
using Periods = vamo::postings::mengen::PeriodQuantities;

namespace {

// One row of the calculation table: the quantity decimals, the method letter, the 1-based period
// range von..bis, a total given as both plan and actual, and the value each period of the range
// must hold. Distributing 100 over 1..12 gives 8.33 per period, expected as 8 with 0 decimals and
// 8.33 with 2; 10 over 3..5 gives 3.33, expected as 3; -10 over 1..4 gives -2.5, expected as -2;
// 'Z' puts the whole 7.5 into each period of 2..4.
struct CalcCase {
    int decimals;
    char method;
    int von, bis;
    double total;
    double each; // every period of the range
};

TEST(PeriodQuantitiesCalc, DistributesAndAssignsByTheQuantityDecimals)
{
    const CalcCase cases[] = {
        {0, 'V', 1, 12, 100, 8}, {2, 'V', 1, 12, 100, 8.33}, {0, 'V', 3, 5, 10, 3}, {2, 'Z', 2, 4, 7.5, 7.5}, {0, 'V', 1, 4, -10, -2},
    };
    for (const CalcCase& c : cases) {
        Periods p;
        // Every period starts at plan 5 and actual 6, so a period the calculation leaves alone
        // still shows these values.
        for (PeriodQuantity& q : p)
            q = {5.0, 6.0};
        QuantityInput in;
        in.method = QLatin1Char(c.method);
        in.von = c.von;
        in.bis = c.bis;
        in.plan = c.total;
        in.actual = c.total;
        in.decimals = c.decimals;
        calculateQuantities(p, in);
        // Period i sits at index i - 1. With this input the periods outside the range keep their 5
        // and 6, and period 13 is checked as well.
        for (int i = 1; i <= 13; ++i) {
            const bool inside = i >= c.von && i <= c.bis;
            EXPECT_DOUBLE_EQ(*p[i - 1].plan, inside ? c.each : 5.0) << c.method << c.von << "-" << c.bis << " period " << i;
            EXPECT_DOUBLE_EQ(*p[i - 1].actual, inside ? c.each : 6.0) << c.method << " period " << i;
        }
    }
}

TEST(PeriodQuantitiesCalc, ClearsTheOtherPeriodsButNeverPeriod13AndLeavesCapturedActuals)
{
    Periods p;
    for (PeriodQuantity& q : p)
        q = {5.0, 6.0};
    // Assigning with 'Z' over periods 2..3. Going by the checks below, the plan of 1 lands in the
    // range, the other plans become 0 except period 13, and every actual stays 6.
    QuantityInput in{QLatin1Char('Z'), 2, 3, 1, 2, 0, false, true};
    // A part range such as 2..3 asks whether to clear the other periods; the full range 1..12 does
    // not.
    EXPECT_TRUE(asksClearOthers(2, 3));
    EXPECT_FALSE(asksClearOthers(1, 12));
    calculateQuantities(p, in);
    EXPECT_EQ(p[0], (PeriodQuantity{0.0, 6.0}));
    EXPECT_EQ(p[1], (PeriodQuantity{1.0, 6.0}));
    EXPECT_EQ(p[11], (PeriodQuantity{0.0, 6.0}));
    // Index 12 is period 13, the closing period: it keeps its plan of 5 although the other periods
    // outside the range were cleared.
    EXPECT_EQ(p[12], (PeriodQuantity{5.0, 6.0}));
    in.method = QLatin1Char('M');
    // A fresh set whose periods hold no values, so a calculation that writes nothing leaves the
    // optionals empty.
    Periods q;
    calculateQuantities(q, in);
    EXPECT_FALSE(q[1].plan.has_value()); // manual: the range is not calculated
}

// The fixture builds an activity client, points the global basis definitions at its database and
// loads the data module. It records every message and answers from a queue, and it provides the
// closing menu whose window the command runs from.
class PeriodQuantities : public ::testing::Test {
protected:
    void SetUp() override
    {
        vamo::test::fillActivityClient(client);
        TBasisDefs& defs = BasisDefs();
        defs.Database = &client.db();
        // The client path points into the temporary folder, which lives as long as the fixture.
        defs.SetValue(QStringLiteral("MandPfad"), folder.path() + QLatin1Char('/'));
        defs.SetValue(QStringLiteral("BEDNAME"), QStringLiteral("ADMIN"));
        defs.SetValue(QStringLiteral("BED_PROG"), QStringLiteral("ME-VAMO"));
        defs.SetValue(QStringLiteral("AKTPER"), QString());
        dm.FormAvailable = [](const QString&) { return false; };
        dm.LoadClientSettings();
        // Each message is kept as "key|text". The answer is the next queued one, or mrYes once the
        // queue is empty, so a test queues mrNo before any action that should be answered No.
        setMessageSeam([this](const MessageRequest& m) {
            messages << m.key + u'|' + m.text;
            return answers.isEmpty() ? int(mrYes) : answers.takeFirst();
        });
        menu = std::make_unique<vamo::test::ClosingMenu>();
    }
    // Teardown releases the menu first and clears the global database pointer last, so the global
    // definitions keep no pointer into the client after the fixture is destroyed.
    void TearDown() override
    {
        menu.reset();
        setMessageSeam({});
        BasisDefs().Database = nullptr;
    }

    // Sends the command word as the quantity tree does and drives the editor while it shows modally.
    bool open(const QString& start, const std::function<void(TKMengenProPeriode&)>& drive)
    {
        // An application-wide filter that catches the first Show of a TKMengenProPeriode.
        // ExecuteCommand blocks in the editor's modal loop, so the drive has to run from inside
        // that loop.
        struct Watch : QObject {
            std::function<void(TKMengenProPeriode&)> drive;
            bool seen = false, modal = false;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                auto* form = qobject_cast<TKMengenProPeriode*>(o);
                if (form && e->type() == QEvent::Show && !seen) {
                    seen = true;
                    // The flag tells whether the editor was opened application-modal; it is
                    // checked after the command returns.
                    modal = form->windowModality() == Qt::ApplicationModal;
                    // A zero timer runs the drive once the modal loop is running. The extra event
                    // passes let the form finish loading first.
                    QTimer::singleShot(0, form, [this, form] {
                        for (int i = 0; i < 5; ++i)
                            QCoreApplication::processEvents();
                        drive(*form);
                        // If the drive left the editor open, it is closed here so the modal loop
                        // ends and ExecuteCommand returns.
                        if (form->isVisible())
                            form->close();
                    });
                }
                // The filter only watches, so the Show event still reaches the form.
                return false;
            }
        } watch;
        watch.drive = drive;
        qApp->installEventFilter(&watch);
        // The start value is "key=value" lines joined by CRLF; the call returns once the editor
        // has closed.
        BasisDefs().ExecuteCommand(&menu->window(), nullptr, nullptr, 0, QStringLiteral("ShowPeriodQuantities"), 1, start);
        qApp->removeEventFilter(&watch);
        EXPECT_TRUE(watch.modal);
        return watch.seen;
    }
    // Finds the row by its period number 1..13. A failed Locate is reported, because the read
    // would otherwise come from whatever row is current.
    static QVariant cell(TKMengenProPeriode& f, int period, const char* field)
    {
        EXPECT_TRUE(f.TA_Mengen->Locate(QStringLiteral("perioden"), period));
        return f.TA_Mengen->FieldByName(QLatin1String(field)).Value();
    }
    // Items are zero-based, so the range combos take period minus one. Processing events lets the
    // selection's signals take effect before the next step.
    static void choose(TsEdit* combo, int item)
    {
        combo->SelectItem(item);
        QCoreApplication::processEvents();
    }
    // The save button must exist and be enabled, that is, there must be an edit to post.
    static void save(TKMengenProPeriode& f)
    {
        auto* button = qobject_cast<QToolButton*>(f.NV_Vorgab->Button(QStringLiteral("SAVE")));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // A second editor of the relation, on its own connection and as another operator, shown beside the first.
    std::unique_ptr<TKMengenProPeriode> openBeside(TsDatabase& db, const QString& start)
    {
        const vamo::forms::FormFactory factory = vamo::forms::formClassFactory(QStringLiteral("TKMengenProPeriode"));
        EXPECT_TRUE(factory);
        std::unique_ptr<TKMengenProPeriode> f(qobject_cast<TKMengenProPeriode*>(factory(nullptr, {})));
        EXPECT_NE(f, nullptr);
        f->TA_Vorgab->SetDatabase(&db);
        f->TA_Vorgab->SetLockIdentity(vamo::table::LockIdentity{QStringLiteral("ANNA_VAMO"), QStringLiteral("ANNA"),
                                                                QStringLiteral("PC1"), QDateTime(QDate(2025, 1, 2), QTime(8, 0))});
        f->StartValue = start;
        f->show();
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        return f;
    }
    // Returns the 12 month plans of kind L for K100/1 to K200 in the fiscal year. The range
    // 202407..202506 also contains the number 202413, the previous year's closing key, so that
    // month is excluded.
    std::vector<double> plans()
    {
        std::vector<double> out;
        for (const QVariantList& r : client.rows(QStringLiteral("select PLANMENGE from K_MENGEN where SATZART = 'L' and KTNR = 'K100' "
                                                                "and LEISTNR = 1 and EMPFKTNR = 'K200' and MONAT between 202407 "
                                                                "and 202506 and MONAT <> 202413 order by MONAT")))
            out.push_back(r[0].toDouble());
        return out;
    }
    // Kind 'I' reads ISTMENGE and any other kind reads PLANMENGE. Rows are ordered by month, then
    // journal number, so two ident postings of one month compare in a fixed order.
    std::vector<std::pair<int, double>> rows(const char* kind, int leistnr)
    {
        std::vector<std::pair<int, double>> out;
        for (const QVariantList& r : client.rows(QStringLiteral("select MONAT, %1 from K_MENGEN where SATZART = ? and KTNR = 'K100' "
                                                                "and LEISTNR = ? and EMPFKTNR = 'K200' order by MONAT, JOURNALNR")
                                                     .arg(QLatin1String(kind[0] == 'I' ? "ISTMENGE" : "PLANMENGE")),
                                                 {QLatin1String(kind), leistnr}))
            out.push_back({r[0].toInt(), r[1].toDouble()});
        return out;
    }

    vamo::test::ClientDb client;
    QTemporaryDir folder;
    // Declared after client, so the data module and its registration are destroyed before the
    // database they use.
    vamo::datamodule::TDM_Vamo dm{BasisDefs(), &client.db()};
    vamo::datamodule::DM_VamoRegistration registration{dm};
    std::unique_ptr<vamo::test::ClosingMenu> menu;
    QStringList messages;
    // Answers to hand out to the next questions; see the message seam in SetUp.
    QList<int> answers;
};

TEST_F(PeriodQuantities, DistributesAndSavesThirteenRowsOfTheFiscalYearOnly)
{
    ASSERT_TRUE(open(QStringLiteral("ktnr=K100\r\nleistnr=1\r\nempfktnr=K200"), [&](TKMengenProPeriode& f) {
        // Activity 1 is not captured, so its actual quantities can be edited.
        EXPECT_TRUE(f.ActualEditable);
        ASSERT_EQ(f.TA_Mengen->RecordCount(), 13);
        // Period 1 is 202407 and period 13 the year's own closing key 202513; 202507 and 202413 are not shown.
        EXPECT_EQ(cell(f, 1, "monat").toInt(), 202407);
        // The seeded plans are the last three digits of their month: 202407 holds 407, 202513
        // holds 513.
        EXPECT_DOUBLE_EQ(cell(f, 1, "planmenge").toDouble(), 407);
        EXPECT_DOUBLE_EQ(cell(f, 13, "planmenge").toDouble(), 513);
        EXPECT_TRUE(cell(f, 2, "planmenge").isNull());
        EXPECT_EQ(cell(f, 13, "monat").toInt(), 202513);
        EXPECT_EQ(f.TA_Mengen->FieldByName(QStringLiteral("perioden")).DisplayText(), QStringLiteral("Per. 13"));
        // Choosing distribute enables the calculate button and locks the grid.
        choose(f.ED_Einstell, 2); // V-Verteilen
        EXPECT_TRUE(f.SB_Berechnen->isEnabled());
        EXPECT_FALSE(f.GR_Meng->isEnabled());
        choose(f.ED_VonPeriode, 0);
        // Items 0 and 11 select periods 1..12, the full range, so no question about the other
        // periods comes up.
        choose(f.ED_BisPeriode, 11);
        f.ED_Planges->setFocus();
        // 100 over 12 periods is 8.33, which is expected below as 8, as in the first calculation
        // case.
        QTest::keyClicks(f.ED_Planges, QStringLiteral("100"));
        QTest::mouseClick(f.SB_Berechnen, Qt::LeftButton);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        for (int p = 1; p <= 12; ++p)
            EXPECT_DOUBLE_EQ(cell(f, p, "planmenge").toDouble(), 8) << p;
        // Period 13 lies outside the range and keeps its seeded 513.
        EXPECT_DOUBLE_EQ(cell(f, 13, "planmenge").toDouble(), 513);
        save(f);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        // The status text carries the change stamp, ending with the operator name ADMIN set in
        // SetUp.
        EXPECT_TRUE(f.StatusText().startsWith(QStringLiteral("Geändert: "))) << f.StatusText().toStdString();
        EXPECT_TRUE(f.StatusText().endsWith(QStringLiteral("/ADMIN"))) << f.StatusText().toStdString();
    }));
    const auto saved = rows("L", 1);
    // 15 rows: the 13 periods of this year, plus the seeded 202413 and 202507, which the save
    // leaves at 413 and 507.
    ASSERT_EQ(saved.size(), 15u); // 13 periods, and 202413 and 202507 of the neighbouring years
    for (const auto& [monat, plan] : saved) {
        if (monat == 202413)
            EXPECT_DOUBLE_EQ(plan, 413);
        else if (monat == 202507)
            EXPECT_DOUBLE_EQ(plan, 507);
        else if (monat == 202513)
            EXPECT_DOUBLE_EQ(plan, 513);
        else
            EXPECT_DOUBLE_EQ(plan, 8) << monat;
    }
    // The save writes exactly one presets row, holding the method V and the total 100.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_LEISTVOR where SATZART = 'L' and KTNR = 'K100' and LEISTNR = 1 "
                                          "and EMPFKTNR = 'K200' and EINSTELL = 'V' and PLANMENGE = 100")).toInt(),
              1);
}

// Two operators on two connections edit the quantities of one relation. B's editor (from the quantity tree) was
// read before A saved period 3: B's first edit takes the lock and shows A's period 3, and B's save writes only
// the periods B typed or calculated.
TEST_F(PeriodQuantities, AnOldScreenOfASecondOperatorKeepsThePeriodTheFirstSaved)
{
    // A presets row with the manual method over periods 1..12 already exists, so each case starts
    // from manual.
    client.exec(QStringLiteral("insert into K_LEISTVOR (SATZART, KTNR, LEISTNR, EMPFKTNR, EINSTELL, VONPERIODE, BISPERIODE) "
                               "values ('L', 'K100', 1, 'K200', 'M', 1, 12)"));
    // A second connection to the same client, for operator A's editor.
    std::unique_ptr<TsDatabase> desk = client.connect();
    const QString start = QStringLiteral("ktnr=K100\r\nleistnr=1\r\nempfktnr=K200");
    const struct Case {
        const char* how;
        // Worked cases. In the typed case, A's 70 in period 3 and B's 80 in period 4 both survive.
        // In the range case, B's 40 over 5..8 gives 10 each, and period 3 keeps A's 70.
        int von, bis; // B's distribution (V) without clearing the others; 0: B types 80 into period 4
        std::array<double, 12> expected;
    } cases[] = {
        {"typed", 0, 0, {30, 30, 70, 80, 30, 30, 30, 30, 30, 30, 30, 30}},
        {"range", 5, 8, {30, 30, 70, 30, 10, 10, 10, 10, 30, 30, 30, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Each case resets the method and reseeds 30 in all 12 months: p from 0 to 5 gives
        // 202407..202412, and p = 6 gives 202501.
        client.exec(QStringLiteral("update K_LEISTVOR set EINSTELL = 'M' where LEISTNR = 1"));
        for (int p = 0; p < 12; ++p)
            client.exec(QStringLiteral("update or insert into K_MENGEN (SATZART, KTNR, LEISTNR, EMPFKTNR, MONAT, JOURNALNR, "
                                       "PLANMENGE, ISTMENGE) values ('L', 'K100', 1, 'K200', ?, 0, 30, 0) "
                                       "matching (SATZART, KTNR, LEISTNR, EMPFKTNR, MONAT, JOURNALNR)"),
                        {p < 6 ? 202407 + p : 202501 + p - 6});
        ASSERT_EQ(plans(), std::vector<double>(12, 30));
        ASSERT_TRUE(open(start, [&](TKMengenProPeriode& b) {
            {
                // A's editor lives only in this block, so it is gone before B edits.
                std::unique_ptr<TKMengenProPeriode> a = openBeside(*desk, start);
                vamo::test::typeIntoCell(*a->GR_Meng, 3 - 1, "planmenge", QStringLiteral("70"));
                // Typing into the grid has to put the presets table into edit, or there is nothing
                // to save.
                ASSERT_TRUE(a->TA_Vorgab->State() == dsEdit);
                auto* button = qobject_cast<QToolButton*>(a->NV_Vorgab->Button(QStringLiteral("SAVE")));
                ASSERT_NE(button, nullptr);
                button->click();
                // Back in browse, A's save went through.
                ASSERT_EQ(a->TA_Vorgab->State(), dsBrowse);
            }
            // Period 3 is 70 in the database, while B's screen was read when it still held 30.
            ASSERT_DOUBLE_EQ(plans()[2], 70);
            if (c.von == 0) {
                vamo::test::typeIntoCell(*b.GR_Meng, 4 - 1, "planmenge", QStringLiteral("80"));
                // B's first edit shows A's 70, although B's editor was read before A saved.
                EXPECT_DOUBLE_EQ(cell(b, 3, "planmenge").toDouble(), 70); // shown once B's edit holds the lock
            } else {
                choose(b.ED_Einstell, 2); // V-Verteilen
                choose(b.ED_VonPeriode, c.von - 1);
                choose(b.ED_BisPeriode, c.bis - 1);
                b.ED_Planges->SetText(QString());
                QTest::keyClicks(b.ED_Planges, QStringLiteral("40"));
                // No to the clear question, so the periods outside 5..8 keep their 30 and A's 70.
                answers = {mrNo}; // the other periods keep their quantities
                QTest::mouseClick(b.SB_Berechnen, Qt::LeftButton);
            }
            // B must be in edit, or the save button would be disabled.
            ASSERT_EQ(b.TA_Vorgab->State(), dsEdit);
            save(b);
            for (int p = 1; p <= 12; ++p)
                EXPECT_DOUBLE_EQ(cell(b, p, "planmenge").toDouble(), c.expected[size_t(p - 1)]) << "B shows period " << p;
        }));
        const std::vector<double> saved = plans();
        EXPECT_EQ(saved, std::vector<double>(c.expected.begin(), c.expected.end()));
    }
    // The check spans both cases.
    EXPECT_TRUE(messages.filter(QStringLiteral("STABLE_2734")).isEmpty()) << messages.join(u'\n').toStdString();
}

// Activity 2 is captured: its actual quantities come from the two ident postings of 202408.
TEST_F(PeriodQuantities, CapturedActivityShowsTheIdentQuantitiesReadOnlyAndSavingKeepsThem)
{
    ASSERT_TRUE(open(QStringLiteral("ktnr=K100\r\nleistnr=2\r\nempfktnr=K200"), [&](TKMengenProPeriode& f) {
        EXPECT_FALSE(f.ActualEditable);
        EXPECT_DOUBLE_EQ(cell(f, 2, "istmenge").toDouble(), 7); // 3 + 4 of the two ident postings
        EXPECT_TRUE(cell(f, 2, "planmenge").isNull());
        choose(f.ED_Einstell, 1); // Z-Zuweisen
        // Item 1 is period 2, so the range 2..2 is a part range and the question about the other
        // periods comes up.
        choose(f.ED_VonPeriode, 1);
        choose(f.ED_BisPeriode, 1);
        QTest::keyClicks(f.ED_Planges, QStringLiteral("12"));
        // An actual total is typed as well, to show it has no effect on a captured activity.
        QTest::keyClicks(f.ED_Istges, QStringLiteral("99"));
        answers = {mrNo}; // the other periods keep their values
        QTest::mouseClick(f.SB_Berechnen, Qt::LeftButton);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("KPERIODENMENGENBEARBEITUNG_101|Werte der anderen Perioden"))) << messages[0].toStdString();
        EXPECT_DOUBLE_EQ(cell(f, 2, "planmenge").toDouble(), 12);
        EXPECT_DOUBLE_EQ(cell(f, 2, "istmenge").toDouble(), 7); // the actual total is ignored
        save(f);
    }));
    // The ident postings keep their 3 and 4.
    EXPECT_EQ(rows("I", 2), (std::vector<std::pair<int, double>>{{202408, 3}, {202408, 4}}));
    // The save writes 13 kind-L rows for activity 2, all with actual 0, because the ident
    // quantities are shown but never written into them.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_MENGEN where SATZART = 'L' and LEISTNR = 2")).toInt(), 13);
    EXPECT_DOUBLE_EQ(client.value(QStringLiteral("select sum(ISTMENGE) from K_MENGEN where SATZART = 'L' and LEISTNR = 2")).toDouble(), 0);
    EXPECT_DOUBLE_EQ(client.value(QStringLiteral("select PLANMENGE from K_MENGEN where SATZART = 'L' and LEISTNR = 2 and MONAT = 202408"))
                         .toDouble(),
                     12);
}

TEST_F(PeriodQuantities, CloseQuestionNoWritesNothingAndAStartValueWithoutReceiverClosesAtOnce)
{
    ASSERT_TRUE(open(QStringLiteral("ktnr=K100\r\nleistnr=1\r\nempfktnr=K200"), [&](TKMengenProPeriode& f) {
        choose(f.ED_Einstell, 1);
        QTest::keyClicks(f.ED_Planges, QStringLiteral("5"));
        QTest::mouseClick(f.SB_Berechnen, Qt::LeftButton);
        // No to the close question drops the calculated quantities.
        answers = {mrNo};
        f.close();
        EXPECT_FALSE(f.isVisible());
    }));
    // The 4 seeded kind-L rows are all that remain, and no presets row was written.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_MENGEN where SATZART = 'L' and LEISTNR = 1")).toInt(), 4);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_LEISTVOR where LEISTNR = 1")).toInt(), 0);
    // The last message is the close question answered with No.
    EXPECT_TRUE(messages.last().startsWith(QStringLiteral("STABLE_2356|"))) << messages.join(u'\n').toStdString();
    // Without a receiver the editor closes without showing anything to fill.
    bool driven = false;
    // The start value has no receiver. The editor closes before the drive could see it shown.
    open(QStringLiteral("ktnr=K100\r\nleistnr=1"), [&](TKMengenProPeriode& f) { driven = f.isVisible(); });
    EXPECT_FALSE(driven);
}

TEST_F(PeriodQuantities, AFailingWriteWritesNothingAndKeepsThePresetsRowInEdit)
{
    // Collects the action errors expected during the test; exactly one is checked at the end.
    const vamo::test::ExpectedActionErrors expectedFailures;
    // The write of period 12 (202506) fails: neither the 13 rows nor the presets row are written.
    client.exec(QStringLiteral("create exception MENGEN_TEST_FEHLER 'Testfehler'"));
    // The trigger fails only when period 12 (202506) is inserted with a plan of 9. A later save
    // with another quantity therefore goes through, which shows the failure was rolled back, not
    // left half written.
    client.db().ExecuteImmediate(QStringLiteral("create trigger MENGEN_TEST_BI for K_MENGEN active before insert position 5 as "
                                                "begin if (new.MONAT = 202506 and new.PLANMENGE = 9) then exception MENGEN_TEST_FEHLER; end"));
    const auto before = rows("L", 1);
    ASSERT_TRUE(open(QStringLiteral("ktnr=K100\r\nleistnr=1\r\nempfktnr=K200"), [&](TKMengenProPeriode& f) {
        choose(f.ED_Einstell, 1); // Z-Zuweisen
        choose(f.ED_VonPeriode, 0);
        choose(f.ED_BisPeriode, 11);
        QTest::keyClicks(f.ED_Planges, QStringLiteral("9"));
        answers = {mrNo};
        QTest::mouseClick(f.SB_Berechnen, Qt::LeftButton);
        // Cleared so that only the messages of the save are counted.
        messages.clear();
        save(f);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QStringLiteral("Testfehler"))) << messages[0].toStdString();
        // The presets row stays in edit or insert, so the operator can correct the quantity and
        // save again.
        EXPECT_TRUE(f.TA_Vorgab->State() == dsEdit || f.TA_Vorgab->State() == dsInsert);
        // Neither the periods before 12 nor the presets row were written: the whole save runs in
        // one transaction.
        EXPECT_EQ(rows("L", 1), before);
        EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_LEISTVOR where LEISTNR = 1")).toInt(), 0);
        // Another quantity goes through.
        messages.clear();
        // With 6 instead of 9 the trigger no longer fires, so this save succeeds.
        f.ED_Planges->SetText(QString());
        QTest::keyClicks(f.ED_Planges, QStringLiteral("6"));
        answers = {mrNo};
        QTest::mouseClick(f.SB_Berechnen, Qt::LeftButton);
        messages.clear();
        save(f);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    }));
    // 13 periods plus the neighbouring years' 202413 and 202507.
    EXPECT_EQ(rows("L", 1).size(), 15u);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_LEISTVOR where LEISTNR = 1")).toInt(), 1);
    // Only the failed save produced an action error.
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

// A total is a number as the operator writes it; a text that is no finite number (typed, or pasted where the keys
// would not take it) is refused with the words a number field gives: no period changes, nothing is asked, and the
// edit keeps the text to be corrected.
TEST_F(PeriodQuantities, ATotalThatIsNoNumberIsRefusedAndChangesNoPeriod)
{
    ASSERT_TRUE(open(QStringLiteral("ktnr=K100\r\nleistnr=1\r\nempfktnr=K200"), [&](TKMengenProPeriode& f) {
        // However the drive ends, the close question drops what is left.
        const struct CloseWithoutSaving {
            QList<int>& answers;
            ~CloseWithoutSaving() { answers = {mrNo}; }
        } closing{answers};
        choose(f.ED_Einstell, 1); // Z-Zuweisen
        choose(f.ED_VonPeriode, 0);
        choose(f.ED_BisPeriode, 11);
        struct Case {
            TsEdit* edit;
            const char* text;
            bool pasted;
        };
        const Case cases[] = {{f.ED_Planges, "nan", true},    {f.ED_Planges, "inf", true},  {f.ED_Planges, "1e999", true},
                              {f.ED_Planges, "7abc", true},   {f.ED_Planges, "1,2,3", false}, {f.ED_Planges, "-", false},
                              {f.ED_Istges, "nan", true}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            // A valid plan total is set before each case, so the case where the actual total is
            // broken is refused for that total alone.
            f.ED_Planges->SetText(QStringLiteral("5"));
            c.edit->SetText(QString());
            c.edit->setFocus();
            if (c.pasted) {
                // Texts such as "nan" or "1e999" are pasted with Ctrl+V, because typing them key
                // by key would not get them into the field.
                QGuiApplication::clipboard()->setText(QString::fromLatin1(c.text));
                QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
                QCoreApplication::sendEvent(c.edit, &paste);
            } else {
                QTest::keyClicks(c.edit, QString::fromLatin1(c.text));
            }
            // The edit must hold the exact text, or the case would test something else.
            ASSERT_EQ(c.edit->QLineEdit::text(), QString::fromLatin1(c.text));
            messages.clear();
            const vamo::test::ExpectedActionErrors refused;
            QTest::mouseClick(f.SB_Berechnen, Qt::LeftButton);
            // The wording a number field gives for a text it cannot read as a number.
            const QString words = QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(QLatin1String(c.text));
            EXPECT_EQ(refused.texts(), QStringList{words});
            // The message arrives with an empty key, and no question about the other periods
            // follows it.
            EXPECT_EQ(messages, QStringList{u'|' + words}); // no question about the other periods
            EXPECT_EQ(c.edit->QLineEdit::text(), QString::fromLatin1(c.text));
            // The grid is unchanged: period 1 still holds its seeded 407, and period 2 is still
            // empty.
            EXPECT_DOUBLE_EQ(cell(f, 1, "planmenge").toDouble(), 407);
            EXPECT_TRUE(cell(f, 2, "planmenge").isNull());
            EXPECT_TRUE(cell(f, 2, "istmenge").isNull());
        }
        f.ED_Istges->SetText(QString());
        f.ED_Planges->SetText(QString());
        // A comma as the decimal separator, read as 1234.5 in each of the 12 periods.
        QTest::keyClicks(f.ED_Planges, QStringLiteral("1234,5"));
        messages.clear();
        QTest::mouseClick(f.SB_Berechnen, Qt::LeftButton);
        for (int p = 1; p <= 12; ++p)
            EXPECT_DOUBLE_EQ(cell(f, p, "planmenge").toDouble(), 1234.5) << p;
        save(f);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    }));
    EXPECT_EQ(plans(), std::vector<double>(12, 1234.5));
}

} // namespace
