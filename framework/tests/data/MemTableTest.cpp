// Memory table: natural order, indexes, copying, master-detail and tree rows.
#include "DataTestSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>
#include <map>
#include <random>
#include <set>

using namespace vamo::test;

namespace {

TEST(MemTableOrder, InsertGoesBeforeTheCurrentRecordAppendAtTheEnd)
{
    auto t = makeTable({{1, "A"}, {2, "B"}});
    t->Next();
    t->Insert();
    t->FieldByName("ID").SetAsInteger(3);
    t->Post();
    // Next had put the cursor on ID 2, so Insert placed ID 3 before it, and the cursor stays on
    // the new record at position 2.
    EXPECT_EQ(t->RecNo(), 2);
    t->Append();
    t->FieldByName("ID").SetAsInteger(4);
    t->Post();
    // Append ignores the cursor, so ID 4 goes last and the order becomes 1, 3, 2, 4.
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
        // Next moves back onto "last", so the following Insert lands after the record just posted.
        // If the cursor stayed on the new record, each later insert would go before it and the
        // sequence would come out reversed.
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
    // From ID 1, MoveBy(3) lands on ID 4, the row whose bookmark is taken.
    t->MoveBy(3);
    const TBookmark four = t->Bookmark();
    t->SetFilter("ID <> 2");
    t->SetFiltered(true);
    EXPECT_EQ(ids(*t), QList<int>({1, 3, 4, 5}));
    t->GotoBookmark(four);
    // With ID 2 hidden, ID 4 is the third visible row.
    EXPECT_EQ(t->RecNo(), 3);
    t->Insert(); // before 4
    t->FieldByName("ID").SetAsInteger(6);
    t->Post();
    t->Edit(); // the new record hides itself
    t->FieldByName("ID").SetAsInteger(2);
    // ID 2 fails the filter, so the posted record leaves the view but keeps its natural place
    // before ID 4.
    t->Post();
    t->First();
    t->Delete(); // 1
    EXPECT_EQ(ids(*t), QList<int>({3, 4, 5}));
    t->SetFiltered(false);
    // With the filter off, natural order is the original 2, then 3, the inserted record (now 2)
    // before 4, then 4 and 5; ID 1 is gone.
    EXPECT_EQ(ids(*t), QList<int>({2, 3, 2, 4, 5}));
    t->GotoBookmark(four);
    // The same bookmark now finds ID 4 at position 4, behind the two rows shown again.
    EXPECT_EQ(t->RecNo(), 4);
    t->Append();
    t->FieldByName("ID").SetAsInteger(7);
    t->Post();
    EXPECT_EQ(ids(*t), QList<int>({2, 3, 2, 4, 5, 7}));
    EXPECT_EQ(t->TotalRecordCount(), 6);
}

// Index text for SetIndexFieldNames and the IDs expected in view order under it.
struct IndexCase {
    const char* index;
    QList<int> expectedIds;
};

class MemTableIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P(MemTableIndex, OrdersWithDuplicatesNullsAndOptions)
{
    // Rows as ID, NAME, BETRAG: amount 2.0 twice, names that differ only in case, and one null in
    // each of NAME and BETRAG.
    auto t = makeTable({{1, "b", 2.0}, {2, "A", QVariant()}, {3, QVariant(), 1.0}, {4, "a", 2.0}, {5, "B", 0.5}});
    t->SetIndexFieldNames(GetParam().index);
    EXPECT_EQ(ids(*t), GetParam().expectedIds) << GetParam().index;
}

// The expected lists show these rules. An empty index keeps natural order. Nulls come first
// ascending and last descending. Plain NAME compares case-sensitively with upper case first (A, B,
// a, b). With C, names equal but for case tie and keep natural order (2 before 4, 1 before 5) in
// either direction. The 2.0 tie keeps 1 before 4 unless a later field decides: NAME gives a before
// b (4, 1). Field names ignore spaces and case.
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
    // SortOn with mtcoDescending is recorded as the index text NAME:D.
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
    // Descending, "bb" falls between "c" and "b" (z, c, bb, b), so the appended record sits at
    // position 3 with the cursor on it, not at the end.
    EXPECT_EQ(t->RecNo(), 3);
    EXPECT_EQ(ids(*t), QList<int>({1, 3, 4, 2}));
    t->Locate("ID", 4);
    t->SetIndexFieldNames("ID");
    EXPECT_EQ(t->FieldByName("ID").AsInteger(), 4); // changing the index keeps the record
    // An unknown field raises and leaves the previous index in force.
    EXPECT_THROW(t->SetIndexFieldNames("NOPE"), EDatabaseError);
    EXPECT_EQ(t->IndexFieldNames(), "ID");
}

