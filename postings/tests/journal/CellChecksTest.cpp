// The cell checks of the journal grid against a stub row and stub services: what is written, what is refused,
// and the exact messages.
#include "framework/core/MessageDialog.h"
#include "framework/data/FieldValues.h"
#include "postings/journal/CellChecks.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace vamo::postings::journal;
using namespace vamo::datamodule;

namespace {

// The tests run checkCell, the journal grid's cell check, against a Stub that holds the row and
// the master data tables in hashes and builds a CellCheckContext whose lambdas capture the stub.
// The fixture routes every message through setMessageSeam, which records "caption|text" and
// answers questions with stub.answer. check() puts the typed text into both text and value of a
// CellEdit, runs checkCell and copies the edit out, so each case can look at what would be
// written, whether the cell is refused and the exact words shown. The lookups opened and the
// switch to period 13 are recorded on the stub as well.
struct Stub {
    // The row starts with the date 15.03.2024; in the Dates cases, a blank day part or month part
    // of a typed date is filled from this date.
    QHash<QString, QString> row{{"budatum", "15.03.2024"}, {"herkunft", "M"}};
    // Any number not listed falls back to msMissing through value()'s default, such as "999" or
    // "B9".
    QHash<QString, MasterStatus> kst{{"100", msUsable}, {"200", msBlocked}, {"300", msInactive}};
    QHash<QString, MasterStatus> ktr{{"A1", msUsable}};
    // These are the sides as stored: "H", "+" and none.
    QHash<QString, QString> sides{{"4711", "H"}, {"4713", "+"}, {"4714", ""}};
    // Left empty, a lookup acts as cancelled and writes nothing into its field.
    QString lookupAnswer;      // what the lookup writes into its field (empty: cancelled)
    QStringList lookups;       // fields whose lookup opened
    QStringList messages;      // "caption|text"
    // Only dialogs with more than one button get this answer; all others get mrOk.
    int answer = mrYes;        // answer to questions
    bool switched = false;

    CellCheckContext context()
    {
        CellCheckContext c;
        c.fiscalYear = vamo::ktools::FiscalYearSettings::forStart(2024, 1, 3);
        c.aktper = 3;
        // The closed day 29 February 2024 makes January and February 2024 closed months.
        c.abgerechBis = QDate(2024, 2, 29);
        c.rowField = [this](const QString& f) { return row.value(f); };
        c.setRowField = [this](const QString& f, const QString& v) { row[f] = v; };
        c.checkCostCentre = [this](const QString& n, const QString&) { return kst.value(n, msMissing); };
        c.checkCostObject = [this](const QString& n, const QString&) { return ktr.value(n, msMissing); };
        // 4712 is blocked, 4711, 4713 and 4714 are usable, and any other number is msMissing.
        c.checkCostType = [](const QString& n) {
            return n == "4712" ? msBlocked : (n == "4711" || n == "4713" || n == "4714") ? msUsable : msMissing;
        };
        c.costTypeSide = [this](const QString& n) { return sides.value(n); };
        c.openLookup = [this](const QString& f) {
            lookups << f;
            if (!lookupAnswer.isEmpty())
                row[f] = lookupAnswer;
        };
        c.switchToPeriod13 = [this] { switched = true; };
        return c;
    }
};

class JournalCellChecks : public ::testing::Test {
protected:
    void SetUp() override
    {
        setMessageSeam([this](const MessageRequest& r) {
            stub.messages << r.caption + u'|' + r.text;
            // A dialog with more than one button counts as a question and gets stub.answer.
            return r.style.buttons.size() > 1 ? stub.answer : int(mrOk);
        });
    }
    // The seam is cleared so the test's capturing lambda doesn't outlive the fixture.
    void TearDown() override { setMessageSeam({}); }

    CellResult check(const char* field, const QString& text, CellEdit* out = nullptr)
    {
        CellEdit edit{text, text};
        const CellResult r = checkCell(QString::fromLatin1(field), edit, ctx);
        if (out)
            *out = edit;
        return r;
    }

