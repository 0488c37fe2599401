/*
 * Checks sFormatPicture, which turns a value into text under a picture. The first letter picks the
 * kind: C, U and L for text, D for dates, N for numbers and R for number patterns. The digits
 * after it give a length, width or decimal count. Upper- or lower-case letters and the display
 * flag change the result, so the cases pair them side by side. The last test switches the
 * process-wide separators in BasisDefs().formats() and puts them back afterwards.
 */
#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

struct PictureCase {
    const char* picture;
    QVariant value;
    bool display;
    const char* result;
};

// On failure, reports the picture, the value and the display flag.
void check(const PictureCase& c)
{
    EXPECT_EQ(sFormatPicture(QString::fromUtf8(c.picture), c.value, c.display), QString::fromUtf8(c.result))
        << c.picture << " / " << c.value.toString().toStdString() << " / " << c.display;
}

} // namespace

TEST(HelpersPicture, ValueAsText)
{
    // With an empty picture the value's type decides the text: dd.MM.yyyy for dates (a date-time
    // loses its time), hh:mm:ss for times and a comma for floats. The letters M, m and X leave
    // text unchanged.
    const PictureCase cases[] = {
        {"", QVariant(), true, ""},
        {"", QVariant(QString()), true, ""},
        {"", QDate(2024, 2, 1), true, "01.02.2024"},
        {"", QDateTime(QDate(2024, 2, 1), QTime(10, 5)), true, "01.02.2024"},
        {"", QTime(10, 5, 7), true, "10:05:07"},
        {"", 1234.5, true, "1234,5"},
        {"", 42, true, "42"},
        {"", QString("text"), true, "text"},
        {"M", QString("Mixed"), true, "Mixed"},
        {"m12", QString("Mixed"), false, "Mixed"},
        {"X5", QString("abcdefgh"), true, "abcdefgh"},
    };
    for (const auto& c : cases)
        check(c);
}

TEST(HelpersPicture, TextLetters)
{
    // "C3" cuts to three characters, "C" and "C0" keep all, and lower-case "c3" does not cut; U
    // and L change case and cut to the length.
    const PictureCase cases[] = {
        {"C3", QString("abcdef"), true, "abc"},   {"C", QString("abcdef"), true, "abcdef"},
        {"C0", QString("abcdef"), true, "abcdef"}, {"c3", QString("abcdef"), true, "abcdef"},
        {"U2", QString("abc"), true, "AB"},       {"u", QString("abc"), true, "ABC"},
        {"L2", QString("ABC"), true, "ab"},       {"l0", QString("ABC"), true, "abc"},
    };
    for (const auto& c : cases)
        check(c);
}

TEST(HelpersPicture, Dates)
{
    const QDateTime when(QDate(2024, 2, 1), QTime(9, 5, 7));
    // The D length picks the layout: 4 gives the year, 5 "MM.yy", 7 "MM.yyyy", 10 the date, 16
    // adds hh:mm and 19 adds seconds. Text is parsed first, so "1.2.24" becomes 2024. Length 9,
    // unparseable text and null values all give empty.
    const PictureCase cases[] = {
        {"D10", QString("1.2.24"), true, "01.02.2024"},
        {"d8", QString("1.2.24"), false, "01.02.24"},
        {"D4", when, true, "2024"},
        {"D5", when, true, "02.24"},
        {"D7", when, true, "02.2024"},
        {"D16", when, true, "01.02.2024 09:05"},
        {"D19", when, true, "01.02.2024 09:05:07"},
        {"D16", QString("1.2.24 9:05"), true, "01.02.2024 09:05"},
        {"D10", QDate(2024, 12, 31), true, "31.12.2024"},
        {"D9", when, true, ""},
        {"D10", QString("abc"), true, ""},
        {"D10", QVariant(), true, ""},
        {"D10", QDateTime(), true, ""},
    };
    for (const auto& c : cases)
        check(c);
}

TEST(HelpersPicture, Numbers)
{
    // "N8.2" means width 8 with 2 decimals, and a leading 0 pads with zeros. Zero shows as empty
    // under "N5", but as "0" with lower-case n or with display false. Output is not padded with
    // blanks, digits past the width are cut ("N3" turns 12345 into "123"), and ".0" or a bare "."
    // rounds to an integer.
    const PictureCase cases[] = {
        {"N8.2", QString("1234,5"), true, "1234,50"},
        {"N08", 12, true, "00000012"},
        {"N5", 0, true, ""},
        {"N05", 0, true, "00000"},
        {"N5", 0, false, "0"},
        {"n5", 0, true, "0"},
        {"n5", QString(""), false, "0"},
        {"N12.2", QString("1.234,567"), true, "1234,57"},
        {"N012.2", QString("1.234,567"), true, "000001234,57"},
        {"N3", QString("12345"), true, "123"},
        {"N0", QString("12345"), true, ""},
        {"N10", 1234.5, true, "1234,5"},
        {"N10.0", 1234.5, true, "1235"},
        {"N10.", 2.25, true, "2"},
        {"N10", QString("-7"), true, "-7"},
        {"n10.1", QString("abc"), false, "0,0"},
    };
    for (const auto& c : cases)
        check(c);
}

TEST(HelpersPicture, NumberPatterns)
{
    // "#" is an optional digit, "0" a forced one, "," groups and "." marks the decimals, all
    // written with the process separators. Quoted text is copied as it stands, and ";" separates
    // the positive, negative and zero sections. With display false the plain number is returned.
    const PictureCase cases[] = {
        {"R###,###,##0.00", QString("1234567,891"), true, "1.234.567,89"},
        {"R###,###,##0.00", QString("0"), true, "0,00"},
        {"R###,###,##0.00", QString("-1234,5"), true, "-1.234,50"},
        {"R0.0#", QString("2,5"), true, "2,5"},
        {"R0.0#", QString("2,567"), true, "2,57"},
        {"R#.##", QString("0,5"), true, ",5"},
        {"R#,##0 'EUR'", QString("1234"), true, "1.234 EUR"},
        {"R0.00;(0.00);'-'", QString("-3"), true, "(3,00)"},
        {"R0.00;(0.00);'-'", QString("0"), true, "-"},
        {"R###,##0.00", QString("1234,5"), false, "1234,5"},
    };
    for (const auto& c : cases)
        check(c);
}

TEST(HelpersPicture, FollowsProcessSeparators)
{
    // Saves the process-wide formats, switches them, and restores them at the end so later tests
    // see the usual separators.
    const Formats saved = BasisDefs().formats();
    BasisDefs().formats().DecimalSeparator = QLatin1Char('.');
    BasisDefs().formats().ThousandSeparator = QLatin1Char(',');
    BasisDefs().formats().DateSeparator = QLatin1Char('/');
    check({"N8.2", QString("1,234.5"), true, "1234.50"});
    check({"R#,##0.00", QString("1234.5"), true, "1,234.50"});
    check({"D10", QDate(2024, 2, 1), true, "01/02/2024"});
    BasisDefs().formats() = saved;
}