TEST(MemTableCopy, LoadFromDataSetTakesStructureRecordsAndKeepsTheSourcePosition)
{
    auto src = makeTable({{1, "A", 1.5}, {2, "B", 2.5}});
    src->FieldByName("NAME").SetDisplayLabel("Name");
    src->Last();
    TMemTable copy;
    // CopyFrom takes the field definitions, including size and display label, plus the records;
    // the source cursor stays on its last record.
    copy.CopyFrom(*src);
    EXPECT_EQ(src->FieldByName("ID").AsInteger(), 2);
    EXPECT_EQ(copy.FieldCount(), 3);
    EXPECT_EQ(copy.FieldByName("NAME").Size(), 20);
    EXPECT_EQ(copy.FieldByName("NAME").DisplayLabel(), "Name");
    EXPECT_EQ(ids(copy), QList<int>({1, 2}));
    // mtcpoAppend adds the source's two records to the two already copied.
    copy.LoadFromDataSet(*src, mtcpoAppend);
    EXPECT_EQ(copy.RecordCount(), 4);
    copy.EmptyTable();
    EXPECT_TRUE(copy.IsEmpty());
    // EmptyTable removes the records but leaves the table open.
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
    // The lookup takes this record's NR, finds the row of names whose ID equals it and shows that
    // row's NAME.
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
    // Values fill the data fields in order NR, MENGE. The calculation gives 1.5 * 2 = 3.0, and the
    // lookup of NR 2 gives "Zwei".
    t.AppendRecord({2, 1.5});
    EXPECT_EQ(doppelt->AsFloat(), 3.0);
    EXPECT_EQ(name->AsString(), "Zwei");
    t.Edit();
    t.FieldByName("MENGE").SetAsFloat(4);
    EXPECT_EQ(doppelt->AsFloat(), 8.0); // recomputed while editing
    t.Post();
    // Calculated fields can be located and filtered on.
    t.AppendRecord({1, 10.0});
    // NR 2 now has DOPPELT 8.0 and NR 1 has 20.0, so Locate on the calculated field finds NR 2.
    EXPECT_TRUE(t.Locate("DOPPELT", 8.0));
    EXPECT_EQ(t.FieldByName("NR").AsInteger(), 2);
    t.SetFilter("DOPPELT > 10");
    t.SetFiltered(true);
    // Only NR 1 (20.0) passes, and its lookup reads "Eins".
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
    // The lookup points at the table itself: a row's PARENT is matched against NR in the same
    // table to show the parent's NAME.
    parentName->LookupDataSet = &t;
    parentName->LookupKeyFields = "NR";
    parentName->LookupResultField = "NAME";
    parentName->KeyFields = "PARENT";
    t.Open();
    t.AppendRecord({1, QVariant(), "Wurzel"});
    t.AppendRecord({2, 1, "Kind"});
    EXPECT_EQ(parentName->AsString(), "Wurzel");
    t.First();
    // The root's PARENT is null, so its lookup is null.
    EXPECT_TRUE(parentName->IsNull());
}

TEST(MemTableFields, RowScopeReadsOtherRows)
{
    auto t = makeTable({{1, "A"}, {2, "B"}, {3, "C"}});
    {
        // For its lifetime, the scope shows zero-based row 2 ("C") without a cursor move by the
        // caller.
        TDataSet::RowScope row(*t, 2);
        EXPECT_EQ(t->FieldByName("NAME").AsString(), "C");
    }
    // Leaving the scope restores the record current before, "A".
    EXPECT_EQ(t->FieldByName("NAME").AsString(), "A");
    // Row 7 lies beyond the three rows: the scope reports invalid, and fields read null while it
    // lives.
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
        // Detail rows (KOPF, POS): KOPF 1 has POS 1 and 2, KOPF 2 has POS 1, 2 and 3, and KOPF 3
        // has none.
        for (auto [k, p] : std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {1, 2}, {2, 2}, {2, 3}})
            detail.AppendRecord({k, p});
        masterSource.SetDataSet(master.get());
        detail.SetDetailFields("KOPF");
        detail.SetMasterFields("ID");
        detail.SetMasterSource(&masterSource);
    }

    // Walks the detail view from its first row, leaving the detail cursor at Eof.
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
    // Changing the master key while still editing refilters the detail at once; Cancel brings back
    // ID 2's rows.
    master->FieldByName("ID").SetAsInteger(1);
    EXPECT_EQ(detail.RecordCount(), 2);
    master->Cancel();
    EXPECT_EQ(detail.RecordCount(), 3);
}

