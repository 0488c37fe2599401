/*
 * Tests the navigation bar at two levels: the layout and state functions buildNavBar and
 * navButtonStates, checked against tables of cases, and a live TsNavBar attached to a form and an
 * in-memory table. The fixture sends every message box through a seam that records the request and
 * returns a preset answer. This lets the delete and discard questions be checked and answered
 * without a dialog. Live tests drive the bar through Click, eventFilter, RepeatTick or a grab of
 * the shown form, then read the table's state, record number and field values. ExecuteDialog tests
 * replace the command hook on BasisDefs and set it back to null afterwards.
 */
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/TsForm.h"
#include "framework/grid/TsNavBar.h"
#include "tests/TestApplication.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vamo::grid;

namespace {

// Collects the words placed in one area, in the order buildNavBar emitted them. Divider items are
// skipped unless dividers is true, so layout checks can ignore group separators.
QStringList words(const NavBarBuild& b, NavBarPlace place, bool dividers = false)
{
    QStringList out;
    for (const NavItem& i : b.items)
        if (i.place == place && (dividers || i.kind != NavItemKind::Divider))
            out << i.word;
    return out;
}

// The words as a tool bar shows them, left to right.
QStringList shown(QToolBar* bar)
{
    QStringList out;
    for (QAction* a : bar->actions())
        if (QWidget* w = bar->widgetForAction(a); w && !w->objectName().isEmpty() && qobject_cast<QToolButton*>(w))
            out << w->objectName();
    return out;
}

// Each case runs options and the loading flag through buildNavBar and compares the words per
// place, the tool bar's visibility and the option set the build reports back. For example,
// {nbDruck, nbFile} comes back as {nbExit, nbDruck}. In that case nbFile is dropped, EXIT goes to
// the exit bar, the two print words go to the speed place and the tool bar is hidden.
TEST(NavBarLayout, ButtonSetsPerMode)
{
    // toolBar, exitBar and speed are the expected words for each NavBarPlace, in build order;
    // after is the normalised option set.
    struct Case {
        TsNavBarOptions options;
        bool loading;
        QStringList toolBar, exitBar, speed;
        bool toolBarVisible;
        TsNavBarOptions after;
    };
    const TsNavBarOptions normal{nbFile, nbInsert, nbCopy, nbSave, nbSearch, nbPrinter, nbFilter, nbPin, nbDialog, nbExit, nbRefresh};
    const Case cases[] = {
        {normal, true,
         {"PRINTER", "FILTER", "PIN", "GRID", "CANCEL", "SAVE", "INSERT", "DELETE", "COPY", "REFRESH", "LAST", "NEXT", "PRIOR", "FIRST", "DIALOG"},
         {"EXIT"}, {}, true, normal},
        // Rebuilt after load: no printer and filter groups.
        {normal, false,
         {"PIN", "GRID", "CANCEL", "SAVE", "INSERT", "DELETE", "COPY", "REFRESH", "LAST", "NEXT", "PRIOR", "FIRST", "DIALOG"},
         {"EXIT"}, {}, true, normal},
        {{nbFile, nbInsertUpdateDelete, nbExit}, true, {}, {}, {"DDELETE", "DUPDATE", "DINSERT"}, false, {nbInsertUpdateDelete}},
        {{nbInsertDelete}, true, {}, {}, {"DDELETE", "DINSERT"}, false, {nbInsertDelete}},
        {{nbUpdateDelete, nbSave}, true, {}, {}, {"DDELETE", "DUPDATE"}, false, {nbUpdateDelete}},
        {{nbDruck, nbFile}, true, {}, {"EXIT"}, {"DRUCKER", "BILDSCHIRM"}, false, {nbExit, nbDruck}},
        {{nbGridButton, nbFile, nbRefresh, nbDialog}, true, {"DIALOG", "REFRESH", "LAST", "NEXT", "PRIOR", "FIRST"},
         {"CANCEL", "SAVE"}, {}, true, {nbGridButton, nbFile, nbRefresh, nbDialog}},
        {{nbGridButton}, true, {}, {"CANCEL", "SAVE"}, {}, false, {nbGridButton}},
    };
    for (const Case& c : cases) {
        const NavBarBuild b = buildNavBar({c.options, c.loading, false, false, true});
        // Labels a failure with the option names, so it can be told apart among the eight cases.
        SCOPED_TRACE(c.options.names().join(",").toStdString());
        EXPECT_EQ(words(b, NavBarPlace::ToolBar), c.toolBar);
        EXPECT_EQ(words(b, NavBarPlace::ExitBar), c.exitBar);
        EXPECT_EQ(words(b, NavBarPlace::Speed), c.speed);
        EXPECT_EQ(b.toolBarVisible, c.toolBarVisible);
        // Shows the normalisation: for nbInsertUpdateDelete, the nbFile and nbExit given beside it
        // are removed.
        EXPECT_EQ(b.options, c.after);
    }
    // Dividers precede their groups; the lookup bar's exit dividers only when aligned top or bottom.
    EXPECT_EQ(words(buildNavBar({{nbFile, nbSave}, true, false, false, true}), NavBarPlace::ToolBar, true),
              QStringList({"G5", "CANCEL", "SAVE", "G1", "LAST", "NEXT", "PRIOR", "FIRST"}));
    // With the last flag true, the lookup layout's exit bar gets G10 after CANCEL and G11 after
    // SAVE; the next check builds the same layout with false and gets no dividers.
    EXPECT_EQ(words(buildNavBar({{nbGridButton}, true, false, false, true}), NavBarPlace::ExitBar, true),
              QStringList({"CANCEL", "G10", "SAVE", "G11"}));
    EXPECT_EQ(words(buildNavBar({{nbGridButton}, true, false, false, false}), NavBarPlace::ExitBar, true),
              QStringList({"CANCEL", "SAVE"}));
}

// navButtonStates maps a NavBarState snapshot to an enabled flag per button word. Each case checks
// only the words it lists, so cases stay short.
TEST(NavBarLayout, StateTable)
{
    struct Case {
        const char* what;
        NavBarState s;
        QHash<QString, bool> expect; // only the listed buttons are checked
    };
    // Positional flags: grid mode, has source, active, bof, eof, editing. Insert and delete
    // enablement default to true and recht to 0, so most cases give only the first six.
    const auto st = [](bool gm, bool src, bool act, bool bof, bool eof, bool ed, bool ins = true, bool del = true, int recht = 0) {
        NavBarState s;
        s.gridButtonMode = gm;
        s.hasDataSource = src;
        s.dataSetActive = act;
        s.bof = bof;
        s.eof = eof;
        s.editing = ed;
        s.enableInsert = ins;
        s.enableDelete = del;
        s.recht = recht;
        return s;
    };
    // The rights rows show the levels: at 1 only DELETE is off, at 2 INSERT and COPY also go off
    // while SAVE stays on, and at 3 SAVE goes off too while CANCEL stays on. "no source" keeps
    // REFRESH and INSERT on.
    const Case cases[] = {
        {"closed", st(false, true, false, true, true, false),
         {{"FIRST", false}, {"PRIOR", false}, {"NEXT", false}, {"LAST", false}, {"REFRESH", false}, {"COPY", false},
          {"DELETE", false}, {"INSERT", false}, {"SAVE", false}, {"CANCEL", false}}},
        {"empty", st(false, true, true, true, true, false),
         {{"FIRST", false}, {"PRIOR", false}, {"NEXT", false}, {"LAST", false}, {"COPY", false}, {"DELETE", false},
          {"INSERT", true}, {"SAVE", false}, {"CANCEL", false}, {"REFRESH", true}}},
        {"at start", st(false, true, true, true, false, false),
         {{"FIRST", false}, {"PRIOR", false}, {"NEXT", true}, {"LAST", true}, {"DELETE", true}}},
        {"at end", st(false, true, true, false, true, false),
         {{"FIRST", true}, {"PRIOR", true}, {"NEXT", false}, {"LAST", false}}},
        {"middle, editing", st(false, true, true, false, false, true),
         {{"FIRST", true}, {"LAST", true}, {"SAVE", true}, {"CANCEL", true}}},
        {"no source", st(false, false, false, true, true, false),
         {{"FIRST", false}, {"LAST", false}, {"REFRESH", true}, {"INSERT", true}}},
        {"insert disabled", st(false, true, true, false, false, true, false, false),
         {{"INSERT", false}, {"DELETE", false}}},
        {"lookup list", st(true, true, true, false, false, false),
         {{"SAVE", true}, {"CANCEL", true}}},
        {"rights 1", st(false, true, true, false, false, true, true, true, 1),
         {{"DELETE", false}, {"INSERT", true}, {"COPY", true}, {"SAVE", true}}},
        {"rights 2", st(false, true, true, false, false, true, true, true, 2),
         {{"DELETE", false}, {"INSERT", false}, {"COPY", false}, {"SAVE", true}, {"CANCEL", true}}},
        {"rights 3", st(false, true, true, false, false, true, true, true, 3),
         {{"DELETE", false}, {"INSERT", false}, {"COPY", false}, {"SAVE", false}, {"CANCEL", true}}},
        {"rights 3 without source", st(false, false, false, true, true, false, true, true, 3),
         {{"DELETE", false}, {"INSERT", false}}},
    };
    for (const Case& c : cases) {
        const auto got = navButtonStates(c.s);
        for (auto it = c.expect.begin(); it != c.expect.end(); ++it) {
            // ASSERT_TRUE leaves the whole test on the first missing word, since the value check
            // after it would be meaningless.
            ASSERT_TRUE(got.contains(it.key())) << c.what << " " << it.key().toStdString();
            EXPECT_EQ(got.value(it.key()), it.value()) << c.what << " " << it.key().toStdString();
        }
    }
}

// A table with NR, NAME and ART fields, a source on it, and a form that parents the bar. The
// fixture keeps only a raw pointer to the bar and never deletes it itself.
class NavBarFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        table.FieldDefs().Add("NR", ftInteger);
        table.FieldDefs().Add("NAME", ftString, 20);
        table.FieldDefs().Add("ART", ftString, 5);
        table.CreateTable();
        src.SetDataSet(&table);
        form = std::make_unique<vamo::forms::TsForm>();
        bar = new TsNavBar(form.get());
        bar->SetDataSource(&src);
        // Every message request is recorded and answered with answer, which tests change before a
        // click; it starts as mrYes.
        setMessageSeam([this](const MessageRequest& r) {
            requests.push_back(r);
            return answer;
        });
    }
    // The seam captures this, so it is removed before the fixture's members go away.
    void TearDown() override { setMessageSeam(nullptr); }
    // Appends n records numbered 1 to n, named N1 to Nn, with ART "A", then returns to the first
    // so RecNo is 1.
    void fill(int n)
    {
        table.Open();
        for (int i = 1; i <= n; ++i)
            table.AppendRecord({i, QString("N%1").arg(i), "A"});
        table.First();
    }

    TMemTable table;
    TDataSource src;
    std::unique_ptr<vamo::forms::TsForm> form;
    TsNavBar* bar = nullptr;
    std::vector<MessageRequest> requests;
    int answer = mrYes;
};

