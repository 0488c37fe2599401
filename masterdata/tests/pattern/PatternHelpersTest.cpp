// The pure parts of the master-data form pattern: report variables, report names, delete-check texts, tab
// captions, combo keys, the loaded-key rule and the list statement.
#include "framework/data/DataTypes.h"
#include "framework/table/WordFilter.h"
#include "masterdata/pattern/ComboKeys.h"
#include "masterdata/pattern/DeleteCheck.h"
#include "masterdata/pattern/ListStatement.h"
#include "masterdata/pattern/LoadedKey.h"
#include "masterdata/pattern/ReportVars.h"
#include "masterdata/pattern/TabCaption.h"

#include <gtest/gtest.h>

using namespace vamo::masterdata;
using vamo::table::FilterColumn;

// setRecordReportVars writes into a list of "name=value" entries that already holds a foreign
// entry and a lower-case "filter" entry. The size of 6 is the 2 starting entries plus the record's
// variables, less the one that overwrote "filter=old". The name match therefore ignores case.
TEST(ReportVars, RecordVariablesReplaceAndClearOnlyTheirOwn)
{
    QStringList list{QStringLiteral("Other=1"), QStringLiteral("filter=old")};
    // FilterSQL is built from the order column and the key value, "kst.kstnr" and "3000", while
    // OrderSQL takes the column alone.
    setRecordReportVars(list, {QStringLiteral("KST"), QStringLiteral("kst.kstnr"), QStringLiteral("3000"), QString(),
                               {QStringLiteral("Fertigung"), QString()}, QStringLiteral("Kostenstelle")});
    EXPECT_EQ(reportVar(list, QStringLiteral("FilterSQL")), QStringLiteral("kst.kstnr = 3000"));
    // The key and the description parts are joined with single spaces, so "3000", "Fertigung" and
    // an empty second part give "3000 Fertigung " with its trailing blank.
    EXPECT_EQ(reportVar(list, QStringLiteral("Filter")), QStringLiteral("3000 Fertigung "));
    EXPECT_EQ(reportVar(list, QStringLiteral("OrderSQL")), QStringLiteral("kst.kstnr"));
    EXPECT_EQ(list.size(), 6); // "filter=old" replaced, not doubled
    // Only names listed by standardReportVarNames are removed, so "Other=1" survives and the list
    // ends with exactly that entry.
    clearReportVars(list, standardReportVarNames());
    EXPECT_EQ(list, QStringList{QStringLiteral("Other=1")});
}

TEST(ReportVars, ListVariablesWithAndWithoutFilter)
{
    QStringList list;
    // The record's variables are set first, so the list call must overwrite them: the record's
    // "kst.kstnr = 1" may not survive as FilterSQL when the list has no filter.
    setRecordReportVars(list, {QStringLiteral("KST"), QStringLiteral("kst.kstnr"), QStringLiteral("1"), {}, {}});
    // OrderSQL comes out as "kst.kstnr", so the sort text " kstnr " is trimmed and prefixed with
    // the qualifier "kst.".
    ListReportVars v{QStringLiteral("KST"), QString(), QString(), QStringLiteral(" kstnr "), QStringLiteral("kst."),
                     QStringLiteral("Kostenstelle")};
    setListReportVars(list, v);
    EXPECT_EQ(reportVar(list, QStringLiteral("FilterTabelle")), QString()); // empty filter: none passed
    EXPECT_EQ(reportVar(list, QStringLiteral("FilterSQL")), QString());
    EXPECT_EQ(reportVar(list, QStringLiteral("OrderSQL")), QStringLiteral("kst.kstnr"));
    // Once a filter text and its SQL are set, FilterTabelle names the table and Sortierung carries
    // the caption.
    v.filterText = QStringLiteral("+FERT");
    v.filterSql = QStringLiteral("(uppercase(kst.SUCHNAME) like \"FERT%\")");
    setListReportVars(list, v);
    EXPECT_EQ(reportVar(list, QStringLiteral("FilterTabelle")), QStringLiteral("KST"));
    EXPECT_EQ(reportVar(list, QStringLiteral("Filter")), QStringLiteral("+FERT"));
    EXPECT_EQ(reportVar(list, QStringLiteral("Sortierung")), QStringLiteral("Kostenstelle"));
}

