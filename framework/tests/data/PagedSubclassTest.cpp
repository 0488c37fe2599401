// A memory table that supplies its records window by window, as the paged table over the database does:
// the cursor keeps its record while rows are added and trimmed at either end.
#include "DataTestSupport.h"

#include <gtest/gtest.h>

using namespace vamo::test;

namespace {

class WindowedTable : public TMemTable {
public:
    static constexpr int kSource = 100; // rows 1..100 "on the server"
    static constexpr int kWindow = 10;
    int fetches = 0;

    WindowedTable()
    {
        FieldDefs().Add("ID", ftInteger);
        CreateTable();
    }

protected:
    int first() const { return RecordCount() ? RowId(0) : 0; }
    int last() const { return RecordCount() ? RowId(RecordCount() - 1) : 0; }
    int RowId(int pos) const { return RecordValues(pos)[0].toInt(); }

    void InternalFirst() override
    {
        ClearRecordsRaw();
        for (int i = 1; i <= kWindow; ++i)
            AddRecordRaw({i});
    }
    void InternalLast() override
    {
        ClearRecordsRaw();
        for (int i = kSource - kWindow + 1; i <= kSource; ++i)
            AddRecordRaw({i});
    }
    bool FetchNext() override
    {
        if (last() >= kSource)
            return false;
        ++fetches;
        AddRecordRaw({last() + 1});
        if (RecordCount() > kWindow)
            DeleteRecordsRaw(0, RecordCount() - kWindow - 1);
        return true;
    }
    bool FetchPrior() override
    {
        if (first() <= 1)
            return false;
        ++fetches;
        AddRecordRaw({first() - 1}, /*atStart=*/true);
        if (RecordCount() > kWindow)
            DeleteRecordsRaw(kWindow, RecordCount() - 1);
        return true;
    }
};

TEST(PagedSubclass, ScrollsThroughAllRowsHoldingOneWindow)
{
    WindowedTable t;
    t.Open();
    EXPECT_EQ(t.RecordCount(), WindowedTable::kWindow);
    QList<int> seen;
    int maxLoaded = 0;
    while (!t.Eof()) {
        seen << t.FieldByName("ID").AsInteger();
        maxLoaded = std::max(maxLoaded, t.RecordCount());
        t.Next();
    }
    EXPECT_EQ(seen.size(), WindowedTable::kSource);
    EXPECT_EQ(seen.front(), 1);
    EXPECT_EQ(seen.back(), 100);
    EXPECT_LE(maxLoaded, WindowedTable::kWindow);
    EXPECT_EQ(t.fetches, 90);

    t.First();
    EXPECT_EQ(t.FieldByName("ID").AsInteger(), 1);
    t.Last();
    EXPECT_EQ(t.FieldByName("ID").AsInteger(), 100);
    EXPECT_EQ(t.MoveBy(-15), -15);
    EXPECT_EQ(t.FieldByName("ID").AsInteger(), 85);
    EXPECT_LE(t.RecordCount(), WindowedTable::kWindow);
    // A bookmark stays valid while its row is loaded.
    const TBookmark mark = t.Bookmark();
    t.Next();
    t.GotoBookmark(mark);
    EXPECT_EQ(t.FieldByName("ID").AsInteger(), 85);
    EXPECT_EQ(t.MoveBy(-200), -84);
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(t.FieldByName("ID").AsInteger(), 1);
}

// The window's rows come and go by the thousand: a bookmark of a row trimmed away stays invalid, whatever row
// took its place in memory since.
TEST(PagedSubclass, BookmarkOfATrimmedRowStaysInvalid)
{
    WindowedTable t;
    t.Open();
    const TBookmark first = t.Bookmark();
    t.MoveBy(5);
    const TBookmark sixth = t.Bookmark();
    for (int round = 0; round < 3; ++round) {
        t.Last();
        t.First();
    }
    EXPECT_FALSE(t.BookmarkValid(first));
    EXPECT_FALSE(t.BookmarkValid(sixth));
    t.MoveBy(5);
    EXPECT_TRUE(t.BookmarkValid(t.Bookmark()));
    EXPECT_FALSE(t.Bookmark() == sixth);
    t.MoveBy(50);
    const TBookmark mark = t.Bookmark();
    t.MoveBy(WindowedTable::kWindow);
    EXPECT_FALSE(t.BookmarkValid(mark));
    EXPECT_EQ(t.FieldByName("ID").AsInteger(), 56 + WindowedTable::kWindow);
}

TEST(PagedSubclass, GridSeesAChangeInsteadOfAScrollWhenTheWindowMoved)
{
    WindowedTable t;
    t.Open();
    TDataSource src;
    src.SetDataSet(&t);
    QStringList log;
    RecordingLink link(&log);
    link.SetDataSource(&src);
    t.MoveBy(WindowedTable::kWindow - 1);
    EXPECT_EQ(log.last(), "link.DataSetScrolled(9)");
    t.Next();
    EXPECT_EQ(log.last(), "link.DataSetChanged");
    EXPECT_EQ(t.FieldByName("ID").AsInteger(), 11);
}

} // namespace
