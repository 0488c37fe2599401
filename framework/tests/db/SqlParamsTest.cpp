/*
 * Checks parseNamedParams, which turns each ":name" placeholder into "?" and returns the names in
 * placeholder order, upper-cased in every case shown. A table of parameterised cases covers
 * single- and double-quoted literals, doubled quotes inside them, line and block comments,
 * repeated names, an unterminated literal, a bare colon and a non-ASCII letter. Two plain tests
 * cover the lookup from a name to all of its positions, and the switched-off mode that leaves
 * procedure bodies exactly as written.
 */
#include "framework/db/SqlParams.h"

#include "tests/DbFixture.h"

#include <gtest/gtest.h>

using vamo::db::parseNamedParams;

namespace {

// One parser case: the input SQL, the text expected after replacement, and the names expected in
// placeholder order.
struct ParamCase {
    const char* sql;
    const char* expected;
    QStringList names;
};

// Test names show the case as letters and digits.
void PrintTo(const ParamCase& c, std::ostream* os) { *os << vamo::test::caseName(c.sql); }

class SqlParamsTest : public ::testing::TestWithParam<ParamCase> {};

TEST_P(SqlParamsTest, ReplacesNamesOutsideLiteralsAndComments)
{
    const ParamCase& c = GetParam();
    // The source is read as UTF-8 so that the last case's non-ASCII letter reaches the parser as
    // one character and is upper-cased as a letter.
    const auto parsed = parseNamedParams(QString::fromUtf8(c.sql));
    EXPECT_EQ(parsed.sql, QString::fromUtf8(c.expected));
    EXPECT_EQ(parsed.names, c.names);
}

// Text inside quotes or comments keeps its ":x" and adds no name. A literal that never closes
// swallows the rest, so ":a" stays with no name. A colon with nothing name-like after it stays as
// it is. A repeated name is listed once per position.
INSTANTIATE_TEST_SUITE_P(
    Cases, SqlParamsTest,
    ::testing::Values(
        ParamCase{"select * from t where a = :A and b = :b_2", "select * from t where a = ? and b = ?", {"A", "B_2"}},
        ParamCase{"where x = :$BED$ or y=:Fkt", "where x = ? or y=?", {"$BED$", "FKT"}},
        ParamCase{"where s = ':nope' and t = :yes", "where s = ':nope' and t = ?", {"YES"}},
        ParamCase{"where s = \":nope\" and t = :yes", "where s = \":nope\" and t = ?", {"YES"}},
        ParamCase{"where s = 'it''s :x' and t = :y", "where s = 'it''s :x' and t = ?", {"Y"}},
        ParamCase{"where s = \"a\"\":x\" || :y", "where s = \"a\"\":x\" || ?", {"Y"}},
        ParamCase{"-- :a comment\nselect :b from r", "-- :a comment\nselect ? from r", {"B"}},
        ParamCase{"select /* :a */ :b, :c from r", "select /* :a */ ?, ? from r", {"B", "C"}},
        ParamCase{"select :a, :A, :b from r", "select ?, ?, ? from r", {"A", "A", "B"}},
        ParamCase{"select 'open literal :a", "select 'open literal :a", {}},
        ParamCase{"select a: from r", "select a: from r", {}},
        ParamCase{"where feld = :Löschen", "where feld = ?", {"LÖSCHEN"}}));

TEST(SqlParams, SameNameMapsToAllPositions)
{
    // Positions are zero-based indexes of the "?" marks, looked up without regard to case: "a"
    // finds 0 and 2, "B" finds 1, and an unknown name gives an empty list.
    const auto parsed = parseNamedParams(QStringLiteral("select :a, :b, :a from r"));
    EXPECT_EQ(parsed.positionsOf(QStringLiteral("a")), (QList<int>{0, 2}));
    EXPECT_EQ(parsed.positionsOf(QStringLiteral("B")), (QList<int>{1}));
    EXPECT_TRUE(parsed.positionsOf(QStringLiteral("c")).isEmpty());
}

TEST(SqlParams, SwitchedOffLeavesPsqlUnchanged)
{
    const QString body = QStringLiteral("create procedure p returns (x integer) as begin select 1 from r into :x; "
                                        "suspend; end");
    // With the second argument false nothing is replaced, so the ":x" of "into :x" stays and no
    // names are collected.
    const auto parsed = parseNamedParams(body, false);
    EXPECT_EQ(parsed.sql, body);
    EXPECT_TRUE(parsed.names.isEmpty());
}

} // namespace
