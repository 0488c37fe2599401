// Memory table: natural order, indexes, copying, master-detail and tree rows.
#include "DataTestSupport.h"

#include <gtest/gtest.h>

using namespace vamo::test;

namespace {

TEST(MemTableOrder, InsertGoesBeforeTheCurrentRecordAppendAtTheEnd)
{
    auto t = makeTable({{1, "A"}, {2, "B"}});
    t->Next();
    t->Insert();
    t->FieldByName("ID").SetAsInteger(3);
    t->Post();
    EXPECT_EQ(t->RecNo(), 2);
    t->Append();
    t->FieldByName("ID").SetAsInteger(4);
    t->Post();
    EXPECT_EQ(t->RecNo(), 4);
    EXPECT_EQ(ids(*t), QList<int>({1, 3, 2, 4}));
}

TEST(MemTableOrder, ManyInsertsAtOnePlaceKeepTheirOrder)
{
    auto t = makeTable({{0, "first"}, {1000, "last"}});
    t->Last();
    for (int i = 1; i <= 100; ++i) { // each new record goes before "last", after the previous one
        t->Insert();
        t->FieldByName("ID").SetAsInteger(i);
        t->Post();
        t->Next();
    }
    QList<int> expected{0};
    for (int i = 1; i <= 100; ++i)
        expected << i;
    expected << 1000;
    EXPECT_EQ(ids(*t), expected);
}

// Records hidden by a filter and shown again, inserted and deleted in between: the rows keep their natural order,
// the cursor its record and a bookmark its row.
TEST(MemTableOrder, HidingAndShowingRecordsKeepsOrderCursorAndBookmarks)
{
    auto t = makeTable({{1, "A"}, {2, "B"}, {3, "C"}, {4, "D"}, {5, "E"}});
    t->MoveBy(3);
    const TBookmark four = t->Bookmark();
    t->SetFilter("ID <> 2");
    t->SetFiltered(true);
    EXPECT_EQ(ids(*t), QList<int>({1, 3, 4, 5}));
    t->GotoBookmark(four);
    EXPECT_EQ(t->RecNo(), 3);
    t->Insert(); // before 4
    t->FieldByName("ID").SetAsInteger(6);
    t->Post();
    t->Edit(); // the new record hides itself
    t->FieldByName("ID").SetAsInteger(2);
    t->Post();
    t->First();
    t->Delete(); // 1
    EXPECT_EQ(ids(*t), QList<int>({3, 4, 5}));
    t->SetFiltered(false);
    EXPECT_EQ(ids(*t), QList<int>({2, 3, 2, 4, 5}));
    t->GotoBookmark(four);
    EXPECT_EQ(t->RecNo(), 4);
    t->Append();
    t->FieldByName("ID").SetAsInteger(7);
    t->Post();
    EXPECT_EQ(ids(*t), QList<int>({2, 3, 2, 4, 5, 7}));
    EXPECT_EQ(t->TotalRecordCount(), 6);
}

struct IndexCase {
    const char* index;
    QList<int> expectedIds;
};

class MemTableIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P(MemTableIndex, OrdersWithDuplicatesNullsAndOptions)
{
    auto t = makeTable({{1, "b", 2.0}, {2, "A", QVariant()}, {3, QVariant(), 1.0}, {4, "a", 2.0}, {5, "B", 0.5}});
    t->SetIndexFieldNames(GetParam().index);
    EXPECT_EQ(ids(*t), GetParam().expectedIds) << GetParam().index;
}

INSTANTIATE_TEST_SUITE_P(Table, MemTableIndex,
                         ::testing::Values(IndexCase{"", {1, 2, 3, 4, 5}}, IndexCase{"NAME", {3, 2, 5, 4, 1}},
                                           IndexCase{"NAME:C", {3, 2, 4, 1, 5}},
                                           IndexCase{"NAME:DC", {1, 5, 2, 4, 3}},
                                           IndexCase{"BETRAG", {2, 5, 3, 1, 4}},
                                           IndexCase{"BETRAG:D", {1, 4, 3, 5, 2}},
                                           IndexCase{"BETRAG:D;NAME", {4, 1, 3, 5, 2}},
                                           IndexCase{" betrag ; id:d ", {2, 5, 3, 4, 1}}));

TEST(MemTableIndex, KeepsOrderWhenRecordsChangeAndFollowsTheCursor)
{
    auto t = makeTable({{3, "c"}, {1, "a"}, {2, "b"}});
    t->SortOn("NAME", mtcoDescending);
    EXPECT_EQ(t->IndexFieldNames(), "NAME:D");
    EXPECT_EQ(ids(*t), QList<int>({3, 2, 1}));
    t->Locate("ID", 1);
    t->Edit();
    t->FieldByName("NAME").SetAsString("z");
    t->Post();
    EXPECT_EQ(t->RecNo(), 1); // the cursor moved with the record
    t->Append();
    t->FieldByName("ID").SetAsInteger(4);
    t->FieldByName("NAME").SetAsString("bb");
    t->Post();
    EXPECT_EQ(t->RecNo(), 3);
    EXPECT_EQ(ids(*t), QList<int>({1, 3, 4, 2}));
    t->Locate("ID", 4);
    t->SetIndexFieldNames("ID");
    EXPECT_EQ(t->FieldByName("ID").AsInteger(), 4); // changing the index keeps the record
    EXPECT_THROW(t->SetIndexFieldNames("NOPE"), EDatabaseError);
    EXPECT_EQ(t->IndexFieldNames(), "ID");
}

TEST(MemTableCopy, LoadFromDataSetTakesStructureRecordsAndKeepsTheSourcePosition)
{
    auto src = makeTable({{1, "A", 1.5}, {2, "B", 2.5}});
    src->FieldByName("NAME").SetDisplayLabel("Name");
    src->Last();
    TMemTable copy;
    copy.CopyFrom(*src);
    EXPECT_EQ(src->FieldByName("ID").AsInteger(), 2);
    EXPECT_EQ(copy.FieldCount(), 3);
    EXPECT_EQ(copy.FieldByName("NAME").Size(), 20);
    EXPECT_EQ(copy.FieldByName("NAME").DisplayLabel(), "Name");
    EXPECT_EQ(ids(copy), QList<int>({1, 2}));
    copy.LoadFromDataSet(*src, mtcpoAppend);
    EXPECT_EQ(copy.RecordCount(), 4);
    copy.EmptyTable();
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_TRUE(copy.Active());
}

TEST(MemTableFields, CalculatedAndLookupFields)
{
    auto names = makeTable({{1, "Eins"}, {2, "Zwei"}});
    TMemTable t;
    t.FieldDefs().Add("NR", ftInteger);
    t.FieldDefs().Add("MENGE", ftFloat);
    TField* doppelt = t.AddField("DOPPELT", ftFloat, 0, fkCalculated);
    TField* name = t.AddField("NAME", ftString, 10, fkLookup);
    name->LookupDataSet = names.get();
    name->LookupKeyFields = "ID";
    name->LookupResultField = "NAME";
    name->KeyFields = "NR";
    int calcs = 0;
    t.OnCalcFields = [&](TDataSet& ds) {
        ++calcs;
        ds.FieldByName("DOPPELT").SetAsFloat(ds.FieldByName("MENGE").AsFloat() * 2);
    };
    t.Open();
    EXPECT_EQ(t.FieldCount(), 4);
    EXPECT_EQ(t.FieldByName("NR").Index(), 0);
    EXPECT_EQ(doppelt->FieldNo(), 0);
    t.AppendRecord({2, 1.5});
    EXPECT_EQ(doppelt->AsFloat(), 3.0);
    EXPECT_EQ(name->AsString(), "Zwei");
    t.Edit();
    t.FieldByName("MENGE").SetAsFloat(4);
    EXPECT_EQ(doppelt->AsFloat(), 8.0); // recomputed while editing
    t.Post();
    // Calculated fields can be located and filtered on.
    t.AppendRecord({1, 10.0});
    EXPECT_TRUE(t.Locate("DOPPELT", 8.0));
    EXPECT_EQ(t.FieldByName("NR").AsInteger(), 2);
    t.SetFilter("DOPPELT > 10");
    t.SetFiltered(true);
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(name->AsString(), "Eins");
    EXPECT_THROW(doppelt->SetAsFloat(1), EDatabaseError); // browsing
    // Closing drops the default data fields but keeps the added ones.
    t.Close();
    t.Open();
    EXPECT_EQ(t.FieldCount(), 4);
    EXPECT_GT(calcs, 0);
}

TEST(MemTableFields, LookupIntoItself)
{
    TMemTable t;
    t.FieldDefs().Add("NR", ftInteger);
    t.FieldDefs().Add("PARENT", ftInteger);
    t.FieldDefs().Add("NAME", ftString, 10);
    TField* parentName = t.AddField("PARENTNAME", ftString, 10, fkLookup);
    parentName->LookupDataSet = &t;
    parentName->LookupKeyFields = "NR";
    parentName->LookupResultField = "NAME";
    parentName->KeyFields = "PARENT";
    t.Open();
    t.AppendRecord({1, QVariant(), "Wurzel"});
    t.AppendRecord({2, 1, "Kind"});
    EXPECT_EQ(parentName->AsString(), "Wurzel");
    t.First();
    EXPECT_TRUE(parentName->IsNull());
}

TEST(MemTableFields, RowScopeReadsOtherRows)
{
    auto t = makeTable({{1, "A"}, {2, "B"}, {3, "C"}});
    {
        TDataSet::RowScope row(*t, 2);
        EXPECT_EQ(t->FieldByName("NAME").AsString(), "C");
    }
    EXPECT_EQ(t->FieldByName("NAME").AsString(), "A");
    TDataSet::RowScope outside(*t, 7);
    EXPECT_FALSE(outside.valid());
    EXPECT_TRUE(t->FieldByName("NAME").IsNull());
}

// --- master and detail

struct MasterDetail : ::testing::Test {
    std::unique_ptr<TMemTable> master = makeTable({{1, "A"}, {2, "B"}, {3, "C"}});
    TMemTable detail;
    TDataSource masterSource;

