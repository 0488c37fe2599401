// The plan-cost editor on a client database with a fiscal year from 07.2024 to 06.2025: it shows the editor's own
// lines of the fiscal year's months, calculates, and saves the presets row and the periods in one transaction;
// lines of other fiscal years, of postings and of other cost kinds stay as they are.
#include "framework/controls/TsCheck.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/TsText.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/db/TsDatabase.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/Locking.h"
#include "framework/table/TsTable.h"
#include "postings/ComboKeys.h"
#include "postings/plan/PlanForms.h"
#include "postings/plan/TKPeriodenPlanung.h"
#include "postings/plan/TPlanVoreinstellungen.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "tests/TestApplication.h"
#include "tests/client/ClientDb.h"
#include "GridCellTyping.h"
#include "tests/TestApplication.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

using namespace vamo::postings::plan;
using vamo::datamodule::DM_VamoRegistration;
using vamo::datamodule::TDM_Vamo;
using vamo::test::ClientDb;

namespace {

const vamo::table::LockIdentity anna{QStringLiteral("ANNA_VAMO"), QStringLiteral("ANNA"), QStringLiteral("PC1"),
                                     QDateTime(QDate(2025, 1, 2), QTime(8, 0))};
const vamo::table::LockIdentity bernd{QStringLiteral("BERND_VAMO"), QStringLiteral("BERND"), QStringLiteral("PC2"),
                                      QDateTime(QDate(2025, 1, 2), QTime(9, 0))};

struct Line {
    int monat;
    double fix;
    double var;
    bool operator==(const Line&) const = default;
};

void PrintTo(const Line& l, std::ostream* os) { *os << l.monat << ": " << l.fix << "/" << l.var; }

class PlanEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        BasisDefs().Database = &client.db();
        client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, W1, W2) values "
                                   "('KO1', '', '', '', '01.07.2024', '30.06.2025')"));
        client.exec(QStringLiteral("insert into K_BASIS (LFDNR, PPLANART, PFIXSAISON, PVARIATOR, PSAISON, PMONATJAHR) "
                                   "values (1, 'V', '', 3, 0, 'J')"));
        client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1) values (100, 'Werk')"));
        client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1) values (200, 'Lager')"));
        client.exec(QStringLiteral("insert into KOART (KOARTNR, BEZEICH1, KZKOSTAUFT, VARIATOR) values (4711, 'Material', '1', 4)"));
        dm = std::make_unique<TDM_Vamo>(BasisDefs());
        registration = std::make_unique<DM_VamoRegistration>(*dm);
        setMessageSeam([this](const MessageRequest& r) {
            shown << r.key + QLatin1Char(':') + r.text;
            return answers.isEmpty() ? int(mrYes) : answers.takeFirst();
        });
        registerPlanForms();
    }
    void TearDown() override
    {
        forms.clear();
        setMessageSeam({});
        registration.reset();
        dm.reset();
        BasisDefs().Database = nullptr;
    }

    // Opens the editor as its callers do and lets its first show load it.
    TKPeriodenPlanung* open(const QString& start, TsDatabase* db = nullptr, const vamo::table::LockIdentity& who = anna)
    {
        const vamo::forms::FormFactory factory = vamo::forms::formClassFactory(QStringLiteral("TKPeriodenPlanung"));
        EXPECT_TRUE(factory);
        auto* form = qobject_cast<TKPeriodenPlanung*>(factory(nullptr, {}));
        EXPECT_NE(form, nullptr);
        forms.emplace_back(form);
        form->TA_PLANVOR->SetLockIdentity(who);
        if (db)
            form->TA_PLANVOR->SetDatabase(db);
        form->StartValue = start;
        form->show();
        for (int i = 0; i < 10 && !form->TA_PLANVOR->Active() && form->isVisible(); ++i)
            QCoreApplication::processEvents();
        return form;
    }
    static QString start(const char* ktnr, const char* koartnr, const char* kostendef)
    {
        return QStringLiteral("ktnr=%1\r\nkoartnr=%2\r\nkostendef=%3\r\n")
            .arg(QLatin1String(ktnr), QLatin1String(koartnr), QLatin1String(kostendef));
    }
    static void type(QWidget* edit, const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, c.unicode(), Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &press);
        }
    }
    // A left click into the middle of a button, as the mouse gives it.
    static void click(QWidget* button)
    {
        const QPointF at(button->width() / 2.0, button->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(button, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(button, &release);
    }
    static void choose(TsEdit* combo, int item)
    {
        combo->SelectItem(item);
        QCoreApplication::processEvents();
    }
    static void save(TKPeriodenPlanung* form)
    {
        auto* button = qobject_cast<QToolButton*>(form->NV_Verteil->Button(QStringLiteral("SAVE")));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        button->click();
    }
    // Types `total` over the whole text of a total's edit, as a user who selected it would.
    static void typeTotal(TsEdit* edit, const char* total)
    {
        QApplication::setActiveWindow(edit->window());
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QLatin1String(total));
        QCoreApplication::processEvents();
    }
    // A types a fixed total for K100/4711, calculates and saves: twelve plan lines stored.
    void storeFixedTotal(TKPeriodenPlanung* a, const char* total)
    {
        typeTotal(a->ED_FixBetr, total);
        QTest::mouseClick(a->SB_Berechnen, Qt::LeftButton);
        save(a);
        ASSERT_EQ(a->TA_PLANVOR->State(), dsBrowse);
        ASSERT_EQ(client.value(QStringLiteral("select PLANFIX from K_PLANVOR")).toDouble(), sStrToFloat(QLatin1String(total)));
        ASSERT_EQ(lines("K100", "PLAN").size(), 12u);
    }
    void line(const char* ktnr, double koartnr, int monat, const char* kostendef, double fix, double var = 0)
    {
        client.exec(QStringLiteral("insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, FIXKOST, VARKOST) "
                                   "values (?, ?, ?, ?, 0, 0, ?, ?)"),
                    {QLatin1String(ktnr), koartnr, monat, QLatin1String(kostendef), fix, var});
    }
    std::vector<Line> lines(const char* ktnr, const char* kostendef, double koartnr = 4711)
    {
        std::vector<Line> out;
        for (const QVariantList& r :
             client.rows(QStringLiteral("select MONAT, FIXKOST, VARKOST from K_AUTOBUCH where KTNR = ? and KOARTNR = ? "
                                        "and KOSTENDEF = ? and JOURNALNR = 0 and POSNR = 0 order by MONAT"),
                         {QLatin1String(ktnr), koartnr, QLatin1String(kostendef)}))
            out.push_back({r[0].toInt(), r[1].toDouble(), r[2].toDouble()});
        return out;
    }
    // The period rows of the form: fixed, variable and total of fiscal period p.
    static std::tuple<QVariant, QVariant, QVariant> period(TKPeriodenPlanung* form, int p)
    {
        EXPECT_TRUE(form->TA_PLAN->Locate(QStringLiteral("perioden"), p));
        return {form->TA_PLAN->FieldByName(QStringLiteral("fixkost")).Value(),
                form->TA_PLAN->FieldByName(QStringLiteral("varkost")).Value(),
                form->TA_PLAN->FieldByName(QStringLiteral("kost")).Value()};
    }


    ClientDb client;
    std::unique_ptr<TDM_Vamo> dm;
    std::unique_ptr<DM_VamoRegistration> registration;
    std::vector<std::unique_ptr<TKPeriodenPlanung>> forms;
    QStringList shown;
    QList<int> answers;
};