TEST_F(MasterDetail, NewDetailRecordsTakeTheMasterKey)
{
    master->Next();
    detail.Append();
    // The new detail record comes prefilled with master ID 2, yet Modified stays false.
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
    // Moving the master posts the pending detail edit and leaves the detail browsing; back on ID
    // 1, the first row reads 7.
    master->Next();
    EXPECT_EQ(detail.State(), dsBrowse);
    master->First();
    EXPECT_EQ(positions(), QList<int>({7, 2}));
}

TEST_F(MasterDetail, DisabledMasterControlsHoldTheDetailUntilEnabled)
{
    master->DisableControls();
    master->Next();
    // While master controls are disabled, the detail keeps ID 1's rows although the master moved
    // to ID 2. EnableControls catches up to three rows.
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
    // owner is the key field; parent holds the key of the parent record.
    t.SetTreeFields("owner", "parent");
    t.SetTreeMode(true);
    auto rows = [&] {
        QStringList out;
        for (int i = 0; i < t.RecordCount(); ++i) {
            // RowScope reaches each visible row by index without moving the cursor, and
            // TreeLevelAt(i) gives that row's depth.
            TDataSet::RowScope row(t, i);
            out << QStringLiteral("%1:%2").arg(t.TreeLevelAt(i)).arg(t.FieldByName("owner").AsString());
        }
        return out;
    };
    // All rows start collapsed, so only roots show, in view order: "2" and "1" with empty parents,
    // "x" whose parent "gone" exists nowhere, and "c1" as the first row of a cycle no root
    // reaches. "c2" hangs below it, and "1.1" below "1" though appended earlier.
    EXPECT_EQ(rows(), QStringList({"0:2", "0:1", "0:x", "0:c1"}));
    t.Locate("owner", "1");
    EXPECT_TRUE(t.TreeNodeHasChildren());
    t.SetTreeNodeExpanded(true);
    EXPECT_EQ(t.FieldByName("owner").AsString(), "1");
    EXPECT_EQ(rows(), QStringList({"0:2", "0:1", "1:1.1", "1:1.2", "0:x", "0:c1"}));
    // The second argument expands the whole subtree, so "1.1.1" appears at level 2.
    t.SetTreeNodeExpanded(true, true);
    EXPECT_EQ(rows(), QStringList({"0:2", "0:1", "1:1.1", "2:1.1.1", "1:1.2", "0:x", "0:c1"}));
    t.SetTreeNodeExpanded(false);
    // Collapsing "1" hides its descendants again, the expanded "1.1" included.
    EXPECT_EQ(t.RecordCount(), 4);
    // Expanding the ancestors of a hidden record.
    t.SetTreeMode(false);
    t.Locate("owner", "1.1.1");
    // With tree mode off, TreeExpandParents opens "1" and "1.1", so switching on shows the current
    // record at level 2 among seven rows.
    t.TreeExpandParents();
    t.SetTreeMode(true);
    EXPECT_EQ(t.FieldByName("owner").AsString(), "1.1.1");
    EXPECT_EQ(t.TreeNodeLevel(), 2);
    EXPECT_EQ(t.RecordCount(), 7);
}

// The tree rows ("level:ID") of records given in view order as written down plainly: a record whose parent text
// is another record's key hangs below every record of that key; depth-first from the roots in view order, the first
// visit of a record counts; rows of a parent cycle that no root reaches start again as roots.
struct PlainRecord {
    int id;
    QString key, parent;
    bool expanded;
};

QStringList plainTree(const std::vector<PlainRecord>& records)
{
    const int n = int(records.size());
    // Children are kept per parent key, so every record of a duplicated key lists the same
    // children.
    std::map<QString, std::vector<int>> children;
    std::set<QString> keys;
    for (const PlainRecord& r : records)
        keys.insert(r.key);
    std::vector<int> roots;
    for (int i = 0; i < n; ++i) {
        const PlainRecord& r = records[size_t(i)];
        // A record is a root if its parent is empty, names a key no record has, or is its own key.
        if (r.parent.isEmpty() || !keys.count(r.parent) || r.parent == r.key)
            roots.push_back(i);
        else
            children[r.parent].push_back(i);
    }
    QStringList out;
    std::vector<bool> visited(records.size()), reachable(records.size());
    // Prints a record the first time it is reached and descends only into expanded records. A
    // child under several records of one key is printed once, at its first visit.
    std::function<void(int, int)> walk = [&](int i, int level) {
        if (visited[size_t(i)])
            return;
        visited[size_t(i)] = true;
        out << QStringLiteral("%1:%2").arg(level).arg(records[size_t(i)].id);
        if (records[size_t(i)].expanded)
            for (int c : children[records[size_t(i)].key])
                walk(c, level + 1);
    };
    // Marks reachability through all children, expanded or not, so that rows below collapsed
    // records are not restarted as roots below.
    std::function<void(int)> mark = [&](int i) {
        if (reachable[size_t(i)])
            return;
        reachable[size_t(i)] = true;
        for (int c : children[records[size_t(i)].key])
            mark(c);
    };
    for (int i : roots) {
        walk(i, 0);
        mark(i);
    }
    // Unreached rows lie in or below parent cycles. In view order, the first one starts as a root
    // and marks the rest: c1 (parent c2) and c2 (parent c1) give the single row 0:c1 while c1 is
    // collapsed.
    for (int i = 0; i < n; ++i)
        if (!reachable[size_t(i)]) {
            walk(i, 0);
            mark(i);
        }
    return out;
}

