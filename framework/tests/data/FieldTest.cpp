// Field values: conversions in the process formats, sizes, ranges, display pictures, validation.
#include "framework/data/FieldValues.h"
#include "framework/data/MemTable.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vamo::data;

namespace {

// One field of each common type. After Append the table is in insert state, so every test can
// write fields without calling Edit.
struct TypedTable : ::testing::Test {
    TMemTable t;
    void SetUp() override
    {
        t.FieldDefs().Add("S", ftString, 5);
        t.FieldDefs().Add("I", ftInteger);
        t.FieldDefs().Add("SI", ftSmallint);
        t.FieldDefs().Add("F", ftFloat);
        t.FieldDefs().Add("N", ftBCD, 2);
        t.FieldDefs().Add("D", ftDate);
        t.FieldDefs().Add("DT", ftDateTime);
        t.FieldDefs().Add("T", ftTime);
        t.FieldDefs().Add("B", ftBoolean);
        t.FieldDefs().Add("M", ftMemo);
        t.CreateTable();
        t.Open();
        t.Append();
    }
    TField& f(const char* n) { return t.FieldByName(n); }
};

TEST_F(TypedTable, TextConversionsUseTheProcessFormats)
{
    // The decimal separator is the comma, so "12,5" reads as 12.5 and the "12.5" below is refused.
    f("F").SetAsString("12,5");
    EXPECT_EQ(f("F").AsFloat(), 12.5);
    EXPECT_EQ(f("F").AsString(), "12,5");
    f("F").SetAsFloat(-0.001);
    EXPECT_EQ(f("F").AsString(), "-0,001");
    f("F").SetAsFloat(1e20);
    // A large float comes back in exponent form, 1E20.
    EXPECT_EQ(f("F").AsString(), "1E20");
    EXPECT_THROW(f("F").SetAsString("12.5"), EConvertError); // "." is no decimal separator here
    f("DT").SetAsString("05.03.2024 14:30");
    EXPECT_EQ(f("DT").AsDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
    // A time given without seconds is written back with them. "1.2.24" is widened to 01.02.2024,
    // and its midnight time is not shown.
    EXPECT_EQ(f("DT").AsString(), "05.03.2024 14:30:00");
    f("DT").SetAsString("1.2.24");
    EXPECT_EQ(f("DT").AsString(), "01.02.2024");
    f("D").SetValue(QDateTime(QDate(2023, 12, 31), QTime(8, 0)));
    // A date field drops the 08:00 time of the value it is given.
    EXPECT_EQ(f("D").AsString(), "31.12.2023");
    f("T").SetAsString("08:15:30");
    EXPECT_EQ(f("T").AsString(), "08:15:30");
    EXPECT_THROW(f("DT").SetAsString("31.02.2024"), EConvertError);
    f("B").SetAsString("True");
    EXPECT_TRUE(f("B").AsBoolean());
    EXPECT_EQ(f("B").AsString(), "True");
    // Surrounding spaces are ignored, an empty text stores null, and 2.6 is rounded to 3.
    f("I").SetAsString(" 42 ");
    EXPECT_EQ(f("I").AsInteger(), 42);
    EXPECT_THROW(f("I").SetAsString("4x"), EConvertError);
    f("I").SetAsString("");
    EXPECT_TRUE(f("I").IsNull());
    f("I").SetAsFloat(2.6);
    EXPECT_EQ(f("I").AsInteger(), 3);
}

TEST_F(TypedTable, SizesRangesAndScale)
{
    // Writing a string field cuts text to its size of 5, so "abcdefgh" keeps "abcde".
    f("S").SetAsString("abcdefgh");
    EXPECT_EQ(f("S").AsString(), "abcde");
    f("S").SetAsFloat(2.5);
    EXPECT_EQ(f("S").AsString(), "2,5");
    // A Smallint takes -32768 but refuses 40000 with ERangeError.
    EXPECT_THROW(f("SI").SetAsInteger(40000), ERangeError);
    f("SI").SetAsInteger(-32768);
    EXPECT_EQ(f("SI").AsInteger(), -32768);
    // A BCD of scale 2 rounds 1.005001 to 1.01.
    f("N").SetAsFloat(1.005001);
    EXPECT_DOUBLE_EQ(f("N").AsFloat(), 1.01);
    f("M").SetAsString("Zeile 1\r\nZeile 2");
    EXPECT_EQ(f("M").AsString(), "Zeile 1\r\nZeile 2");
    // After Clear, the field is null and reads as "" and 0.
    f("S").Clear();
    EXPECT_TRUE(f("S").IsNull());
    EXPECT_EQ(f("S").AsString(), "");
    EXPECT_EQ(f("S").AsInteger(), 0);
}

// During the edit, OldValue is the posted 1. OnValidate runs before OnChange. When OnValidate
// aborts on -1, the field keeps 5 and no change is logged for -1. A read-only field refuses writes
// with EDatabaseError.
TEST_F(TypedTable, OldValueValidateAndChange)
{
    f("I").SetAsInteger(1);
    t.Post();
    t.Edit();
    QStringList log;
    f("I").OnValidate = [&](TField& fld) {
        log << QStringLiteral("validate %1 (old %2)").arg(fld.AsInteger()).arg(fld.OldValue().toInt());
        if (fld.AsInteger() < 0)
            Abort();
    };
    f("I").OnChange = [&](TField& fld) { log << QStringLiteral("change %1").arg(fld.AsInteger()); };
    f("I").SetAsInteger(5);
    EXPECT_THROW(f("I").SetAsInteger(-1), EAbort);
    EXPECT_EQ(f("I").AsInteger(), 5);
    EXPECT_EQ(log, QStringList({"validate 5 (old 1)", "change 5", "validate -1 (old 1)"}));
    f("I").ReadOnly = true;
    EXPECT_THROW(f("I").SetAsInteger(6), EDatabaseError);
    EXPECT_FALSE(f("I").CanModify());
}

// DisplayText applies the picture, using "." for grouping and "," for decimals, while Text shows
// the plain value. In "0.000;(0.000)", the second section formats negatives without a minus sign.
TEST_F(TypedTable, DisplayTextAppliesPictures)
{
    f("F").SetAsFloat(1234567.891);
    f("F").SetDisplayFormat("#,##0.00");
    EXPECT_EQ(f("F").DisplayText(), "1.234.567,89");
    EXPECT_EQ(f("F").Text(), "1234567,891");
    f("F").SetAsFloat(-3.5);
    f("F").SetDisplayFormat("0.000;(0.000)");
    EXPECT_EQ(f("F").DisplayText(), "(3,500)");
    f("DT").SetAsDateTime(QDateTime(QDate(2024, 3, 5), QTime(9, 7)));
    f("DT").SetDisplayFormat("dd.mm.yyyy hh:nn");
    EXPECT_EQ(f("DT").DisplayText(), "05.03.2024 09:07");
    // "mm" after "hh" is taken as minutes, and the "/" between date parts is printed as ".",
    // giving 5.3.24 09:07.
    f("DT").SetDisplayFormat("d/m/yy hh:mm");
    EXPECT_EQ(f("DT").DisplayText(), "5.3.24 09:07");
    // The `display` flag is true only for DisplayText, so Text stays "7".
    f("I").OnGetText = [](TField&, QString& text, bool display) {
        if (display)
            text = "#" + text;
    };
    f("I").SetAsInteger(7);
    EXPECT_EQ(f("I").DisplayText(), "#7");
    EXPECT_EQ(f("I").Text(), "7");
}

struct FieldPictureCase {
    const char* picture;
    double value;
    const char* expected;
};

TEST(FormatFloat, Pictures)
{
    // 1.005 with "0.00" rounds up to 1,01. "#.##" drops the leading zero, so 0.5 gives ",5".
    // Quoted text is copied as it is. A third section is used for zero, and an empty picture gives
    // a plain number.
    const FieldPictureCase cases[] = {
        {"0.00", 1.005, "1,01"},       {"#,##0", 1234567, "1.234.567"}, {"0.###", 1.5, "1,5"},
        {"0.###", 2, "2"},             {"#.##", 0.5, ",5"},             {"0.00 'EUR'", 3, "3,00 EUR"},
        {"0;-0;'null'", 0, "null"},    {"000", 7, "007"},               {"#,##0.00", -1234.5, "-1.234,50"},
        {"", 0.1, "0,1"},
        // A zero section without a "0" placeholder shows nothing but its texts; an empty one shows 0.
        {"###,###,##0.00;;#", 0, ""},  {"###0.00 %;;#", 0.001, ""},    {"#.00;;#", 0, ""},
        {"0.00;;'leer' #", 0, "leer "}, {"0;-0;", 0, "0"},              {"###,###,##0.00;;#", 5, "5,00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatFloat(c.picture, c.value), c.expected) << c.picture << " " << c.value;
}

// A null sorts before any value, and two nulls are equal. String order is case-sensitive, "b"
// above "B", unless the fourth argument is true. A date-time at midnight compares below the next
// day's date.
TEST(FieldValues, CompareOrdersNullsFirstAndByType)
{
    EXPECT_LT(compareFieldValues(ftInteger, QVariant(), 1), 0);
    EXPECT_EQ(compareFieldValues(ftString, QVariant(), QVariant()), 0);
    EXPECT_LT(compareFieldValues(ftInteger, 9, 10), 0);
    EXPECT_GT(compareFieldValues(ftString, "b", "B"), 0);
    EXPECT_EQ(compareFieldValues(ftString, "b", "B", true), 0);
    EXPECT_LT(compareFieldValues(ftDateTime, QDateTime(QDate(2024, 1, 1), QTime(0, 0)), QDate(2024, 1, 2)), 0);
}

TEST(FieldValues, TypeNamesRoundTrip)
{
    // Every type from ftUnknown to ftWideMemo survives a name round trip. Lookup ignores case, and
    // an unknown name gives ftUnknown.
    for (int i = ftUnknown; i <= ftWideMemo; ++i)
        EXPECT_EQ(fieldTypeFromName(fieldTypeName(TFieldType(i))), TFieldType(i));
    EXPECT_EQ(fieldTypeFromName("FTSTRING"), ftString);
    EXPECT_EQ(fieldTypeFromName("ftNothing"), ftUnknown);
}

// A number value that is no finite number is refused as a text that is no number is; the field keeps its value.
TEST_F(TypedTable, NoFiniteNumberIsStored)
{
    // Known values are stored first so the checks at the end can show that the refused writes left
    // them untouched.
    f("F").SetAsFloat(2.5);
    f("I").SetAsInteger(7);
    for (const double value : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(f("F").SetAsFloat(value), EConvertError) << value;
        // SetValue on the integer field refuses non-finite values just as SetAsFloat does.
        EXPECT_THROW(f("I").SetValue(value), EConvertError) << value;
    }
    // "1e999" is out of range for a double, so it is refused like the texts "nan" and "inf".
    for (const char* text : {"nan", "inf", "1e999"})
        EXPECT_THROW(f("F").SetAsString(QString::fromLatin1(text)), EConvertError) << text;
    EXPECT_EQ(f("F").AsFloat(), 2.5);
    EXPECT_EQ(f("I").AsInteger(), 7);
}

} // namespace
