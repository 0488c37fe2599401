// The word filter of lists and lookup lists: which columns a word reaches, the bound patterns, and the report text.
#include "framework/table/WordFilter.h"

#include <gtest/gtest.h>

using namespace vamo::table;

namespace {

const std::vector<FilterColumn> kstColumns = {
    {"kst.KSTNR", ftFloat},     {"kst.SUCHNAME", ftString}, {"kst.BEZEICH1", ftString},
    {"kst.personalnr", ftInteger}, {"kst.EROEFDATUM", ftDate},
};

struct FilterCase {
    const char* text;
    const char* where;
    QStringList patterns;
};

TEST(WordFilter, BuildsOneGroupPerWordOverTheColumnsThatTakeIt)
{
    const WordFilterOptions options{QStringLiteral(" and KSTNR > 0 ")};
    const FilterCase cases[] = {
        {"", "", {}},
        {"   ", "", {}},
        {"fert",
         "(uppercase(kst.SUCHNAME) like :W1 or uppercase(kst.BEZEICH1) like :W1 or "
         "uppercase(DateTimeToStr(kst.EROEFDATUM)) like :W1) and KSTNR > 0 ",
         {"%FERT%"}},
        {"+10",
         "(uppercase(FloatToStr(kst.KSTNR)) like :W1 or uppercase(kst.SUCHNAME) like :W1 or "
         "uppercase(kst.BEZEICH1) like :W1 or uppercase(kst.personalnr) like :W1 or "
         "uppercase(DateTimeToStr(kst.EROEFDATUM)) like :W1) and KSTNR > 0 ",
         {"10%"}},
        {"1,5",
         "(uppercase(FloatToStr(kst.KSTNR)) like :W1 or uppercase(kst.SUCHNAME) like :W1 or "
         "uppercase(kst.BEZEICH1) like :W1 or uppercase(DateTimeToStr(kst.EROEFDATUM)) like :W1) and KSTNR > 0 ",
         {"%1,5%"}},
        {"-999",
         "(uppercase(FloatToStr(kst.KSTNR)) like :W1 or uppercase(kst.SUCHNAME) like :W1 or "
         "uppercase(kst.BEZEICH1) like :W1 or uppercase(DateTimeToStr(kst.EROEFDATUM)) like :W1) and KSTNR > 0 ",
         {"%-999%"}},
        {"-999,99",
         "(uppercase(kst.SUCHNAME) like :W1 or uppercase(kst.BEZEICH1) like :W1 or "
         "uppercase(DateTimeToStr(kst.EROEFDATUM)) like :W1) and KSTNR > 0 ",
         {"%-999,99%"}},
        {"straße %'_\\",
         "(uppercase(kst.SUCHNAME) like :W1 or uppercase(kst.BEZEICH1) like :W1 or "
         "uppercase(DateTimeToStr(kst.EROEFDATUM)) like :W1) and KSTNR > 0  and "
         "(uppercase(kst.SUCHNAME) like :W2 or uppercase(kst.BEZEICH1) like :W2 or "
         "uppercase(DateTimeToStr(kst.EROEFDATUM)) like :W2) and KSTNR > 0 ",
         {"%STRAßE%", "%%'_\\%"}},
    };
    for (const FilterCase& c : cases) {
        const WordFilter f = buildWordFilter(QString::fromUtf8(c.text), kstColumns, options);
        EXPECT_EQ(f.where, QString::fromUtf8(c.where)) << c.text;
        EXPECT_EQ(f.patterns, c.patterns) << c.text;
        EXPECT_EQ(f.names.size(), f.patterns.size()) << c.text;
    }
}

TEST(WordFilter, AWordNoColumnTakesMatchesNothing)
{
    const std::vector<FilterColumn> numbers = {{"KSTNR", ftFloat}, {"PERSONALNR", ftInteger}};
    const WordFilter f = buildWordFilter(QStringLiteral("abc 12"), numbers);
    EXPECT_EQ(f.where, "(1=0) and (uppercase(FloatToStr(KSTNR)) like :W1 or uppercase(PERSONALNR) like :W1)");
    EXPECT_EQ(f.patterns, QStringList{"%12%"});
}

TEST(WordFilter, ReportTextWritesThePatternsInAsLiterals)
{
    const std::vector<FilterColumn> columns = {{"BEZEICH1", ftString}};
    QString text;
    for (int i = 1; i <= 10; ++i)
        text += QStringLiteral("w%1 ").arg(i);
    text += QStringLiteral("a\"b");
    const WordFilter f = buildWordFilter(text, columns);
    const QString report = wordFilterText(f);
    EXPECT_TRUE(report.contains(QStringLiteral("like \"%W1%\")"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("like \"%W10%\")"))) << report.toStdString();
    EXPECT_TRUE(report.endsWith(QStringLiteral("like \"%A\"\"B%\")"))) << report.toStdString();
    EXPECT_FALSE(report.contains(QLatin1Char(':'))) << report.toStdString();
}

TEST(WordFilter, ServerUpperCaseKeepsSharpS)
{
    EXPECT_EQ(serverUpperCase(QString::fromUtf8("müller straße ÿ é 1")), QString::fromUtf8("MÜLLER STRAßE Ÿ É 1"));
}

} // namespace
