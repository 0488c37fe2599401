// The reader of typed numbers: the whole text is one finite number in the process formats or it is refused.
#include "framework/core/BasisDefs.h"
#include "framework/core/TypedNumber.h"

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
        {"1.234,50", 1234.5}, {"1234,5", 1234.5}, {"12.5", 12.5}, {"1.234.567", 1234567}, {"12,5", 12.5}, {"-3", -3}, {"+2,5", 2.5},
        {" 7 ", 7}, {",5", 0.5}, {"7,", 7}, {"0", 0}, {"12.345.678,9", 12345678.9}, {"-1.000,25", -1000.25},
        {"1,5e3", 1500}, {"2E-2", 0.02}, {"1.234", 1.234}, {"123456789012,34", 123456789012.34},
        // No finite number.
        {"nan", refused}, {"NaN", refused}, {"inf", refused}, {"-inf", refused}, {"Infinity", refused},
        {"1e999", refused}, {"-1e999", refused}, {"-", refused}, {"+", refused}, {"", refused}, {" ", refused},
        {"abc", refused}, {"x", refused}, {"7a", refused}, {"12 Euro", refused}, {"1,2,3", refused},
        {"1.23.456", refused}, {"1.23,5", refused}, {"1234.567,8", refused}, {"1,5.0", refused}, {",", refused},
        {"e5", refused}, {"2e", refused}, {"--5", refused}, {"- 5", refused}, {"5-", refused}, {"0x10", refused},
        {"1 000", refused},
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
