// The rules of the quantity journal by ident number without a window: the row check, the cell checks with their
// messages verbatim, Enter/F2/F4, the ident column's characters, the posting period and the balance statement.
#include "framework/core/MessageDialog.h"
#include "postings/ident/IdentRules.h"
#include "postings/journal/NewRowDefaults.h"
#include "../journal/JournalClient.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace vamo::postings;
using namespace vamo::postings::ident;
using vamo::datamodule::MasterStatus;
using vamo::test::JournalMessages;

// The tests drive the ident journal's rule functions directly, with no window: the row check, the
// Enter and F2/F4 decisions, the ident column's key handling, journal::postingMonat and the
// balance statements from sumQuantitiesSelect. The cell checks run through checkIdentCell against
// a FakeRow that keeps the row's fields in a QMap and builds a CellCheckContext and
// IdentCheckServices whose lambdas capture the FakeRow. Cell writes and opened lookups therefore
// land back in that same object. JournalMessages collects each shown message and supplies scripted
// answers to questions. The status fields of FakeRow choose what the master data checks report.
TEST(IdentJournalRules, RowCheckLinesInOrder)
{
    // Every field is set and the quantity is 2.5, so the check returns no lines at all.
    IdentRow ok{"M", "K100", 1, 202409, "K400", 2.5};
    EXPECT_TRUE(identRowCheckLines(ok).isEmpty());
    // Every field is empty and the quantity is 0.0005, so five lines come back in a fixed order:
    // origin, leistnr, date, receiver and quantity; a quantity this small counts as none.
    IdentRow none{"", "", 0, 0, "", 0.0005};
    EXPECT_EQ(identRowCheckLines(none),
              (QStringList{"-Die Herkunft fehlt noch!", "-Leistungsart fehlt.", "-Datum prüfen.",
                           "-Empänger-Kostenstelle oder Kostenträger angeben.", "-Sie haben keine Menge angegeben."}));
    // Only the sender is empty, so exactly one line comes back; the negative quantity -3 adds no
    // line, so the sign of a quantity doesn't matter.
    IdentRow noSender{"M", "", 1, 202409, "K400", -3};
    EXPECT_EQ(identRowCheckLines(noSender), QStringList{"-Kostenstelle oder Kostenträger fehlt."});
    // The config carries the row check's message key, the number generator's name and the
    // lockByKey flag.
    EXPECT_EQ(identJournalConfig().rowCheckKey, "kidentbuchen_807");
    EXPECT_EQ(identJournalConfig().generator, "BRQ_VAMO_IDENTBUCH_JOURNALNR");
    EXPECT_TRUE(identJournalConfig().lockByKey);
}

