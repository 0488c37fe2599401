// The pure rules of line entry: new-row dates, date completion and its period rules, the row check and the keys.
#include "postings/journal/DateCompletion.h"
#include "postings/journal/KeyRules.h"
#include "postings/journal/NewRowDefaults.h"
#include "postings/journal/RowCheck.h"

#include <gtest/gtest.h>

using namespace vamo::postings::journal;
using vamo::ktools::FiscalYearSettings;

namespace {
const FiscalYearSettings kYear = FiscalYearSettings::forStart(2024, 1, 3);
const FiscalYearSettings kJulyYear = FiscalYearSettings::forStart(2024, 7, 1);
} // namespace

// Each case feeds newRowDate the fiscal year, VonGJahr, AKTPER, an optional snapshot date and the
// AbgerechBis date, and expects the date a new row starts with. For example, with AKTPER 3 the
// period starts on 1 March; if AbgerechBis is 31 March, that month is closed, so the new row moves
// to 1 April.
TEST(JournalNewRow, PostingDateRules)
{
    struct {
        const char* name;
        FiscalYearSettings fy;
        QDate von;
        int aktper;
        // Empty means there is no snapshot row; the "no snapshot" case then falls back to the day
        // after AbgerechBis.
        std::optional<QDate> snapshot;
        // A default QDate is invalid and stands for "nothing closed yet".
        QDate closed;
        QDate expected;
    } cases[] = {
        {"period start when VonGJahr is not after it", kYear, {2024, 1, 1}, 3, QDate(2024, 8, 8), {2024, 2, 29}, {2024, 3, 1}},
        {"period 13: the fiscal year's first month", kJulyYear, {2024, 7, 1}, 13, {}, {}, {2024, 7, 1}},
        {"period 13 of a January year: its January", kYear, {2024, 1, 1}, 13, {}, {}, {2024, 1, 1}},
        {"AKTPER empty: first open period", kYear, {2024, 1, 1}, 0, {}, {}, {2024, 3, 1}},
        {"VonGJahr after the period start: snapshot row", kYear, {2024, 3, 15}, 3, QDate(2024, 8, 8), {2024, 2, 29}, {2024, 8, 8}},
        {"no snapshot: day after AbgerechBis", kYear, {2024, 3, 15}, 3, {}, {2024, 2, 29}, {2024, 3, 1}},
        {"nothing else: first day of period 1", kJulyYear, {2024, 7, 15}, 1, {}, {}, {2024, 7, 1}},
        // A month closed after the current period was chosen: the day after the closing date.
        {"current period closed meanwhile", kYear, {2024, 1, 1}, 3, {}, {2024, 3, 31}, {2024, 4, 1}},
        {"snapshot row in a closed month", kYear, {2024, 3, 15}, 3, QDate(2024, 2, 10), {2024, 2, 29}, {2024, 3, 1}},
        {"period 13 keeps its date", kYear, {2024, 1, 1}, 13, {}, {2024, 3, 31}, {2024, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The braces build the input in field order: year, VonGJahr, AKTPER, snapshot, closing
        // date.
        EXPECT_EQ(newRowDate({c.fy, c.von, c.aktper, c.snapshot, c.closed}), c.expected);
    }
}

// Document numbers are incremented as decimal text, and an empty number starts at 1. Incrementing
// "9999999999" must give eleven digits, so the count must not be limited to a 32-bit int.
// postingMonat yields year*100+month; period 13 replaces the month with 13.
TEST(JournalNewRow, DocumentNumberAndPostingMonth)
{
    EXPECT_EQ(nextDocumentNumber(QStringLiteral("41")), QStringLiteral("42"));
    EXPECT_EQ(nextDocumentNumber(QString()), QStringLiteral("1"));
    EXPECT_EQ(nextDocumentNumber(QStringLiteral("9999999999")), QStringLiteral("10000000000"));
    EXPECT_EQ(postingMonat(kYear, 3, QDate(2024, 5, 17)), 202405);
    EXPECT_EQ(postingMonat(kYear, 13, QDate(2024, 5, 17)), 202413);
    // The July year runs into 2025, so its period 13 is numbered 202513 even though the date lies
    // in 2024.
    EXPECT_EQ(postingMonat(kJulyYear, 13, QDate(2024, 8, 1)), 202513); // the end year of the fiscal year
}

// Typed text follows the dd.mm.yyyy mask. Blank parts are filled from the period start, 1 March
// 2024.
TEST(JournalDateCompletion, Texts)
{
    const QDate periodStart(2024, 3, 1);
    struct {
        const char* typed;
        // A two-digit year counts whether it sits at the left or the right of the four year
        // places.
        const char* text; // empty: no valid date
    } cases[] = {
        {"15.05.2024", "15.05.2024"},
        {"15.  .2024", "15.03.2024"}, // blank month: the period's month
        {"15.05.    ", "15.05.2024"}, // blank year: the period's year
        {"15.05.07  ", "15.05.2007"}, // a two-digit year
        {"15.05.  07", "15.05.2007"},
        {"15.  .    ", "15.03.2024"},
        {"15/05/2024", "15.05.2024"}, // any separator at the mask's places
        {"31.02.2024", ""},
        {"  .05.2024", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const CompletedDate done = completeDateText(QString::fromLatin1(c.typed), periodStart);
        // The first character of the expected text tells whether a valid result is expected. A day
        // that does not exist, such as 31 February, or a blank day gives no date.
        EXPECT_EQ(done.valid(), *c.text != 0);
        if (done.valid()) {
            EXPECT_EQ(done.text, QString::fromLatin1(c.text));
        }
    }
}

// All cases use kYear, whose year runs through 31 December 2024, and most are closed until 29
// February. A date after the year end gets the notice even in period 13. A date on or before the
// closing date is asked about, except in period 13 while the closing stays within the year.
TEST(JournalDateCompletion, PeriodRules)
{
    const QDate closed(2024, 2, 29);
    struct {
        const char* name;
        QDate date;
        QDate closedUntil;
        int aktper;
        DateRule expected;
    } cases[] = {
        {"open month", {2024, 3, 1}, closed, 3, DateRule::Take},
        {"closed month", {2024, 2, 29}, closed, 3, DateRule::AskClosedPeriod},
        {"closed month in period 13", {2024, 2, 1}, closed, 13, DateRule::Take},
        {"after the fiscal year", {2025, 1, 2}, closed, 3, DateRule::NoticeAfterYear},
        {"after the fiscal year in period 13", {2025, 1, 2}, closed, 13, DateRule::NoticeAfterYear},
        {"before the fiscal year, nothing closed", {2023, 12, 31}, {}, 3, DateRule::AskPriorYear},
        {"before the fiscal year in period 13", {2023, 12, 31}, {}, 13, DateRule::Take},
        {"before the fiscal year, closed", {2023, 12, 31}, closed, 3, DateRule::AskClosedPeriod},
        // The year closed to its last month: period 13 still takes the closed months.
        {"year closed to its end", {2024, 12, 15}, {2024, 12, 31}, 3, DateRule::AskClosedPeriod},
        {"year closed to its end in period 13", {2024, 12, 15}, {2024, 12, 31}, 13, DateRule::Take},
        // A month after the year closed: period 13 is closed too.
        {"year closed beyond its end", {2024, 12, 15}, {2025, 1, 31}, 3, DateRule::Closed},
        {"year closed beyond its end in period 13", {2024, 12, 15}, {2025, 1, 31}, 13, DateRule::Closed},
        {"after a year closed beyond its end", {2025, 2, 1}, {2025, 1, 31}, 13, DateRule::NoticeAfterYear},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The argument order (date, year, closing date, AKTPER) differs from the order of the
        // struct fields.
        EXPECT_EQ(postingDateRule(c.date, kYear, c.closedUntil, c.aktper), c.expected);
    }
}

// rowCheckLines returns the check messages in a fixed order: account, cost type, counter account
// for MU/MS rows, then amount.
TEST(JournalRowCheck, Lines)
{
    // The fields run origin, account, cost type, posting month, counter account, amount. A missing
    // origin suppresses the other checks.
    const PostingRow good{"M", "K100", 4711, 202403, "", 10};
    struct {
        const char* name;
        PostingRow row;
        QStringList lines;
    } cases[] = {
        {"complete", good, {}},
        {"no origin (the account is not checked then)", {"", "", 4711, 202403, "", 10}, {"-Die Herkunft fehlt noch!"}},
        {"no account", {"M", " ", 4711, 202403, "", 10}, {"-Kostenstelle oder Kostenträger fehlt."}},
        {"no cost type", {"M", "K100", 0.5, 202403, "", 10}, {"-Kostenart fehlt."}},
        {"no date", {"M", "K100", 4711, 0, "", 10}, {"-Datum prüfen."}},
        {"MU without counter account",
         {"MU", "K100", 4711, 202403, "", 10},
         {"-Bei Statistik und Umbuchungen bitte Gegen-Kostenstelle oder Kostenträger angeben."}},
        {"MS with counter account", {"MS", "K100", 4711, 202403, "K200", 10}, {}},
        {"no amount", {"M", "K100", 4711, 202403, "", 0.0009}, {"-Sie haben keinen Betrag angegeben."}},
        {"several", {"MS", "", 0, 202403, "", -0.0001},
         {"-Kostenstelle oder Kostenträger fehlt.", "-Kostenart fehlt.",
          "-Bei Statistik und Umbuchungen bitte Gegen-Kostenstelle oder Kostenträger angeben.",
          "-Sie haben keinen Betrag angegeben."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rowCheckLines(c.row), c.lines);
    }
}

// The fields are: column, editor open, cost type, account, side, amount text, origin, counter
// account. "KTNR" in capitals still expects Lookup.
TEST(JournalKeys, Enter)
{
    struct {
        const char* name;
        EnterInput in;
        EnterAction expected;
    } cases[] = {
        {"cost type missing", {"koartnr", false, 0, "K100", "S", "1", "M", ""}, EnterAction::Lookup},
        {"cost type missing, editor open", {"koartnr", true, 0, "K100", "S", "1", "M", ""}, EnterAction::Tab},
        {"account missing", {"KTNR", false, 4711, "", "S", "1", "M", ""}, EnterAction::Lookup},
        {"side missing", {"kzsh", true, 4711, "K100", "", "1", "M", ""}, EnterAction::DropDown},
        {"amount zero", {"betrag", false, 4711, "K100", "S", "0,00", "M", ""}, EnterAction::AmountMissing},
        {"amount on a manual row", {"betrag", false, 4711, "K100", "S", "12,50", "M", ""}, EnterAction::SkipToLast},
        {"grouped amount", {"betrag", false, 4711, "K100", "S", "1.234,50", "M", ""}, EnterAction::SkipToLast},
        {"amount no number", {"betrag", false, 4711, "K100", "S", "1e999", "M", ""}, EnterAction::AmountMissing},
        {"amount letters", {"betrag", false, 4711, "K100", "S", "12abc", "M", ""}, EnterAction::AmountMissing},
        {"amount on a reposting", {"betrag", false, 4711, "K100", "S", "12,50", "MU", ""}, EnterAction::Tab},
        {"counter account missing", {"gktnr", false, 4711, "K100", "S", "1", "MU", ""}, EnterAction::Lookup},
        {"text", {"butext", false, 0, "", "", "0", "M", ""}, EnterAction::Tab},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(enterAction(c.in), c.expected);
    }
}

// The arguments are two flags, the column name and the origin. On a counter-account column, M
// beeps while MS gets a lookup.
TEST(JournalKeys, FunctionKeysAndF7)
{
    EXPECT_EQ(functionKeyAction(false, false, QStringLiteral("BuDatum"), QStringLiteral("E")), F2Action::DropDown);
    EXPECT_EQ(functionKeyAction(true, false, QStringLiteral("ktnr"), QStringLiteral("E")), F2Action::None);
    EXPECT_EQ(functionKeyAction(true, true, QStringLiteral("ktnr"), QStringLiteral("M")), F2Action::Lookup);
    EXPECT_EQ(functionKeyAction(false, true, QStringLiteral("gktnr"), QStringLiteral("M")), F2Action::Beep);
    EXPECT_EQ(functionKeyAction(false, true, QStringLiteral("gktnr"), QStringLiteral("MS")), F2Action::Lookup);

    // The second flag marks a read-only column (the document number). The third, when false, hides
    // the column; both hidden columns here have it false.
    const std::vector<ColumnInfo> columns{{"herkunft"}, {"budatum"}, {"ktnr"},  {"koartnr"},
                                          {"belegnr", true}, {"butext"}, {"kzsh"}, {"betrag"},
                                          {"belegart", true, false}, {"gegenkto", false, false}, {"gktnr"}};
    EXPECT_EQ(f7Move(columns, 3, QStringLiteral("M")).column, 5); // past the read-only document number
    const F7Move fromAmount = f7Move(columns, 7, QStringLiteral("M"));
    // From the amount at index 7, the move skips the hidden columns 8 and 9 and lands on index 10.
    EXPECT_EQ(fromAmount.column, 10); // hidden columns skipped, the last one not tested
    EXPECT_TRUE(fromAmount.becomesEnter);
    EXPECT_FALSE(f7Move(columns, 1, QStringLiteral("M")).becomesEnter);
    // On an MU row, even the move from the last column becomes Enter.
    EXPECT_TRUE(f7Move(columns, 10, QStringLiteral("MU")).becomesEnter);
}

// At position 0, k and t are upper-cased. After "K1" a letter or space is refused, but after "T1"
// a letter passes. QChar(8) passes unchanged.
TEST(JournalKeys, AccountCharacters)
{
    EXPECT_EQ(accountKeyPress(u'k', 0, QString()), QChar(u'K'));
    EXPECT_EQ(accountKeyPress(u't', 0, QString()), QChar(u'T'));
    EXPECT_EQ(accountKeyPress(u'5', 1, QStringLiteral("K")), QChar(u'5'));
    EXPECT_FALSE(accountKeyPress(u'a', 2, QStringLiteral("K1")).has_value());
    EXPECT_FALSE(accountKeyPress(u' ', 1, QStringLiteral("K")).has_value());
    EXPECT_EQ(accountKeyPress(u'a', 2, QStringLiteral("T1")), QChar(u'a')); // cost objects take letters
    EXPECT_EQ(accountKeyPress(QChar(8), 2, QStringLiteral("K1")), QChar(8));

    EXPECT_EQ(accountPrefix(QStringLiteral("k100"))->text, QStringLiteral("K100"));
    // An unknown first character is replaced by K, and a prefix starting with T gives no
    // correction.
    EXPECT_EQ(accountPrefix(QStringLiteral("x"))->text, QStringLiteral("K"));
    EXPECT_FALSE(accountPrefix(QStringLiteral("T9")).has_value());
    // The prefix rule covers the account column on M rows. It covers the counter account only on
    // MU.
    EXPECT_TRUE(prefixRuleApplies(QStringLiteral("ktnr"), QStringLiteral("M")));
    EXPECT_FALSE(prefixRuleApplies(QStringLiteral("gktnr"), QStringLiteral("M")));
    EXPECT_TRUE(prefixRuleApplies(QStringLiteral("gktnr"), QStringLiteral("MU")));
}
