// The reader of typed numbers: the whole text is one finite number in the process formats or it is refused.
#include "framework/core/BasisDefs.h"
#include "framework/core/TypedNumber.h"
#include "framework/data/FieldValues.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class TypedNumberFormats {
public:
    TypedNumberFormats(QChar decimal, QChar thousand) : saved_(BasisDefs().formats())
    {
        BasisDefs().formats().DecimalSeparator = decimal;
        BasisDefs().formats().ThousandSeparator = thousand;
    }
    ~TypedNumberFormats() { BasisDefs().formats() = saved_; }

private:
    Formats saved_;
};

struct TypedCase {
    const char* text;
    std::optional<double> value;
};

void expectRead(const TypedCase& c)
{
    const std::optional<double> read = sTypedNumber(QString::fromUtf8(c.text));
    ASSERT_EQ(read.has_value(), c.value.has_value()) << '"' << c.text << '"';
    if (c.value) {
        EXPECT_DOUBLE_EQ(*read, *c.value) << '"' << c.text << '"';
    }
}

} // namespace

TEST(TypedNumber, GermanFormat)
{
    const TypedNumberFormats german(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<double> refused;
    const TypedCase cases[] = {
        // Numbers.
        {"1.234,50", 1234.5}, {"1234,5", 1234.5}, {"12.5", 12.5}, {"1.234.567,00", 1234567}, {"12,5", 12.5}, {"-3", -3}, {"+2,5", 2.5},
        {" 7 ", 7}, {",5", 0.5}, {"7,", 7}, {"0", 0}, {"12.345.678,9", 12345678.9}, {"-1.000,25", -1000.25},
        {"1,5e3", 1500}, {"2E-2", 0.02}, {"1.234", 1.234}, {"123456789012,34", 123456789012.34},
        // No finite number.
        {"nan", refused}, {"NaN", refused}, {"inf", refused}, {"-inf", refused}, {"Infinity", refused},
        {"1e999", refused}, {"-1e999", refused}, {"-", refused}, {"+", refused}, {"", refused}, {" ", refused},
        {"abc", refused}, {"x", refused}, {"7a", refused}, {"12 Euro", refused}, {"1,2,3", refused},
        {"1.23.456", refused}, {"1.23,5", refused}, {"1234.567,8", refused}, {"1,5.0", refused}, {",", refused},
        {"e5", refused}, {"2e", refused}, {"--5", refused}, {"- 5", refused}, {"5-", refused}, {"0x10", refused},
        {"1 000", refused}, {"1.234.567", refused},
    };
    for (const TypedCase& c : cases)
        expectRead(c);
}

TEST(TypedNumber, SwitchedSeparators)
{
    const TypedNumberFormats english(QLatin1Char('.'), QLatin1Char(','));
    const std::optional<double> refused;
    const TypedCase cases[] = {
        {"1,234.50", 1234.5}, {"12.5", 12.5}, {"1234", 1234},
        {"12,5", refused},    {"1.2.3", refused}, {"nan", refused},
    };
    for (const TypedCase& c : cases)
        expectRead(c);
}

// Amounts, quantities and prices are stored as double precision and summed over a client's lifetime: a number beyond
// 9.999.999.999.999,99 is refused, and the refusal says so; numbers below it keep their cents.
TEST(TypedNumber, Limits)
{
    const TypedNumberFormats german(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<double> refused;
    const TypedCase cases[] = {
        {"9.999.999.999.999,99", 9999999999999.99}, {"-9.999.999.999.999,99", -9999999999999.99},
        {"9999999999999,99", 9999999999999.99},    {"9,99999999999999e12", 9999999999999.99},
        {"1e11", 1e11},                          {"123.456.789.012,34", 123456789012.34},
        {"1e-300", 1e-300},                      {"0,01", 0.01},
        {"10000000000000", refused},              {"10.000.000.000.000,00", refused},
        {"1e13", refused},                       {"-1e13", refused},
        {"1e300", refused},                      {"1,7e308", refused},
        {"-1,7e308", refused},                   {"1.7e308", refused},
        {"9.999.999.999.999,995", refused},
    };
    for (const TypedCase& c : cases)
        expectRead(c);
    const QString limit = QStringLiteral(": Beträge, Mengen und Preise gehen bis 9.999.999.999.999,99");
    EXPECT_EQ(vamo::data::refusedNumberText(ftFloat, QStringLiteral("1e300")),
              QStringLiteral("'1e300' ist kein gültiger Gleitkommawert") + limit);
    EXPECT_EQ(vamo::data::refusedNumberText(ftFloat, QStringLiteral("1,7e308")),
              QStringLiteral("'1,7e308' ist kein gültiger Gleitkommawert") + limit);
    EXPECT_EQ(vamo::data::refusedNumberText(ftInteger, QStringLiteral("10.000.000.000.000,00")),
              QStringLiteral("'10.000.000.000.000,00' ist kein gültiger Integerwert") + limit);
    // A text that is no number at all gets the words alone.
    EXPECT_EQ(vamo::data::refusedNumberText(ftFloat, QStringLiteral("nan")),
              QStringLiteral("'nan' ist kein gültiger Gleitkommawert"));
    EXPECT_EQ(vamo::data::refusedNumberText(ftFloat, QStringLiteral("1e999")),
              QStringLiteral("'1e999' ist kein gültiger Gleitkommawert"));
}

// A point in a text without a comma is the decimal mark, one point or several alike: "1.234" is 1,234, and
// "1.234.567" is refused (saying how to group) instead of being read as a grouping that "1.234" is not.
TEST(TypedNumber, APointWithoutACommaIsTheDecimalMark)
{
    const TypedNumberFormats german(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<double> refused;
    const TypedCase cases[] = {
        {"1.234", 1.234},        {"4.400", 4.4},          {"-1.5", -1.5},         {"1.234,00", 1234},
        {"1.234.567,00", 1234567}, {"1.234.567", refused}, {"-1.234.567", refused}, {"12.345.678", refused},
        {"1.234.5", refused},
    };
    for (const TypedCase& c : cases)
        expectRead(c);
    EXPECT_EQ(vamo::data::refusedNumberText(ftFloat, QStringLiteral("1.234.567")),
              QStringLiteral("'1.234.567' ist kein gültiger Gleitkommawert: ohne Komma steht der Punkt für das Komma, "
                             "Tausenderpunkte nur mit Komma (1.234.567,00)"));
}