// Random forests with keys given twice, parents that are missing, rows that are their own parent and parent cycles,
// some rows open; shown in natural order, ordered by an index or filtered. The tree shows the rows the plain walk
// gives, and each row's bookmark and the record current before the tree was switched on find their tree row.
TEST(MemTableTree, RandomTreesShowTheRowsOfThePlainWalk)
{
    struct Case {
        const char* index;
        const char* filter;
    };
    for (const Case& c : {Case{"", ""}, Case{"owner:D", ""}, Case{"", "ID >= 10"}, Case{"parent", "ID < 50"}}) {
        for (unsigned seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE(QStringLiteral("index '%1', filter '%2', seed %3").arg(c.index, c.filter).arg(seed).toStdString());
            std::mt19937 random(seed);
            auto pick = [&](int n) { return int(random() % unsigned(n)); };
            TMemTable t;
            t.FieldDefs().Add("ID", ftInteger, 0);
            t.FieldDefs().Add("owner", ftString, 10);
            t.FieldDefs().Add("parent", ftString, 10);
            t.CreateTable();
            t.Open();
            // Between 5 and 44 key numbers for 60 rows, so keys repeat.
            const int keys = 5 + pick(40);
            for (int i = 0; i < 60; ++i) {
                const QString key = QStringLiteral("k%1").arg(pick(keys));
                const int p = pick(keys + 6);
                // A p below keys names a key that may be unused, p equal to keys names a missing
                // parent, and the other five values give an empty parent.
                const QString parent = p < keys ? QStringLiteral("k%1").arg(p) : p == keys ? QStringLiteral("gone") : QString();
                t.AppendRecord({i, key, parent});
            }
            t.SetIndexFieldNames(QLatin1String(c.index));
            if (*c.filter) {
                t.SetFilter(QLatin1String(c.filter));
                t.SetFiltered(true);
            }
            std::vector<PlainRecord> shown;
            for (t.First(); !t.Eof(); t.Next()) {
                // About three rows in four are opened while tree mode is still off; the recorded
                // state feeds the plain walk.
                if (pick(4) != 0)
                    t.SetTreeNodeExpanded(true);
                shown.push_back({t.FieldByName("ID").AsInteger(), t.FieldByName("owner").AsString(),
                                 t.FieldByName("parent").AsString(), t.TreeNodeExpanded()});
            }
            const QStringList expected = plainTree(shown);
            t.First();
            t.MoveBy(pick(int(shown.size())));
            const int current = t.FieldByName("ID").AsInteger();
            t.SetTreeFields("owner", "parent");
            t.SetTreeMode(true);
            // The cursor must stay only on a record that is shown as a tree row; a record below a
            // collapsed one is not shown.
            if (expected.contains(QRegularExpression(QStringLiteral("^\\d+:%1$").arg(current)))) {
                EXPECT_EQ(t.FieldByName("ID").AsInteger(), current);
            }
            QStringList rows;
            std::vector<TBookmark> marks;
            for (t.First(); !t.Eof(); t.Next()) {
                rows << QStringLiteral("%1:%2").arg(t.TreeNodeLevel()).arg(t.FieldByName("ID").AsInteger());
                marks.push_back(t.Bookmark());
            }
            EXPECT_EQ(rows, expected);
            for (size_t i = 0; i < marks.size(); ++i) {
                t.GotoBookmark(marks[i]);
                // Each bookmark taken along the tree rows must find its row again at position i +
                // 1.
                EXPECT_EQ(t.RecNo(), int(i) + 1);
            }
        }
    }
}

} // namespace

namespace {

TEST(MemTableDesign, PublishedPropertiesAreSetByName)
{
    TkbmMemTable t;
    EXPECT_STREQ(t.metaObject()->className(), "TkbmMemTable");
    t.FieldDefs().Add("NAME", ftString, 10);
    // setProperty succeeds for the declared property. Setting Active opens the table, and NAME:D
    // puts "b" first.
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
