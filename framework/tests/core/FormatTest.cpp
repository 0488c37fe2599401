#include "framework/core/Errors.h"
#include "framework/core/Format.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

struct Case {
    const char* format;
    QVariantList args;
    QString expected;
};

TEST(Format, Directives)
{
    int object = 0;
    const QString pointer = QString::number(quintptr(&object), 16).toUpper().rightJustified(sizeof(void*) * 2, '0');
    const Case cases[] = {
        {"Satz %d von %d", {1, 20}, "Satz 1 von 20"},
        {"%.02d:%.02d", {5, 30}, "05:30"},
        {"%.3d|%5d|%-5d|%05d", {-5, 42, 42, 7}, "-005|   42|42   |    7"},
        {"%5.3d", {7}, "  007"},
        {"%d", {qlonglong(-9000000000)}, "-9000000000"},
        {"%d", {std::numeric_limits<qlonglong>::min()}, "-9223372036854775808"},
        {"%u", {-1}, "4294967295"},
        {"%u", {uint(7)}, "7"},
        {"%x|%.4X|%x", {255, 10, -1}, "FF|000A|FFFFFFFF"},
        {"%s|%5s|%-5s|%.2s", {"abc", "ab", "ab", "abc"}, "abc|   ab|ab   |ab"},
        {"%s", {QChar('z')}, "z"},
        {"%s", {QVariant()}, ""},
        {"%S", {"upper"}, "upper"},
        {"%f|%.1f|%.0f|%F", {1.5, 2.25, 2.5, -0.5}, "1,50|2,3|3|-0,50"}, // halves away from zero
        {"%.2f", {-0.001}, "0,00"},
        {"%*.*f", {8, 3, 3.14159}, "   3,142"},
        {"%-*d|", {4, 1}, "1   |"},
        {"%n", {1234567.891}, "1.234.567,89"},
        {"%.0n|%n", {999.0, -1234.5}, "999|-1.234,50"},
        {"%m", {1234.5}, QString("1.234,50 ") + QChar(0x20AC)},
        {"%e", {1234.5}, "1,23450000000000E+003"},
        {"%.3e|%.2E", {-0.000123, 0.0}, "-1,23E-004|0,0E+000"},
        {"%g|%g|%g|%g", {1234.5, 0.1, 100.0, 0.0}, "1234,5|0,1|100|0"},
        {"%g|%.3g|%g", {1e20, 12345.0, 0.00001234}, "1E020|1,23E004|0,00001234"},
        {"%g", {0.000001}, "1E-006"},
        {"%p", {QVariant::fromValue(static_cast<void*>(&object))}, pointer},
        {"%1:s %0:s %s", {"a", "b", "c"}, "b a b"},
        {"100%% %d%%", {5}, "100% 5%"},
        {"kein Format", {1, 2}, "kein Format"},
        {"%f", {std::numeric_limits<double>::infinity()}, "INF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sFormat(c.format, c.args), c.expected) << c.format;
}

TEST(Format, Errors)
{
    const Case cases[] = {
        {"%d", {1.5}, ""},           // float for an integer directive
        {"%d", {"1"}, ""},           // text for an integer directive
        {"%d", {true}, ""},          // a flag is no number
        {"%f", {1}, ""},             // integer for a float directive
        {"%s", {1}, ""},             // number for a text directive
        {"%p", {1}, ""},             // no pointer
        {"%*d", {"4", 1}, ""},       // width must be an integer
        {"%d %d", {1}, ""},          // too few arguments
        {"%s", {}, ""},              // none at all
        {"50 %", {1}, ""},           // lone percent at the end
        {"%5", {1}, ""},             // directive without type
        {"%k", {1}, ""},             // unknown directive
        {"%2:d", {1, 2}, ""},        // index beyond the arguments
    };
    for (const Case& c : cases)
        EXPECT_THROW(sFormat(c.format, c.args), EFormatError) << c.format;
}

} // namespace