TEST_F(NavBarFixture, EmptyTableStates)
{
    bar->SetOptions({nbFile, nbInsert, nbCopy, nbSave, nbExit});
    bar->Loaded();
    table.Open();
    for (const char* w : {"FIRST", "PRIOR", "NEXT", "LAST", "COPY", "DELETE", "SAVE", "CANCEL"})
        EXPECT_FALSE(bar->ButtonEnabled(w)) << w;
    EXPECT_TRUE(bar->ButtonEnabled("INSERT"));
    // The bar shows the layout's words in reverse: the build lists LAST, NEXT, PRIOR, FIRST, while
    // the tool bar reads FIRST to LAST from the left.
    EXPECT_EQ(shown(bar->toolBar()), QStringList({"FIRST", "PRIOR", "NEXT", "LAST", "COPY", "DELETE", "INSERT", "SAVE", "CANCEL"}));
    EXPECT_EQ(shown(bar->exitBar()), QStringList({"EXIT"}));
    // UpdateButtons is called after changing EnableInsert and before the state is read.
    bar->EnableInsert = false;
    bar->UpdateButtons();
    EXPECT_FALSE(bar->ButtonEnabled("INSERT"));
}

// With mrNo the question is asked once and all 3 records stay; with mrYes the same click deletes
// one. The third click shows that OnButtonClick runs before the question, because a veto there
// means nothing is asked.
TEST_F(NavBarFixture, DeleteAsksAndDeletesOnYes)
{
    bar->SetOptions({nbFile, nbInsert});
    fill(3);
    answer = mrNo;
    bar->Click("DELETE");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].caption, "LÖSCHEN");
    EXPECT_EQ(requests[0].text, "Datensatz löschen ?");
    EXPECT_EQ(requests[0].key, "SNAVBAR_936");
    EXPECT_EQ(table.RecordCount(), 3);
    answer = mrYes;
    bar->Click("DELETE");
    EXPECT_EQ(table.RecordCount(), 2);

    // A form that refuses the click: no question.
    requests.clear();
    // The handler gets the clicked button as sender and clears ok to refuse it; here only DELETE
    // is refused.
    bar->OnButtonClick = [](QObject* sender, bool& ok) { ok = sender->objectName() != "DELETE"; };
    bar->Click("DELETE");
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(table.RecordCount(), 2);
}