    void SetUp() override
    {
        detail.FieldDefs().Add("KOPF", ftInteger);
        detail.FieldDefs().Add("POS", ftInteger);
        detail.CreateTable();
        detail.Open();
        for (auto [k, p] : std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {1, 2}, {2, 2}, {2, 3}})
            detail.AppendRecord({k, p});
        masterSource.SetDataSet(master.get());
        detail.SetDetailFields("KOPF");
        detail.SetMasterFields("ID");
        detail.SetMasterSource(&masterSource);
    }

    QList<int> positions()
    {
        QList<int> out;
        detail.First();
        while (!detail.Eof()) {
            out << detail.FieldByName("POS").AsInteger();
            detail.Next();
        }
        return out;
    }
};

TEST_F(MasterDetail, DetailFollowsTheMastersCurrentRecord)
{
    EXPECT_EQ(positions(), QList<int>({1, 2}));
    master->Next();
    EXPECT_EQ(positions(), QList<int>({1, 2, 3}));
    master->Next();
    EXPECT_TRUE(detail.IsEmpty());
    master->First();
    EXPECT_EQ(detail.RecordCount(), 2);
    // Locate in the master and an edit of its key move the detail too.
    master->Locate("ID", 2);
    EXPECT_EQ(detail.RecordCount(), 3);
    master->Edit();
    master->FieldByName("ID").SetAsInteger(1);
    EXPECT_EQ(detail.RecordCount(), 2);
    master->Cancel();
    EXPECT_EQ(detail.RecordCount(), 3);
}

