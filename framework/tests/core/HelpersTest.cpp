/*
 * Tests the helpers for numbers, dates, rounding, paths, text and colours. Several of them read
 * the process-wide separators in BasisDefs().formats(). SeparatorScope switches those for one test
 * and restores them when it goes out of scope, and RoundRWithoutCurrencyDecimals changes
 * CurrencyDecimals the same way by hand. All other tests expect a comma for decimals and a point
 * for thousands.
 */
#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "tests/TestSupport.h"

#include <QDate>
#include <QDir>
#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

// Switches the process separators for one test and puts the previous ones back.
class SeparatorScope {
public:
    // Copies the whole Formats so the destructor restores every field, not just the two changed
    // here.
    SeparatorScope(QChar decimal, QChar thousand) : saved_(BasisDefs().formats())
    {
        BasisDefs().formats().DecimalSeparator = decimal;
        BasisDefs().formats().ThousandSeparator = thousand;
    }
    ~SeparatorScope() { BasisDefs().formats() = saved_; }

private:
    Formats saved_;
};

// Omitted time parts default to midnight.
QDateTime dt(int y, int m, int d, int h = 0, int mi = 0, int s = 0) { return QDateTime(QDate(y, m, d), QTime(h, mi, s)); }

} // namespace

TEST(Helpers, StrToInt)
{
    // Leading blanks, a sign and digits are read, stopping at the first other character, and "$"
    // starts hex. Decimal values past the int range clamp ("21474836470" → 2147483647), but hex
    // wraps to 32 bits: "$FFFFFFFF" is -1, so "-$FFFFFFFF" is 1. Only the first eight hex digits
    // of "-$123456789" count.
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"", 0},       {"12abc", 12}, {"  7", 7},   {"-", 0},         {"$1F", 31},          {"-12", -12},
        {"+5", 5},     {"abc", 0},    {"7 ", 7},    {"$00FF00", 0xFF00}, {"$FFFFFFFF", -1}, {"$G", 0},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"21474836470", 2147483647},
        {"-$80000000", -2147483647 - 1}, {"$80000000", -2147483647 - 1}, {"-$7FFFFFFF", -2147483647},
        {"-$FFFFFFFF", 1}, {"-$1F", -31}, {"+$10", 16}, {"-$123456789", -0x12345678},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sStrToInt(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(Helpers, StrToFloatReadsPointOrDecimalSeparator)
{
    const SeparatorScope scope(QLatin1Char(','), QLatin1Char('.'));
    // Under comma decimals both "," and "." act as the decimal point, and reading stops at the
    // next one, so "1.234,56" gives 1.234. An exponent needs digits ("2e" → 2), and a lone sign
    // gives 0.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"", 0}, {"1,5", 1.5}, {"1.5", 1.5}, {"1.234,56", 1.234}, {"-2,25x", -2.25}, {"abc", 0}, {" 3", 3},
        {"1,5,6", 1.5}, {",5", 0.5}, {"1e3", 1000}, {"2e", 2}, {"-", 0}, {" +2,5", 2.5}, {"7,", 7},
        {"-,125e-2x", -0.00125}, {"0,1", 0.1}, {"123456789012,34", 123456789012.34},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(sStrToFloat(QString::fromUtf8(c.text)), c.value) << c.text;
    // sStrToFloatEx drops thousand separators first, so "1.234,56" becomes 1234.56.
    EXPECT_DOUBLE_EQ(sStrToFloatEx("1.234,56"), 1234.56);
    EXPECT_DOUBLE_EQ(sStrToFloatEx("1.234.567"), 1234567);
}

TEST(Helpers, StrToFloatFollowsSwitchedSeparators)
{
    const SeparatorScope scope(QLatin1Char('.'), QLatin1Char(','));
    // With point decimals a comma ends sStrToFloat's number, giving 1, while sStrToFloatEx removes
    // it and reads 1234.56.
    EXPECT_DOUBLE_EQ(sStrToFloat("1,234.56"), 1);
    EXPECT_DOUBLE_EQ(sStrToFloatEx("1,234.56"), 1234.56);
}

TEST(Helpers, StrToDate)
{
    const QDate today = QDate::currentDate();
    // Dates need the form day.month.year with points, optionally followed by a time after a blank.
    // A blank month or year takes today's. Two-digit years 0–69 become 20xx and 70–99 become 19xx.
    // A February day past the month's end becomes its last day (31.02.2024 → 29th).
    const struct {
        const char* text;
        QDateTime value;
    } cases[] = {
        {"15.03.24", dt(2024, 3, 15)},
        {"15.03.1999 10:30", dt(1999, 3, 15, 10, 30)},
        {"15.03.1999 10:30:45", dt(1999, 3, 15, 10, 30, 45)},
        {"15.  .    ", dt(today.year(), today.month(), 15)},
        {"15.03.    ", dt(today.year(), 3, 15)},
        {"30.02.2023", dt(2023, 2, 28)},
        {"31.02.2024", dt(2024, 2, 29)},
        {"1.2.24", dt(2024, 2, 1)},
        {"1.2.69", dt(2069, 2, 1)},
        {"1.2.70", dt(1970, 2, 1)},
        {"1.2.99", dt(1999, 2, 1)},
        {"1.2.0", dt(2000, 2, 1)},
        {"15032024", {}},
        {"15.03", {}},
        {"abc", {}},
        {"", {}},
        {"31.04.2024", {}},
        {"15.03.2024 25:00", {}},
        {"0.03.2024", {}},
        {"15.13.2024", {}},
        {"15:03:2024", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sStrToDate(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(Helpers, RoundCommercial)
{
    // Mode '+' rounds halves away from zero and absorbs binary error, so 1.005, stored just under
    // that value, still gives 1.01; a negative decimal count acts as 0.
    const struct {
        int decimals;
        double value, result;
    } cases[] = {
        {2, 1.005, 1.01}, {2, 0.01499, 0.02}, {2, 0.01498, 0.01}, {2, -1.005, -1.01}, {0, 2.4, 2},
        {0, 2.5, 3},      {-1, 2.6, 3},       {2, 0, 0},          {3, 1.2344, 1.234},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(sRound(QLatin1Char('+'), c.decimals, c.value), c.result) << c.value;
}

TEST(Helpers, RoundModes)
{
    // Mode '-' cuts toward zero, 'X' returns the value unchanged, and 'A' also works past the int
    // range. With fewer significant digits than integer digits, 'l' rounds to the left of the
    // separator (98765.4 → 98800).
    const struct {
        char mode;
        int decimals;
        double value, result;
    } cases[] = {
        {' ', 2, 1.234, 1.23},   {'K', 2, -1.236, -1.24}, {'k', 1, 0.149, 0.1},   {'-', 1, 1.99, 1.9},
        {'-', 0, -1.99, -1},     {'A', 0, 2.1, 3},        {'A', 0, 2.05, 2},      {'A', 1, -1.26, -1.3},
        {'A', 0, 3e9 + 0.5, 3e9 + 1}, {'X', 2, 1.23456, 1.23456},
        // Significant digits: "   1234,57" has 4 digits before the separator, so 5 - 4 = 1 decimal.
        {'L', 5, 1234.5678, 1234.6}, {'l', 3, 98765.4, 98800}, {'L', 2, 0.1234, 0.1},
        // "R": currency text "      1,23" has 2 digits after the separator: 2 - decimals + 1.
        {'R', 1, 1.2345, 1.23},  {'r', 4, 1234.5, 1230}, {'R', 3, 1234.5, 1235},   {'R', 2, -7.77, -7.8},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(sRound(QLatin1Char(c.mode), c.decimals, c.value), c.result, 1e-9)
            << c.mode << " " << c.decimals << " " << c.value;
}

TEST(Helpers, RoundRWithoutCurrencyDecimals)
{
    // CurrencyDecimals 0 gives 0 - 2 + 1 = -1 decimals, which acts as 0, so 1234.6 becomes 1235.
    Formats saved = BasisDefs().formats();
    BasisDefs().formats().CurrencyDecimals = 0;
    EXPECT_DOUBLE_EQ(sRound(QLatin1Char('R'), 2, 1234.6), 1235);
    BasisDefs().formats() = saved;
}

TEST(Helpers, CompareFloatAndSmallText)
{
    // A difference of 8e-6 counts as equal and one of 2e-5 does not.
    EXPECT_EQ(sCompareFloat(1.000001, 1.000009), 0);
    EXPECT_EQ(sCompareFloat(1.0, 1.00002), -1);
    EXPECT_EQ(sCompareFloat(1.00002, 1.0), 1);
    EXPECT_EQ(sStringOfChar(QLatin1Char('x'), 3), "xxx");
    // A negative count gives empty text; with no '=', sStrAfter returns empty and sStrBefore the
    // whole text.
    EXPECT_EQ(sStringOfChar(QLatin1Char('x'), -1), "");
    EXPECT_EQ(sStrAfter("key=val=ue", QLatin1Char('=')), "val=ue");
    EXPECT_EQ(sStrAfter("key", QLatin1Char('=')), "");
    EXPECT_EQ(sStrBefore("key=val", QLatin1Char('=')), "key");
    EXPECT_EQ(sStrBefore("key", QLatin1Char('=')), "key");
}

TEST(Helpers, AddPath)
{
    // Backslashes become "/", a separator is added only when missing, and an empty folder gives
    // the file name alone.
    EXPECT_EQ(sAddPath("C:\\data", "x.txt"), "C:/data/x.txt");
    EXPECT_EQ(sAddPath("data/", "x.txt"), "data/x.txt");
    EXPECT_EQ(sAddPath("", "x.txt"), "x.txt");
    vamo::test::TempDir dir;
    const QString file = dir.write("Mandant.txt", "x");
    // An existing file in the first part is replaced by its folder, while a folder name with a
    // point, or a name that doesn't exist, is kept as a folder.
    EXPECT_EQ(sAddPath(file, "y.txt"), dir.path() + "/y.txt");
    // A folder whose name has a point stays a folder.
    QDir(dir.path()).mkdir("v1.2");
    EXPECT_EQ(sAddPath(dir.path() + "/v1.2", "y.txt"), dir.path() + "/v1.2/y.txt");
    EXPECT_EQ(sAddPath(dir.path() + "/missing.txt", "y.txt"), dir.path() + "/missing.txt/y.txt");
}

TEST(Helpers, MaskSpecial)
{
    const QString text = QStringLiteral("it's \"a\"\r\nline\rx\ny");
    // The apostrophe, the double quote and each character of a CRLF pair become 0xFE, 0xFB and
    // 0xFF, while a lone CR or LF stays. Unmasking reverses this, but a single 0xFF is not turned
    // back.
    const QString masked = sMaskSpecial(text, true);
    EXPECT_EQ(masked, QStringLiteral("it\u00FEs \u00FBa\u00FB\u00FF\u00FFline\rx\ny"));
    EXPECT_EQ(sMaskSpecial(masked, false), text);
    EXPECT_EQ(sMaskSpecial(QStringLiteral("a\u00FFb"), false), QStringLiteral("a\u00FFb"));
}

TEST(Helpers, TextValue)
{
    // Lines may end in CRLF, CR or LF, and the first line whose name matches regardless of case
    // wins; a partial name matches nothing.
    const QString text = "Name=A\r\nuser=bob\nUSER=other\rEmpty=\nx";
    EXPECT_EQ(sTextValue(text, "USER"), "bob");
    EXPECT_EQ(sTextValue(text, "name"), "A");
    EXPECT_EQ(sTextValue(text, "Empty"), "");
    EXPECT_EQ(sTextValue(text, "x"), "");
    EXPECT_EQ(sTextValue(text, "Nam"), "");
}

TEST(Helpers, NextKey)
{
    // Keys count like odometers: 9 rolls to 0 and Z to A, keeping the case, and the carry moves
    // left, adding a position when every place rolls over ("99" → "100", "zz" → "aaa"). An empty
    // key gives "1".
    const struct {
        const char* key;
        const char* next;
    } cases[] = {
        {"", "1"}, {"A9", "B0"}, {"Z", "AA"}, {"99", "100"}, {"a-", "b-1"}, {"az", "ba"}, {"zz", "aaa"},
        {"0", "1"}, {"K1Z9", "K2A0"}, {"-", "-1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sNextKey(c.key), c.next) << c.key;
}

TEST(Helpers, StrToColor)
{
    // Names match regardless of case. "$" hex and decimal numbers both keep red in the low byte,
    // so "$00FF8040" has red 0x40 and blue 0xFF. Unreadable text, or a nonzero high byte, gives
    // the fallback.
    const QColor fallback(1, 2, 3);
    const struct {
        const char* text;
        QColor color;
    } cases[] = {
        {"clLime", QColor(0, 255, 0)},   {"CLRED", QColor(255, 0, 0)},   {"clNavy", QColor(0, 0, 128)},
        {"clMoneyGreen", QColor(192, 220, 192)}, {"$00FF8040", QColor(0x40, 0x80, 0xFF)},
        {"255", QColor(255, 0, 0)},       {"16711680", QColor(0, 0, 255)}, {"clNone", QColor(Qt::transparent)},
        {"nonsense", fallback},           {"12abc", fallback},             {"", fallback},
        {"$01000000", fallback},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sStrToColor(c.text, fallback), c.color) << c.text;
    // "clDefault" gives an invalid colour, and system names come from the application palette;
    // -16777211 names the same colour as "clWindow".
    EXPECT_FALSE(sStrToColor("clDefault", fallback).isValid());
    EXPECT_EQ(sStrToColor("clWindow", fallback), QGuiApplication::palette().color(QPalette::Active, QPalette::Base));
    EXPECT_EQ(sStrToColor("-16777211", fallback), sStrToColor("clWindow", fallback));
}

TEST(Helpers, ColorToStrRoundTrips)
{
    // sColorToStr gives back the text each colour was read from.
    for (const char* name : {"clLime", "clNavy", "clCream", "clNone", "clDefault", "$00123456"})
        EXPECT_EQ(sColorToStr(sStrToColor(name, Qt::black)), name);
}