// Moving with an unsaved edit asks first. On mrNo the table stays in dsEdit on record 1 with the
// edit kept; on mrYes the edit is dropped and the table moves to record 2.
TEST_F(NavBarFixture, NextWhileModifiedAsksToDiscard)
{
    bar->SetOptions({nbFile, nbSave});
    fill(3);
    table.Edit();
    table.FieldByName("NAME").SetAsString("geändert");
    answer = mrNo;
    bar->Click("NEXT");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, "Wollen Sie die Eingabe verwerfen?");
    EXPECT_EQ(requests[0].key, "SNAVBAR_853");
    EXPECT_EQ(table.State(), dsEdit);
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_EQ(table.FieldByName("NAME").AsString(), "geändert");
    answer = mrYes;
    bar->Click("NEXT");
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(table.RecNo(), 2);
    // Going back to record 1 proves the dropped value was not posted.
    table.First();
    EXPECT_EQ(table.FieldByName("NAME").AsString(), "N1");
}

// Entering Edit directly on the table enables SAVE, so the bar follows the data set's state
// without a call from the test. CANCEL restores "X" over "Y".
TEST_F(NavBarFixture, SaveCancelAndNavigation)
{
    bar->SetOptions({nbFile, nbSave, nbInsert});
    fill(3);
    bar->Click("LAST");
    EXPECT_EQ(table.RecNo(), 3);
    EXPECT_FALSE(bar->ButtonEnabled("NEXT"));
    table.Edit();
    EXPECT_TRUE(bar->ButtonEnabled("SAVE"));
    table.FieldByName("NAME").SetAsString("X");
    bar->Click("SAVE");
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(table.FieldByName("NAME").AsString(), "X");
    table.Edit();
    table.FieldByName("NAME").SetAsString("Y");
    bar->Click("CANCEL");
    EXPECT_EQ(table.FieldByName("NAME").AsString(), "X");
    bar->Click("INSERT");
    EXPECT_EQ(table.State(), dsInsert);
    // None of these clicks asks: LAST ran before any edit, and INSERT came after the cancel had
    // left the table browsing.
    EXPECT_TRUE(requests.empty());
}