TEST(ReportVars, ReportNamesByMenuCaption)
{
    const QList<ReportName> special{{QStringLiteral("Grafik"), QStringLiteral("KKostenbericht Grafik*.fr4")},
                                    {QStringLiteral("Kosten-Bericht"), QStringLiteral("KKostenbericht.fr4")}};
    const QString prefix = QStringLiteral("KKostenstellen ");
    // The '&' of a menu caption is dropped and captions match the special names without regard to
    // case, so "kosten-bericht" finds "Kosten-Bericht".
    EXPECT_EQ(reportNameFor(QStringLiteral("&Grafik"), special, prefix), QStringLiteral("KKostenbericht Grafik*.fr4"));
    EXPECT_EQ(reportNameFor(QStringLiteral("kosten-bericht"), special, prefix), QStringLiteral("KKostenbericht.fr4"));
    // A caption with no special entry becomes prefix + caption + "*.fr4", a wildcard pattern:
    // "&Liste" gives "KKostenstellen Liste*.fr4".
    EXPECT_EQ(reportNameFor(QStringLiteral("&Liste"), special, prefix), QStringLiteral("KKostenstellen Liste*.fr4"));
    EXPECT_EQ(reportStartText(QStringLiteral("X.fr4")),
              QStringLiteral("Reportname=X.fr4\r\nDialogseitenNichtDrucken=1,2"));
}

TEST(DeleteCheck, PartsWithCountsInOrderEachOnItsLine)
{
    // The allocation links for the prefix number six; a seventh link with no count field is
    // appended by hand.
    auto links = allocationDeleteLinks(QStringLiteral("kostenstellen_"));
    ASSERT_EQ(links.size(), 6u);
    links.push_back({QStringLiteral("Buchungen sind vorhanden.\\n"), QStringLiteral("kostenstellen_1802"), {}, {}, {}});
    // Only links whose count is non-zero appear, in list order, each ending in CRLF. A counted
    // link gets its count in parentheses, as in "Umlagen (3)". The appended text's literal
    // backslash-n becomes CRLF, and it gets no count even though 12 is returned.
    const auto text = deleteCheckText(links, [](const DeleteLink& l) {
        if (l.countField == QLatin1String("ANZZUSCH"))
            return 1;
        if (l.countField == QLatin1String("ANZUMLAGE"))
            return 3;
        return l.text.startsWith(QLatin1String("Buchungen")) ? 12 : 0;
    });
    EXPECT_EQ(text, QStringLiteral("Zuschläge (1)\r\nUmlagen (3)\r\nBuchungen sind vorhanden.\r\n"));
    // When every count is zero there is nothing to report, and the text is empty.
    EXPECT_EQ(deleteCheckText(links, [](const DeleteLink&) { return 0; }), QString());
}

TEST(TabCaption, AcceleratorSplitAndColours)
{
    struct Case {
        const char* caption;
        const char *before, *accel, *after;
    } cases[] = {{"&Tabelle", "", "T", "abelle"}, {"Pla&nung", "Pla", "n", "ung"}, {"Kosten", "Kosten", "", ""},
                 {"A&", "A", "", ""}};
    for (const Case& c : cases) {
        const AccelParts p = splitAccelerator(QString::fromUtf8(c.caption));
        EXPECT_EQ(p.before, QString::fromUtf8(c.before)) << c.caption;
        EXPECT_EQ(p.accel, QString::fromUtf8(c.accel)) << c.caption;
        EXPECT_EQ(p.after, QString::fromUtf8(c.after)) << c.caption;
    }
    // A true flag gives dark green whatever colour is passed in; false hands the passed colour
    // back.
    EXPECT_EQ(tabCaptionColor(true, Qt::black), QColor(0, 128, 0));
    EXPECT_EQ(tabCaptionColor(false, Qt::blue), QColor(Qt::blue));
}