TEST_F(MasterDetail, NewDetailRecordsTakeTheMasterKey)
{
    master->Next();
    detail.Append();
    EXPECT_EQ(detail.FieldByName("KOPF").AsInteger(), 2);
    EXPECT_FALSE(detail.Modified());
    detail.FieldByName("POS").SetAsInteger(9);
    detail.Post();
    EXPECT_EQ(positions(), QList<int>({1, 2, 3, 9}));
}

TEST_F(MasterDetail, PendingDetailEditIsPostedWhenTheMasterMoves)
{
    detail.Edit();
    detail.FieldByName("POS").SetAsInteger(7);
    master->Next();
    EXPECT_EQ(detail.State(), dsBrowse);
    master->First();
    EXPECT_EQ(positions(), QList<int>({7, 2}));
}

TEST_F(MasterDetail, DisabledMasterControlsHoldTheDetailUntilEnabled)
{
    master->DisableControls();
    master->Next();
    EXPECT_EQ(detail.RecordCount(), 2);
    master->EnableControls();
    EXPECT_EQ(detail.RecordCount(), 3);
    master->EmptyTable();
    EXPECT_TRUE(detail.IsEmpty());
}

// --- tree rows

TEST(MemTableTree, ShowsRowsBelowTheirParentsAndHidesCollapsedOnes)
{
    TMemTable t;
    t.FieldDefs().Add("owner", ftString, 10);
    t.FieldDefs().Add("parent", ftString, 10);
    t.CreateTable();
    t.Open();
    // Children before parents, an orphan, and a two-row cycle.
    for (auto [o, p] : std::vector<std::pair<const char*, const char*>>{
             {"1.1", "1"}, {"2", ""}, {"1", ""}, {"1.1.1", "1.1"}, {"1.2", "1"}, {"x", "gone"}, {"c1", "c2"},
             {"c2", "c1"}})
        t.AppendRecord({o, p});
    t.SetTreeFields("owner", "parent");
    t.SetTreeMode(true);
    auto rows = [&] {
        QStringList out;
        for (int i = 0; i < t.RecordCount(); ++i) {
            TDataSet::RowScope row(t, i);
            out << QStringLiteral("%1:%2").arg(t.TreeLevelAt(i)).arg(t.FieldByName("owner").AsString());
        }
        return out;
    };
    EXPECT_EQ(rows(), QStringList({"0:2", "0:1", "0:x", "0:c1"}));
    t.Locate("owner", "1");
    EXPECT_TRUE(t.TreeNodeHasChildren());
    t.SetTreeNodeExpanded(true);
    EXPECT_EQ(t.FieldByName("owner").AsString(), "1");
    EXPECT_EQ(rows(), QStringList({"0:2", "0:1", "1:1.1", "1:1.2", "0:x", "0:c1"}));
    t.SetTreeNodeExpanded(true, true);
    EXPECT_EQ(rows(), QStringList({"0:2", "0:1", "1:1.1", "2:1.1.1", "1:1.2", "0:x", "0:c1"}));
    t.SetTreeNodeExpanded(false);
    EXPECT_EQ(t.RecordCount(), 4);
    // Expanding the ancestors of a hidden record.
    t.SetTreeMode(false);
    t.Locate("owner", "1.1.1");
    t.TreeExpandParents();
    t.SetTreeMode(true);
    EXPECT_EQ(t.FieldByName("owner").AsString(), "1.1.1");
    EXPECT_EQ(t.TreeNodeLevel(), 2);
    EXPECT_EQ(t.RecordCount(), 7);
}

} // namespace

namespace {

TEST(MemTableDesign, PublishedPropertiesAreSetByName)
{
    TkbmMemTable t;
    EXPECT_STREQ(t.metaObject()->className(), "TkbmMemTable");
    t.FieldDefs().Add("NAME", ftString, 10);
    EXPECT_TRUE(t.setProperty("IndexFieldNames", "NAME:D"));
    EXPECT_TRUE(t.setProperty("Active", true));
    EXPECT_TRUE(t.Active());
    t.AppendRecord({"a"});
    t.AppendRecord({"b"});
    t.First();
    EXPECT_EQ(t.FieldByName("NAME").AsString(), "b");
    TDataSource src;
    EXPECT_TRUE(src.setProperty("DataSet", QVariant::fromValue<TDataSet*>(&t)));
    EXPECT_EQ(src.DataSet(), &t);
    EXPECT_EQ(src.State(), dsBrowse);
}

} // namespace