    Stub stub;
    // stub is declared before ctx, so it is built first and its context() can capture it; tests
    // then change ctx fields directly, and those changes don't go back to stub.
    CellCheckContext ctx = stub.context();
};

TEST_F(JournalCellChecks, Accounts)
{
    // Cases that show the wrong-kind message write the placeholder "K/T" for this string.
    const QString kt = QStringLiteral("Fehler|Bitte \"K\" für Kostenstelle oder \"T\" für Kostenträger angeben!");
    // A lookup opens for missing or malformed accounts, never for blocked or inactive ones. K999
    // answered with K100 is accepted but still shows its message first. "K" alone is refused with
    // no message. A gktnr of the wrong kind is accepted with its message.
    struct {
        const char* field;
        const char* text;
        const char* lookupAnswer;
        CellResult result;
        const char* message; // empty: none
        bool lookup;
    } cases[] = {
        {"ktnr", "K100", "", CellResult::Accepted, "", false},
        {"KTNR", "TA1", "", CellResult::Accepted, "", false},
        {"ktnr", "K999", "", CellResult::Refused, "Fehler|Kostenstelle \"999\" ist nicht angelegt!", true},
        {"ktnr", "K999", "K100", CellResult::Accepted, "Fehler|Kostenstelle \"999\" ist nicht angelegt!", true},
        {"ktnr", "K200", "", CellResult::Refused, "Fehler|Kostenstelle \"200\" ist gesperrt!", false},
        {"ktnr", "K300", "", CellResult::Refused, "Fehler|Kostenstelle \"300\" ist zum Buchungsdatum nicht aktiv!", false},
        {"ktnr", "TB9", "", CellResult::Refused, "Fehler|Kostenträger \"B9\" ist nicht angelegt!", true},
        {"ktnr", "X1", "", CellResult::Refused, "K/T", true},
        {"ktnr", "K", "", CellResult::Refused, "", true},
        {"gktnr", "K999", "", CellResult::Refused, "Fehler|Gegen-Kostenstelle \"999\" ist nicht angelegt!", true},
        {"gktnr", "K200", "", CellResult::Refused, "Fehler|Gegen-Kostenstelle \"200\" ist gesperrt!", false},
        {"gktnr", "T99", "", CellResult::Refused, "Fehler|Gegen-Kostenträger \"99\" ist nicht angelegt!", true},
        {"gktnr", "X1", "", CellResult::Accepted, "K/T", true}, // the counter account becomes empty
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text + " -> " + c.lookupAnswer);
        stub.messages.clear();
        stub.lookups.clear();
        // Both accounts are removed before each case, so a lookup answer written by an earlier
        // case can't linger in the row.
        stub.row.remove(QStringLiteral("ktnr"));
        stub.row.remove(QStringLiteral("gktnr"));
        stub.lookupAnswer = QString::fromLatin1(c.lookupAnswer);
        EXPECT_EQ(check(c.field, QString::fromUtf8(c.text)), c.result);
        const QString expected = QString::fromUtf8(c.message) == QStringLiteral("K/T") ? kt : QString::fromUtf8(c.message);
        EXPECT_EQ(stub.messages, expected.isEmpty() ? QStringList() : QStringList{expected});
        EXPECT_EQ(!stub.lookups.isEmpty(), c.lookup);
    }
}

TEST_F(JournalCellChecks, LowerCasePrefixAndWholeKey)
{
    CellEdit e;
    EXPECT_EQ(check("ktnr", QStringLiteral("k100"), &e), CellResult::Accepted);
    EXPECT_EQ(e.value, QStringLiteral("K100"));
    EXPECT_FALSE(e.useText); // the field takes the whole value, prefix included
    EXPECT_FALSE(e.handled);
}

