// What fires in which order: data-set events, data-source events and link notifications.
#include "DataTestSupport.h"

#include <gtest/gtest.h>

using namespace vamo::test;

namespace {

// One case of the parameterized test: a label, an optional setup step, the action whose log is
// compared, and the expected entries.
struct Scenario {
    const char* name;
    std::function<void(TMemTable&)> prepare; // runs before the log starts
    std::function<void(TMemTable&)> action;
    QStringList expected;
};

class EventOrder : public ::testing::TestWithParam<Scenario> {};

// Every case starts from a three-row table with one source and one recording link. The order of
// steps matters: `prepare` runs before the event hooks are installed, and the log is cleared
// afterwards. Only the action's own events and notifications end up in the log.
TEST_P(EventOrder, FiresInVclOrder)
{
    const Scenario& s = GetParam();
    auto t = makeTable({{1, "A"}, {2, "B"}, {3, "C"}});
    TDataSource src;
    src.SetDataSet(t.get());
    QStringList log;
    RecordingLink link(&log);
    link.SetDataSource(&src);
    if (s.prepare)
        s.prepare(*t);
    recordEvents(*t, src, log);
    log.clear();
    s.action(*t);
    EXPECT_EQ(log, s.expected) << s.name;
}

// Shared sequence for a post. The link and then the source are asked for pending input. The link
// then checks browse mode before BeforePost. The state numbers seen in these cases are 0 after
// close, 1 after post or open, 2 after edit and 3 after insert.
const QStringList kPost = {"link.UpdateData", "src.UpdateData", "link.CheckBrowseMode", "BeforePost",
                           "link.EditingChanged(0)", "src.StateChange(1)", "link.DataSetChanged",
                           "src.DataChange(-)", "AfterPost"};

// Scenarios include these orders: insertion and deletion move the cursor, so both are wrapped in
// BeforeScroll and AfterScroll. Next at the last row stops after BeforeScroll. MoveBy(-2) from the
// last row reports a scroll of -2. First reports DataSetChanged rather than a scroll.
INSTANTIATE_TEST_SUITE_P(
    Table, EventOrder,
    ::testing::Values(
        Scenario{"insert",
                 nullptr,
                 [](TMemTable& t) { t.Insert(); },
                 {"link.CheckBrowseMode", "BeforeInsert", "BeforeScroll", "link.EditingChanged(1)",
                  "src.StateChange(3)", "OnNewRecord", "link.DataSetChanged", "src.DataChange(-)", "AfterInsert",
                  "AfterScroll"}},
        Scenario{"field change while inserting",
                 [](TMemTable& t) { t.Insert(); },
                 [](TMemTable& t) { t.FieldByName("NAME").SetAsString("X"); },
                 {"link.RecordChanged(NAME)", "src.DataChange(NAME)"}},
        Scenario{"post of an insert",
                 [](TMemTable& t) {
                     // The ID is set so the new record carries a typed value when the action posts
                     // it.
                     t.Insert();
                     t.FieldByName("ID").SetAsInteger(9);
                 },
                 [](TMemTable& t) { t.Post(); },
                 kPost},
        Scenario{"edit",
                 nullptr,
                 [](TMemTable& t) { t.Edit(); },
                 {"link.CheckBrowseMode", "BeforeEdit", "link.EditingChanged(1)", "src.StateChange(2)",
                  "link.RecordChanged(-)", "src.DataChange(-)", "AfterEdit"}},
        Scenario{"cancel of an edit",
                 [](TMemTable& t) { t.Edit(); },
                 [](TMemTable& t) { t.Cancel(); },
                 {"link.CheckBrowseMode", "BeforeCancel", "link.EditingChanged(0)", "src.StateChange(1)",
                  "link.DataSetChanged", "src.DataChange(-)", "AfterCancel"}},
        Scenario{"delete",
                 nullptr,
                 [](TMemTable& t) { t.Delete(); },
                 {"link.CheckBrowseMode", "BeforeDelete", "BeforeScroll", "link.DataSetChanged",
                  "src.DataChange(-)", "AfterDelete", "AfterScroll"}},
        Scenario{"next",
                 nullptr,
                 [](TMemTable& t) { t.Next(); },
                 {"link.CheckBrowseMode", "BeforeScroll", "link.DataSetScrolled(1)", "src.DataChange(-)",
                  "AfterScroll"}},
        Scenario{"next at the end only asks",
                 [](TMemTable& t) { t.Last(); },
                 [](TMemTable& t) { t.Next(); },
                 {"link.CheckBrowseMode", "BeforeScroll"}},
        Scenario{"move by two back",
                 [](TMemTable& t) { t.Last(); },
                 [](TMemTable& t) { t.MoveBy(-2); },
                 {"link.CheckBrowseMode", "BeforeScroll", "link.DataSetScrolled(-2)", "src.DataChange(-)",
                  "AfterScroll"}},
        Scenario{"first",
                 [](TMemTable& t) { t.Last(); },
                 [](TMemTable& t) { t.First(); },
                 {"link.CheckBrowseMode", "BeforeScroll", "link.DataSetChanged", "src.DataChange(-)",
                  "AfterScroll"}},
        Scenario{"scrolling posts a pending edit first",
                 [](TMemTable& t) {
                     // Edit plus a field change leaves a pending edit. Next therefore asks for
                     // input once itself and runs the full post sequence before it scrolls.
                     t.Edit();
                     t.FieldByName("NAME").SetAsString("Z");
                 },
                 [](TMemTable& t) { t.Next(); },
                 QStringList{"link.CheckBrowseMode", "link.UpdateData", "src.UpdateData"} + kPost +
                     QStringList{"BeforeScroll", "link.DataSetScrolled(1)", "src.DataChange(-)", "AfterScroll"}},
        Scenario{"close",
                 nullptr,
                 [](TMemTable& t) { t.Close(); },
                 {"BeforeClose", "link.ActiveChanged(0)", "src.StateChange(0)", "AfterClose"}},
        Scenario{"open",
                 [](TMemTable& t) { t.Close(); },
                 [](TMemTable& t) { t.Open(); },
                 // A reopened memory table is empty: no AfterScroll.
                 {"BeforeOpen", "link.ActiveChanged(1)", "src.StateChange(1)", "AfterOpen"}}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "post of an insert" becomes
        // "post_of_an_insert".
        std::string n = info.param.name;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

// Abort in BeforePost throws EAbort and leaves the record in dsEdit with its change. A later Post
// without the handler stores "B".
TEST(EventOrderAbort, AbortInBeforePostKeepsTheEdit)
{
    auto t = makeTable({{1, "A"}});
    t->BeforePost = [](TDataSet&) { Abort(); };
    t->Edit();
    t->FieldByName("NAME").SetAsString("B");
    EXPECT_THROW(t->Post(), EAbort);
    EXPECT_EQ(t->State(), dsEdit);
    EXPECT_TRUE(t->Modified());
    t->BeforePost = nullptr;
    t->Post();
    EXPECT_EQ(t->FieldByName("NAME").AsString(), "B");
}

// Abort in BeforeInsert, or in OnNewRecord during Append, leaves the table in browse state with no
// record added.
TEST(EventOrderAbort, AbortInBeforeInsertAndOnNewRecordLeavesBrowseState)
{
    auto t = makeTable({{1, "A"}});
    t->BeforeInsert = [](TDataSet&) { Abort(); };
    EXPECT_THROW(t->Insert(), EAbort);
    EXPECT_EQ(t->State(), dsBrowse);
    t->BeforeInsert = nullptr;
    t->OnNewRecord = [](TDataSet&) { Abort(); };
    EXPECT_THROW(t->Append(), EAbort);
    EXPECT_EQ(t->State(), dsBrowse);
    EXPECT_EQ(t->RecordCount(), 1);
}

// Values set in OnNewRecord do not mark the record as modified. Such a record is dropped when the
// cursor moves.
TEST(EventOrderAbort, OnNewRecordValuesDoNotCountAsModified)
{
    auto t = makeTable();
    t->OnNewRecord = [](TDataSet& ds) { ds.FieldByName("NAME").SetAsString("neu"); };
    t->Append();
    EXPECT_FALSE(t->Modified());
    t->Next(); // nothing typed: the new record is dropped
    EXPECT_EQ(t->RecordCount(), 0);
}

// Abort in BeforeDelete keeps both records. Abort in BeforeScroll keeps the cursor on ID 1.
TEST(EventOrderAbort, AbortInBeforeDeleteAndBeforeScrollKeepsTheRecord)
{
    auto t = makeTable({{1, "A"}, {2, "B"}});
    t->BeforeDelete = [](TDataSet&) { Abort(); };
    EXPECT_THROW(t->Delete(), EAbort);
    EXPECT_EQ(t->RecordCount(), 2);
    t->BeforeDelete = nullptr;
    t->BeforeScroll = [](TDataSet&) { Abort(); };
    EXPECT_THROW(t->Next(), EAbort);
    EXPECT_EQ(t->FieldByName("ID").AsInteger(), 1);
}

// NAME is required, so each post below fails. On the first call the handler fills NAME and asks
// for a retry, which succeeds after one handler call. A handler answering daAbort turns the
// failure into EAbort and leaves the record in dsInsert. With no handler, the EDatabaseError
// itself escapes.
TEST(EventOrderErrors, PostErrorHandlerDecides)
{
    auto t = makeTable();
    t->FieldByName("NAME").Required = true;
    int calls = 0;
    t->OnPostError = [&](TDataSet& ds, EDatabaseError&, TDataAction& action) {
        ++calls;
        if (calls == 1) { // fill the missing value and retry
            ds.FieldByName("NAME").SetAsString("ergänzt");
            action = daRetry;
        }
    };
    t->Append();
    t->FieldByName("ID").SetAsInteger(1);
    t->Post();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(t->FieldByName("NAME").AsString(), "ergänzt");

    t->OnPostError = [](TDataSet&, EDatabaseError&, TDataAction& action) { action = daAbort; };
    t->Append();
    EXPECT_THROW(t->Post(), EAbort);
    EXPECT_EQ(t->State(), dsInsert);

    t->OnPostError = nullptr;
    EXPECT_THROW(t->Post(), EDatabaseError);
}

// Operations are refused with EDatabaseError when the state is wrong: writing a field or posting
// while browsing, naming an unknown field, changing a read-only table, moving in a closed table,
// and deleting from an empty table. The failed calls leave the record count unchanged.
TEST(EventOrderErrors, OperationsCheckState)
{
    auto t = makeTable({{1, "A"}});
    EXPECT_THROW(t->FieldByName("NAME").SetAsString("x"), EDatabaseError); // browsing
    EXPECT_THROW(t->Post(), EDatabaseError);
    EXPECT_THROW(t->FieldByName("NOPE"), EDatabaseError);
    t->ReadOnly = true;
    EXPECT_THROW(t->Edit(), EDatabaseError);
    EXPECT_THROW(t->Append(), EDatabaseError);
    EXPECT_THROW(t->Delete(), EDatabaseError);
    EXPECT_EQ(t->RecordCount(), 1);
    t->ReadOnly = false;
    t->Close();
    EXPECT_THROW(t->First(), EDatabaseError);
    // A closed table reports 0 records, and reopening gives an empty memory table, so the Delete
    // below has nothing to remove.
    EXPECT_EQ(t->RecordCount(), 0);
    t->Open();
    EXPECT_THROW(t->Delete(), EDatabaseError); // empty
}

// Edit on a table without records starts an insert instead.
TEST(EventOrderErrors, EditOfAnEmptyTableInserts)
{
    auto t = makeTable();
    t->Edit();
    EXPECT_EQ(t->State(), dsInsert);
}

} // namespace
