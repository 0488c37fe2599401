// Data sources and links: activation, editing, disabled controls, focus requests, lifetimes.
#include "DataTestSupport.h"

#include <gtest/gtest.h>

using namespace vamo::test;

namespace {

class FocusLink : public TDataLink {
public:
    TField* wanted = nullptr;
    bool focused = false;

protected:
    // Only a request for exactly the field in `wanted` is claimed. The caller's pointer is cleared
    // and `focused` is set. A request for any other field passes through with the pointer
    // unchanged.
    void FocusControl(TField** field) override
    {
        if (*field == wanted) {
            *field = nullptr;
            focused = true;
        }
    }
};

// A link counts as active only while it has a source, that source has a data set, and the source
// is enabled. Each condition is switched in turn below.
TEST(DataLink, ActivationFollowsSourceAndDataSet)
{
    auto t = makeTable({{1, "A"}});
    QStringList log;
    RecordingLink link(&log);
    TDataSource src;
    link.SetDataSource(&src);
    // The source has no data set yet, so the link stays inactive even though it is attached.
    EXPECT_FALSE(link.Active());
    src.SetDataSet(t.get());
    EXPECT_TRUE(link.Active());
    // Disabling the source alone deactivates the link, though the table stays open.
    src.SetEnabled(false);
    EXPECT_FALSE(link.Active());
    src.SetEnabled(true);
    TDataSource other;
    auto t2 = makeTable();
    other.SetDataSet(t2.get());
    // The log is cleared so that only the switch below is compared: one deactivation from the old
    // source, then one activation from the new one.
    log.clear();
    link.SetDataSource(&other); // leaves the old source, then joins the new one
    EXPECT_EQ(log, QStringList({"link.ActiveChanged(0)", "link.ActiveChanged(1)"}));
    EXPECT_EQ(link.DataSet(), t2.get());
    // The second table was made with no rows, so a count of 0 shows the link now reads through the
    // new data set.
    EXPECT_EQ(link.RecordCount(), 0);
}

// Destroying either end clears the other's pointer. This is checked for the data set going before
// its source, and for a link going before its source.
TEST(DataLink, LifetimesDetachBothWays)
{
    QStringList log;
    RecordingLink link(&log);
    {
        auto t = makeTable({{1, "A"}});
        auto src = std::make_unique<TDataSource>();
        src->SetDataSet(t.get());
        link.SetDataSource(src.get());
        EXPECT_TRUE(link.Active());
        log.clear();
        t.reset(); // the data set goes first
        // The data set's destruction reaches the link as a single deactivation, and the source no
        // longer names a data set.
        EXPECT_EQ(log, QStringList({"link.ActiveChanged(0)"}));
        EXPECT_EQ(src->DataSet(), nullptr);
        src.reset(); // then the source
        // The destroyed source has detached itself, so the link reports no source.
        EXPECT_EQ(link.DataSource(), nullptr);
    }
    // This table is declared outside the inner block so that it outlives both the source and the
    // short-lived link.
    auto t = makeTable();
    { // a link that dies before its source
        TDataSource src;
        src.SetDataSet(t.get());
        {
            RecordingLink shortLived(&log);
            shortLived.SetDataSource(&src);
        }
        // The link's destructor removed it from the source's list of links.
        EXPECT_TRUE(src.DataLinks().empty());
        t->Append(); // notifies nobody dead
        t->Cancel();
    }
}

// Editing through a link is refused in two cases: when the source has AutoEdit off, and when the
// link is read-only even with AutoEdit on. In both cases the table stays in browse state. Only
// with both allowed does the table enter dsEdit.
TEST(DataLink, EditThroughLinkHonoursAutoEditAndReadOnly)
{
    auto t = makeTable({{1, "A"}});
    TDataSource src;
    src.SetDataSet(t.get());
    TDataLink link;
    link.SetDataSource(&src);
    src.AutoEdit = false;
    EXPECT_FALSE(link.Edit());
    EXPECT_EQ(t->State(), dsBrowse);
    link.SetReadOnly(true);
    src.AutoEdit = true;
    EXPECT_FALSE(link.Edit());
    EXPECT_EQ(t->State(), dsBrowse);
    link.SetReadOnly(false);
    EXPECT_TRUE(link.Edit());
    EXPECT_EQ(t->State(), dsEdit);
    EXPECT_TRUE(link.Editing());
}

// Post asks the link for its pending input through UpdateData. Here UpdateData copies `pending`
// into NAME, so the stored record carries the typed text.
TEST(DataLink, UpdateDataWritesPendingInputBeforePost)
{
    auto t = makeTable({{1, "A"}});
    TDataSource src;
    src.SetDataSet(t.get());
    // Models a control that holds unsaved input in `pending` until the table asks for it.
    struct EditLink : TDataLink {
        QString pending;
        QStringList changes;
        void UpdateData() override { DataSet()->FieldByName("NAME").SetAsString(pending); }
        void RecordChanged(TField* f) override { changes << (f ? f->FieldName() : "-"); }
    } link;
    link.SetDataSource(&src);
    link.Edit();
    // The text is set only after Edit, so it can reach the table only through UpdateData during
    // Post.
    link.pending = "getippt";
    // Cleared so that only the notifications caused by Post are compared.
    link.changes.clear();
    t->Post();
    EXPECT_EQ(t->FieldByName("NAME").AsString(), "getippt");
    // The link's own write does not come back to it as a record change.
    EXPECT_EQ(link.changes, QStringList({"-"}));
}

// DisableControls nests: two disables need two enables. The Next, Edit, field change and Post made
// in between produce nothing. Only the last enable delivers one DataSetChanged to the link and one
// OnDataChange to the source.
TEST(DataLink, DisabledControlsAreNotifiedOnceWhenEnabledAgain)
{
    auto t = makeTable({{1, "A"}, {2, "B"}, {3, "C"}});
    TDataSource src;
    src.SetDataSet(t.get());
    QStringList log;
    RecordingLink link(&log);
    link.SetDataSource(&src);
    int dataChanges = 0;
    src.OnDataChange = [&](TDataSource&, TField*) { ++dataChanges; };
    t->DisableControls();
    t->DisableControls();
    EXPECT_TRUE(t->ControlsDisabled());
    log.clear();
    t->Next();
    t->Edit();
    t->FieldByName("NAME").SetAsString("x");
    t->Post();
    // This first enable only brings the nesting from two down to one, so nothing is delivered yet.
    t->EnableControls();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(dataChanges, 0);
    // The count reaches zero here, and the suppressed activity arrives as a single summary.
    t->EnableControls();
    EXPECT_EQ(log, QStringList({"link.DataSetChanged"}));
    EXPECT_EQ(dataChanges, 1);
    EXPECT_FALSE(t->ControlsDisabled());
    t->EnableControls(); // unbalanced: ignored
    // A close while disabled reaches the links as a state change when enabled.
    t->DisableControls();
    log.clear();
    // A close while disabled is reported as ActiveChanged(0), not as a DataSetChanged.
    t->Close();
    t->EnableControls();
    EXPECT_EQ(log, QStringList({"link.ActiveChanged(0)"}));
}

// deDisabledStateChange reaches the link with info 0 at the outermost disable and 1 at the
// outermost enable. The inner disable and enable of the nested pair send nothing, so `seen` ends
// as {0, 1}.
TEST(DataLink, DisabledStateChangeReachesLinksOnceAtEachEnd)
{
    auto t = makeTable({{1, "A"}});
    TDataSource src;
    src.SetDataSet(t.get());
    struct StateLink : TDataLink {
        QList<int> seen;
        void DataEvent(TDataEvent event, std::intptr_t info) override
        {
            // The base handler runs first so the link's normal handling still happens; the
            // override only watches the event.
            TDataLink::DataEvent(event, info);
            if (event == deDisabledStateChange)
                seen << int(info);
        }
    } link;
    link.SetDataSource(&src);
    t->DisableControls();
    t->DisableControls();
    t->EnableControls();
    t->EnableControls();
    EXPECT_EQ(link.seen, QList<int>({0, 1}));
}

// Refresh reruns OnFilterRecord with the current `limit`. With limit 3 all three rows pass; after
// limit becomes 2, only IDs 1 and 2 remain. The cursor stays on ID 2, which still passes.
TEST(DataLink, RefreshReevaluatesTheFilterAndKeepsTheRecord)
{
    auto t = makeTable({{1, "A"}, {2, "B"}, {3, "C"}});
    int limit = 3;
    // The handler reads `limit` by reference, so the later assignment changes what the next filter
    // run accepts.
    t->OnFilterRecord = [&](TDataSet& ds, bool& accept) { accept = ds.FieldByName("ID").AsInteger() <= limit; };
    t->SetFiltered(true);
    t->Locate("ID", 2);
    QStringList log;
    t->BeforeRefresh = [&](TDataSet&) { log << "BeforeRefresh"; };
    t->AfterRefresh = [&](TDataSet&) { log << "AfterRefresh"; };
    limit = 2;
    t->Refresh();
    EXPECT_EQ(log, QStringList({"BeforeRefresh", "AfterRefresh"}));
    EXPECT_EQ(t->RecordCount(), 2);
    EXPECT_EQ(t->FieldByName("ID").AsInteger(), 2);
}

TEST(DataLink, LayoutAndFocusRequests)
{
    auto t = makeTable({{1, "A"}});
    TDataSource src;
    src.SetDataSet(t.get());
    QStringList log;
    RecordingLink link(&log);
    link.SetDataSource(&src);
    log.clear();
    t->FieldByName("BETRAG").SetVisible(false);
    t->FieldByName("BETRAG").SetDisplayLabel("Betrag");
    // Each of the two field changes, visibility and display label, sends its own LayoutChanged.
    EXPECT_EQ(log, QStringList({"link.LayoutChanged", "link.LayoutChanged"}));

    FocusLink focus;
    focus.SetDataSource(&src);
    focus.wanted = &t->FieldByName("NAME");
    // The focus request from ID is not claimed by the link, which wants NAME; the request from
    // NAME is.
    t->FieldByName("ID").FocusControl();
    EXPECT_FALSE(focus.focused);
    t->FieldByName("NAME").FocusControl();
    EXPECT_TRUE(focus.focused);
}

// The data set's buffer count is the largest count asked for by any link on any of its sources.
// With two default links it is 1; after one link asks for 12 it is 12.
TEST(DataLink, BufferCountIsTheLargestOfTheLinks)
{
    auto t = makeTable();
    TDataSource a, b;
    a.SetDataSet(t.get());
    b.SetDataSet(t.get());
    TDataLink grid, edit;
    grid.SetDataSource(&a);
    edit.SetDataSource(&b);
    EXPECT_EQ(t->BufferCount(), 1);
    grid.SetBufferCount(12);
    EXPECT_EQ(t->BufferCount(), 12);
}

// The detail already follows the master's source. Letting the master follow the detail's source
// would close a loop, and the detail following its own source would be a loop of one. Both throw
// EDatabaseError.
TEST(DataLink, CircularMasterLinksAreRefused)
{
    auto master = makeTable();
    auto detail = makeTable();
    TDataSource ms, ds;
    ms.SetDataSet(master.get());
    ds.SetDataSet(detail.get());
    detail->SetMasterSource(&ms);
    EXPECT_THROW(master->SetMasterSource(&ds), EDatabaseError);
    EXPECT_THROW(detail->SetMasterSource(&ds), EDatabaseError);
}

} // namespace