TEST_F(JournalCellChecks, CostTypesAndSide)
{
    // The side "H" of cost type 4711 is written into the empty kzsh.
    EXPECT_EQ(check("koartnr", QStringLiteral("4711")), CellResult::Accepted);
    EXPECT_EQ(stub.row.value("kzsh"), QStringLiteral("H"));
    stub.row["kzsh"] = QStringLiteral("S");
    EXPECT_EQ(check("koartnr", QStringLiteral("4711")), CellResult::Accepted);
    EXPECT_EQ(stub.row.value("kzsh"), QStringLiteral("S")); // a chosen side is kept
    stub.row.remove("kzsh");
    // With kzsh removed first, the stored side "+" becomes "H".
    check("koartnr", QStringLiteral("4713"));
    EXPECT_EQ(stub.row.value("kzsh"), QStringLiteral("H")); // "+" is credit
    stub.row.remove("kzsh");
    // A cost type with no stored side leaves kzsh as "S".
    check("koartnr", QStringLiteral("4714"));
    EXPECT_EQ(stub.row.value("kzsh"), QStringLiteral("S")); // no side: debit
    EXPECT_TRUE(stub.messages.isEmpty());

    // A blocked cost type is refused; this message has no exclamation mark, unlike the one for a
    // missing cost type.
    EXPECT_EQ(check("koartnr", QStringLiteral("4712")), CellResult::Refused);
    EXPECT_EQ(stub.messages.takeLast(), QStringLiteral("Fehler|Kostenart \"4712\" ist gesperrt"));
    EXPECT_EQ(check("koartnr", QStringLiteral("9")), CellResult::Refused);
    EXPECT_EQ(stub.messages.takeLast(), QStringLiteral("Fehler|Kostenart \"9\" ist nicht angelegt!"));
    stub.lookupAnswer = QStringLiteral("4711");
    CellEdit e;
    // The lookup answers 4711 for the missing "9", so the cell is accepted and marked handled.
    EXPECT_EQ(check("koartnr", QStringLiteral("9"), &e), CellResult::Accepted);
    EXPECT_TRUE(e.handled);
}

TEST_F(JournalCellChecks, AmountSideOrigin)
{
    CellEdit e;
    // 0,0001 counts as no amount: it is refused, marked handled and shown with the amount message.
    EXPECT_EQ(check("betrag", QStringLiteral("0,0001"), &e), CellResult::Refused);
    EXPECT_TRUE(e.handled);
    EXPECT_EQ(stub.messages.takeLast(), QStringLiteral("Fehler|Bitte geben Sie eine Betrag ein!"));
    EXPECT_EQ(check("betrag", QStringLiteral("-12,50")), CellResult::Accepted);

    // An empty side is filled with "S" through the text, with useText set.
    EXPECT_EQ(check("kzsh", QString(), &e), CellResult::Accepted);
    EXPECT_EQ(e.text, QStringLiteral("S"));
    EXPECT_TRUE(e.useText);
    // An origin of only spaces becomes "M".
    EXPECT_EQ(check("herkunft", QStringLiteral("  "), &e), CellResult::Accepted);
    EXPECT_EQ(e.text, QStringLiteral("M"));
    EXPECT_TRUE(e.useText);
}