TEST_F(PlanEditor, VariatorMethodYearlyCalculatesAndSavesTwelvePlanLinesOfTheFiscalYear)
{
    TKPeriodenPlanung* form = open(start("K100", "4711", "PLAN"));
    ASSERT_TRUE(form->TA_PLANVOR->Active());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Plankosten"));
    // A new presets row filled from the client's presets; the cost type plans fixed and variable separately.
    EXPECT_EQ(form->TA_PLANVOR->State(), dsInsert);
    EXPECT_EQ(form->ED_Einstell->Text(), QStringLiteral("V"));
    EXPECT_EQ(form->ED_Bezug->Text(), QStringLiteral("jährlich"));
    EXPECT_EQ(form->CostSplit, 1);
    EXPECT_EQ(form->LA_KoartAufteil->text(), QStringLiteral("Kostenaufteilung nach Planung"));
    // Period 1 is July of the fiscal year, period 13 the closing period.
    EXPECT_EQ(form->TA_PLAN->RecordCount(), 13);
    EXPECT_TRUE(form->TA_PLAN->Locate(QStringLiteral("perioden"), 1));
    EXPECT_EQ(form->TA_PLAN->FieldByName(QStringLiteral("monat")).AsInteger(), 202407);
    EXPECT_TRUE(form->TA_PLAN->Locate(QStringLiteral("perioden"), 13));
    EXPECT_EQ(form->TA_PLAN->FieldByName(QStringLiteral("monat")).AsInteger(), 202513);
    EXPECT_EQ(form->TA_PLAN->FieldByName(QStringLiteral("perioden")).DisplayText(), QStringLiteral("Per. 13"));

    choose(form->ED_Einstell, 4); // A-Variator
    EXPECT_EQ(form->CostSplit, 2);
    EXPECT_TRUE(form->ED_BetragGes->isEnabled());
    EXPECT_TRUE(form->ED_Variator->isEnabled());
    EXPECT_FALSE(form->ED_FixBetr->isEnabled());
    EXPECT_FALSE(form->GR_Kost->isEnabled());
    form->ED_Variator->SetText(QString());
    type(form->ED_Variator, QStringLiteral("7"));
    EXPECT_DOUBLE_EQ(form->CostTypeVariator, 7);
    // The percentages in the program's number format.
    EXPECT_EQ(form->LA_Var->text(), QStringLiteral("70,00%"));
    EXPECT_EQ(form->LA_Fix->text(), QStringLiteral("30,00%"));
    type(form->ED_BetragGes, QStringLiteral("1000"));
    EXPECT_DOUBLE_EQ(form->TA_PLANVOR->FieldByName(QStringLiteral("PLANVAR")).AsFloat(), 700);
    EXPECT_DOUBLE_EQ(form->TA_PLANVOR->FieldByName(QStringLiteral("PLANFIX")).AsFloat(), 300);
    form->SB_Berechnen->click();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    auto [fix1, var1, kost1] = period(form, 1);
    EXPECT_DOUBLE_EQ(var1.toDouble(), 58.33);
    EXPECT_DOUBLE_EQ(fix1.toDouble(), 25.00);
    EXPECT_DOUBLE_EQ(kost1.toDouble(), 83.33);
    auto [fix13, var13, kost13] = period(form, 13);
    EXPECT_TRUE(fix13.isNull() && var13.isNull() && kost13.isNull());

    save(form);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    EXPECT_EQ(form->TA_PLANVOR->State(), dsBrowse);
    const std::vector<Line> saved = lines("K100", "PLAN");
    ASSERT_EQ(saved.size(), 12u);
    const int monate[] = {202407, 202408, 202409, 202410, 202411, 202412, 202501, 202502, 202503, 202504, 202505, 202506};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(saved[i].monat, monate[i]);
        EXPECT_NEAR(saved[i].fix, 25.00, 1e-9);
        EXPECT_NEAR(saved[i].var, i == 11 ? 58.37 : 58.33, 1e-9);
    }
    const QVariantList preset = client.rows(QStringLiteral("select ERFASART, VARIATOR, KZMONAT, PLANFIX, PLANVAR from K_PLANVOR "
                                                           "where KTNR = 'K100' and KOARTNR = 4711 and KOSTENDEF = 'PLAN'"))
                                    .at(0);
    EXPECT_EQ(preset[0].toString(), QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(preset[1].toDouble(), 7); // the account's own variator stays
    EXPECT_TRUE(preset[2].toString().startsWith(QLatin1Char('J'), Qt::CaseInsensitive));
    EXPECT_DOUBLE_EQ(preset[3].toDouble() + preset[4].toDouble(), 1000);
}

