// The copy of a cost centre or cost object with its dependants: the statements per choice, the couplings of the
// boxes, plan lines, quantities and allocation rows copied in one transaction, the fiscal-year scope (also of a
// year from July to June), an existing account's plan lines updated, a failing copy that leaves nothing behind,
// and Enter in the number that copies as OK does.
#include "../kostenarten/CostTypeFixture.h"

#include "framework/controls/TsCheck.h"
#include "framework/controls/TsEdit.h"
#include "masterdata/copy/DependantCopy.h"
#include "masterdata/copy/TStammKstKtrKopieren.h"
#include "tests/TestApplication.h"

#include <QRadioButton>
#include <QTest>

using namespace vamo::masterdata;
using vamo::masterdata::test::MasterDataClient;

// Checks the pure helpers of the copy first: which statements dependantSteps builds for each
// choice, when a scope line is due, the account key, the report text and the number check. The
// AccountCopy fixture then adds rows to the demo client around cost centre 3000. Its dialog()
// opens TStammKstKtrKopieren with table, key column, source and number filled in, and the tests
// press its boxes and buttons. They read the result back through NewNumber, ReturnValue, the
// collected messages and counts in the database. AccountCopyFromJuly moves the fiscal year to
// July–June and reloads the settings, so the year scope is checked against a year that does not
// follow the calendar.
TEST(AccountCopySteps, StatementsPerChoice)
{
    // One row per choice: the tables of its steps in their order, and whether a scope line is
    // expected; the empty choice yields neither.
    struct Case {
        DependantChoice choice;
        QStringList tables;
        bool scope;
    } cases[] = {
        {{}, {}, false},
        {{false, true}, {"K_AUTOBUCH"}, true},
        {{true, true, true}, {"K_AUTOBUCH", "K_AUTOBUCH"}, true},
        {{false, false, false, true}, {"K_LEISTVOR"}, false},
        {{false, false, false, true, true, true}, {"K_LEISTVOR", "K_LEISTVOR", "K_MENGEN", "K_LEISTVOR", "K_MENGEN"}, true},
        {{false, false, false, false, true}, {}, true}, // quantities without the activities: none
        {{false, false, false, false, false, false, QStringLiteral("UZa")}, {"K_VERRTAB", "K_VERRTAB", "K_VERRTAB"}, false},
    };
    // The year from 202601 to 202612 is passed to every call; each step's usesPeriod flag shows
    // whether it is bound to that year.
    const vamo::ktools::MonthRange year{202601, 202612, 0};
    for (const Case& c : cases) {
        QStringList tables;
        for (const DependantStep& s : dependantSteps(c.choice, year)) {
            tables << s.table;
            // Every step, whatever its table, must filter on ktnr = :S and carry a :N parameter.
            EXPECT_TRUE(s.select.contains(QStringLiteral("ktnr = :S"))) << s.select.toStdString();
            EXPECT_TRUE(s.select.contains(QStringLiteral(":N"))) << s.select.toStdString();
            // A step takes the period only when currentYear is set and its table is neither
            // K_LEISTVOR nor K_VERRTAB, so activities and allocation rows never take the year.
            EXPECT_EQ(s.usesPeriod, c.choice.currentYear && s.table != QStringLiteral("K_LEISTVOR")
                                        && s.table != QStringLiteral("K_VERRTAB"));
        }
        EXPECT_EQ(tables, c.tables);
        // A scope line is expected whenever plan lines or quantities are chosen, even quantities
        // alone, which give no step, and not for activities or allocation rows alone.
        EXPECT_EQ(!scopeLine(c.choice).isEmpty(), c.scope);
    }
    // The letters come as U, Z and a lowercase a, yet three steps result and their labels follow
    // the fixed order rather than the order in the string.
    const std::vector<DependantStep> kinds =
        dependantSteps({false, false, false, false, false, false, QStringLiteral("UZa")}, year);
    EXPECT_EQ(kinds[0].lineArg, QStringLiteral("Abgrenzung")); // in the order A, Z, R, V, U
    EXPECT_EQ(kinds[2].lineArg, QStringLiteral("Umlage"));
    // A plan-only choice gives exactly one step, the plan lines.
    const DependantStep plan = dependantSteps({false, true}, year).front();
    // Plan lines are matched by JOURNALNR and POSNR besides the account, and only lines with both
    // zero are selected, so the SetUp's posted line with journal 77 never follows.
    EXPECT_TRUE(plan.keyFields.contains(QStringLiteral("JOURNALNR;POSNR")));
    EXPECT_TRUE(plan.select.contains(QStringLiteral("journalnr = 0 and posnr = 0")));
    // A cost centre key gets the prefix K and a cost object key T; the number itself is kept as it
    // stands, quote included.
    EXPECT_EQ(accountKeyOf(QStringLiteral("kst"), QStringLiteral("3000")), QStringLiteral("K3000"));
    EXPECT_EQ(accountKeyOf(QStringLiteral("ktr"), QStringLiteral("A\"1")), QStringLiteral("TA\"1"));
    // Each report line ends in CRLF, the last one too; no lines give an empty text.
    EXPECT_EQ(reportText({QStringLiteral("a"), QStringLiteral("b")}), QStringLiteral("a\r\nb\r\n"));
    EXPECT_EQ(reportText({}), QString());
    // Only a number made of digits alone passes: a leading zero is allowed, letters and a sign are
    // not.
    EXPECT_TRUE(textNumberRangeChecked(QStringLiteral("0100")));
    EXPECT_FALSE(textNumberRangeChecked(QStringLiteral("A1")));
    EXPECT_FALSE(textNumberRangeChecked(QStringLiteral("+10")));
}

