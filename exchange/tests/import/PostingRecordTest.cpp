// The record steps of the posting and ident-posting import without a database.
#include "exchange/import/PostingRecord.h"
#include "framework/core/Helpers.h"

#include <gtest/gtest.h>

using namespace vamo::exchange::import;

namespace {

TEST(PostingRecord, DatesOfBothForms)
{
    struct Case {
        const char* text;
        bool ident;
        QDate expected; // invalid: refused
    };
    const Case cases[] = {
        {"31.13.05", false, QDate(2005, 12, 31)},   // month lowered to 12, two-digit year in 20xx
        {"31.04.2005", false, QDate()},             // no such day
        {"15.03.70", false, QDate(2070, 3, 15)},    // below 71: 20xx
        {"15.03.71", false, QDate(1971, 3, 15)},
        {"01.00.2024", false, QDate(2024, 1, 1)},   // month raised to 1
        {"010105", true, QDate(2005, 1, 1)},        // ident form without points
        {"01.01.05", true, QDate(2005, 1, 1)},
        {"310224", true, QDate()},
        {"", false, QDate()},
    };
    // An invalid expected date marks a case in which the text must be refused.
    for (const Case& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        const std::optional<QDate> d = c.ident ? identPostingDate(text) : documentDate(text);
        if (c.expected.isValid()) {
            ASSERT_TRUE(d.has_value()) << c.text;
            EXPECT_EQ(*d, c.expected) << c.text;
        } else {
            EXPECT_FALSE(d.has_value()) << c.text;
        }
    }
}

// closingPeriodMonat gives YYYY13, where YYYY is the calendar year in which the fiscal year
// holding the date ends. With a July start, 15.08.2024 lies in July 2024–June 2025 → 202513, and
// 30.06.2024 lies in the year ending June 2024 → 202413. With a January start the fiscal year is
// the calendar year.
TEST(PostingRecord, ClosingPeriodIsTheEndYearOfTheFiscalYearHoldingTheDate)
{
    struct Case {
        QDate date;
        int startMonth;
        int monat;
    };
    const Case cases[] = {
        {QDate(2024, 8, 15), 1, 202413},
        {QDate(2024, 8, 15), 7, 202513}, // July year 2024/25
        {QDate(2025, 6, 30), 7, 202513},
        {QDate(2024, 7, 1), 7, 202513},
        {QDate(2024, 6, 30), 7, 202413},
    };
    for (const Case& c : cases)
        EXPECT_EQ(closingPeriodMonat(c.date, c.startMonth), c.monat) << c.date.toString().toStdString();
    // With false as its second argument, postingMonat gives the plain YYYYMM of the date, even
    // with a July start.
    EXPECT_EQ(postingMonat(QDate(2024, 8, 15), false, 7), 202408);
}

// An empty side is derived from Belegtyp and Belegart: E/GU → H, E/RE → S, A/GU → S, A/RE → H.
// Otherwise it comes from whichever of the debit or credit amounts is given, and that amount moves
// into Betrag. A debit of 0,0001 gives side S with an empty Betrag. A given side keeps its Betrag
// of 5 and ignores the credit of 9.
TEST(PostingRecord, DebitCreditSides)
{
    struct Case {
        const char* side;
        const char* type;
        const char* kind;
        const char* debit;
        const char* credit;
        const char* amount;
        const char* expectedSide;
        const char* expectedAmount;
    };
    const Case cases[] = {
        {"", "E", "GU", "", "", "5", "H", "5"},
        {"", "E", "RE", "", "", "5", "S", "5"},
        {"", "A", "GU", "", "", "5", "S", "5"},
        {"", "A", "RE", "", "", "5", "H", "5"},
        {"", "", "", "", "7", "", "H", "7"},      // credit amount only
        {"", "", "", "3", "", "", "S", "3"},      // debit amount only
        {"", "", "", "0,0001", "", "", "S", ""},  // nothing above 0.001: the debit side
        {"", "", "", "", "", "350,25", "S", "350,25"}, // no side at all: the debit side
        {"S", "E", "GU", "", "9", "5", "S", "5"}, // a given side is kept
    };
    for (const Case& c : cases) {
        ImportRecord r{{QStringLiteral("SollHaben"), QString::fromLatin1(c.side)},
                       {QStringLiteral("Belegtyp"), QString::fromLatin1(c.type)},
                       {QStringLiteral("Belegart"), QString::fromLatin1(c.kind)},
                       {QStringLiteral("SollBetrag"), QString::fromLatin1(c.debit)},
                       {QStringLiteral("HabenBetrag"), QString::fromLatin1(c.credit)},
                       {QStringLiteral("Betrag"), QString::fromLatin1(c.amount)}};
        DeriveDebitCredit(r);
        EXPECT_EQ(r.value(QStringLiteral("SollHaben")), QString::fromLatin1(c.expectedSide)) << c.type << c.kind;
        EXPECT_EQ(r.value(QStringLiteral("Betrag")), QString::fromLatin1(c.expectedAmount)) << c.type << c.kind;
    }
}

// Shared context: import number 4, a fixed time of 2 May 2024 10:00, a July fiscal start, and 4900
// (compared after trimming) as the only accrual cost type.
RecordContext context()
{
    RecordContext c;
    c.importnr = 4;
    c.operatorName = QStringLiteral("TST");
    c.now = QDateTime(QDate(2024, 5, 2), QTime(10, 0));
    c.fiscalStartMonth = 7;
    c.isAccrualCostType = [](const QString& k) { return k.trimmed() == QLatin1String("4900"); };
    return c;
}

// Kst 100 becomes KTNR "K100" and GegenKtr A1 becomes GKTNR "TA1". The date gives MONAT 202408 and
// E/GU gives H. Leading zeros in the amount parse to 1234.56. The masked text is unmasked, its
// line break becomes one blank, and the result is cut to 30 characters.
TEST(PostingRecord, PostingParametersFromTheRecord)
{
    ImportRecord r{{QStringLiteral("Kst"), QStringLiteral("100")},
                   {QStringLiteral("GegenKtr"), QStringLiteral("A1")},
                   {QStringLiteral("Kostenart"), QStringLiteral("4711")},
                   {QStringLiteral("Belegdatum"), QStringLiteral("15.08.2024")},
                   {QStringLiteral("Buchungstext"), sMaskSpecial(QStringLiteral("Zeile \"1\"\r\nZeile 2 mit mehr als dreißig Zeichen"), true)},
                   {QStringLiteral("Belegtyp"), QStringLiteral("E")},
                   {QStringLiteral("Belegart"), QStringLiteral("GU")},
                   {QStringLiteral("Betrag"), QStringLiteral("0000001234,56")},
                   {QStringLiteral("Buchungsperiode"), QStringLiteral("8")}};
    const RecordParams p = AssignPostingParams(r, context());
    ASSERT_TRUE(p.ok()) << p.error.toStdString();
    EXPECT_EQ(p.params.value(QStringLiteral("KTNR")).toString(), QStringLiteral("K100"));
    EXPECT_EQ(p.params.value(QStringLiteral("GKTNR")).toString(), QStringLiteral("TA1"));
    EXPECT_EQ(p.params.value(QStringLiteral("BUDATUM")).toDate(), QDate(2024, 8, 15));
    EXPECT_EQ(p.params.value(QStringLiteral("MONAT")).toInt(), 202408);
    EXPECT_EQ(p.params.value(QStringLiteral("KZSH")).toString(), QStringLiteral("H"));
    EXPECT_DOUBLE_EQ(p.params.value(QStringLiteral("BETRAG")).toDouble(), 1234.56);
    EXPECT_EQ(p.params.value(QStringLiteral("BUTEXT")).toString(), QStringLiteral("Zeile \"1\" Zeile 2 mit mehr als"));
    EXPECT_EQ(p.params.value(QStringLiteral("HERKUNFT")).toString(), QStringLiteral("E"));
    EXPECT_EQ(p.params.value(QStringLiteral("IMPORTNR")).toInt(), 4);

    // Period 13 and accrual cost types go to the closing period of the (July) fiscal year.
    r[QStringLiteral("Buchungsperiode")] = QStringLiteral("13");
    // Period 13 moves the posting from 202408 to the closing period of the July 2024/25 year,
    // 202513.
    EXPECT_EQ(AssignPostingParams(r, context()).params.value(QStringLiteral("MONAT")).toInt(), 202513);
    r[QStringLiteral("Buchungsperiode")] = QStringLiteral("8");
    r[QStringLiteral("Kostenart")] = QStringLiteral("4900");
    // Period 8 with the accrual cost type 4900 also gives 202513.
    EXPECT_EQ(AssignPostingParams(r, context()).params.value(QStringLiteral("MONAT")).toInt(), 202513);

    struct Refusal {
        const char* field;
        const char* value;
        const char* error;
    };
    // The record has GegenKtr but no Ktr, so an empty Kst leaves neither. A cost type of "0"
    // counts as missing, and 31 April is refused.
    for (const Refusal& f : {Refusal{"Kst", "", "Kst oder Ktr fehlt."}, Refusal{"Kostenart", "0", "Kostenart fehlt."},
                             Refusal{"Belegdatum", "31.04.2005", "Datum fehlerhaft, konnte nicht übernommen werden."}}) {
        ImportRecord bad = r;
        bad[QString::fromLatin1(f.field)] = QString::fromLatin1(f.value);
        EXPECT_EQ(AssignPostingParams(bad, context()).error, QString::fromUtf8(f.error)) << f.field;
    }
}

// This runs the other way, filling the record from parameters. KTNR "TA1" becomes Ktr "A1" and
// GKTNR "K100" becomes GegenKst "100"; the leading letter picks the column and is dropped. An
// empty KZSH is derived from E/GU as H. MONAT 0 with MORVAPERIODE 13 gives the closing period of
// the year holding 15.03.2024 (July 2023–June 2024), 202413. HERKUNFT M becomes E.
TEST(PostingRecord, DirectParametersBuildTheRecord)
{
    ImportRecord record;
    QVariantMap params{{QStringLiteral("KTNR"), QStringLiteral("TA1")},
                       {QStringLiteral("GKTNR"), QStringLiteral("K100")},
                       {QStringLiteral("KOARTNR"), 4711.0},
                       {QStringLiteral("BUDATUM"), QDate(2024, 3, 15)},
                       {QStringLiteral("MONAT"), 0},
                       {QStringLiteral("MORVAPERIODE"), 13},
                       {QStringLiteral("HERKUNFT"), QStringLiteral("M")},
                       {QStringLiteral("KZSH"), QString()},
                       {QStringLiteral("BELEGTYP"), QStringLiteral("E")},
                       {QStringLiteral("BELEGART"), QStringLiteral("GU")},
                       {QStringLiteral("BETRAG"), 12.5}};
    const RecordParams p = RecordFromDirectParams(params, record, context());
    ASSERT_TRUE(p.ok()) << p.error.toStdString();
    EXPECT_EQ(record.value(QStringLiteral("Ktr")), QStringLiteral("A1"));
    EXPECT_EQ(record.value(QStringLiteral("GegenKst")), QStringLiteral("100"));
    EXPECT_EQ(record.value(QStringLiteral("SollHaben")), QStringLiteral("H"));
    EXPECT_EQ(record.value(QStringLiteral("KontierSL")), QStringLiteral("0"));
    EXPECT_EQ(p.params.value(QStringLiteral("MONAT")).toInt(), 202413);
    EXPECT_EQ(p.params.value(QStringLiteral("HERKUNFT")).toString(), QStringLiteral("E"));
    params[QStringLiteral("KTNR")] = QStringLiteral("X1");
    // "X1" starts with neither K nor T, so no account column is filled and the record is refused.
    EXPECT_EQ(RecordFromDirectParams(params, record, context()).error, QStringLiteral("Kst oder Ktr fehlt."));
}

TEST(PostingRecord, IdentParametersAreDeterminedAnewPerRecord)
{
    RecordContext c = context();
    // Only ident I1001 is known to this callback: it answers K100 for KTNR and "1" for any other
    // column.
    c.identColumn = [](const QString& ktnr, const QString& column) {
        if (ktnr != QLatin1String("I1001"))
            return QString();
        return column == QLatin1String("KTNR") ? QStringLiteral("K100") : QStringLiteral("1");
    };
    const ImportRecord full{{QStringLiteral("Identnummer"), QStringLiteral("1001")},
                            {QStringLiteral("SendeKst"), QStringLiteral("300")},
                            {QStringLiteral("EmpfangsKtr"), QStringLiteral("A1")},
                            {QStringLiteral("Leistungsart"), QStringLiteral("2")},
                            {QStringLiteral("Buchungsdatum"), QStringLiteral("010105")},
                            {QStringLiteral("Buchungstext"), sMaskSpecial(QStringLiteral("a\"b"), true)},
                            {QStringLiteral("Menge"), QStringLiteral("0000001234,56")}};
    // Identnummer 1001 becomes "I1001", SendeKst 300 becomes "K300" and EmpfangsKtr A1 becomes
    // "TA1". The date is read in the six-digit ident form, the text is unmasked and the quantity
    // parses to 1234.56.
    RecordParams p = AssignIdentPostingParams(full, c);
    ASSERT_TRUE(p.ok()) << p.error.toStdString();
    EXPECT_EQ(p.params.value(QStringLiteral("IDENTNR")).toString(), QStringLiteral("I1001"));
    EXPECT_EQ(p.params.value(QStringLiteral("KTNR")).toString(), QStringLiteral("K300"));
    EXPECT_EQ(p.params.value(QStringLiteral("EMPFKTNR")).toString(), QStringLiteral("TA1"));
    EXPECT_EQ(p.params.value(QStringLiteral("LEISTNR")).toInt(), 2);
    EXPECT_EQ(p.params.value(QStringLiteral("BUCHDATUM")).toDate(), QDate(2005, 1, 1));
    EXPECT_EQ(p.params.value(QStringLiteral("BUCHTEXT")).toString(), QStringLiteral("a\"b"));
    EXPECT_DOUBLE_EQ(p.params.value(QStringLiteral("BUCHMENGE")).toDouble(), 1234.56);

    // Without sender and activity: automatic "1" takes both from the ident number, no automatic refuses.
    ImportRecord bare = full;
    bare.remove(QStringLiteral("SendeKst"));
    bare.remove(QStringLiteral("Leistungsart"));
    EXPECT_EQ(AssignIdentPostingParams(bare, c).error, QStringLiteral("Sende-Kst oder Sende-Ktr fehlt."));
    c.automatic = QStringLiteral("1");
    // Automatic "1" takes KTNR K100 and activity 1 from the callback for I1001.
    p = AssignIdentPostingParams(bare, c);
    ASSERT_TRUE(p.ok()) << p.error.toStdString();
    EXPECT_EQ(p.params.value(QStringLiteral("KTNR")).toString(), QStringLiteral("K100"));
    EXPECT_EQ(p.params.value(QStringLiteral("LEISTNR")).toInt(), 1);
    // Automatic "2" fills the receiver only: the sender must still come from the source.
    c.automatic = QStringLiteral("2");
    ImportRecord noReceiver = full;
    noReceiver.remove(QStringLiteral("EmpfangsKtr"));
    p = AssignIdentPostingParams(noReceiver, c);
    ASSERT_TRUE(p.ok()) << p.error.toStdString();
    // The missing receiver is taken from the callback's KTNR, K100.
    EXPECT_EQ(p.params.value(QStringLiteral("EMPFKTNR")).toString(), QStringLiteral("K100"));
    EXPECT_EQ(AssignIdentPostingParams(bare, c).error, QStringLiteral("Sende-Kst oder Sende-Ktr fehlt."));
}

} // namespace