TEST_F(JournalCellChecks, Dates)
{
    // The closed-month question; cases refer to it through the placeholder "closed".
    const QString closedQuestion = QStringLiteral(
        "Hinweis|Wenn Sie in den Abgeschlossenen Zeitraum buchen wollen,\r\nmüssen Sie zuerst auf die Periode 13 "
        "umschalten.\r\n\r\nJetzt auf Periode 13 umschalten?");
    // noClosedDay clears abgerechBis, and switched says whether switchToPeriod13 is expected to
    // run.
    struct {
        const char* name;
        const char* typed;
        int aktper;
        bool noClosedDay;
        int answer;
        CellResult result;
        const char* text;
        const char* message;
        bool switched;
    } cases[] = {
        {"blank year", "15.05.    ", 3, false, mrYes, CellResult::Accepted, "15.05.2024", "", false},
        {"blank month", "15.  .2024", 3, false, mrYes, CellResult::Accepted, "15.03.2024", "", false},
        {"two-digit year", "15.07.07  ", 3, false, mrNo, CellResult::Refused, "", "closed", false},
        {"closed month, No", "10.02.2024", 3, false, mrNo, CellResult::Refused, "", "closed", false},
        {"closed month, Yes", "10.02.2024", 3, false, mrYes, CellResult::Accepted, "10.02.2024", "closed", true},
        {"closed month in period 13", "10.02.2024", 13, false, mrNo, CellResult::Accepted, "10.02.2024", "", false},
        {"after the fiscal year", "02.01.2025", 13, false, mrYes, CellResult::Accepted, "02.01.2025",
         "Hinweis|Sie buchen jetzt außerhalb des aktuellen Wirtschaftsjahres", false},
        {"before the fiscal year", "31.12.2023", 3, true, mrYes, CellResult::Accepted, "31.12.2023",
         "Hinweis|Wenn Sie ins Vorjahr buchen wollen,\r\nmüssen Sie zuerst auf die Periode 13 umschalten.\r\n\r\nJetzt auf "
         "Periode 13 umschalten?",
         true},
        {"no date", "31.02.2024", 3, false, mrYes, CellResult::Refused, "",
         "Fehler|Falsches Datum \"31.02.2024\" eingegeben", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stub.messages.clear();
        stub.switched = false;
        stub.answer = c.answer;
        ctx.aktper = c.aktper;
        ctx.abgerechBis = c.noClosedDay ? QDate() : QDate(2024, 2, 29);
        CellEdit e;
        EXPECT_EQ(check("budatum", QString::fromLatin1(c.typed), &e), c.result);
        if (c.result == CellResult::Accepted) {
            EXPECT_EQ(e.text, QString::fromLatin1(c.text));
            EXPECT_TRUE(e.useText);
        }
        const QString m = QString::fromUtf8(c.message);
        // On failure, the recorded messages are printed joined with '#'.
        EXPECT_EQ(stub.messages, m.isEmpty() ? QStringList() : QStringList{m == "closed" ? closedQuestion : m})
            << stub.messages.join(u'#').toStdString();
        EXPECT_EQ(stub.switched, c.switched);
    }
}

// The amount is a typed number, written as the field takes it; a text that is no finite number is refused with the
// words a number field gives. A cost type's number that is no number names no cost type (the data module is not
// asked for it).
TEST_F(JournalCellChecks, AmountsAndCostTypesAreTypedNumbers)
{
    // "1.234,50" gives "1234,5": the thousands dot and the trailing zero are dropped. "12.5" gives
    // "12,5". Empty and "0" count as no amount, and any non-finite or malformed text gets the
    // number field's own message.
    const struct {
        const char* typed;
        CellResult result;
        const char* value;   // written on acceptance
        const char* message; // empty: none
    } amounts[] = {
        {"1.234,50", CellResult::Accepted, "1234,5", ""},
        {"-5", CellResult::Accepted, "-5", ""},
        {"12.5", CellResult::Accepted, "12,5", ""},
        {"", CellResult::Refused, "", "Fehler|Bitte geben Sie eine Betrag ein!"},
        {"0", CellResult::Refused, "", "Fehler|Bitte geben Sie eine Betrag ein!"},
        {"nan", CellResult::Refused, "", "Fehler|'nan' ist kein gültiger Gleitkommawert"},
        {"inf", CellResult::Refused, "", "Fehler|'inf' ist kein gültiger Gleitkommawert"},
        {"1e999", CellResult::Refused, "", "Fehler|'1e999' ist kein gültiger Gleitkommawert"},
        {"12abc", CellResult::Refused, "", "Fehler|'12abc' ist kein gültiger Gleitkommawert"},
        {"-", CellResult::Refused, "", "Fehler|'-' ist kein gültiger Gleitkommawert"},
    };
    for (const auto& c : amounts) {
        SCOPED_TRACE(c.typed);
        stub.messages.clear();
        CellEdit e;
        EXPECT_EQ(check("betrag", QString::fromUtf8(c.typed), &e), c.result);
        EXPECT_EQ(stub.messages, *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
        if (c.result == CellResult::Accepted) {
            EXPECT_EQ(e.text, QLatin1String(c.value));
            EXPECT_EQ(e.value, QLatin1String(c.value));
        }
    }
    // Written with every digit: the field takes back the number typed.
    for (const double v : {12345678901234.56, 0.1, -1e20, 1234.5})
        EXPECT_EQ(vamo::data::parseFloat(exactNumberText(v)), v) << exactNumberText(v).toStdString();
    QStringList asked;
    // The replacement records each number it is asked about, so the check after the loop can tell
    // whether any non-number reached it.
    ctx.checkCostType = [&asked](const QString& n) {
        asked << n;
        return msUsable;
    };
    // Each of these texts is refused with the missing cost type message, quoting the text as
    // typed.
    for (const char* typed : {"nan", "inf", "1e999", "47x"}) {
        SCOPED_TRACE(typed);
        stub.messages.clear();
        EXPECT_EQ(check("koartnr", QString::fromLatin1(typed)), CellResult::Refused);
        EXPECT_EQ(stub.messages, QStringList{QStringLiteral("Fehler|Kostenart \"%1\" ist nicht angelegt!").arg(QLatin1String(typed))});
    }
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u',').toStdString();
}
} // namespace