// Dialog.Default holds CRLF-separated FIELD=value pairs that fill new records; KEINFELD matches no
// field and is passed over.
TEST_F(NavBarFixture, DefaultsFillNewRecords)
{
    bar->SetOptions({nbInsert});
    bar->Dialog.Default = "ART=K\r\nKEINFELD=1\r\nNAME=neu";
    fill(1);
    bar->Click("INSERT");
    EXPECT_EQ(table.FieldByName("ART").AsString(), "K");
    EXPECT_EQ(table.FieldByName("NAME").AsString(), "neu");
    table.Cancel();
    // The table's own Append, not the bar's button, also gets ART=K, so the defaults apply to any
    // insert on this data set.
    table.Append(); // an insert from the form
    EXPECT_EQ(table.FieldByName("ART").AsString(), "K");
}

// DELETE is enabled only at 0 and INSERT at 0 and 1. At 3, direct Click calls do nothing and ask
// nothing, and SAVE leaves the edit unposted in dsEdit.
TEST_F(NavBarFixture, RightsLevelLimitsWhatTheBarWrites)
{
    bar->SetOptions({nbFile, nbInsert, nbSave});
    fill(2);
    struct Case {
        int recht;
        bool del, ins;
    };
    for (const Case& c : {Case{0, true, true}, Case{1, false, true}, Case{2, false, false}, Case{3, false, false}}) {
        form->Recht = quint8(c.recht);
        // The rights level lives on the form; UpdateButtons is called after each change before the
        // flags are read.
        bar->UpdateButtons();
        EXPECT_EQ(bar->ButtonEnabled("DELETE"), c.del) << c.recht;
        EXPECT_EQ(bar->ButtonEnabled("INSERT"), c.ins) << c.recht;
    }
    form->Recht = 3;
    requests.clear();
    bar->Click("DELETE");
    bar->Click("INSERT");
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(table.State(), dsBrowse);
    table.Edit();
    table.FieldByName("NAME").SetAsString("Z");
    bar->Click("SAVE");
    EXPECT_EQ(table.State(), dsEdit);
}

