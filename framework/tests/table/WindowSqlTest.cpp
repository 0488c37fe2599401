// The SQL texts of the paged table: the select splitter, the order keys and the window conditions.
#include "framework/table/SelectText.h"
#include "framework/table/WindowSql.h"

#include <gtest/gtest.h>

using namespace vamo::table;

namespace {

struct SplitCase {
    const char* sql;
    const char* list;
    const char* from;
    const char* where;
    const char* orderBy;
};

// The cases check that "order by" and "where" inside quoted strings, parenthesised subqueries and
// comments do not end a clause. They also check that "first 10 distinct" is kept out of the list,
// and that "group by", "having" and "rows" are kept out of where and order by. In the third case
// the inner "order by a" stays in the where text, so orderBy is empty.
TEST(SelectSplitter, FindsTheTopLevelClauses)
{
    const SplitCase cases[] = {
        {"select * from KST order by KSTNR", "*", "KST", "", "KSTNR"},
        {"Select a, b from T where x = \"order by\" and y = 'where' order by a desc", "a, b", "T",
         "x = \"order by\" and y = 'where'", "a desc"},
        {"select (select max(k) from U where U.a = T.a) m, t.* from T t where a in (select a from V order by a)",
         "(select max(k) from U where U.a = T.a) m, t.*", "T t", "a in (select a from V order by a)", ""},
        {"select first 10 distinct a from T /* where */ -- order by b\n order by 1", "a", "T", "", "1"},
        {"select a from T where x = 1 group by a having count(*) > 1 order by a rows 5", "a", "T", "x = 1", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const SelectText s = splitSelect(QString::fromUtf8(c.sql));
        ASSERT_TRUE(s.isSelect);
        EXPECT_EQ(s.list, QString::fromUtf8(c.list));
        EXPECT_EQ(s.from, QString::fromUtf8(c.from));
        EXPECT_EQ(s.where, QString::fromUtf8(c.where));
        // Each case lists a select text and the four clause texts splitSelect must return; an
        // empty string means the clause is absent.
        EXPECT_EQ(s.orderBy, QString::fromUtf8(c.orderBy));
    }
    // A statement that is no select reports isSelect false, and a union is reported through
    // isUnion.
    EXPECT_FALSE(splitSelect("update T set a = 1").isSelect);
    EXPECT_TRUE(splitSelect("select a from T union select a from U").isUnion);
}

TEST(SelectSplitter, ComposeWrapsTheOriginalConditionAndReplacesTheOrder)
{
    const SelectText s = splitSelect("select * from T where a = 1 or b = 2 order by a");
    // The original where is parenthesised, so its "or" still binds before the added conditions,
    // each also parenthesised, are joined with "and". The order given replaces the original "a".
    EXPECT_EQ(s.compose({"SA = :SA", "K > :P$O$K"}, "K desc"),
              "select * from T where (a = 1 or b = 2) and (SA = :SA) and (K > :P$O$K) order by K desc");
    // The third argument is appended to the select list. With no condition and no order, the text
    // gets neither a where nor an order by clause.
    EXPECT_EQ(splitSelect("select a from T").compose({}, {}, "T.RDB$DB_KEY DB_KEY"),
              "select a, T.RDB$DB_KEY DB_KEY from T");
}

TEST(SelectSplitter, TablesAndItems)
{
    const SelectText s = splitSelect("select k.KSTNR, k.NAME as BEZ, count(*) N, 'x' || k.A from KST k "
                                     "left join KOART on KOART.NR = k.NR, Buch b where 1 = 1");
    // Both the joined table and the comma-listed one count, giving three. Names and aliases come
    // back upper-cased, and KOART, which has no alias, takes its name as alias.
    const auto tables = s.tables();
    ASSERT_EQ(tables.size(), 3u);
    EXPECT_EQ(tables[0].name, "KST");
    EXPECT_EQ(tables[0].alias, "K");
    EXPECT_EQ(tables[1].alias, "KOART");
    EXPECT_EQ(tables[2].name, "BUCH");
    EXPECT_EQ(tables[2].alias, "B");
    // An item's name is the alias after "as" or a trailing bare word, otherwise the column after
    // its qualifier (k.KSTNR gives KSTNR). expression keeps the text without the alias. The
    // unaliased concatenation gets an empty name.
    const auto items = s.items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].name, "KSTNR");
    EXPECT_EQ(items[1].name, "BEZ");
    EXPECT_EQ(items[1].expression, "k.NAME");
    EXPECT_EQ(items[2].name, "N");
    EXPECT_EQ(items[3].name, "");
}

