// The mapping rules of the value conversion: periods to months, DDMMYY dates, import letters, period blocks.
#include "converter/steps/PeriodMapping.h"
#include "converter/steps/PostingConversion.h"
#include "framework/core/Helpers.h"
#include "framework/formats/OldFileLayout.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace vamo::converter;

// PeriodToMonth turns a period of the fiscal year into a YYYYMM month, counting back the given
// number of years from the fiscal end. With a June end, period 1 is the July before and period 7
// is January: in 2005 these give 200407 and 200501. Period 13 keeps month number 13 in the end's
// year, so it gives 200513.
TEST(stepsPeriodMapping, PeriodToMonth)
{
    // {2005, 6} is a fiscal year from July 2004 to June 2005; {2005, 12} is the calendar year
    // 2005.
    const FiscalEnd julyJune{2005, 6};
    const FiscalEnd calendar{2005, 12};
    struct Case {
        FiscalEnd end;
        int back, period, month;
    };
    // A back of 1 moves the whole year one year earlier: period 1 gives 200307 instead of 200407,
    // and period 13 gives 200413.
    const Case cases[] = {
        {julyJune, 0, 1, 200407}, {julyJune, 0, 6, 200412}, {julyJune, 0, 7, 200501},  {julyJune, 0, 12, 200506},
        {julyJune, 0, 13, 200513}, {julyJune, 1, 1, 200307}, {julyJune, 1, 7, 200401}, {julyJune, 1, 13, 200413},
        {calendar, 0, 3, 200503},  {calendar, 0, 12, 200512}, {calendar, 2, 1, 200301}, {calendar, 0, 13, 200513},
    };
    // The streamed values name the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(PeriodToMonth(c.end, c.back, c.period), c.month) << c.end.month << " " << c.back << " " << c.period;
}

// PostingMonth takes the year from the fiscal year the posting date falls in, not from the run's
// fiscal end. So 15.09.2004 in period 3 gives 200409, and 30.06.2004 in period 12 belongs to the
// year before and gives 200406.
TEST(stepsPeriodMapping, PostingMonthTakesTheFiscalYearOfTheDate)
{
    const FiscalEnd julyJune{2005, 6};
    struct Case {
        QDate date;
        int period, month;
    };
    const Case cases[] = {
        {QDate(2004, 9, 15), 3, 200409},  // September of a July-June year: not a year early
        {QDate(2005, 2, 28), 8, 200502},
        {QDate(2004, 6, 30), 12, 200406}, // the year before
        {QDate(2003, 9, 1), 3, 200309},
        {QDate(2005, 6, 30), 13, 200513},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PostingMonth(julyJune, c.date, c.period), c.month) << c.date.toString().toStdString();
    // With a calendar fiscal year the date's own year is used: March 2004 in period 3 gives
    // 200403.
    EXPECT_EQ(PostingMonth(FiscalEnd{2005, 12}, QDate(2004, 3, 1), 3), 200403);
}

// OldPostingDate reads DDMMYY text. A day past the month's end, and day 0, both give the month's
// last day, and a month above 12 becomes December. Two-digit years 70 and below fall in the 2000s
// and 71 and above in the 1900s.
TEST(stepsPeriodMapping, OldPostingDates)
{
    const std::pair<const char*, QDate> cases[] = {
        {"310205", QDate(2005, 2, 28)}, // no 31 February: the last day of the month
        {"150770", QDate(2070, 7, 15)},
        {"150771", QDate(1971, 7, 15)},
        {"000305", QDate(2005, 3, 31)}, // day 0
        {"290204", QDate(2004, 2, 29)},
        {"011505", QDate(2005, 12, 1)}, // month clamped
    };
    for (const auto& [text, date] : cases)
        EXPECT_EQ(OldPostingDate(text), date) << text;
}