// Showing the form and grabbing the bar opens the table once: each open hook runs once, and the
// table is already active inside OnAfterOpen. A later explicit OpenOnFirstPaint does not call
// OnBeforeOpen again.
TEST_F(NavBarFixture, OpensOnceOnFirstPaint)
{
    int before = 0, after = 0;
    bar->OnBeforeOpen = [&](TsNavBar&) { ++before; };
    bar->OnAfterOpen = [&](TsNavBar&) { ++after; EXPECT_TRUE(table.Active()); };
    form->show();
    bar->grab(); // renders through paintEvent whether or not the platform paints
    // The open is started from the paint but runs once the event loop is back, so events are
    // processed before the checks.
    QApplication::processEvents();
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    bar->OpenOnFirstPaint();
    EXPECT_EQ(before, 1);
}

// With a master source set, OpenOnFirstPaint leaves the table closed.
TEST_F(NavBarFixture, MasterSourceDefersOpening)
{
    TDataSource master;
    bar->SetMasterSource(&master);
    bar->OpenOnFirstPaint();
    EXPECT_FALSE(table.Active());
}

// A press on NEXT starts the repeat timer at 400 ms. Each tick while the button is down moves one
// record and sets the interval to 1. From record 1 of 4, ticks reach record 4, where NEXT becomes
// disabled and the timer stops.
TEST_F(NavBarFixture, RepeatTimerWhileNextIsHeld)
{
    bar->SetOptions({nbFile});
    fill(4);
    auto* next = qobject_cast<QToolButton*>(bar->Button("NEXT"));
    ASSERT_NE(next, nullptr);
    // The synthetic press goes straight to eventFilter, so no real mouse or event loop is needed.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    bar->eventFilter(next, &press);
    EXPECT_TRUE(bar->repeatTimer()->isActive());
    EXPECT_EQ(bar->repeatTimer()->interval(), 400);
    // setDown marks the button as held, and RepeatTick is called directly instead of waiting for
    // the timer.
    next->setDown(true);
    bar->RepeatTick();
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_EQ(bar->repeatTimer()->interval(), 1);
    // Held until the button becomes disabled at the end.
    for (int i = 0; i < 10 && bar->repeatTimer()->isActive(); ++i)
        bar->RepeatTick();
    EXPECT_EQ(table.RecNo(), 4);
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(bar->repeatTimer()->isActive());

    // FIRST does not repeat.
    auto* first = bar->Button("FIRST");
    bar->eventFilter(first, &press);
    EXPECT_FALSE(bar->repeatTimer()->isActive());
}