TEST(IdentJournalRules, EnterFunctionKeysAndIdentCharacters)
{
    // menge is held as typed text rather than a number, so parsing the quantity is part of the
    // Enter rule under test.
    struct Case {
        const char* column;
        bool editor;
        double leistnr;
        const char* identnr;
        const char* ktnr;
        const char* empf;
        const char* menge;
        IdentEnter expected;
    };
    // Lookup comes when the column's own value is missing and the editor flag is false; with the
    // editor flag set, the same row gives Tab. On buchmenge, "0", "1e999" and "nan" give
    // QuantityMissing, while "1.234,5" with a thousands dot and a decimal comma counts as a
    // quantity. buchtext gives Tab even on an empty row.
    const Case cases[] = {
        {"leistnr", false, 0, "I1", "K1", "K2", "1", IdentEnter::Lookup},
        {"leistnr", true, 0, "I1", "K1", "K2", "1", IdentEnter::Tab},
        {"leistnr", false, 1, "I1", "K1", "K2", "1", IdentEnter::Tab},
        {"identnr", false, 1, "", "K1", "K2", "1", IdentEnter::Lookup},
        {"ktnr", false, 1, "I1", "", "K2", "1", IdentEnter::Lookup},
        {"empfktnr", false, 1, "I1", "K1", "", "1", IdentEnter::Lookup},
        {"buchmenge", false, 1, "I1", "K1", "K2", "0", IdentEnter::QuantityMissing},
        {"buchmenge", true, 1, "I1", "K1", "K2", "0", IdentEnter::Tab},
        {"buchmenge", false, 1, "I1", "K1", "K2", "1.234,5", IdentEnter::Tab},
        {"buchmenge", false, 1, "I1", "K1", "K2", "1e999", IdentEnter::QuantityMissing}, // no number is no quantity
        {"buchmenge", false, 1, "I1", "K1", "K2", "nan", IdentEnter::QuantityMissing},
        {"buchtext", false, 0, "", "", "", "0", IdentEnter::Tab},
    };
    for (const Case& c : cases) {
        // Several cases share a column, so a failure also needs the loop order to tell them apart.
        SCOPED_TRACE(c.column);
        EXPECT_EQ(identEnterAction({c.column, c.editor, c.leistnr, c.identnr, c.ktnr, c.empf, c.menge}), c.expected);
    }
    using journal::F2Action;
    // According to the comments below, the first argument marks F4 and the second marks the
    // "Manuelle" tab; herkunft and buchdatum drop down, and identnr opens a lookup.
    EXPECT_EQ(identFunctionKeyAction(false, true, "herkunft"), F2Action::DropDown);
    EXPECT_EQ(identFunctionKeyAction(false, true, "buchdatum"), F2Action::DropDown);
    EXPECT_EQ(identFunctionKeyAction(false, true, "identnr"), F2Action::Lookup);
    EXPECT_EQ(identFunctionKeyAction(false, false, "identnr"), F2Action::None); // F2 only on "Manuelle"
    EXPECT_EQ(identFunctionKeyAction(true, false, "ktnr"), F2Action::Lookup);   // F4 on every tab
    // With 0 as the second argument, a typed 'i' is upper-cased; with 1 it passes through
    // unchanged.
    EXPECT_EQ(identKeyPress(u'i', 0), QChar(u'I'));
    EXPECT_EQ(identKeyPress(u'i', 1), QChar(u'i'));
    // A text that doesn't start with 'I', such as "i" or "7", comes back as "I"; a text that
    // already starts with 'I', such as "I" or "I7", gives nullopt, meaning nothing to change.
    EXPECT_EQ(identKeyRelease("i"), std::optional<QString>("I"));
    EXPECT_EQ(identKeyRelease("7"), std::optional<QString>("I"));
    EXPECT_EQ(identKeyRelease("I"), std::nullopt);
    EXPECT_EQ(identKeyRelease("I7"), std::nullopt);
}

TEST(IdentJournalRules, PostingPeriodWithAktper13UsesTheFiscalYearEnd)
{
    // Months are written as yyyymm, so this fiscal year runs from July 2024 to June 2025.
    vamo::ktools::FiscalYearSettings fy;
    fy.startMonat = 202407;
    fy.endMonat = 202506;
    // A posting of August 2024 in the fiscal year July 2024 - June 2025 belongs to its closing period 202513, not to
    // the previous year's 202413.
    EXPECT_EQ(journal::postingMonat(fy, 13, QDate(2024, 8, 15)), 202513);
    // February 2025 lies in the same fiscal year, so it also maps to that year's closing period
    // 202513.
    EXPECT_EQ(journal::postingMonat(fy, 13, QDate(2025, 2, 1)), 202513);
    // With aktper 3, the period is the date's own month: 2024 * 100 + 8 = 202408.
    EXPECT_EQ(journal::postingMonat(fy, 3, QDate(2024, 8, 15)), 202408);
    // An invalid QDate yields 0, which stands for no period.
    EXPECT_EQ(journal::postingMonat(fy, 3, QDate()), 0);
}

TEST(IdentJournalRules, BalanceStatementsLeaveOutClosingPeriodsAndIdentSenders)
{
    // With "L" the statement sums planmenge with no ident filter; with "I" it sums istmenge and
    // leaves out senders whose ktnr starts with 'I'. In the "L" statement, mod(monat, 100) <> 13
    // drops closing periods, because 202513 mod 100 = 13.
    const QString sender = sumQuantitiesSelect("ktnr", "L");
    EXPECT_TRUE(sender.contains("sum(planmenge)"));
    EXPECT_TRUE(sender.contains("ktnr = :wert"));
    EXPECT_FALSE(sender.contains("not starting with 'I'"));
    EXPECT_TRUE(sender.contains("mod(monat, 100) <> 13"));
    EXPECT_TRUE(sumQuantitiesSelect("leistnr", "I").contains("sum(istmenge)"));
    EXPECT_TRUE(sumQuantitiesSelect("leistnr", "I").contains("ktnr not starting with 'I' and leistnr = :wert"));
    EXPECT_TRUE(sumQuantitiesSelect("empfktnr", "I").contains("ktnr not starting with 'I' and empfktnr = :wert"));
    // A column name that isn't one of the accepted ones throws EVamo instead of ending up in the
    // statement text.
    EXPECT_THROW(sumQuantitiesSelect("ktnr; drop table x", "I"), EVamo);
}