TEST_F(PlanEditor, TotalsShowInTheEditsFormatAndAVariatorPlanKeepsThePresetTotal)
{
    // A presets row of 60 fixed and 40 variable a year: under "A-Variator" the grand total shows as 100 in the
    // edit's own format.
    client.exec(QStringLiteral("insert into K_PLANVOR (KTNR, KOARTNR, KOSTENDEF, ERFASART, VONPERIOD, BISPERIOD, VARIATOR, "
                               "KZMONAT, PLANFIX, PLANVAR) values ('K100', 4711, 'PLAN', 'V', 1, 12, 4, 'J', 60, 40)"));
    TKPeriodenPlanung* form = open(start("K100", "4711", "PLAN"));
    ASSERT_EQ(form->TA_PLANVOR->State(), dsBrowse);
    choose(form->ED_Einstell, 4);
    EXPECT_EQ(form->ED_BetragGes->Text(), QStringLiteral("100,00"));
    // The cost type's variator 4 splits it; Berechnen spreads it over the year, and the save stores it.
    EXPECT_DOUBLE_EQ(form->TA_PLANVOR->FieldByName(QStringLiteral("PLANVAR")).AsFloat(), 40);
    EXPECT_DOUBLE_EQ(form->TA_PLANVOR->FieldByName(QStringLiteral("PLANFIX")).AsFloat(), 60);
    click(form->SB_Berechnen);
    save(form);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    double total = 0;
    for (const Line& l : lines("K100", "PLAN"))
        total += l.fix + l.var;
    EXPECT_NEAR(total, 100, 1e-9);
    EXPECT_EQ(lines("K100", "PLAN").size(), 12u);
    // A variator of 5 typed afterwards splits the same total half and half.
    form->ED_Variator->setFocus();
    form->ED_Variator->selectAll();
    type(form->ED_Variator, QStringLiteral("5"));
    EXPECT_EQ(form->ED_BetragGes->Text(), QStringLiteral("100,00"));
    EXPECT_DOUBLE_EQ(form->TA_PLANVOR->FieldByName(QStringLiteral("PLANVAR")).AsFloat(), 50);
    EXPECT_DOUBLE_EQ(form->TA_PLANVOR->FieldByName(QStringLiteral("PLANFIX")).AsFloat(), 50);

    // The grand total follows typed fixed and variable amounts in the same format.
    TKPeriodenPlanung* other = open(start("K200", "4711", "PLAN"));
    ASSERT_TRUE(other->ED_FixBetr->isEnabled());
    struct Case {
        TsEdit* edit;
        const char* typed;
        const char* total;
    };
    const Case cases[] = {{other->ED_FixBetr, "60", "60,00"}, {other->ED_VarBetr, "40,5", "100,50"}, {other->ED_FixBetr, "1200", "1240,50"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        c.edit->setFocus();
        c.edit->selectAll();
        type(c.edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(other->ED_BetragGes->Text(), QString::fromUtf8(c.total));
    }
}

TEST_F(PlanEditor, OnlyTheFiscalYearsOwnLinesAreShownAndChanged)
{
    line("K100", 4711, 202407, "PLAN", 10);   // period 1
    line("K100", 4711, 202408, "PLAN", 20);   // period 2
    line("K100", 4711, 202513, "PLAN", 5);    // period 13
    line("K100", 4711, 202507, "PLAN", 99);   // July of the next fiscal year
    line("K100", 4711, 202413, "PLAN", 77);   // closing period of the previous fiscal year
    // A posting K200 -> K100 whose counter line is a STAT line on K100/4711 in period 3.
    client.exec(QStringLiteral("insert into K_BUCH (HERKUNFT, BUDATUM, MONAT, KTNR, GKTNR, KOARTNR, KZSH, BETRAG) "
                               "values ('MS', '15.09.2024', 202409, 'K200', 'K100', 4711, 'S', 50)"));
    ASSERT_EQ(client.value(QStringLiteral("select count(*) from K_AUTOBUCH where KTNR = 'K100' and KOSTENDEF = 'STAT' "
                                          "and JOURNALNR <> 0")).toInt(),
              1);

    TKPeriodenPlanung* form = open(start("K100", "4711", "PLAN"));
    EXPECT_EQ(std::get<0>(period(form, 1)).toDouble(), 10);
    EXPECT_EQ(std::get<0>(period(form, 2)).toDouble(), 20);
    EXPECT_TRUE(std::get<0>(period(form, 12)).isNull());
    EXPECT_EQ(std::get<0>(period(form, 13)).toDouble(), 5);

    // Distributing 300 over periods 3..5 without clearing the others; period 2 typed to 0 is deleted on save.
    choose(form->ED_Von, 2);
    choose(form->ED_Bis, 4);
    form->ED_FixBetr->SetText(QStringLiteral("300"));
    answers << mrNo;
    form->SB_Berechnen->click();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("KPLANBEARBEITUNG_101:"))) << shown[0].toStdString();
    shown.clear();
    ASSERT_TRUE(form->TA_PLAN->Locate(QStringLiteral("perioden"), 2));
    form->TA_PLAN->Edit();
    form->TA_PLAN->FieldByName(QStringLiteral("fixkost")).SetAsFloat(0.0004);
    form->TA_PLAN->Post();
    save(form);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    EXPECT_EQ(lines("K100", "PLAN"), (std::vector<Line>{{202407, 10, 0},
                                                        {202409, 100, 0},
                                                        {202410, 100, 0},
                                                        {202411, 100, 0},
                                                        {202413, 77, 0},
                                                        {202507, 99, 0},
                                                        {202513, 5, 0}}));

    // The editor on STAT neither shows nor deletes the posting's line.
    TKPeriodenPlanung* stat = open(start("K100", "4711", "STAT"));
    EXPECT_EQ(stat->windowTitle(), QStringLiteral("Alternativ-Plankosten"));
    EXPECT_TRUE(std::get<0>(period(stat, 3)).isNull());
    choose(stat->ED_Einstell, 2); // V-Verteilen over 1..12
    stat->ED_FixBetr->SetText(QStringLiteral("0"));
    stat->SB_Berechnen->click();
    save(stat);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_AUTOBUCH where KTNR = 'K100' and KOSTENDEF = 'STAT' "
                                          "and JOURNALNR <> 0")).toInt(),
              1);
}

TEST_F(PlanEditor, AFailingWriteLeavesNothingWrittenAndTheRowInEdit)
{
    const vamo::test::ExpectedActionErrors expectedFailures;
    client.exec(QStringLiteral("create exception PLAN_TEST_FEHLER 'Testfehler'"));
    client.db().ExecuteImmediate(QStringLiteral("create trigger PLAN_TEST_BI for K_AUTOBUCH active before insert position 5 as "
                                                "begin if (new.MONAT = 202412 and new.FIXKOST = 100) then exception PLAN_TEST_FEHLER; end"));
    TKPeriodenPlanung* form = open(start("K100", "4711", "PLAN"));
    form->ED_FixBetr->SetText(QStringLiteral("1200"));
    form->SB_Berechnen->click(); // V over the whole year
    save(form);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("Testfehler"))) << shown[0].toStdString();
    EXPECT_TRUE(lines("K100", "PLAN").empty());
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_PLANVOR")).toInt(), 0);
    EXPECT_EQ(form->TA_PLANVOR->State(), dsInsert);

    // Other amounts go through.
    shown.clear();
    form->ED_FixBetr->SetText(QStringLiteral("2400"));
    form->SB_Berechnen->click();
    save(form);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    EXPECT_EQ(lines("K100", "PLAN").size(), 12u);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_PLANVOR")).toInt(), 1);
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