// The hook records the request and supplies the reply. Start "KTO=NR" is sent as "KTO=1", with NR
// replaced by the current record's value. The reply's NAME is written into record 1, which puts
// the table in dsEdit; KEINFELD matches no field and result comes back as "NAME".
TEST_F(NavBarFixture, ExecuteDialogSendsStartAndTakesTheReply)
{
    fill(2);
    CommandRequest seen;
    BasisDefs().OnExecuteCommand = [&](const CommandRequest& r, QString& result) {
        seen = r;
        result = "NAME=gewählt\r\nKEINFELD=x";
    };
    TsDialogDef def;
    def.Dialog = "Konten";
    def.Start = "KTO=NR";
    def.Return = "NAME";
    QString result;
    TsNavBar::ExecuteDialog(form.get(), bar, &src, def, QString(), QString(), result);
    // Set back to null so the hook, which captures locals, is not called after this test.
    BasisDefs().OnExecuteCommand = nullptr;
    EXPECT_EQ(seen.Name, "zqGridButton.dll");
    EXPECT_EQ(seen.Start, "KTO=1");
    EXPECT_EQ(seen.Return, "NAME");
    EXPECT_EQ(table.State(), dsEdit);
    EXPECT_EQ(table.FieldByName("NAME").AsString(), "gewählt");
    EXPECT_EQ(result, "NAME");

    // Locate: the reply is not written; the data set moves to the row it names, and a reply that names no row
    // leaves the position alone.
    table.Cancel();
    def.Locate = true;
    BasisDefs().OnExecuteCommand = [&](const CommandRequest& r, QString& reply) {
        seen = r;
        reply = "NAME=N2\r\nKEINFELD=x";
    };
    TsNavBar::ExecuteDialog(form.get(), bar, &src, def, QString(), "v", result);
    EXPECT_EQ(result, "");
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(table.FieldByName("NAME").AsString(), "N2");
    EXPECT_EQ(seen.Filter, table.Filter()); // the list is filtered as the data set is
    // N9 names neither of the two records, N1 and N2.
    BasisDefs().OnExecuteCommand = [&](const CommandRequest&, QString& reply) { reply = "NAME=N9"; };
    TsNavBar::ExecuteDialog(form.get(), bar, &src, def, QString(), "v", result);
    BasisDefs().OnExecuteCommand = nullptr;
    EXPECT_EQ(table.FieldByName("NAME").AsString(), "N2");
}

// A dialog whose reply would be written into a record the form may not change does not open; one that only moves
// to a row does.
TEST(NavBarDialog, DoesNotOpenWhereTheFormMayNotTakeItsReply)
{
    // At level 2 the dialog opens and its reply is written; at level 3 the writing dialog does not
    // open. The locate dialog opens at both levels, so opened ends at 2 and 1. The bar argument is
    // nullptr here, so ExecuteDialog runs without a bar.
    for (const int level : {2, 3}) {
        vamo::forms::TsForm form;
        form.Recht = quint8(level);
        TMemTable table(&form);
        table.FieldDefs().Add("NAME", ftString, 20);
        table.CreateTable();
        table.Open();
        table.AppendRecord({"N1"});
        table.GuardWrites = true;
        TDataSource src;
        src.SetDataSet(&table);
        int opened = 0;
        BasisDefs().OnExecuteCommand = [&](const CommandRequest&, QString& reply) {
            ++opened;
            reply = "NAME=gewählt";
        };
        TsDialogDef def;
        def.Dialog = "Konten";
        QString result;
        TsNavBar::ExecuteDialog(&form, nullptr, &src, def, QString(), QString(), result);
        EXPECT_EQ(opened, level == 2 ? 1 : 0) << level;
        EXPECT_EQ(table.FieldByName("NAME").AsString(), level == 2 ? "gewählt" : "N1");
        table.Cancel();
        def.Locate = true;
        TsNavBar::ExecuteDialog(&form, nullptr, &src, def, QString(), QString(), result);
        BasisDefs().OnExecuteCommand = nullptr;
        EXPECT_EQ(opened, level == 2 ? 2 : 1) << level;
    }
}