namespace {

// A row in memory and recorded services.
struct FakeRow {
    // Keys are lower-case, because rowField, setRowField and openLookup all lower-case the field
    // name before using it.
    QMap<QString, QString> fields;
    QStringList lookups;
    // Left empty, a lookup acts as if it were cancelled and leaves the field as it was.
    QString lookupAnswer; // what a lookup writes into its field
    // These statuses come back for any number asked about, so each case sets the status it wants
    // before running the check.
    MasterStatus accountStatus = vamo::datamodule::msUsable;
    MasterStatus identStatus = vamo::datamodule::msUsable;
    MasterStatus activityStatus = vamo::datamodule::msUsable;

    // With the fiscal year from July 2024 to June 2025, aktper 3 and months closed up to 31 August
    // 2024, a date in August 2024 falls into a closed month.
    CellCheckContext context()
    {
        CellCheckContext c;
        c.fiscalYear.startMonat = 202407;
        c.fiscalYear.endMonat = 202506;
        c.aktper = 3;
        c.abgerechBis = QDate(2024, 8, 31);
        c.rowField = [this](const QString& f) { return fields.value(f.toLower()); };
        c.setRowField = [this](const QString& f, const QString& v) { fields[f.toLower()] = v; };
        // The cost centre and the cost object both report accountStatus, so one status drives both
        // the K cases and the T cases.
        c.checkCostCentre = [this](const QString&, const QString&) { return accountStatus; };
        c.checkCostObject = [this](const QString&, const QString&) { return accountStatus; };
        // A lookup records its field and, when an answer is set, writes that answer as if the
        // operator had picked it.
        c.openLookup = [this](const QString& f) {
            lookups << f;
            if (!lookupAnswer.isEmpty())
                fields[f.toLower()] = lookupAnswer;
        };
        c.switchToPeriod13 = [] {};
        return c;
    }
    IdentCheckServices services()
    {
        IdentCheckServices s;
        s.checkIdent = [this](const QString&) { return identStatus; };
        s.checkActivityType = [this](const QString&) { return activityStatus; };
        // Only ident "1001" has defaults: sender K100 and leistnr "1". Any other ident gives an
        // empty pair, so nothing gets filled.
        s.identDefaults = [](const QString& n) {
            return n == "1001" ? std::pair{QString("K100"), QString("1")} : std::pair{QString(), QString()};
        };
        // Only leistnr "1" has a name, and the ident and leistnr checks copy that name into
        // buchtext.
        s.activityName = [](const QString& n) { return n == "1" ? QString("Fertigungsstunden") : QString(); };
        s.editing = [] { return true; };
        return s;
    }
    // A fresh context and fresh services are built on each call; their lambdas capture this, so
    // the FakeRow must outlive the check.
    CellResult check(const char* field, CellEdit& e) { return checkIdentCell(field, e, context(), services()); }
};

} // namespace

