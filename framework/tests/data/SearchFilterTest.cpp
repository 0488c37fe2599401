// Locate, Lookup, bookmarks and filters.
#include "DataTestSupport.h"

#include "framework/core/BasisDefs.h"

#include <gtest/gtest.h>

using namespace vamo::test;

namespace {

// Contains a duplicated "Meier", a "meyer" that differs in case, a null amount (ID 3) and a null
// name (ID 5).
std::unique_ptr<TMemTable> people()
{
    return makeTable({{1, "Meier", 10.5}, {2, "meyer", 20.0}, {3, "Müller", QVariant()}, {4, "Meier", 7.25},
                      {5, QVariant(), 1.0}});
}

struct LocateCase {
    const char* fields;
    QVariant values;
    TLocateOptions options;
    int expectedId; // 0: not found
};

class Locate : public ::testing::TestWithParam<LocateCase> {};

TEST_P(Locate, FindsTheFirstMatchInViewOrder)
{
    const LocateCase& c = GetParam();
    auto t = people();
    // Starting on the last record, ID 5, shows that a failed Locate leaves the cursor where it
    // was.
    t->Last();
    const bool found = t->Locate(c.fields, c.values, c.options);
    EXPECT_EQ(found, c.expectedId != 0);
    if (found)
        EXPECT_EQ(t->FieldByName("ID").AsInteger(), c.expectedId);
    else
        EXPECT_EQ(t->FieldByName("ID").AsInteger(), 5); // not moved
}

// Matching is whole and case-sensitive unless loPartialKey (prefix) or loCaseInsensitive is given.
// Several fields take a QVariantList, and field names ignore case and spaces. Text is converted to
// the field type ("7,25" to 7.25, "4" to 4); "abc" gives no match rather than an error. A null
// value matches a null field.
INSTANTIATE_TEST_SUITE_P(
    Table, Locate,
    ::testing::Values(LocateCase{"NAME", "Meier", {}, 1}, LocateCase{"NAME", "meier", {}, 0},
                      LocateCase{"NAME", "MEIER", loCaseInsensitive, 1}, LocateCase{"NAME", "Me", {}, 0},
                      LocateCase{"NAME", "Me", loPartialKey, 1}, LocateCase{"NAME", "mey", loPartialKey, 2},
                      LocateCase{"NAME", "MEY", loPartialKey | loCaseInsensitive, 2},
                      LocateCase{"NAME;BETRAG", QVariantList{"Meier", 7.25}, {}, 4},
                      LocateCase{"name; betrag", QVariantList{"Meier", "7,25"}, {}, 4}, // text converted
                      LocateCase{"BETRAG", QVariant(), {}, 3},                          // null matches null
                      LocateCase{"NAME", QVariant(), {}, 5}, LocateCase{"ID", "abc", {}, 0},
                      LocateCase{"ID", "4", {}, 4}, LocateCase{"ID", 99, {}, 0}));

TEST(Lookup, AnswersWithoutMoving)
{
    auto t = people();
    t->Next();
    // Returns the result field of the first match while the cursor stays on ID 2. Several result
    // fields come back as a QVariantList, and no match gives null.
    EXPECT_EQ(t->Lookup("ID", 4, "BETRAG").toDouble(), 7.25);
    EXPECT_EQ(t->Lookup("NAME;BETRAG", QVariantList{"Meier", 7.25}, "ID;NAME"), QVariant(QVariantList{4, "Meier"}));
    EXPECT_TRUE(t->Lookup("ID", 42, "NAME").isNull());
    EXPECT_EQ(t->FieldByName("ID").AsInteger(), 2);
    EXPECT_THROW(t->Lookup("NOPE", 1, "ID"), EDatabaseError);
}

TEST(Bookmarks, SurviveInsertsDeletesAndResorting)
{
    auto t = people();
    t->Locate("ID", 3);
    const TBookmark mark = t->Bookmark();
    t->First();
    t->Insert();
    t->FieldByName("ID").SetAsInteger(0);
    t->Post();
    t->Last();
    t->Delete();
    // After an insert, a delete and a new index, the bookmark still finds ID 3.
    t->SetIndexFieldNames("NAME:D");
    t->First();
    t->GotoBookmark(mark);
    EXPECT_EQ(t->FieldByName("ID").AsInteger(), 3);
    EXPECT_EQ(t->CompareBookmarks(mark, mark), 0);
    t->Delete();
    // Deleting its record invalidates the bookmark, and going to it raises; an empty bookmark is
    // not valid either.
    EXPECT_FALSE(t->BookmarkValid(mark));
    EXPECT_THROW(t->GotoBookmark(mark), EDatabaseError);
    EXPECT_FALSE(t->BookmarkValid(TBookmark{}));
}

struct FilterCase {
    const char* filter;
    TFilterOptions options;
    QList<int> expectedIds;
};

class FilterText : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterText, SelectsRecords)
{
    const FilterCase& c = GetParam();
    auto t = people();
    t->SetFilterOptions(c.options);
    t->SetFilter(c.filter);
    t->SetFiltered(true);
    EXPECT_EQ(ids(*t), c.expectedIds) << c.filter;
}