// Image height and button size scale with Zoom: 100 gives 18 and 28, while 125 gives 23 and 35
// (22.5 comes out as 23). Image width stays 18. The saved Zoom is put back at the end.
TEST(NavBarImages, HeightScaledByZoom)
{
    const QString saved = BasisDefs().GetValue("Zoom");
    for (auto [zoom, height, button] : {std::tuple{100, 18, 28}, std::tuple{125, 23, 35}, std::tuple{0, 18, 28}}) {
        BasisDefs().SetInt("Zoom", zoom);
        TsNavBar bar;
        bar.SetOptions({nbFile});
        bar.Loaded();
        EXPECT_EQ(bar.imageHeight(), height);
        EXPECT_EQ(bar.buttonSize(), button);
        EXPECT_EQ(bar.Image(2).height(), height);
        EXPECT_EQ(bar.Image(2).width(), 18);
        EXPECT_EQ(bar.Button("NEXT")->width(), button);
    }
    // Zoom 0 was the last value set, so reading 100 shows the bar wrote 100 back in its place.
    EXPECT_EQ(BasisDefs().GetInt("Zoom"), 100); // a zoom of 0 is set to 100
    BasisDefs().SetValue("Zoom", saved);
}

// No UpdateButtons call follows the change of Recht; the first paint of the shown form is what
// applies it.
TEST_F(NavBarFixture, RightsSetAfterLoadingApplyWhenTheFormIsShown)
{
    // The opener sets the rights level after the design was read; the data set is open already.
    bar->SetOptions({nbFile, nbInsert, nbSave});
    bar->Loaded();
    fill(2);
    EXPECT_TRUE(bar->ButtonEnabled("DELETE"));
    form->Recht = 3;
    form->show();
    bar->grab();
    QApplication::processEvents();
    EXPECT_FALSE(bar->ButtonEnabled("DELETE"));
    EXPECT_FALSE(bar->ButtonEnabled("INSERT"));
}

// OnButtonClick collects the words that reach the form's handler: at 0 all three, at 1 all but
// DDELETE, at 2 only DUPDATE, at 3 none.
TEST_F(NavBarFixture, TheFormsHandlerSeesNoWriteBeyondTheRights)
{
    bar->SetOptions({nbInsertUpdateDelete});
    bar->Loaded();
    fill(1);
    QStringList seen;
    bar->OnButtonClick = [&](QObject* sender, bool&) { seen << sender->objectName(); };
    struct Case {
        int recht;
        QStringList seen; // of DDELETE, DINSERT, DUPDATE
    };
    const Case cases[] = {
        {0, {"DDELETE", "DINSERT", "DUPDATE"}},
        {1, {"DINSERT", "DUPDATE"}},
        {2, {"DUPDATE"}},
        {3, {}},
    };
    answer = mrNo; // the delete question
    for (const Case& c : cases) {
        form->Recht = quint8(c.recht);
        seen.clear();
        // The clicks go DDELETE, DINSERT, DUPDATE and seen must keep that order. Because the
        // delete is declined, the single record stays for every round.
        for (const char* w : {"DDELETE", "DINSERT", "DUPDATE"})
            bar->Click(w);
        EXPECT_EQ(seen, c.seen) << c.recht;
    }
}