TEST(IdentJournalCells, AccountChecksSenderAndReceiverVerbatim)
{
    struct Case {
        const char* field;
        const char* text;
        MasterStatus status;
        const char* message;
        CellResult result;
    };
    using namespace vamo::datamodule;
    // A message shows the number without its prefix: "K200" gives "200" and "TA1" gives "A1".
    // Lower-case "k" and "t" prefixes are accepted. Receiver messages carry the Empfangs- prefix,
    // and a wrong kind is refused for ktnr but accepted for empfktnr after its message.
    const Case cases[] = {
        {"ktnr", "K200", msDeleteFlag, "Kostenstelle \"200\" hat ein Löschen Kennzeichen!", CellResult::Refused},
        {"ktnr", "K200", msBlocked, "Kostenstelle \"200\" hat ein Sperrkennzeichen!", CellResult::Refused},
        {"ktnr", "k400", msInactive, "Kostenstelle \"400\" ist zum Buchungsdatum nicht aktiv!", CellResult::Refused},
        {"ktnr", "TA1", msBlocked, "Kostenträger \"A1\" hat ein Sperrkennzeichen!", CellResult::Refused},
        {"ktnr", "t9", msDeleteFlag, "Kostenträger \"9\" hat ein Löschen Kennzeichen!", CellResult::Refused},
        {"ktnr", "TA1", msInactive, "Kostenträger \"A1\" ist zum Buchungsdatum nicht aktiv!", CellResult::Refused},
        {"ktnr", "K999", msMissing, "Kostenstelle \"999\" ist nicht angelegt!", CellResult::Refused},
        {"ktnr", "T999", msMissing, "Kostenträger \"999\" ist nicht angelegt!", CellResult::Refused},
        {"ktnr", "X1", msUsable, "Bitte \"K\" für Kostenstelle oder \"T\" für Kostenträger angeben!", CellResult::Refused},
        {"ktnr", "K100", msUsable, "", CellResult::Accepted},
        {"empfktnr", "K200", msDeleteFlag, "Empfangs-Kostenstelle \"200\" hat ein Löschen Kennzeichen!", CellResult::Refused},
        {"empfktnr", "K300", msBlocked, "Empfangs-Kostenstelle \"300\" hat ein Sperrkennzeichen!", CellResult::Refused},
        {"empfktnr", "K400", msInactive, "Empfangs-Kostenstelle \"400\" ist zum Buchungsdatum nicht aktiv!", CellResult::Refused},
        {"empfktnr", "K999", msMissing, "Empfangs-Kostenstelle \"999\" ist nicht angelegt!", CellResult::Refused},
        {"empfktnr", "TA1", msDeleteFlag, "Empfangs-Kostenträger \"A1\" hat ein Löschen Kennzeichen!", CellResult::Refused},
        {"empfktnr", "TA1", msBlocked, "Empfangs-Kostenträger \"A1\" hat ein Sperrkennzeichen!", CellResult::Refused},
        {"empfktnr", "TA1", msInactive, "Empfangs-Kostenträger \"A1\" ist zum Buchungsdatum nicht aktiv!", CellResult::Refused},
        {"empfktnr", "T999", msMissing, "Empfangs-Kostenträger \"999\" ist nicht angelegt!", CellResult::Refused},
        // The receiver's wrong kind takes the cleared text.
        {"empfktnr", "X1", msUsable, "Bitte \"K\" für Empfangs-Kostenstelle oder \"T\" für Empfangs-Kostenträger angeben!", CellResult::Accepted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        // A new collector is made for each case, so texts() holds only this case's single message,
        // or nothing.
        JournalMessages messages;
        FakeRow row;
        row.accountStatus = c.status;
        CellEdit e{c.text, c.text, false, false};
        EXPECT_EQ(row.check(c.field, e), c.result);
        EXPECT_EQ(messages.texts(), *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        // Only the clean acceptance of K100 checks the value, which is the typed text upper-cased.
        if (c.result == CellResult::Accepted && c.status == msUsable && *c.message == 0) {
            EXPECT_EQ(e.value, QString::fromLatin1(c.text).toUpper());
        }
    }
    // A missing account whose lookup answers one is handled.
    JournalMessages messages;
    FakeRow row;
    row.accountStatus = msMissing;
    row.lookupAnswer = "K100";
    // The lookup writes K100 over the missing K999, so the cell is accepted and marked handled,
    // and exactly one lookup, for ktnr, is recorded.
    CellEdit e{"K999", "K999", false, false};
    EXPECT_EQ(row.check("ktnr", e), CellResult::Accepted);
    EXPECT_TRUE(e.handled);
    EXPECT_EQ(row.lookups, QStringList{"ktnr"});
}

TEST(IdentJournalCells, IdentFillActivityQuantityOriginAndDate)
{
    // The collector is given an answer of No for the closed-month question that comes later in
    // this test.
    JournalMessages messages({mrNo});
    // An empty row: the ident's sender, activity type and its name as the text.
    FakeRow empty;
    // "i1001" is upper-cased; the empty row's ktnr and leistnr get the ident's defaults K100 and
    // "1", and buchtext gets the name of leistnr "1".
    CellEdit e{"i1001", "i1001", false, false};
    EXPECT_EQ(empty.check("identnr", e), CellResult::Accepted);
    EXPECT_EQ(e.value, "I1001");
    EXPECT_EQ(empty.fields.value("ktnr"), "K100");
    EXPECT_EQ(empty.fields.value("leistnr"), "1");
    EXPECT_EQ(empty.fields.value("buchtext"), "Fertigungsstunden");
    // A complete row stays as it is.
    FakeRow complete;
    // Fields that already hold values aren't overwritten by the ident's defaults.
    complete.fields = {{"ktnr", "K400"}, {"leistnr", "2"}, {"buchtext", "frei"}};
    e = {"I1001", "I1001", false, false};
    EXPECT_EQ(complete.check("identnr", e), CellResult::Accepted);
    EXPECT_EQ(complete.fields.value("ktnr"), "K400");
    EXPECT_EQ(complete.fields.value("leistnr"), "2");
    // An unknown ident number is refused.
    FakeRow unknown;
    unknown.identStatus = vamo::datamodule::msMissing;
    e = {"I77", "I77", false, false};
    EXPECT_EQ(unknown.check("identnr", e), CellResult::Refused);
    // An unknown activity type opens the lookup; cancelled, the cell stays open.
    FakeRow activity;
    activity.activityStatus = vamo::datamodule::msMissing;
    e = {"9", "9", false, false};
    EXPECT_EQ(activity.check("leistnr", e), CellResult::Refused);
    EXPECT_EQ(activity.lookups, QStringList{"leistnr"});
    FakeRow known;
    e = {"1", "1", false, false};
    EXPECT_EQ(known.check("leistnr", e), CellResult::Accepted);
    EXPECT_EQ(known.fields.value("buchtext"), "Fertigungsstunden");
    // No quantity.
    e = {"0", "0", false, false};
    EXPECT_EQ(known.check("buchmenge", e), CellResult::Refused);
    // An empty origin becomes "M".
    e = {"", "", false, false};
    EXPECT_EQ(known.check("herkunft", e), CellResult::Accepted);
    EXPECT_EQ(e.text, "M");
    EXPECT_TRUE(e.useText);
    // A wrong date, and a date in the closed months refused by the answer No without a further message.
    e = {"31.02.2024", "31.02.2024", false, false};
    EXPECT_EQ(known.check("buchdatum", e), CellResult::Refused);
    // The answer is set again to No before the closed-month date is checked.
    messages.answer({mrNo});
    // 15.08.2024 falls on or before the closed day 31.08.2024, so the question is asked; with No,
    // the cell is refused and no further message follows.
    e = {"15.08.2024", "15.08.2024", false, false};
    EXPECT_EQ(known.check("buchdatum", e), CellResult::Refused);
    // 15.09.2024 lies after the closed day, so the date is accepted with no question and its text
    // stays as typed.
    e = {"15.09.2024", "15.09.2024", false, false};
    EXPECT_EQ(known.check("buchdatum", e), CellResult::Accepted);
    EXPECT_EQ(e.text, "15.09.2024");
    // The messages come in call order; the empty and complete rows, known's leistnr "1" and the
    // empty origin add none.
    const QStringList t = messages.texts();
    ASSERT_GE(t.size(), 4);
    EXPECT_EQ(t[0], "Identnummer \"77\" ist nicht angelegt!");
    EXPECT_EQ(t[1], "Leistung \"9\" ist nicht angelegt!");
    EXPECT_EQ(t[2], "Bitte geben Sie eine Buchungsmenge ein!");
    EXPECT_EQ(t[3], "Falsches Datum \"31.02.2024\" eingegeben");
    EXPECT_EQ(t.size(), 5); // the closed-month question, answered No
}

// The names of the cells: an activity type's number as the operator writes it, within the range of its integer key;
// a text that is no finite number has no name.
TEST(IdentJournalRules, NameLookupsReadActivityNumbersAsTyped)
{
    // "7,5" gives 7 and "1.234" gives 1, so a lone dot is read as a decimal point, while "1.234,0"
    // gives 1234. " 12 " is trimmed. "3e9" is beyond the int range, and like nan, inf, 1e999 and
    // "7x" it gives no lookup.
    const struct {
        const char* value;
        int leistnr; // 0: no lookup
    } cases[] = {{"7", 7}, {"7,5", 7}, {"1.234", 1}, {"1.234,0", 1234}, {" 12 ", 12}, {"nan", 0}, {"inf", 0},
                 {"-inf", 0}, {"1e999", 0}, {"3e9", 0}, {"7x", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const auto name = identNameLookup(QString::fromLatin1(c.value));
        ASSERT_EQ(name.has_value(), c.leistnr != 0);
        if (name) {
            EXPECT_EQ(name->param, QStringLiteral("leistnr"));
            // The value is read back with toInt, so only its integer part is compared.
            EXPECT_EQ(name->value.toInt(), c.leistnr);
        }
    }
    // The prefix decides the parameter: "I1001" gives the value "1001" without its 'I', "K100"
    // looks up kstnr, and "Knan" gives no lookup.
    EXPECT_EQ(identNameLookup("I1001")->value.toString(), "1001");
    EXPECT_EQ(identNameLookup("K100")->param, "kstnr");
    EXPECT_FALSE(identNameLookup("Knan"));
}