TEST_F(PlanEditor, TheDefaultsFillANewPresetsRowOnly)
{
    client.exec(QStringLiteral("insert into K_PLANVOR (KTNR, KOARTNR, KOSTENDEF, ERFASART, VONPERIOD, BISPERIOD, VARIATOR, "
                               "KZVARIATOR, KZMONAT) values ('K100', 4711, 'PLAN', 'Z', 2, 4, 2, '1', 'M')"));
    TKPeriodenPlanung* form = open(start("K100", "4711", "PLAN"));
    EXPECT_EQ(form->TA_PLANVOR->State(), dsBrowse);
    EXPECT_EQ(form->ED_Einstell->Text(), QStringLiteral("Z"));
    EXPECT_EQ(form->ED_Bezug->Text(), QStringLiteral("monatlich"));
    EXPECT_TRUE(form->CB_Variator->isChecked());
    EXPECT_EQ(form->CostSplit, 2); // the account's own variator
    form->ED_BetragGes->SetText(QString());
    type(form->ED_BetragGes, QStringLiteral("50"));
    EXPECT_EQ(form->TA_PLANVOR->State(), dsEdit);
    save(form);
    const QVariantList kept = client.rows(QStringLiteral("select ERFASART, VONPERIOD, BISPERIOD, VARIATOR, KZMONAT, KZVARIATOR "
                                                         "from K_PLANVOR where KTNR = 'K100'"))
                                  .at(0);
    EXPECT_EQ(kept[0].toString(), QStringLiteral("Z"));
    EXPECT_EQ(kept[1].toInt(), 2);
    EXPECT_EQ(kept[2].toInt(), 4);
    EXPECT_DOUBLE_EQ(kept[3].toDouble(), 2);
    EXPECT_EQ(kept[4].toString().trimmed(), QStringLiteral("M"));
    EXPECT_EQ(kept[5].toString(), QStringLiteral("1"));

    // A new row takes the client's presets, with the cost type's variator.
    TKPeriodenPlanung* other = open(start("K200", "4711", "PLAN"));
    EXPECT_EQ(other->TA_PLANVOR->State(), dsInsert);
    other->ED_FixBetr->SetText(QStringLiteral("12"));
    other->SB_Berechnen->click();
    save(other);
    const QVariantList fresh = client.rows(QStringLiteral("select ERFASART, VONPERIOD, BISPERIOD, VARIATOR, KZMONAT "
                                                          "from K_PLANVOR where KTNR = 'K200'"))
                                   .at(0);
    EXPECT_EQ(fresh[0].toString(), QStringLiteral("V"));
    EXPECT_EQ(fresh[1].toInt(), 1);
    EXPECT_EQ(fresh[2].toInt(), 12);
    EXPECT_DOUBLE_EQ(fresh[3].toDouble(), 4);
    EXPECT_TRUE(fresh[4].toString().startsWith(QLatin1Char('J'), Qt::CaseInsensitive));
}

// A plan without presets row opens with a new one filled from the defaults: closing it untouched asks nothing and
// stores nothing, while a typed fixed total is asked about (answered Nein). The head names a cost centre "Kst.".
TEST_F(PlanEditor, ClosingANewPresetsRowAsksOnlyAfterInput)
{
    const struct {
        const char* typed;
        bool asked;
    } cases[] = {{"", false}, {"12", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        shown.clear();
        answers = {int(mrNo)};
        TKPeriodenPlanung* form = open(start("K200", "4711", "PLAN"));
        ASSERT_EQ(form->TA_PLANVOR->State(), dsInsert);
        EXPECT_TRUE(form->CB_Variator->text().contains(QStringLiteral("Kst.")));
        if (*c.typed) {
            form->ED_FixBetr->setFocus();
            type(form->ED_FixBetr, QString::fromLatin1(c.typed));
        }
        form->close();
        QCoreApplication::processEvents();
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(shown.filter(QStringLiteral("Speichern?")).size(), c.asked ? 1 : 0) << shown.join(u'\n').toStdString();
        EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_PLANVOR where KTNR = 'K200'")).toInt(), 0);
    }
}

// Where the level creates no presets row (2 - Ändern, 3 - Nur Lesen) and the plan has none, the head shows the
// account, the cost type and their names and the calculation shows the defaults a new row would get; nothing takes
// input there, closing asks nothing and nothing is stored.
TEST_F(PlanEditor, APlanWithoutPresetsRowShowsItsHeadWhereTheLevelCreatesNone)
{
    for (const int level : {2, 3}) {
        SCOPED_TRACE(level);
        shown.clear();
        const vamo::forms::FormFactory factory = vamo::forms::formClassFactory(QStringLiteral("TKPeriodenPlanung"));
        ASSERT_TRUE(factory);
        auto* form = qobject_cast<TKPeriodenPlanung*>(factory(nullptr, {}));
        ASSERT_NE(form, nullptr);
        forms.emplace_back(form);
        form->Recht = quint8(level);
        form->StartValue = start("K200", "4711", "PLAN");
        form->show();
        for (int i = 0; i < 10 && !form->TA_PLANVOR->Active() && form->isVisible(); ++i)
            QCoreApplication::processEvents();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(form->TA_PLANVOR->Active());
        EXPECT_TRUE(form->TA_PLANVOR->IsEmpty());
        EXPECT_EQ(form->TX_1->Text().trimmed(), QStringLiteral("K200"));
        EXPECT_EQ(form->TX_1bez->Text().trimmed(), QStringLiteral("Lager"));
        EXPECT_TRUE(form->TX_2->Text().contains(QStringLiteral("4711"))) << form->TX_2->Text().toStdString();
        EXPECT_EQ(form->CT_KoartBez->Text().trimmed(), QStringLiteral("Material"));
        EXPECT_TRUE(form->CB_Variator->text().contains(QStringLiteral("Kst."))) << form->CB_Variator->text().toStdString();
        EXPECT_EQ(form->ED_Von->Text(), QStringLiteral("1"));
        EXPECT_EQ(form->ED_Bis->Text(), QStringLiteral("12"));
        form->ED_BetragGes->setFocus();
        type(form->ED_BetragGes, QStringLiteral("50"));
        form->close();
        QCoreApplication::processEvents();
        EXPECT_FALSE(form->isVisible());
        EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    }
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_PLANVOR where KTNR = 'K200'")).toInt(), 0);
    EXPECT_TRUE(lines("K200", "PLAN").empty());
}

TEST_F(PlanEditor, ASecondOperatorsEditOfThePresetsRowIsRefused)
{
    client.exec(QStringLiteral("insert into K_PLANVOR (KTNR, KOARTNR, KOSTENDEF, ERFASART, VONPERIOD, BISPERIOD) "
                               "values ('K100', 4711, 'PLAN', 'V', 1, 12)"));
    TKPeriodenPlanung* first = open(start("K100", "4711", "PLAN"));
    first->ED_FixBetr->SetText(QStringLiteral("120"));
    first->SB_Berechnen->click();
    ASSERT_EQ(first->TA_PLANVOR->State(), dsEdit);

    std::unique_ptr<TsDatabase> desk = client.connect();
    TKPeriodenPlanung* second = open(start("K100", "4711", "PLAN"), desk.get(), bernd);
    second->ED_FixBetr->SetText(QStringLiteral("240"));
    second->SB_Berechnen->click();
    EXPECT_EQ(second->TA_PLANVOR->State(), dsBrowse);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("STABLE_2734:"))) << shown[0].toStdString();
    EXPECT_FALSE(second->NV_Verteil->ButtonEnabled(QStringLiteral("SAVE")));

    save(first);
    EXPECT_EQ(lines("K100", "PLAN").size(), 12u);
    EXPECT_NEAR(lines("K100", "PLAN").front().fix, 10, 1e-9);
    forms.pop_back();
}