// What fails in the bar's own work (a button clicked, the arrow held down, the opening after the first paint) is
// shown as a failed user action: in the bar's warning, and told to the application, where the test programs see it.
TEST(NavBarFailure, IsShownAsAFailedAction)
{
    // A fresh copy of the fixture's setup per case, with the bar already loaded and every message
    // answered with mrOk.
    struct Bar {
        TMemTable table;
        TDataSource src;
        std::unique_ptr<vamo::forms::TsForm> form = std::make_unique<vamo::forms::TsForm>();
        TsNavBar* bar = new TsNavBar(form.get());
        std::vector<MessageRequest> requests;
        Bar()
        {
            table.FieldDefs().Add("NR", ftInteger);
            table.FieldDefs().Add("NAME", ftString, 20);
            table.CreateTable();
            src.SetDataSet(&table);
            bar->SetDataSource(&src);
            bar->SetOptions({nbFile, nbSave, nbInsert});
            bar->Loaded();
            setMessageSeam([this](const MessageRequest& r) {
                requests.push_back(r);
                return int(mrOk);
            });
        }
        ~Bar() { setMessageSeam(nullptr); }
        void fill(int n)
        {
            table.Open();
            for (int i = 1; i <= n; ++i)
                table.AppendRecord({i, QString("N%1").arg(i)});
            table.First();
        }
        void show()
        {
            form->show();
            bar->grab(); // the first paint: the bar opens its data set once the event loop is back
            QApplication::processEvents();
        }
    };
    // Throws a fixed EVamo text; the auto& parameter lets it serve as BeforePost, BeforeScroll or
    // OnBeforeOpen.
    const auto fail = [](auto&) { throw EVamo(QStringLiteral("Satz gesperrt")); };
    struct Case {
        const char* what;
        std::function<void(Bar&)> act;
    };
    const Case cases[] = {
        {"SAVE clicked, the post fails",
         [&](Bar& b) {
             b.fill(2);
             b.show();
             b.table.Edit();
             b.table.FieldByName("NAME").SetAsString("neu");
             b.table.BeforePost = fail;
             QTest::mouseClick(b.bar->Button("SAVE"), Qt::LeftButton);
             EXPECT_EQ(b.table.State(), dsEdit);
         }},
        {"NEXT held down, the scroll fails",
         [&](Bar& b) {
             b.fill(3);
             b.show();
             b.table.BeforeScroll = fail;
             QWidget* next = b.bar->Button("NEXT");
             QTest::mousePress(next, Qt::LeftButton);
             // Here the press goes through the real event loop, so the test waits up to 5000 ms
             // for the warning.
             EXPECT_TRUE(QTest::qWaitFor([&] { return !b.requests.empty(); }, 5000));
             // The failed scroll stops the repeat.
             EXPECT_FALSE(b.bar->repeatTimer()->isActive());
             b.table.BeforeScroll = nullptr;
             QTest::mouseRelease(next, Qt::LeftButton);
             EXPECT_EQ(b.table.RecNo(), 2); // the click on release moves on
         }},
        {"the opening fails",
         [&](Bar& b) {
             b.bar->OnBeforeOpen = fail;
             b.show();
             EXPECT_FALSE(b.table.Active());
         }},
    };
    // Each case must produce exactly one warning with the exception's text, and the same text once
    // in ExpectedActionErrors.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bar b;
        // Created before act runs and read after it, so it holds the errors reported during the
        // case.
        const vamo::test::ExpectedActionErrors failed;
        c.act(b);
        EXPECT_EQ(failed.texts(), QStringList{"Satz gesperrt"});
        ASSERT_EQ(b.requests.size(), 1u);
        EXPECT_EQ(b.requests[0].text, "Satz gesperrt");
        EXPECT_EQ(b.requests[0].style.kind, MessageKind::Warning);
    }
}
} // namespace