namespace {

// Demo client with extra rows for source cost centre 3000, plus the helpers that open and drive
// the copy dialog.
class AccountCopy : public MasterDataClient {
protected:
    void SetUp() override
    {
        MasterDataClient::SetUp();
        // Update or insert keeps one KTR range row per key, whether or not the base data already
        // has it.
        client.exec(QStringLiteral("update or insert into BRQDEF (SATZART, IND1, IND2, IND3, F1, F2, W1, W2, W3, W4) values "
                                   "('TI', 'KTR', '', '', 'Kostenträger', 'KTRNR', '1', '999999999999', '300', '1') "
                                   "matching (SATZART, IND1, IND2, IND3)"));
        // A second surcharge row of 3000, plan lines in the closing period and last year, a posted plan line.
        client.exec(QStringLiteral("insert into K_VERRTAB (KALKNR, VERRTABNR, KZBERECH, KZVERRECH, VERRECHNR, KTNR, KOARTNR) "
                                   "values (1, 2, 'J', 'Z', 1, 'K3000', 4200)"));
        // Month 13 is the closing period of 2026: the copy over all periods takes it, and the
        // current-year copy leaves it behind.
        client.exec(QStringLiteral("insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, FIXKOST, VARKOST) "
                                   "values ('K3000', 4000, 202613, 'PLAN', 0, 0, 1, 1)"));
        // A plan line of March 2025, outside the current year.
        client.exec(QStringLiteral("insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, FIXKOST, VARKOST) "
                                   "values ('K3000', 4000, 202503, 'PLAN', 0, 0, 1, 1)"));
        // Journal 77 and position 1 mark a posted line; no copy may carry it, and it is not among
        // the 24 + 2 plan lines counted later.
        client.exec(QStringLiteral("insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, FIXKOST, VARKOST) "
                                   "values ('K3000', 4000, 202601, 'PLAN', 77, 1, 5, 5)"));
        // Plan lines of an account without a cost centre.
        client.exec(QStringLiteral("insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, FIXKOST, VARKOST) "
                                   "values ('K3500', 4000, 202601, 'PLAN', 0, 0, 99, 99)"));
    }
    // Fills in what the caller of the dialog would set, then returns the shown dialog.
    TStammKstKtrKopieren& dialog(const QString& table, const QString& source, const QString& number)
    {
        auto& d = show<TStammKstKtrKopieren>(QStringLiteral("TStammKstKtrKopieren"));
        d.TableName = table;
        // The key column is the lower-case table name plus nr, so kst gives kstnr, the name that
        // appears in ReturnValue.
        d.KeyColumn = table.toLower() + QStringLiteral("nr");
        d.CaptionWord = QStringLiteral("Konto");
        // These columns are not taken from the source row; ANZZUSCH is set afterwards from the
        // copied surcharge rows, as the first test checks.
        d.LeftOut = QStringLiteral("ANLAGE,ANZZUSCH,ANZVERRECH,ANZVERTEIL,ANZUMLAGE,ANZABGRENZ,UEBBED,UEBDATUM");
        d.SourceNumber = source;
        // An empty text makes the copy draw the next free number from the range.
        d.ED_Nr->SetText(number);
        return d;
    }
    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Reads the first column of the single result row as an integer.
    int count(const QString& sql) { return client.value(sql).toInt(); }
};

// With no number typed, the copy of cost centre 3000 takes 4001 and brings its plan lines and both
// surcharge rows.
TEST_F(AccountCopy, PlanAndSurchargesOf3000)
{
    TStammKstKtrKopieren& d = dialog(QStringLiteral("kst"), QStringLiteral("3000"), QString());
    click(d.CB_mitPlan);
    click(d.CB_Zuschlaege);
    click(d.BT_Start);
    // ASSERT stops the test on a failed copy, and prints the last message to show why.
    ASSERT_EQ(d.NewNumber, QStringLiteral("4001")) << (messages.empty() ? std::string() : messages.back().text.toStdString());
    EXPECT_EQ(d.ReturnValue, QStringLiteral("ModalResult=True\r\nkstnr=4001"));
    // The plan editor's lines of all periods; the posted line stays.
    EXPECT_EQ(count(QStringLiteral("select count(*) from K_AUTOBUCH where KTNR = 'K4001' and KOSTENDEF = 'PLAN'")), 24 + 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from K_AUTOBUCH where KTNR = 'K4001' and JOURNALNR <> 0")), 0);
    // No APLAN line appears under the copy.
    EXPECT_EQ(count(QStringLiteral("select count(*) from K_AUTOBUCH where KTNR = 'K4001' and KOSTENDEF = 'APLAN'")), 0);
    // Two surcharge rows with two numbers of their own; the count on the master row follows.
    EXPECT_EQ(count(QStringLiteral("select count(distinct VERRTABNR) from K_VERRTAB where KTNR = 'K4001' and KZVERRECH = 'Z'")), 2);
    // ANZZUSCH is on the left-out list, yet it holds 2: it is counted from the copied surcharge
    // rows, not taken from the source.
    EXPECT_EQ(count(QStringLiteral("select ANZZUSCH from KST where KSTNR = 4001")), 2);
    ASSERT_FALSE(messages.empty());
    // KKTCPY_131 is the closing report, which lists each copied part on its own CRLF line.
    EXPECT_EQ(messages.back().key, QStringLiteral("KKTCPY_131"));
    EXPECT_TRUE(messages.back().text.contains(QStringLiteral("- Plankosten\r\n   - Zuschlag: \r\n")))
        << messages.back().text.toStdString();
}

// Limited to the current year, the copy leaves the closing period and last year's line behind, and
// with quantities it also brings activities and quantities.
TEST_F(AccountCopy, CurrentYearLeavesTheClosingPeriodAndLastYear)
{
    TStammKstKtrKopieren& d = dialog(QStringLiteral("kst"), QStringLiteral("3000"), QStringLiteral("4100"));
    click(d.RB_AktJahr);
    click(d.CB_mitPlan);
    click(d.CB_Planmenge); // chooses the activities too
    // Quantities without their activities would copy nothing, so the dialog checks the activities
    // box together with them.
    EXPECT_TRUE(d.CB_MitLeistung->isChecked());
    click(d.BT_Start);
    ASSERT_EQ(d.NewNumber, QStringLiteral("4100"));
    // Only the 24 lines from January to December 2026.
    EXPECT_EQ(count(QStringLiteral("select count(*) from K_AUTOBUCH where KTNR = 'K4100' and KOSTENDEF = 'PLAN'")), 24);
    EXPECT_EQ(count(QStringLiteral("select count(*) from K_AUTOBUCH where KTNR = 'K4100' and MONAT in (202613, 202503)")), 0);
    // Activities are not bound to the year: the single activity row of 3000 follows.
    EXPECT_EQ(count(QStringLiteral("select count(*) from K_LEISTVOR where KTNR = 'K4100'")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from K_MENGEN where KTNR = 'K4100'")), 6);
    // The report names the year scope.
    EXPECT_TRUE(messages.back().text.contains(QStringLiteral("des akt. Geschäftsjahres")));
}

// The demo client on a fiscal year from July 2026 to June 2027: its closing key is 202713; 202613 closes the year
// before.
class AccountCopyFromJuly : public AccountCopy {
protected:
    // Moves the fiscal year before adding rows around its edges, then reloads the settings so that
    // dm reports a start of 202607.
    void SetUp() override
    {
        AccountCopy::SetUp();
        client.exec(QStringLiteral("update BRQDEF set W1 = '01.07.2026', W2 = '30.06.2027' where SATZART = 'KO1'"));
        dm->LoadClientSettings();
        // Plan lines inside the year (202701, 202706), just after it (202707), and in its closing
        // key 202713.
        for (const int monat : {202701, 202706, 202707, 202713})
            client.exec(QStringLiteral("insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, FIXKOST, "
                                       "VARKOST) values ('K3000', 4000, ?, 'PLAN', 0, 0, 1, 1)"),
                        {monat});
        // Quantities in the previous closing period, inside the year, after it and in its closing
        // key; of these only 202706 belongs to the year.
        for (const int monat : {202613, 202706, 202707, 202713})
            client.exec(QStringLiteral("insert into K_MENGEN (SATZART, KTNR, LEISTNR, EMPFKTNR, MONAT, JOURNALNR, PLANMENGE, "
                                       "ISTMENGE) values ('L', 'K3000', 1, 'K3100', ?, 0, 7, 0)"),
                        {monat});
    }
    // Collects the distinct months of one account in ascending order, so a whole list can be
    // compared at once.
    QList<int> months(const QString& table, const QString& ktnr)
    {
        QList<int> found;
        for (const QVariantList& row : client.rows(QStringLiteral("select distinct MONAT from ") + table
                                                   + QStringLiteral(" where KTNR = ? order by MONAT"),
                                                   {ktnr}))
            found << row.at(0).toInt();
        return found;
    }
};

// Under a July start, the current-year copy takes only months 202607 to 202706 and neither closing
// period.
TEST_F(AccountCopyFromJuly, CurrentYearIsJulyToJuneWithoutAnyClosingPeriod)
{
    // Guards that the reload took effect; without it the year would still start in January.
    ASSERT_EQ(dm->FiscalYearStartMonat(), 202607);
    TStammKstKtrKopieren& d = dialog(QStringLiteral("kst"), QStringLiteral("3000"), QStringLiteral("4300"));
    click(d.RB_AktJahr);
    click(d.CB_mitPlan);
    click(d.CB_Planmenge);
    click(d.BT_Start);
    ASSERT_EQ(d.NewNumber, QStringLiteral("4300")) << (messages.empty() ? std::string() : messages.back().text.toStdString());
    // July to June; neither the previous year's closing period 202613 nor the year's own 202713 nor July 2027.
    EXPECT_EQ(months(QStringLiteral("K_AUTOBUCH"), QStringLiteral("K4300")),
              (QList<int>{202607, 202608, 202609, 202610, 202611, 202612, 202701, 202706}));
    // Of the four quantity months, only June 2027 lies in the year and outside a closing period.
    EXPECT_EQ(months(QStringLiteral("K_MENGEN"), QStringLiteral("K4300")), (QList<int>{202706}));
}

// Copying onto 3500, whose plan lines exist without a cost centre, updates the matching line
// instead of adding a second one.
TEST_F(AccountCopy, AnAccountsExistingPlanLinesAreUpdated)
{
    TStammKstKtrKopieren& d = dialog(QStringLiteral("kst"), QStringLiteral("3000"), QStringLiteral("3500"));
    click(d.CB_mitPlan);
    click(d.BT_Start);
    ASSERT_EQ(d.NewNumber, QStringLiteral("3500"));
    // There is still one line for 202601 and cost type 4000, so the existing row was updated, not
    // duplicated.
    EXPECT_EQ(count(QStringLiteral("select count(*) from K_AUTOBUCH where KTNR = 'K3500' and MONAT = 202601 and KOARTNR = 4000")), 1);
    // FIXKOST now holds the copied 4000 instead of the 99 it had.
    EXPECT_EQ(count(QStringLiteral("select FIXKOST from K_AUTOBUCH where KTNR = 'K3500' and MONAT = 202601 and KOARTNR = 4000")), 4000);
}

// A failure in one part rolls the whole copy back, and the same dialog can copy once the cause is
// gone.
TEST_F(AccountCopy, AFailingInsertLeavesNothingAndASecondOkWorks)
{
    // Collects the failures reported while it lives; exactly one is expected at the end.
    const vamo::test::ExpectedActionErrors expectedFailures;
    client.exec(QStringLiteral("create exception E_KOPIE_TEST 'kaputt'"));
    // The trigger rejects only allocation rows of K4200, so the retry after the drop goes through.
    client.exec(QStringLiteral("create trigger T_KOPIE_TEST for K_VERRTAB active before insert position 5 as begin "
                               "if (new.KTNR = 'K4200') then exception E_KOPIE_TEST; end"));
    TStammKstKtrKopieren& d = dialog(QStringLiteral("kst"), QStringLiteral("3000"), QStringLiteral("4200"));
    click(d.CB_mitPlan);
    click(d.CB_Zuschlaege);
    click(d.BT_Start);
    EXPECT_TRUE(d.NewNumber.isEmpty());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().key, QStringLiteral("KKTCPY_137"));
    // Neither the master row nor the plan lines remain, although only the allocation insert
    // failed.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KST where KSTNR = 4200")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from K_AUTOBUCH where KTNR = 'K4200'")), 0);
    client.exec(QStringLiteral("drop trigger T_KOPIE_TEST"));
    // The number is still in the edit, so a second OK copies under 4200.
    click(d.BT_Start);
    EXPECT_EQ(d.NewNumber, QStringLiteral("4200"));
    // Both surcharge rows arrive on the retry.
    EXPECT_EQ(count(QStringLiteral("select count(*) from K_VERRTAB where KTNR = 'K4200'")), 2);
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

// A cost object number is text, so letters and a leading zero each make a number of their own.
TEST_F(AccountCopy, ACostObjectUnderATextNumber)
{
    TStammKstKtrKopieren& d = dialog(QStringLiteral("ktr"), QStringLiteral("100"), QStringLiteral("A1"));
    click(d.BT_Start);
    EXPECT_EQ(d.NewNumber, QStringLiteral("A1"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from KTR where KTRNR = 'A1'")), 1);
    // 0100 becomes a new number beside the source 100; it is not taken as the same one.
    TStammKstKtrKopieren& e = dialog(QStringLiteral("ktr"), QStringLiteral("100"), QStringLiteral("0100"));
    click(e.BT_Start);
    EXPECT_EQ(e.NewNumber, QStringLiteral("0100")) << (messages.empty() ? std::string() : messages.back().text.toStdString());
    EXPECT_EQ(count(QStringLiteral("select count(*) from KTR where KTRNR = '0100'")), 1);
}

// Typing a number and pressing Return asks first and then copies, with the same result as OK, for
// both tables and for text numbers.
TEST_F(AccountCopy, ReturnInTheNumberCopiesAsOkDoes)
{
    struct Case {
        const char* table;
        const char* source;
        const char* typed;
        bool withPlanAndSurcharges;
    } cases[] = {{"kst", "3000", "4400", true}, {"ktr", "100", "A1", false}, {"ktr", "100", "0100", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Cleared for each case, so the count of two sees only this case's messages.
        messages.clear();
        TStammKstKtrKopieren& d = dialog(QLatin1String(c.table), QLatin1String(c.source), QString());
        if (c.withPlanAndSurcharges) {
            click(d.CB_mitPlan);
            click(d.CB_Zuschlaege);
        }
        d.ED_Nr->setFocus();
        QTest::keyClicks(d.ED_Nr, QLatin1String(c.typed));
        QTest::keyClick(d.ED_Nr, Qt::Key_Return);
        // The question first, answered with Yes; then the copy with its report.
        ASSERT_EQ(messages.size(), 2u) << (messages.empty() ? std::string() : messages.back().text.toStdString());
        EXPECT_EQ(messages.front().key, QStringLiteral("KSTMCPY_106"));
        EXPECT_EQ(messages.back().key, QStringLiteral("KKTCPY_131")) << messages.back().text.toStdString();
        EXPECT_EQ(d.NewNumber, QLatin1String(c.typed));
        // The key column in ReturnValue follows the table: kstnr or ktrnr.
        EXPECT_EQ(d.ReturnValue, QStringLiteral("ModalResult=True\r\n") + QLatin1String(c.table) + QStringLiteral("nr=")
                                     + QLatin1String(c.typed));
    }
    // After the loop, the cost centre copy shows the same plan lines and surcharge numbers as the
    // OK path of the first test.
    EXPECT_EQ(count(QStringLiteral("select count(*) from K_AUTOBUCH where KTNR = 'K4400' and KOSTENDEF = 'PLAN'")), 24 + 2);
    EXPECT_EQ(count(QStringLiteral("select count(distinct VERRTABNR) from K_VERRTAB where KTNR = 'K4400' and KZVERRECH = 'Z'")), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KTR where KTRNR in ('A1', '0100')")), 2);
}

} // namespace