// Two operators on two connections have the same plan open. A saves period 3; B's editor was read before that:
// B's first edit takes the lock and shows A's period 3, and B's save writes only the periods B changed (typed or
// calculated), so A's period stays unless B's own calculation changed it.
TEST_F(PlanEditor, AnOldScreenOfASecondOperatorKeepsThePeriodTheFirstSaved)
{
    client.exec(QStringLiteral("update KOART set KZFIXVAR = 'F' where KOARTNR = 4711"));
    client.exec(QStringLiteral("insert into K_PLANVOR (KTNR, KOARTNR, KOSTENDEF, ERFASART, VONPERIOD, BISPERIOD) "
                               "values ('K100', 4711, 'PLAN', 'M', 1, 12)"));
    std::unique_ptr<TsDatabase> desk = client.connect();
    // How B changes the plan: types 8000 into period 4, or distributes a total over a range (V) without clearing
    // the other periods; the expected fixed amounts of periods 1..12 after both saves.
    const struct Case {
        const char* how;
        int von, bis;
        const char* total;
        std::array<double, 12> expected;
    } cases[] = {
        {"typed", 0, 0, "", {3000, 3000, 7000, 8000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000}},
        {"range", 5, 8, "400", {3000, 3000, 7000, 3000, 100, 100, 100, 100, 3000, 3000, 3000, 3000}},
        {"year", 1, 12, "36000", {3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        client.exec(QStringLiteral("delete from K_AUTOBUCH"));
        client.exec(QStringLiteral("update K_PLANVOR set ERFASART = 'M'"));
        for (int p = 0; p < 12; ++p)
            line("K100", 4711, p < 6 ? 202407 + p : 202501 + p - 6, "PLAN", 3000);
        TKPeriodenPlanung* a = open(start("K100", "4711", "PLAN"));
        TKPeriodenPlanung* b = open(start("K100", "4711", "PLAN"), desk.get(), bernd);

        vamo::test::typeIntoCell(*a->GR_Kost, 3 - 1, "fixkost", QStringLiteral("7000"));
        ASSERT_EQ(a->TA_PLANVOR->State(), dsEdit);
        save(a);
        ASSERT_EQ(lines("K100", "PLAN")[2], (Line{202409, 7000, 0}));

        if (c.von == 0) {
            vamo::test::typeIntoCell(*b->GR_Kost, 4 - 1, "fixkost", QStringLiteral("8000"));
            EXPECT_EQ(std::get<0>(period(b, 3)).toDouble(), 7000); // shown once B's edit holds the lock
        } else {
            choose(b->ED_Einstell, 2); // V-Verteilen
            choose(b->ED_Von, c.von - 1);
            choose(b->ED_Bis, c.bis - 1);
            b->ED_FixBetr->setFocus();
            b->ED_FixBetr->selectAll();
            QTest::keyClicks(b->ED_FixBetr, QLatin1String(c.total));
            if (c.bis - c.von < 11)
                answers << mrNo; // the other periods keep their amounts
            QTest::mouseClick(b->SB_Berechnen, Qt::LeftButton);
        }
        ASSERT_EQ(b->TA_PLANVOR->State(), dsEdit);
        save(b);
        EXPECT_EQ(b->TA_PLANVOR->State(), dsBrowse);
        const std::vector<Line> saved = lines("K100", "PLAN");
        ASSERT_EQ(saved.size(), 12u);
        for (int p = 0; p < 12; ++p)
            EXPECT_DOUBLE_EQ(saved[size_t(p)].fix, c.expected[size_t(p)]) << "period " << p + 1;
        for (int p = 1; p <= 12; ++p)
            EXPECT_DOUBLE_EQ(std::get<0>(period(b, p)).toDouble(), c.expected[size_t(p - 1)]) << "B shows period " << p;
        forms.clear();
    }
    EXPECT_EQ(shown.filter(QStringLiteral("STABLE_2734")).size(), 0) << shown.join(u'\n').toStdString();
}

// Neither editor found a presets row for the plan. A saves May first (its save inserts the row); B's screen was read
// before and its save of June is refused, since the row B would insert is there now. B's editor reads the plan again
// at once, showing A's May beside its own June, and B's next save stores June.
TEST_F(PlanEditor, AnOldScreensRefusedInsertReadsThePlanAgainAndTheNextSaveStores)
{
    const vamo::test::ExpectedActionErrors expectedFailures;
    client.exec(QStringLiteral("update KOART set KZFIXVAR = 'F' where KOARTNR = 4711"));
    client.exec(QStringLiteral("update K_BASIS set PPLANART = 'M'")); // a new presets row: typed by period
    line("K100", 4711, 202505, "PLAN", 5000);
    std::unique_ptr<TsDatabase> desk = client.connect();
    TKPeriodenPlanung* a = open(start("K100", "4711", "PLAN"));
    TKPeriodenPlanung* b = open(start("K100", "4711", "PLAN"), desk.get(), bernd);
    ASSERT_EQ(b->TA_PLANVOR->State(), dsInsert);
    for (TKPeriodenPlanung* form : {a, b})
        form->resize(form->width(), 1200); // every period in sight
    QCoreApplication::processEvents();

    vamo::test::typeIntoCell(*a->GR_Kost, 11 - 1, "fixkost", QStringLiteral("5500"));
    save(a);
    ASSERT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    ASSERT_EQ(lines("K100", "PLAN"), (std::vector<Line>{{202505, 5500, 0}}));

    vamo::test::typeIntoCell(*b->GR_Kost, 12 - 1, "fixkost", QStringLiteral("6600"));
    save(b);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("bereits vorhanden"))) << shown[0].toStdString();
    EXPECT_EQ(std::get<0>(period(b, 11)).toDouble(), 5500);
    EXPECT_EQ(std::get<0>(period(b, 12)).toDouble(), 6600);
    EXPECT_EQ(lines("K100", "PLAN"), (std::vector<Line>{{202505, 5500, 0}}));

    shown.clear();
    save(b);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    EXPECT_EQ(b->TA_PLANVOR->State(), dsBrowse);
    EXPECT_EQ(lines("K100", "PLAN"), (std::vector<Line>{{202505, 5500, 0}, {202506, 6600, 0}}));
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_PLANVOR")).toInt(), 1);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from LOCKING")).toInt(), 0);
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

// Two operators on two connections have the same presets row open (method V, fixed and variable planned apart).
// A types a fixed total, calculates and saves. B's editor was read before that: B's first key in the variable total
// takes the lock and shows the presets as A stored them (the fixed total with them), so B's calculation and save
// start from A's total instead of writing the empty one B had read over A's periods.
TEST_F(PlanEditor, AnOldScreensEditShowsThePresetsTheFirstSavedAndCalculatesFromThem)
{
    client.exec(QStringLiteral("insert into K_PLANVOR (KTNR, KOARTNR, KOSTENDEF, ERFASART, VONPERIOD, BISPERIOD) "
                               "values ('K100', 4711, 'PLAN', 'V', 1, 12)"));
    std::unique_ptr<TsDatabase> desk = client.connect();
    TKPeriodenPlanung* a = open(start("K100", "4711", "PLAN"));
    TKPeriodenPlanung* b = open(start("K100", "4711", "PLAN"), desk.get(), bernd);

    storeFixedTotal(a, "120");
    ASSERT_EQ(lines("K100", "PLAN").front(), (Line{202407, 10, 0}));
    ASSERT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();

    typeTotal(b->ED_VarBetr, "24");
    ASSERT_EQ(b->TA_PLANVOR->State(), dsEdit);
    EXPECT_EQ(sStrToFloat(b->ED_FixBetr->Text()), 120); // shown once B's edit holds the lock
    EXPECT_EQ(sStrToFloat(b->ED_VarBetr->Text()), 24);
    QTest::mouseClick(b->SB_Berechnen, Qt::LeftButton);
    save(b);
    EXPECT_EQ(b->TA_PLANVOR->State(), dsBrowse);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    EXPECT_EQ(client.value(QStringLiteral("select PLANFIX from K_PLANVOR")).toDouble(), 120);
    EXPECT_EQ(client.value(QStringLiteral("select PLANVAR from K_PLANVOR")).toDouble(), 24);
    const std::vector<Line> saved = lines("K100", "PLAN");
    ASSERT_EQ(saved.size(), 12u);
    for (const Line& l : saved) {
        EXPECT_DOUBLE_EQ(l.fix, 10) << l.monat;
        EXPECT_DOUBLE_EQ(l.var, 2) << l.monat;
    }
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from LOCKING where DATEI <> '$BEDIENER$'")).toInt(), 0);
}