TEST(ComboKeys, StepsStopAtTheEnds)
{
    struct Case {
        int key, index, count, target;
    } cases[] = {{Qt::Key_PageDown, 0, 3, 1}, {Qt::Key_PageDown, 2, 3, -1}, {Qt::Key_PageUp, 0, 3, -1},
                 {Qt::Key_PageUp, 2, 3, 1},   {Qt::Key_Home, 2, 3, 0},      {Qt::Key_End, -1, 3, 2},
                 {Qt::Key_PageDown, -1, 3, 0}, {Qt::Key_Down, 0, 3, -1},    {Qt::Key_End, 0, 0, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(comboKeyTarget(c.key, c.index, c.count), c.target) << c.key << " " << c.index;
}

TEST(LoadedKey, LoadsOnTheEditPageOnceUntilReset)
{
    LoadedKey k;
    // take(onEditPage, key) reports whether a load is due: never on the list page, and on the edit
    // page only when the key differs from the one last taken.
    EXPECT_FALSE(k.take(false, QStringLiteral("3000"))); // list page: nothing
    EXPECT_TRUE(k.take(true, QStringLiteral("3000")));
    EXPECT_FALSE(k.take(true, QStringLiteral("3000")));
    EXPECT_TRUE(k.take(true, QStringLiteral("3100")));
    // reset forgets the loaded key, so the same "3100" loads again afterwards.
    k.reset();
    EXPECT_FALSE(k.isLoaded());
    EXPECT_TRUE(k.take(true, QStringLiteral("3100")));
    LoadedKey none;
    EXPECT_FALSE(none.take(true, QString())); // no key never loads while nothing is loaded
}

TEST(LoadedKey, TextKeysThatLookAlikeAreDifferentRecords)
{
    LoadedKey k;
    // Keys are compared as exact text, with no numeric reading, case folding or trimming, so each
    // of these counts as a new record and take returns true every time.
    const char* const keys[] = {"100", "0100", "+10", "10", "A1", "a1", "10 "};
    for (const char* key : keys)
        EXPECT_TRUE(k.take(true, QString::fromLatin1(key))) << key;
}

TEST(ListStatement, WhereAndOrderReplaced)
{
    const QString sql = QStringLiteral("select * from kst order by kstnr");
    // replaceWhere puts the clause ahead of the existing "order by", which stays intact.
    const QString filtered = replaceWhere(sql, QStringLiteral("(uppercase(kst.SUCHNAME) like :W1) and KSTNR > 0 "));
    // The check uses contains rather than equality because whereOf hands the clause back wrapped
    // in parentheses and with the trailing blank dropped.
    EXPECT_TRUE(whereOf(filtered).contains(QStringLiteral("(uppercase(kst.SUCHNAME) like :W1) and KSTNR > 0")));
    EXPECT_EQ(orderByOf(filtered), QStringLiteral("kstnr"));
    // An empty clause removes the where part altogether.
    EXPECT_EQ(whereOf(replaceWhere(filtered, QString())), QString());
    const QString sorted = replaceOrderBy(filtered, QStringLiteral("SUCHNAME"));
    EXPECT_EQ(orderByOf(sorted), QStringLiteral("SUCHNAME"));
    EXPECT_FALSE(whereOf(sorted).isEmpty());
    // replaceOrderBy also adds an order by to a statement that had none.
    EXPECT_EQ(orderByOf(replaceOrderBy(QStringLiteral("select * from kst"), QStringLiteral("BEZEICH1"))),
              QStringLiteral("BEZEICH1"));
}

// The cost-centre list's filter over the design-time columns.
TEST(ListFilter, WordsToGroupsOverTheListColumns)
{
    // The column types decide which columns a word can reach. A word of digits reaches the numeric
    // columns too (5 like terms); a word with letters reaches only the three text columns (3).
    // "-999" reaches one numeric column (4), and "-999.99" none (3).
    const std::vector<FilterColumn> cols{{QStringLiteral("kst.KSTNR"), ftFloat},
                                         {QStringLiteral("kst.SUCHNAME"), ftString},
                                         {QStringLiteral("kst.BEZEICH1"), ftString},
                                         {QStringLiteral("kst.BEZEICH2"), ftString},
                                         {QStringLiteral("kst.PERSONALNR"), ftInteger}};
    vamo::table::WordFilterOptions o;
    // The suffix is added once per word group, so "a b" yields two groups of three terms each.
    o.groupSuffix = QStringLiteral(" and KSTNR > 0 ");
    struct Case {
        const char* text;
        int terms;  // " like " occurrences
        int groups; // " and KSTNR > 0 " occurrences
        // Patterns are upper-cased and wrapped in '%'. A leading '+' anchors the word at the start
        // ("FERT%"), while '%', '_' and 'ß' pass into the pattern unchanged. Blank input gives no
        // terms and no patterns.
        QStringList patterns; // one per word
    } cases[] = {
        {"fert", 3, 1, {"%FERT%"}},
        {"3000", 5, 1, {"%3000%"}},
        {"+FERT", 3, 1, {"FERT%"}},
        {"a b", 6, 2, {"%A%", "%B%"}},
        {"-999", 4, 1, {"%-999%"}},
        {"-999.99", 3, 1, {"%-999.99%"}},
        {"5%_", 3, 1, {"%5%_%"}},
        {"straße", 3, 1, {"%STRAßE%"}},
        {"", 0, 0, {}},
        {"   ", 0, 0, {}},
    };
    for (const Case& c : cases) {
        const auto f = vamo::table::buildWordFilter(QString::fromUtf8(c.text), cols, o);
        EXPECT_EQ(int(f.where.count(QStringLiteral(" like "), Qt::CaseInsensitive)), c.terms) << c.text << f.where.toStdString();
        EXPECT_EQ(int(f.where.count(QStringLiteral(" and KSTNR > 0 "))), c.groups) << c.text;
        QStringList expected;
        for (const QString& p : c.patterns)
            expected << p;
        EXPECT_EQ(f.patterns, expected) << c.text;
        // The typed words reach the database only through the patterns, never as text inside the
        // where clause.
        EXPECT_FALSE(f.where.contains(QString::fromUtf8(c.text).trimmed()) && !QString::fromUtf8(c.text).trimmed().isEmpty())
            << "typed text in the statement: " << c.text;
    }
    const auto digits = vamo::table::buildWordFilter(QStringLiteral("3000"), cols, o);
    // The float column is compared through FloatToStr(...).
    EXPECT_TRUE(digits.where.contains(QStringLiteral("FloatToStr(kst.KSTNR)")));
    // "FilterSQL": the patterns written in as double-quoted literals.
    const auto quoted = vamo::table::buildWordFilter(QStringLiteral("a\"b"), cols, o);
    // wordFilterText writes each pattern as a double-quoted literal and doubles a quote inside it:
    // a"b becomes "%A""B%".
    EXPECT_TRUE(vamo::table::wordFilterText(quoted).contains(QStringLiteral("\"%A\"\"B%\"")));
}

TEST(ListStatement, TheDefaultSelectOfATableWithoutSqlText)
{
    struct Case {
        const char* table;
        const char* keys;
        const char* expected;
    } cases[] = {{"K_LEISTUNG", "leistnr", "Select * from K_LEISTUNG order by leistnr"},
                 {"ident", "IDENTNR", "Select * from IDENT order by IDENTNR"},
                 {"K_MENGEN", "SATZART;KTNR", "Select * from K_MENGEN order by SATZART,KTNR"},
                 {"KOART", "", "Select * from KOART"},
                 {"", "LEISTNR", ""},
                 {"K_LEISTUNG x", "LEISTNR", ""},
                 {"K_LEISTUNG", "LEISTNR; drop table", ""}};
    // The table name is upper-cased and ';' between keys becomes ','. Without keys the statement
    // has no order by. An empty table, a table name with a blank, or a key list that is not plain
    // names gives an empty statement.
    for (const Case& c : cases)
        EXPECT_EQ(defaultSelect(QLatin1String(c.table), QLatin1String(c.keys)), QLatin1String(c.expected)) << c.table;
    // The filter and the sort work on it as on a written statement.
    const QString sql = defaultSelect(QStringLiteral("K_LEISTUNG"), QStringLiteral("leistnr"));
    EXPECT_EQ(orderByOf(sql), QStringLiteral("leistnr"));
    // whereOf returns the inserted clause in parentheses.
    EXPECT_EQ(whereOf(replaceWhere(sql, QStringLiteral("BEZEICH like :p0"))), QStringLiteral("(BEZEICH like :p0)"));
    EXPECT_EQ(orderByOf(replaceOrderBy(sql, QStringLiteral("BEZEICH"))), QStringLiteral("BEZEICH"));
}

TEST(ReportVars, RecordQualifierAndTheOneQuotingOfTextKeys)
{
    QStringList list;
    // The key is quoted once by sqlTextLiteral and used as given, so FilterSQL holds "A""1", while
    // Filter shows the raw key A"1.
    setRecordReportVars(list, {QStringLiteral("IDENT"), QStringLiteral("ident.identnr"), sqlTextLiteral(QStringLiteral("A\"1")),
                               QStringLiteral("A\"1"), {QStringLiteral("Zitat")}, QStringLiteral("Identnummer")});
    EXPECT_EQ(reportVar(list, QStringLiteral("FilterSQL")), QStringLiteral("ident.identnr = \"A\"\"1\""));
    EXPECT_EQ(reportVar(list, QStringLiteral("Filter")), QStringLiteral("A\"1 Zitat"));
    EXPECT_EQ(sqlTextLiteral(QStringLiteral("4711")), QStringLiteral("\"4711\""));
    // An empty key still yields a literal: two double quotes.
    EXPECT_EQ(sqlTextLiteral(QString()), QStringLiteral("\"\""));
}
