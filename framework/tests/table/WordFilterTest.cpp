// The word filter of lists and lookup lists: which columns a word reaches, the bound patterns, and the report text
// (also run on a database).
#include "framework/db/TsDatabase.h"
#include "framework/db/UdfCatalog.h"
#include "framework/table/WordFilter.h"
#include "tests/DbFixture.h"

#include <gtest/gtest.h>

using namespace vamo::table;

namespace {

// Each column's type decides which words it can take and how it is turned into text for "like": a
// float goes through FloatToStr, a date through DateTimeToStr, and an integer is used as it is.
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
    // The option text follows every word group. With two words it appears twice, after each group.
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
    // Empty or blank text gives no condition. A letter word skips the numeric columns, and the
    // pattern is upper-cased with "%" on both sides. A leading "+" drops the plus and gives the
    // prefix pattern "10%" over all five columns. "1,5" reaches the float column but not the
    // integer one, and so does "-999". "-999,99" reaches neither numeric column. The two words of
    // the last case give groups :W1 and :W2, and "%", "'", "_" and "\" pass into the pattern
    // unchanged.
    for (const FilterCase& c : cases) {
        const WordFilter f = buildWordFilter(QString::fromUtf8(c.text), kstColumns, options);
        EXPECT_EQ(f.where, QString::fromUtf8(c.where)) << c.text;
        EXPECT_EQ(f.patterns, c.patterns) << c.text;
        // Names and patterns stay one to one.
        EXPECT_EQ(f.names.size(), f.patterns.size()) << c.text;
    }
}

TEST(WordFilter, AWordNoColumnTakesMatchesNothing)
{
    const std::vector<FilterColumn> numbers = {{"KSTNR", ftFloat}, {"PERSONALNR", ftInteger}};
    // "abc" fits no column, so its group is "(1=0)" and the whole filter matches nothing. Only
    // "12" gets a pattern, bound as :W1.
    const WordFilter f = buildWordFilter(QStringLiteral("abc 12"), numbers);
    EXPECT_EQ(f.where, "(1=0) and (uppercase(FloatToStr(KSTNR)) like :W1 or uppercase(PERSONALNR) like :W1)");
    EXPECT_EQ(f.patterns, QStringList{"%12%"});
}

TEST(WordFilter, ReportTextWritesThePatternsInAsLiterals)
{
    const std::vector<FilterColumn> columns = {{"BEZEICH1", ftString}};
    QString text;
    // Ten words make :W1 and :W10 both occur, so the checks show that substituting :W1 does not
    // touch the start of :W10.
    for (int i = 1; i <= 10; ++i)
        text += QStringLiteral("w%1 ").arg(i);
    text += QStringLiteral("a\"b");
    const WordFilter f = buildWordFilter(text, columns);
    const QString report = wordFilterText(f);
    EXPECT_TRUE(report.contains(QStringLiteral("like \"%W1%\")"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("like \"%W10%\")"))) << report.toStdString();
    EXPECT_TRUE(report.endsWith(QStringLiteral("like \"%A\"\"B%\")"))) << report.toStdString();
    // Patterns are written as double-quoted literals with an inner double quote doubled, and no
    // parameter colon is left.
    EXPECT_FALSE(report.contains(QLatin1Char(':'))) << report.toStdString();
}

TEST(WordFilter, ReportTextKeepsAWordThatLooksLikeAParameter)
{
    const std::vector<FilterColumn> columns = {{"NAME", ftString}};
    struct Case {
        const char* text;
        const char* report;
    };
    // Each parameter is replaced once, so a word such as ":W1" stays literal inside its pattern
    // and is not replaced again. "+:w10\"" becomes an upper-cased prefix pattern with the quote
    // doubled.
    const Case cases[] = {
        {"meier :W1", "(uppercase(NAME) like \"%MEIER%\") and (uppercase(NAME) like \"%:W1%\")"},
        {":W2 :W1", "(uppercase(NAME) like \"%:W2%\") and (uppercase(NAME) like \"%:W1%\")"},
        {"+:w10\"", "(uppercase(NAME) like \":W10\"\"%\")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wordFilterText(buildWordFilter(QString::fromUtf8(c.text), columns)), QString::fromUtf8(c.report))
            << c.text;
}

TEST(WordFilter, ReportTextFindsWhatTheWordsSay)
{
    vamo::test::TempDatabase t;
    TsDatabase& db = t.db();
    // The functions from the catalog are declared first because the report text calls uppercase on
    // the columns.
    for (const auto& udf : vamo::db::udfCatalog())
        db.ExecuteImmediate(vamo::db::declareUdfSql(udf));
    db.ExecuteImmediate("create table T (NR integer not null primary key, NAME varchar(30))");
    db.ExecuteImmediate("insert into T values (1, 'Meier :W1 GmbH')");
    db.ExecuteImmediate("insert into T values (2, 'Meier AG')");
    db.ExecuteImmediate("insert into T values (3, 'Huber :W2')");
    const std::vector<FilterColumn> columns = {{"NAME", ftString}, {"NR", ftInteger}};
    // Runs the report text as the where clause of a real select in its own transaction and returns
    // the matching NR values in ascending order.
    const auto found = [&](const char* words) {
        const QString where = wordFilterText(buildWordFilter(QString::fromUtf8(words), columns));
        TsTransaction tr(db);
        TsStatement st(db, QStringLiteral("select NR from T where ") + where + QStringLiteral(" order by NR"));
        st.Execute(tr);
        QList<int> rows;
        while (st.Next())
            rows << st.Value(0).toInt();
        st.Close();
        tr.Commit();
        return rows;
    };
    // Row 1 holds both words. ":W2" matches row 3 literally. "+3" finds row 3 through the integer
    // column as a prefix.
    EXPECT_EQ(found("meier :W1"), QList<int>{1});
    EXPECT_EQ(found(":W2"), QList<int>{3});
    EXPECT_EQ(found("meier"), (QList<int>{1, 2}));
    EXPECT_EQ(found("+3"), QList<int>{3});
}

TEST(WordFilter, ServerUpperCaseKeepsSharpS)
{
    // Accented letters are upper-cased but "ß" stays as it is, which is why the pattern above
    // reads "%STRAßE%".
    EXPECT_EQ(serverUpperCase(QString::fromUtf8("müller straße ÿ é 1")), QString::fromUtf8("MÜLLER STRAßE Ÿ É 1"));
}

} // namespace