// Two operators on two connections have the same presets row open (method V). A types a fixed total of 120,
// calculates and saves. B's editor was read before that and still shows no fixed total: B types 50 into it and
// saves. B's 50 was typed over the old total, not over A's: the save is refused with the conflict's words, the plan
// is read again (A's total and periods shown), A's total and periods stay stored and no lock is left behind.
TEST_F(PlanEditor, ATotalTypedOnAnOldScreenIsRefusedAndThePlanReadAgain)
{
    client.exec(QStringLiteral("insert into K_PLANVOR (KTNR, KOARTNR, KOSTENDEF, ERFASART, VONPERIOD, BISPERIOD) "
                               "values ('K100', 4711, 'PLAN', 'V', 1, 12)"));
    std::unique_ptr<TsDatabase> desk = client.connect();
    TKPeriodenPlanung* a = open(start("K100", "4711", "PLAN"));
    TKPeriodenPlanung* b = open(start("K100", "4711", "PLAN"), desk.get(), bernd);

    storeFixedTotal(a, "120");
    ASSERT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();

    typeTotal(b->ED_FixBetr, "50");
    ASSERT_EQ(b->TA_PLANVOR->State(), dsEdit);
    save(b);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("inzwischen von einem anderen Bediener geändert"))) << shown[0].toStdString();
    EXPECT_EQ(client.value(QStringLiteral("select PLANFIX from K_PLANVOR")).toDouble(), 120);
    const std::vector<Line> stored = lines("K100", "PLAN");
    ASSERT_EQ(stored.size(), 12u);
    for (const Line& l : stored)
        EXPECT_DOUBLE_EQ(l.fix, 10) << l.monat;
    EXPECT_EQ(b->TA_PLANVOR->State(), dsBrowse);
    EXPECT_EQ(sStrToFloat(b->ED_FixBetr->Text()), 120);
    EXPECT_DOUBLE_EQ(std::get<0>(period(b, 1)).toDouble(), 10);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from LOCKING where DATEI <> '$BEDIENER$'")).toInt(), 0);
}

TEST_F(PlanEditor, AnAccrualPlanKeepsNoPresetsOfItsOwnAndWritesCostType0)
{
    TKPeriodenPlanung* bare = open(start("A5", "4711", "PLAN"));
    EXPECT_TRUE(bare->PAN_Plan->isHidden());
    EXPECT_TRUE(bare->TA_PLANVOR->IsEmpty());
    EXPECT_EQ(bare->TA_PLANVOR->State(), dsBrowse);
    bare->close();
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_PLANVOR")).toInt(), 0);

    client.exec(QStringLiteral("insert into K_PLANVOR (KTNR, KOARTNR, KOSTENDEF, ERFASART) values ('A5', 0, 'PLAN', 'Z')"));
    TKPeriodenPlanung* form = open(start("A5", "4711", "PLAN"));
    ASSERT_FALSE(form->TA_PLANVOR->IsEmpty());
    choose(form->ED_Von, 0);
    choose(form->ED_Bis, 11);
    form->ED_FixBetr->SetText(QStringLiteral("5"));
    form->SB_Berechnen->click();
    save(form);
    EXPECT_EQ(lines("A5", "PLAN", 0).size(), 12u);
    EXPECT_TRUE(lines("A5", "PLAN", 4711).empty());
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_PLANVOR")).toInt(), 1);
}

TEST_F(PlanEditor, AlternativePlanWritesOnlyItsOwnKind)
{
    line("K100", 4711, 202407, "PLAN", 10);
    TKPeriodenPlanung* form = open(start("K100", "4711", "APLAN"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Alternativ-Plankosten"));
    EXPECT_TRUE(std::get<0>(period(form, 1)).isNull());
    form->ED_FixBetr->SetText(QStringLiteral("24"));
    form->SB_Berechnen->click();
    save(form);
    EXPECT_EQ(lines("K100", "APLAN").size(), 12u);
    EXPECT_EQ(lines("K100", "PLAN"), (std::vector<Line>{{202407, 10, 0}}));
}

TEST_F(PlanEditor, OpeningAndClosingWithoutChangesLeavesEveryLine)
{
    client.exec(QStringLiteral("insert into K_PLANVOR (KTNR, KOARTNR, KOSTENDEF, ERFASART) values ('K100', 4711, 'PLAN', 'M')"));
    line("K100", 4711, 202407, "PLAN", 10, 2);
    line("K100", 4711, 202507, "PLAN", 99);
    TKPeriodenPlanung* form = open(start("K100", "4711", "PLAN"));
    EXPECT_EQ(form->TA_PLANVOR->State(), dsBrowse);
    EXPECT_FALSE(form->NV_Verteil->ButtonEnabled(QStringLiteral("SAVE")));
    EXPECT_TRUE(form->GR_Kost->isEnabled()); // manual entry
    EXPECT_EQ(std::get<2>(period(form, 1)).toDouble(), 12);
    form->close();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    EXPECT_EQ(lines("K100", "PLAN"), (std::vector<Line>{{202407, 10, 2}, {202507, 99, 0}}));
}

TEST_F(PlanEditor, ManualEntryKeepsTheTotalAndPutsThePresetsRowInEdit)
{
    client.exec(QStringLiteral("update KOART set KZFIXVAR = 'F' where KOARTNR = 4711"));
    client.exec(QStringLiteral("insert into K_PLANVOR (KTNR, KOARTNR, KOSTENDEF, ERFASART) values ('K100', 4711, 'PLAN', 'M')"));
    TKPeriodenPlanung* form = open(start("K100", "4711", "PLAN"));
    EXPECT_EQ(form->CostSplit, 3);
    ASSERT_TRUE(form->TA_PLAN->Locate(QStringLiteral("perioden"), 4));
    form->TA_PLAN->Edit();
    form->TA_PLAN->FieldByName(QStringLiteral("fixkost")).SetAsFloat(40);
    form->TA_PLAN->Post();
    EXPECT_EQ(std::get<2>(period(form, 4)).toDouble(), 40);
    EXPECT_EQ(form->TA_PLANVOR->State(), dsEdit);
    // Closing asks; Yes saves.
    answers << mrYes;
    form->close();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("STABLE_2356:")));
    EXPECT_EQ(lines("K100", "PLAN"), (std::vector<Line>{{202410, 40, 0}}));
}