// ImportNumberOf gives 0 for empty or blank text. Capitals count from A = 1, so C is 3 and T is
// 20, and lowercase b gives 21.
TEST(stepsPeriodMapping, ImportNumbersAmountsAndQuantities)
{
    EXPECT_EQ(ImportNumberOf(""), 0);
    EXPECT_EQ(ImportNumberOf(" "), 0);
    EXPECT_EQ(ImportNumberOf("b"), 21);
    EXPECT_EQ(ImportNumberOf("A"), 1);
    EXPECT_EQ(ImportNumberOf("C"), 3);
    EXPECT_EQ(ImportNumberOf("T"), 20);

    // Three fields of 15 characters each: period p is read from characters (p-1)*15 up to p*15.
    const QString block = QStringLiteral("        1000,50") + QStringLiteral("        0,00001") + QStringLiteral("          -2,25");
    EXPECT_DOUBLE_EQ(PeriodAmount(block, 1, 15), 1000.5);
    // 0,00001 reads as 0, because any amount of magnitude 0.00001 or less is taken as zero.
    EXPECT_DOUBLE_EQ(PeriodAmount(block, 2, 15), 0.0);
    EXPECT_DOUBLE_EQ(PeriodAmount(block, 3, 15), -2.25);
    // Period 4 would start at character 45, past the 45-character block, so it reads 0.
    EXPECT_DOUBLE_EQ(PeriodAmount(block, 4, 15), 0.0); // beyond the block

    // An amount is read as the tolerant number reading reads its text, plain digits or not.
    for (const char* text : {"1000,50", "-2,25", "12", "0,1", ",5", "-,5", "1.000,50", "1.234.567", "+3", "3-",
                             "1e5", "-", ",", "1,2,3", "12ab", "0000000000000,7", "9999999999999"}) {
        // Right-justified to width 15, as the amounts stand in the file.
        const QString field = QString::fromLatin1(text).rightJustified(15);
        const double tolerant = sStrToFloatEx(QString::fromLatin1(text));
        // The expected value applies the same zero cutoff to the tolerant reading.
        EXPECT_DOUBLE_EQ(PeriodAmount(field, 1, 15), std::abs(tolerant) <= 0.00001 ? 0.0 : tolerant) << text;
        // The old file's bytes give what their text gives.
        EXPECT_DOUBLE_EQ(PeriodAmount(QByteArrayView(field.toLatin1()), 1, 15), PeriodAmount(field, 1, 15)) << text;
    }
    // Bytes of the old code page (0xFF a no-break space, 0x81 a u umlaut), control characters and blocks shorter
    // than their periods read as their text reads.
    const QByteArray oldBlock = QByteArray("   \xff" "12,5\xff\t1,5\r\n", 15) + QByteArray("  \x81" "3,5         ", 15)
        + QByteArray("            7,2", 15) + QByteArray("   1");
    // oemText turns the old code page bytes into text, so the byte and text readings can be
    // compared field by field.
    const QString oldText = vamo::exchange::oemText(oldBlock);
    for (int p = 1; p <= 5; ++p)
        EXPECT_DOUBLE_EQ(PeriodAmount(QByteArrayView(oldBlock), p, 15), PeriodAmount(oldText, p, 15)) << p;
    // The fourth field is only the four bytes "   1", shorter than 15, and still reads 1.
    EXPECT_DOUBLE_EQ(PeriodAmount(QByteArrayView(oldBlock), 3, 15), 7.2);
    EXPECT_DOUBLE_EQ(PeriodAmount(QByteArrayView(oldBlock), 4, 15), 1.0);

    // RoundQuantity rounds to the given decimals, with .5 going up. Asked for 9 decimals, it gives
    // two: 1.234 becomes 1.23.
    EXPECT_DOUBLE_EQ(RoundQuantity(1.23456, 3), 1.235);
    EXPECT_DOUBLE_EQ(RoundQuantity(1.5, 0), 2.0);
    EXPECT_DOUBLE_EQ(RoundQuantity(1.234, 9), 1.23);
}

// postingOriginOf maps kind, import letter, origin, booking and statistics flag to HERKUNFT,
// import number and an external flag. An import letter or kind RE gives E. Origin F with booking A
// gives E with import number 22 and is the only external case. F with booking M gives M, U gives
// MU, statistics T gives MS, and the rest give M.
TEST(stepsPeriodMapping, OriginOfAPosting)
{
    struct Case {
        const char *kind, *letter, *origin, *booking, *statistics;
        const char* herkunft;
        int importNr;
        bool external;
    };
    const Case cases[] = {
        {"", "C", "M", "M", "", "E", 3, false},  {"RE", "", "M", "M", "", "E", 0, false},
        {"", "b", "M", "M", "", "E", 21, false}, {"", "", "F", "A", "", "E", 22, true},
        {"", "", "F", "M", "", "M", 0, false},   {"", "", "U", "M", "", "MU", 0, false},
        {"", "", "M", "M", "T", "MS", 0, false}, {"", "", "M", "M", "", "M", 0, false},
    };
    for (const Case& c : cases) {
        const PostingOrigin o = postingOriginOf(c.kind, c.letter, c.origin, c.booking, c.statistics);
        EXPECT_EQ(o.herkunft, c.herkunft) << c.letter << c.origin;
        EXPECT_EQ(o.importNr, c.importNr) << c.letter << c.origin;
        EXPECT_EQ(o.external, c.external);
    }
}