TEST(OrderKeys, ParsedFromOrderBy)
{
    const QStringList fields = {"KSTNR", "NAME1", "ORT"};
    // Keys may be separated by comma or semicolon. A number picks a field by 1-based position, so
    // "2" gives NAME1. "a.ORT" keeps the field ORT while expr() returns the upper-cased qualified
    // text.
    auto keys = parseOrderKeys("NAME1 desc, 2; a.ORT", fields);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_TRUE(keys[0].descending);
    EXPECT_EQ(keys[1].field, "NAME1");
    EXPECT_FALSE(keys[1].descending);
    EXPECT_EQ(keys[2].field, "ORT");
    EXPECT_EQ(keys[2].expr(), "A.ORT");
    EXPECT_EQ(orderByText(keys, false), "NAME1 desc, NAME1, ORT");
    // Passing true flips every key's direction, giving the reverse order of the same keys.
    EXPECT_EQ(orderByText(keys, true), "NAME1, NAME1 desc, ORT desc");
    // A function, a position past the three fields, a nulls placement, an unknown name or a
    // collate each make the whole parse return empty.
    for (const char* off : {"Upper(NAME1)", "4", "NAME1 nulls first", "X", "NAME1 collate DE_DE"})
        EXPECT_TRUE(parseOrderKeys(off, fields).empty()) << off;
}

struct CondCase {
    std::vector<OrderKey> keys;
    // For each key, whether the bound row's value for that key is null.
    std::vector<bool> nulls;
    Boundary boundary;
    const char* expected;
};

TEST(WindowConditions, NullAwareWithLeadingBound)
{
    // D is the only descending key. For ascending A, a null value sorts first: after it comes "A
    // is not null", and before it nothing ("1 = 0"). For descending D, nulls sort last: after a
    // null nothing follows, and after a value come smaller values or nulls. AtOrAfter a null
    // single key gives an empty condition. With several keys, a leading ">=" bound on the first
    // non-null key precedes the or-chain, and only the last key uses ">=".
    const OrderKey a{"A", {}, false}, b{"B", {}, false}, c{"C", {}, false}, d{"D", {}, true};
    const CondCase cases[] = {
        {{a}, {false}, Boundary::After, "A > :P$O$A"},
        {{a}, {true}, Boundary::After, "A is not null"},
        {{a}, {false}, Boundary::Before, "(A < :P$O$A or A is null)"},
        {{a}, {true}, Boundary::Before, "1 = 0"},
        {{d}, {true}, Boundary::After, "1 = 0"},
        {{d}, {false}, Boundary::After, "(D < :P$O$D or D is null)"},
        {{d}, {false}, Boundary::Before, "D > :P$O$D"},
        {{a}, {true}, Boundary::AtOrAfter, ""},
        {{a, b, c},
         {false, false, false},
         Boundary::AtOrAfter,
         "A >= :P$O$A and (A > :P$O$A or (A = :P$O$A and B > :P$O$B) or (A = :P$O$A and B = :P$O$B and "
         "C >= :P$O$C))"},
        {{a, b},
         {true, false},
         Boundary::After,
         "A is not null or (A is null and B > :P$O$B)"},
        {{d, a},
         {false, true},
         Boundary::Before,
         "D >= :P$O$D and (D > :P$O$D)"},
        {{a, b},
         {false, true},
         Boundary::Before,
         "(A <= :P$O$A or A is null) and ((A < :P$O$A or A is null))"},
    };
    for (const auto& c : cases) {
        // The prefix "P$O$" is joined to the key's field to form each parameter name, e.g. :P$O$A.
        const QString got = boundaryCondition(c.keys, c.nulls, c.boundary, "P$O$");
        EXPECT_EQ(got, QString::fromUtf8(c.expected));
    }
}

TEST(WindowConditions, EqualityByLocateOptions)
{
    // The second member is what the condition compares, while the parameter is named after the
    // field with the prefix L$O$.
    const std::vector<OrderKey> k = {{"NAME", "k.NAME", false}};
    EXPECT_EQ(equalCondition(k, {false}, {}), "k.NAME = :L$O$NAME");
    EXPECT_EQ(equalCondition(k, {false}, loPartialKey), "k.NAME starting with :L$O$NAME");
    EXPECT_EQ(equalCondition(k, {false}, loCaseInsensitive), "Upper(k.NAME) = Upper(:L$O$NAME)");
    EXPECT_EQ(equalCondition(k, {false}, loCaseInsensitive | loPartialKey),
              "Upper(k.NAME) starting with Upper(:L$O$NAME)");
    // A null value gives "is null" without any parameter.
    EXPECT_EQ(equalCondition(k, {true}, {}), "k.NAME is null");
    // Each name is bound to a parameter of the same name, joined with "and".
    EXPECT_EQ(satzartenCondition({"SA", "MANDANT"}), "SA = :SA and MANDANT = :MANDANT");
}

} // namespace