TEST_F(PlanEditor, AStartValueWithoutItsKeysClosesSilently)
{
    EXPECT_EQ(ShowPeriodPlanning(nullptr, QStringLiteral("ktnr=K100\r\nkoartnr=4711\r\n")), QString());
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_PLANVOR")).toInt(), 0);
}

TEST_F(PlanEditor, PresetsEditTheOneBaseRow)
{
    const vamo::forms::FormFactory factory = vamo::forms::formClassFactory(QStringLiteral("TPlanVoreinstellungen"));
    ASSERT_TRUE(factory);
    std::unique_ptr<TPlanVoreinstellungen> form(qobject_cast<TPlanVoreinstellungen*>(factory(nullptr, {})));
    ASSERT_NE(form, nullptr);
    form->TA_Basis->SetLockIdentity(anna);
    form->show();
    for (int i = 0; i < 10 && !form->TA_Basis->Active(); ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(form->TA_Basis->Active());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Plan Voreinstellungen"));
    EXPECT_EQ(form->ED_Bezug->text(), QStringLiteral("jährlich"));
    EXPECT_EQ(form->ED_Einstell->text(), QStringLiteral("V-Verteilen"));
    choose(form->ED_Einstell, 3);
    choose(form->ED_Bezug, 0);
    EXPECT_EQ(form->TA_Basis->State(), dsEdit);
    qobject_cast<QToolButton*>(form->NV_Verteil->Button(QStringLiteral("SAVE")))->click();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    const QVariantList row = client.rows(QStringLiteral("select LFDNR, PPLANART, PMONATJAHR from K_BASIS")).at(0);
    EXPECT_EQ(row[0].toInt(), 1);
    EXPECT_EQ(row[1].toString(), QStringLiteral("S"));
    EXPECT_EQ(row[2].toString(), QStringLiteral("M"));
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_BASIS")).toInt(), 1);
}

TEST_F(PlanEditor, SeasonalFactorIBelongsToFiscalPeriodI)
{
    client.exec(QStringLiteral("insert into K_SAISON (SAISONNR, BEZEICH, PERIODE1, PERIODE2, GESAMT) values (1, 'Sommer', 10, 30, 40)"));
    TKPeriodenPlanung* form = open(start("K100", "4711", "PLAN"));
    choose(form->ED_Einstell, 3); // S-Saisonfaktoren
    EXPECT_TRUE(form->ED_Saison->isEnabled());
    form->ED_Saison->SetText(QStringLiteral("1"));
    form->ED_VarBetr->SetText(QStringLiteral("400"));
    form->SB_Berechnen->click();
    // Yearly: 400 * 10 / 40 in period 1 (July), the remainder in period 2, the last period with a factor.
    EXPECT_DOUBLE_EQ(std::get<1>(period(form, 1)).toDouble(), 100);
    EXPECT_DOUBLE_EQ(std::get<1>(period(form, 2)).toDouble(), 300);
    EXPECT_DOUBLE_EQ(std::get<1>(period(form, 3)).toDouble(), 0);
    save(form);
    EXPECT_EQ(lines("K100", "PLAN"), (std::vector<Line>{{202407, 0, 100}, {202408, 0, 300}}));
}

TEST_F(PlanEditor, SeasonalWithFixedDistributionAddsUpToTheTotal)
{
    client.exec(QStringLiteral("update K_BASIS set PFIXSAISON = 'V'"));
    client.exec(QStringLiteral("insert into K_SAISON (SAISONNR, BEZEICH, PERIODE1, GESAMT) values (1, 'Jahr', 100, 100)"));
    TKPeriodenPlanung* form = open(start("K100", "4711", "PLAN"));
    choose(form->ED_Einstell, 3); // S-Saisonfaktoren
    ASSERT_TRUE(form->ED_FixBetr->isEnabled());
    form->ED_Saison->SetText(QStringLiteral("1"));
    form->ED_FixBetr->setFocus();
    form->ED_FixBetr->selectAll();
    type(form->ED_FixBetr, QStringLiteral("1000"));
    click(form->SB_Berechnen);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    long cents = 0;
    for (int p = 1; p <= 12; ++p)
        cents += std::lround(std::get<0>(period(form, p)).toDouble() * 100);
    EXPECT_EQ(cents, 100000);
    EXPECT_DOUBLE_EQ(std::get<0>(period(form, 1)).toDouble(), 83.33);
    EXPECT_DOUBLE_EQ(std::get<0>(period(form, 12)).toDouble(), 83.37);
    save(form);
    double stored = 0;
    for (const Line& l : lines("K100", "PLAN"))
        stored += l.fix;
    EXPECT_NEAR(stored, 1000.0, 1e-6);
}

TEST_F(PlanEditor, ARangeEndingBeforeItStartsIsRefused)
{
    line("K100", 4711, 202409, "PLAN", 7, 3);
    TKPeriodenPlanung* form = open(start("K100", "4711", "PLAN"));
    for (const int method : {1, 2}) { // Z-Zuweisen, V-Verteilen
        shown.clear();
        choose(form->ED_Einstell, method);
        ASSERT_TRUE(form->ED_Von->isEnabled());
        choose(form->ED_Von, 4); // 5
        choose(form->ED_Bis, 2); // 3
        form->ED_VarBetr->SetText(QStringLiteral("100"));
        click(form->SB_Berechnen);
        ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("KPLANBEARBEITUNG_130:"))) << shown[0].toStdString();
        // Nothing calculated: the lines as they were, no question about the other periods.
        const auto [fix3, var3, kost3] = period(form, 3);
        EXPECT_DOUBLE_EQ(fix3.toDouble(), 7);
        EXPECT_DOUBLE_EQ(var3.toDouble(), 3);
        for (const int p : {1, 5})
            EXPECT_TRUE(std::get<1>(period(form, p)).isNull()) << p;
    }
}

TEST_F(PlanEditor, EmbeddedWithoutTheCalculationPanelTheGridIsReadOnly)
{
    client.exec(QStringLiteral("insert into K_PLANVOR (KTNR, KOARTNR, KOSTENDEF, ERFASART) values ('K100', 4711, 'PLAN', 'M')"));
    TKPeriodenPlanung* form = open(start("K100", "4711", "PLAN"));
    EXPECT_TRUE(form->GR_Kost->isEnabled());
    form->PAN_Berechnung->hide();
    form->NV_Verteil->hide();
    form->StartValue = start("K200", "4711", "PLAN");
    form->LoadPlan(true);
    EXPECT_FALSE(form->GR_Kost->isEnabled());
    EXPECT_EQ(form->TA_PLAN->FieldByName(QStringLiteral("ktnr")).AsString(), QStringLiteral("K200"));
}