// 'M*' is a prefix wildcard: both Meiers and Müller match, "meyer" fails on case, and the null
// name matches neither = nor <>. foNoPartialCompare takes the star literally. = NULL finds the
// null amount, brackets quote a field name, '' is a quote inside text, the constant may stand on
// the left, and '7,25' is converted to a number.
INSTANTIATE_TEST_SUITE_P(
    Table, FilterText,
    ::testing::Values(FilterCase{"NAME = 'Meier'", {}, {1, 4}}, FilterCase{"NAME = 'meier'", foCaseInsensitive, {1, 4}},
                      FilterCase{"NAME = 'M*'", {}, {1, 3, 4}}, FilterCase{"NAME = 'M*'", foNoPartialCompare, {}},
                      FilterCase{"NAME <> 'M*'", {}, {2}}, FilterCase{"BETRAG >= 10", {}, {1, 2}},
                      FilterCase{"BETRAG > 7.25 and BETRAG < 20", {}, {1}},
                      FilterCase{"(ID = 1 or ID = 3) and not NAME = 'Meier'", {}, {3}},
                      FilterCase{"BETRAG = NULL", {}, {3}}, FilterCase{"NAME is not null and BETRAG < 8", {}, {4}},
                      FilterCase{"[NAME] = 'Müller'", {}, {3}}, FilterCase{"NAME = 'It''s'", {}, {}},
                      FilterCase{"10 <= BETRAG", {}, {1, 2}}, FilterCase{"BETRAG = '7,25'", {}, {4}}));

TEST(Filters, SyntaxErrorsAndUnknownFieldsRaise)
{
    auto t = people();
    // Syntax errors raise in SetFilter and leave the filter text empty. An unknown field raises
    // only when filtering is switched on.
    EXPECT_THROW(t->SetFilter("NAME = "), EDatabaseError);
    EXPECT_THROW(t->SetFilter("NAME == 'x' )"), EDatabaseError);
    EXPECT_EQ(t->Filter(), QString());
    t->SetFilter("NOPE = 1");
    EXPECT_THROW(t->SetFiltered(true), EDatabaseError);
}

TEST(Filters, OnFilterRecordAndPostedRecordsLeavingTheView)
{
    auto t = people();
    t->OnFilterRecord = [](TDataSet& ds, bool& accept) { accept = ds.FieldByName("ID").AsInteger() % 2 == 1; };
    t->SetFiltered(true);
    EXPECT_EQ(ids(*t), QList<int>({1, 3, 5}));
    EXPECT_EQ(t->RecordCount(), 3);
    t->Locate("ID", 3);
    t->Edit();
    t->FieldByName("ID").SetAsInteger(6);
    t->Post(); // no longer passes: the cursor stays at that place
    EXPECT_EQ(ids(*t), QList<int>({1, 5}));
    t->SetFiltered(false);
    EXPECT_EQ(t->RecordCount(), 5);
    // A record appended while filtered that does not pass disappears after the post.
    t->SetFiltered(true);
    t->Append();
    t->FieldByName("ID").SetAsInteger(8);
    t->Post();
    // ID 8 fails the odd-ID test, so the view keeps 1 and 5 while all six records are stored.
    EXPECT_EQ(t->RecordCount(), 2);
    EXPECT_EQ(t->TotalRecordCount(), 6);
}

} // namespace