TEST(PlanComboKeys, PageKeysStepHomeAndEndJumpAndTheEndsStay)
{
    TsEdit combo;
    combo.SetButtonStyle(ebsComboList);
    combo.SetItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    combo.SelectItem(0);
    const struct {
        int key;
        int index;
    } steps[] = {{Qt::Key_PageUp, 0},   {Qt::Key_PageDown, 1}, {Qt::Key_PageDown, 2}, {Qt::Key_PageDown, 2},
                 {Qt::Key_Home, 0},     {Qt::Key_End, 2},      {Qt::Key_PageUp, 1}};
    for (const auto& s : steps) {
        EXPECT_TRUE(vamo::postings::ED_ComboKeyDown(combo, s.key));
        EXPECT_EQ(combo.ItemIndex(), s.index) << s.key;
    }
    EXPECT_FALSE(vamo::postings::ED_ComboKeyDown(combo, Qt::Key_A));
    EXPECT_EQ(combo.Text(), QStringLiteral("2"));
}

// The variator and the grand total of a variator plan are numbers as the operator writes them. A text that is no
// finite number (typed, or pasted where the keys would not take it) keeps the split as it was (not a variator or
// total of 0), Berechnen refuses it with the words a number field gives and changes no period, the save stores
// none of it, and the edit keeps the text to be corrected.
TEST_F(PlanEditor, AVariatorOrTotalThatIsNoNumberKeepsTheSplitAndIsRefused)
{
    client.exec(QStringLiteral("insert into K_PLANVOR (KTNR, KOARTNR, KOSTENDEF, ERFASART, VONPERIOD, BISPERIOD, VARIATOR, "
                               "KZMONAT, PLANFIX, PLANVAR) values ('K100', 4711, 'PLAN', 'V', 1, 12, 4, 'J', 60, 40)"));
    TKPeriodenPlanung* form = open(start("K100", "4711", "PLAN"));
    choose(form->ED_Einstell, 4); // A-Variator
    ASSERT_EQ(form->ED_BetragGes->Text(), QStringLiteral("100,00"));
    ASSERT_DOUBLE_EQ(form->CostTypeVariator, 4);
    struct Case {
        TsEdit* edit;
        const char* text;
        bool pasted;
    };
    const Case cases[] = {{form->ED_Variator, "nan", true},    {form->ED_Variator, "inf", true},
                          {form->ED_Variator, "1e999", true},  {form->ED_Variator, "5x", true},
                          {form->ED_Variator, "-", false},     {form->ED_BetragGes, "nan", true},
                          {form->ED_BetragGes, "1e999", true}, {form->ED_BetragGes, "-", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        form->ED_Variator->SetText(QStringLiteral("4"));
        form->ED_BetragGes->SetText(QStringLiteral("100"));
        c.edit->setFocus();
        c.edit->selectAll();
        if (c.pasted) {
            QGuiApplication::clipboard()->setText(QString::fromLatin1(c.text));
            QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
            QCoreApplication::sendEvent(c.edit, &paste);
        } else {
            type(c.edit, QString::fromLatin1(c.text));
        }
        ASSERT_EQ(c.edit->QLineEdit::text(), QString::fromLatin1(c.text));
        EXPECT_DOUBLE_EQ(form->CostTypeVariator, 4);
        EXPECT_EQ(form->LA_Var->text(), QStringLiteral("40,00%"));
        EXPECT_DOUBLE_EQ(form->TA_PLANVOR->FieldByName(QStringLiteral("PLANVAR")).AsFloat(), 40);
        EXPECT_DOUBLE_EQ(form->TA_PLANVOR->FieldByName(QStringLiteral("PLANFIX")).AsFloat(), 60);
        shown.clear();
        const vamo::test::ExpectedActionErrors refused;
        click(form->SB_Berechnen);
        const QString words = QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(QLatin1String(c.text));
        EXPECT_EQ(refused.texts(), QStringList{words});
        EXPECT_EQ(shown, QStringList{u':' + words});
        EXPECT_EQ(c.edit->QLineEdit::text(), QString::fromLatin1(c.text));
        const auto [fix1, var1, kost1] = period(form, 1);
        EXPECT_TRUE(fix1.isNull() && var1.isNull() && kost1.isNull());
    }
    // Saved with a variator that is no number: refused, nothing of it stored.
    {
        const vamo::test::ExpectedActionErrors refused;
        form->ED_Variator->setFocus();
        form->ED_Variator->selectAll();
        QGuiApplication::clipboard()->setText(QStringLiteral("nan"));
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::sendEvent(form->ED_Variator, &paste);
        save(form);
    }
    EXPECT_TRUE(lines("K100", "PLAN").empty());
    const QVariantList preset = client.rows(QStringLiteral("select VARIATOR, PLANFIX, PLANVAR from K_PLANVOR "
                                                           "where KTNR = 'K100' and KOARTNR = 4711 and KOSTENDEF = 'PLAN'"))
                                    .at(0);
    EXPECT_DOUBLE_EQ(preset[0].toDouble(), 4);
    EXPECT_DOUBLE_EQ(preset[1].toDouble(), 60);
    EXPECT_DOUBLE_EQ(preset[2].toDouble(), 40);
    EXPECT_EQ(form->ED_Variator->QLineEdit::text(), QStringLiteral("nan"));
}

// The season of a seasonal plan is a number as the operator writes it; a text that is no number is refused with the
// words an integer field gives and changes no period (not the factors of a season 0).
TEST_F(PlanEditor, ASeasonThatIsNoNumberIsRefused)
{
    client.exec(QStringLiteral("insert into K_SAISON (SAISONNR, BEZEICH, PERIODE1, PERIODE2, GESAMT) values (1, 'Sommer', 10, 30, 40)"));
    TKPeriodenPlanung* form = open(start("K100", "4711", "PLAN"));
    choose(form->ED_Einstell, 3); // S-Saisonfaktoren
    form->ED_VarBetr->SetText(QStringLiteral("400"));
    for (const char* text : {"nan", "1e999", "1x"}) {
        SCOPED_TRACE(text);
        form->ED_Saison->setFocus();
        form->ED_Saison->selectAll();
        QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::sendEvent(form->ED_Saison, &paste);
        ASSERT_EQ(form->ED_Saison->QLineEdit::text(), QString::fromLatin1(text));
        shown.clear();
        const vamo::test::ExpectedActionErrors refused;
        click(form->SB_Berechnen);
        EXPECT_EQ(refused.texts(), QStringList{QStringLiteral("'%1' ist kein gültiger Integerwert").arg(QLatin1String(text))});
        EXPECT_EQ(form->ED_Saison->QLineEdit::text(), QString::fromLatin1(text));
        for (int p : {1, 2, 3})
            EXPECT_TRUE(std::get<1>(period(form, p)).isNull()) << p;
    }
    form->ED_Saison->SetText(QStringLiteral("1"));
    click(form->SB_Berechnen);
    EXPECT_DOUBLE_EQ(std::get<1>(period(form, 1)).toDouble(), 100);
    EXPECT_DOUBLE_EQ(std::get<1>(period(form, 2)).toDouble(), 300);
}

} // namespace
