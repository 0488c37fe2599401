// The rights administration on a client database, offscreen: a group's menu, rights and settings edited in the
// form and saved land in MENUES; groups are copied and ADMIN kept; operators get their number from the typed
// answer and their password only as a hash; menu files keep their toolbar; closing the form refreshes the
// logged-on operator.
#include "admin/logon/NameValueFile.h"
#include "admin/logon/OperatorFile.h"
#include "admin/logon/PasswordHash.h"
#include "admin/logon/OperatorTable.h"
#include "admin/menu/MenuBuild.h"
#include "admin/menu/MenuText.h"
#include "admin/menu/RightsList.h"
#include "admin/rights/TRechte.h"
#include "admin/tests/logon/TBedienerFixture.h"
#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsEdit.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataTypes.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsDatagrid.h"
#include "framework/grid/TsGrid.h"
#include "framework/db/TsDatabase.h"
#include "framework/forms/FileDialogs.h"
#include "framework/forms/StreamReader.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/Locking.h"
#include "tests/DbFixture.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTabWidget>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QHeaderView>
#include <QScrollBar>
#include <memory>

using namespace vamo::rights;
using vamo::menu::MenuDefinition;

namespace {

// ADMIN's menu text: a MENUE section of numbered entries, a RECHTE section with one configured
// word and one SYMBOLLEISTE line. The tests read parts of it back: Kostenstellen carries symbol 4,
// Buchen recht 4, and TKKostenstellen is configured with level 0.
const char* kAdminMenu = "[MENUE]\r\n"
                         "1=0,\"&Firma\",\"||||\",,0,\"\",-1\r\n"
                         "2=1,\"Kostenstellen\",\"TKKostenstellen||||\",,0,\"\",4\r\n"
                         "3=1,\"Kostenstellen 2\",\"TKKostenstellen||||\",,0,\"\",-1\r\n"
                         "4=1,\"Buchen\",\"TFKBuchen||||\",,4,\"\",0\r\n"
                         "5=0,\"&Zusatz\",\"||||\",,0,\"\",-1\r\n"
                         "6=1,\"Ende\",\"Exit||||\",,0,\"\",-1\r\n"
                         "\r\n"
                         "[RECHTE]\r\n"
                         "TKKostenstellen=0\r\n"
                         "[SYMBOLLEISTE]\r\n"
                         "1=0,\"Kostenstellen\",\"TKKostenstellen||||\",4\r\n";

// Fixture for the rights form on the operator test database. It sets up two ADMIN-group operators,
// the ADMIN and CHEF groups in MENUES and the logged-on state in BasisDefs. The form's file dialog
// and text prompt are replaced by queues that the tests fill.
class RechteForm : public vamo::logon::test::TBedienerFixture {
protected:
    void SetUp() override
    {
        // The base fixture may skip or fail; then this setup is left out, and each test stops
        // through its own HasFatalFailure check.
        TBedienerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // ADMIN gets an empty password and MAI the password "alt", which AnEmptiedPassword later
        // expects to still verify.
        addOperator(QStringLiteral("VAMO"), QStringLiteral("ADMIN"), QString());
        addOperator(QStringLiteral("VAMO"), QStringLiteral("MAI"), QStringLiteral("alt"));
        // Both operators are moved into ADMIN, so CHEF starts without operators.
        session->SelectRow(QStringLiteral("update USERTABLE set GRUPPE = 'ADMIN' where BEDIENERNR in ('MAI', 'ADMIN')"));
        addGroup(QStringLiteral("ADMIN"), QString::fromUtf8(kAdminMenu), QStringLiteral("Farbe=clRed"));
        // CHEF has no menu text of its own; GroupWithoutMenu relies on that.
        addGroup(QStringLiteral("CHEF"), QString(), QString());
        TBasisDefs& defs = BasisDefs();
        // BasisDefs holds the logged-on state the form starts from: the group ADMIN, its rights
        // list and its menu lines.
        defs.SetValue(QStringLiteral("Gruppe"), QStringLiteral("ADMIN"));
        // _Intern begins with an underscore and gets no row in the rights grid, which therefore
        // shows three rows.
        defs.List(QStringLiteral("Rechte")) = {QStringLiteral("Exit=0"), QStringLiteral("TFKBuchen=0"),
                                               QStringLiteral("TKKostenstellen=0"), QStringLiteral("_Intern=0")};
        defs.List(QStringLiteral("Menue")) = vamo::menu::splitLines(QString::fromUtf8(kAdminMenu));
        // Every file dialog the form opens is recorded and answered with fileAnswer, which stays
        // empty until a test sets a path.
        vamo::forms::setFileDialogSeam([this](const vamo::forms::FileDialogRequest& r) {
            requests.append(r);
            return fileAnswer;
        });
    }
    void TearDown() override
    {
        // The form is destroyed first, because its closing writes to BasisDefs (see
        // ClosingRefreshes); the seam and the lists are reset only after that.
        rights.reset();
        vamo::forms::setFileDialogSeam({});
        // BasisDefs outlives the test, so its lists are cleared to keep them out of the next one.
        BasisDefs().List(QStringLiteral("Rechte")).clear();
        BasisDefs().List(QStringLiteral("Menue")).clear();
        TBedienerFixture::TearDown();
    }

    void addGroup(const QString& group, const QString& memo, const QString& settings)
    {
        // SelectRow is used here for a statement without a result row, as for the updates in
        // SetUp.
        session->SelectRow(QStringLiteral("insert into MENUES (PROGRAMM, GRUPPE, MENUEMEMO, EINSTELLUNG) values ('VAMO', :G, :M, :E)"),
                           {{QStringLiteral("G"), group}, {QStringLiteral("M"), memo}, {QStringLiteral("E"), settings}});
    }

    void open()
    {
        // The form class must be registered before the factory can find it by name.
        registerRightsForm();
        const vamo::forms::FormFactory factory = vamo::forms::formClassFactory(QStringLiteral("TRechte"));
        ASSERT_TRUE(factory);
        // The factory's object is cast to TRechte; any other class leaves rights null, and the
        // next assertion fails.
        rights.reset(qobject_cast<TRechte*>(factory(nullptr, {})));
        ASSERT_NE(rights, nullptr);
        // Each prompt and proposed value is logged, and the next queued input is returned; with
        // the queue empty the prompt counts as cancelled.
        rights->InputQuery = [this](const QString&, const QString& prompt, const QString& value) -> std::optional<QString> {
            prompts.append(prompt);
            proposals.append(value);
            if (inputs.isEmpty())
                return std::nullopt;
            return inputs.takeFirst();
        };
        // The form reads its groups, tree and rights only here; MenuSheetShownFirst calls this
        // after show() instead.
        rights->FormInit();
    }

    // The group's stored text.
    MenuDefinition stored(const QString& group)
    {
        const QVariantList row = session->SelectRow(QStringLiteral("select MENUEMEMO from MENUES where PROGRAMM = 'VAMO' and GRUPPE = :G"),
                                                    {{QStringLiteral("G"), group}});
        // A group without a row parses as an empty definition instead of failing.
        return MenuDefinition::parseText(row.isEmpty() ? QString() : row[0].toString());
    }

    // "caption/level" of the group's stored entries.
    QStringList storedShape(const QString& group)
    {
        QStringList shape;
        for (const auto& e : stored(group).entries)
            shape << e.caption + u'/' + QString::number(e.level);
        return shape;
    }

    // The recht of the first entry with exactly this caption, or -1 when none has it.
    int rechtOf(const MenuDefinition& def, const char* caption)
    {
        for (const auto& e : def.entries)
            if (e.caption == QLatin1String(caption))
                return e.recht;
        return -1;
    }

    QTreeWidgetItem* node(const char* caption)
    {
        // An exact, recursive match over all levels; the first item found is taken.
        const auto found = rights->TV_Menu->findItems(QString::fromUtf8(caption), Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    // Sets a value on the menu-entry sheet as an edit of its value cell does.
    void sheetValue(const char* field, const QString& value, vamo::grid::TsDatagrid* grid = nullptr)
    {
        // Works on the menu-entry sheet unless another grid is given. The row is found by
        // Feldname, and Wert is set and posted as one edit.
        TMemTable& sheet = *(grid ? grid : rights->DG_MenueOpt)->Sheet();
        // An ASSERT in a void helper returns only from the helper, so callers check
        // HasFatalFailure afterwards.
        ASSERT_TRUE(sheet.Locate(QStringLiteral("Feldname"), QString::fromLatin1(field)));
        sheet.Edit();
        sheet.FieldByName(QStringLiteral("Wert")).SetAsString(value);
        sheet.Post();
    }

    static void key(QWidget* w, int k, Qt::KeyboardModifiers mods = {})
    {
        // Only a press is sent, straight to the widget, so no focus and no shown window are
        // needed.
        QKeyEvent press(QEvent::KeyPress, k, mods);
        QCoreApplication::sendEvent(w, &press);
    }

    // The user's way into an edit of the shown form: click into it, type the text key by key, leave it with Tab.
    // Shows the opened form as the user sees it (its first show initialises it once more).
    void showOpened()
    {
        // Activation is needed for the focus assertions in typeAndTabOut; sendPostedEvents
        // delivers what the first show queued.
        rights->show();
        rights->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(rights.get()));
        QCoreApplication::sendPostedEvents(rights.get());
    }

    // `erase` Backspaces after the text take it back again.
    void typeAndTabOut(QWidget* edit, const QString& text, int erase = 0)
    {
        ASSERT_TRUE(rights->isActiveWindow());
        // A QTabWidget page sits inside the tab widget's stack, so a widget whose grandparent is a
        // QTabWidget is a page. Each page on the way up is brought to the front so the edit can be
        // clicked.
        for (QWidget* w = edit->parentWidget(); w && w != rights.get(); w = w->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
                tabs->setCurrentWidget(w);
        // A real click gives focus the way the user's does; the assertion below proves the edit
        // received it.
        QTest::mouseClick(edit, Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), edit);
        QTest::keyClicks(edit, text);
        // Backspaces after the text remove it again: erase = 3 after "neu" leaves the edit empty.
        for (int i = 0; i < erase; ++i)
            QTest::keyClick(edit, Qt::Key_Backspace);
        // Tab is the user's way out of the edit; the assertion after it proves the focus moved on.
        QTest::keyClick(edit, Qt::Key_Tab);
        QCoreApplication::processEvents();
        ASSERT_NE(QApplication::focusWidget(), edit);
    }

    void save(vamo::grid::TsNavBar* bar)
    {
        // Requiring SAVE to be enabled makes a test fail when its edit did not mark the row
        // changed.
        ASSERT_TRUE(bar->ButtonEnabled(QStringLiteral("SAVE")));
        bar->Click(QStringLiteral("SAVE"));
    }

    // Owned here so a test or TearDown can destroy it; the destruction is what runs the form's
    // closing.
    std::unique_ptr<TRechte> rights;
    // Answers for the form's text prompt, taken from the front.
    QStringList inputs;
    QStringList prompts;
    QStringList proposals;
    // Path that every file dialog returns.
    QString fileAnswer;
    QList<vamo::forms::FileDialogRequest> requests;
};

TEST(RechteDesign, ReadsWithoutReaderIssues)
{
    // The design's components resolve only once the form, control, grid and table classes are all
    // registered.
    registerRightsForm();
    vamo::controls::ensureControlClasses();
    vamo::grid::ensureGridClasses();
    vamo::table::ensureTableClasses();
    QFile f(QStringLiteral(":/designs/TRechte.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    std::vector<vamo::forms::ReaderIssue> issues;
    vamo::forms::TsForm plain;
    // Each reader issue is collected and the build goes on, so every issue of the design becomes a
    // failure, not just the first.
    vamo::forms::ComponentBuilder builder(vamo::forms::componentClasses(), [&](const vamo::forms::ReaderIssue& i) {
        issues.push_back(i);
        return true;
    });
    // The build targets a plain TsForm rather than TRechte, so only the design stream is checked.
    ASSERT_NO_THROW(builder.build(vamo::forms::readStreamBytes(f.readAll()), &plain,
                                  *vamo::forms::componentClasses().find(QStringLiteral("TsForm"))));
    for (const auto& i : issues)
        ADD_FAILURE() << i.message.toStdString();
}

TEST_F(RechteForm, OpensOnTheLoggedOnGroupWithItsTreeAndRights)
{
    open();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(rights->TA_Menues->FieldByName(QStringLiteral("GRUPPE")).AsString().trimmed(), QStringLiteral("ADMIN"));
    // &Firma and &Zusatz at the top; &Firma holds Kostenstellen, Kostenstellen 2 and Buchen.
    ASSERT_EQ(rights->TV_Menu->topLevelItemCount(), 2);
    EXPECT_EQ(rights->TV_Menu->topLevelItem(0)->childCount(), 3);
    // One row per rights-list entry without "_", sorted.
    EXPECT_EQ(rights->TA_Rechte->RecordCount(), 3);
    // Loading alone leaves the group unchanged.
    EXPECT_EQ(rights->TA_Menues->State(), dsBrowse);
}

TEST_F(RechteForm, RechtChangedInTheTreeAndSavedLandsInMenuememo)
{
    open();
    ASSERT_FALSE(HasFatalFailure());
    rights->TV_Menu->setCurrentItem(node("Kostenstellen"));
    // Kostenstellen starts at 0, so three cycles leave it at 3.
    for (int i = 0; i < 3; ++i)
        rights->CycleRecht();
    EXPECT_EQ(rights->TA_Menues->State(), dsEdit);
    save(rights->NB_Menues);
    EXPECT_EQ(rights->TA_Menues->State(), dsBrowse);

    const MenuDefinition def = stored(QStringLiteral("ADMIN"));
    // Only that entry changes. Kostenstellen 2, with the same command word, stays 0, and the entry
    // count, symbol, toolbar line and RECHTE level of TKKostenstellen are kept.
    EXPECT_EQ(rechtOf(def, "Kostenstellen"), 3);
    EXPECT_EQ(rechtOf(def, "Kostenstellen 2"), 0);
    EXPECT_EQ(def.entries.size(), 6);
    EXPECT_EQ(def.entries[1].symbol, 4);
    EXPECT_EQ(def.toolbarLines, QStringList{QStringLiteral("1=0,\"Kostenstellen\",\"TKKostenstellen||||\",4")});
    EXPECT_EQ(def.configuredLevel(QStringLiteral("TKKostenstellen")), 0);
    // The settings text keeps its keys.
    const QVariantList row = session->SelectRow(QStringLiteral("select EINSTELLUNG from MENUES where GRUPPE = 'ADMIN'"));
    EXPECT_TRUE(row[0].toString().contains(QStringLiteral("Farbe=clRed")));
}

TEST_F(RechteForm, SheetEditsRenameTheNodeAndSetItsRecht)
{
    open();
    ASSERT_FALSE(HasFatalFailure());
    rights->TV_Menu->setCurrentItem(node("Kostenstellen 2"));
    // The sheet value is the number followed by its label; the node keeps the number in UserRole +
    // 1.
    sheetValue("Recht", QStringLiteral("2 - Ändern"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(node("Kostenstellen 2")->data(0, Qt::UserRole + 1).toInt(), 2);
    EXPECT_EQ(rights->TA_Menues->State(), dsEdit);
    sheetValue("Caption", QStringLiteral("Kst zwei"));
    ASSERT_NE(node("Kst zwei"), nullptr);
    // Moving away and back fills the sheet again from the renamed node, so the value shown proves
    // the node kept it.
    rights->TV_Menu->setCurrentItem(node("Ende"));
    rights->TV_Menu->setCurrentItem(node("Kst zwei"));
    EXPECT_EQ(rights->DG_MenueOpt->GetFieldValue(QStringLiteral("Recht")), QStringLiteral("2 - Ändern"));
    save(rights->NB_Menues);
    EXPECT_EQ(rechtOf(stored(QStringLiteral("ADMIN")), "Kst zwei"), 2);
}

// What the menu-entry sheet shows: a labelled row per property with the entry's values.
TEST_F(RechteForm, MenuSheetShowsTheLabelledRowsOfTheEntry)
{
    open();
    ASSERT_FALSE(HasFatalFailure());
    rights->show();
    rights->TV_Menu->setCurrentItem(node("Kostenstellen 2"));
    // Column 0 holds the row captions, column 1 the values.
    QAbstractItemModel* m = rights->DG_MenueOpt->model();
    QStringList captions, values;
    for (int r = 0; r < m->rowCount(); ++r) {
        captions << m->index(r, 0).data().toString();
        values << m->index(r, 1).data().toString();
    }
    // The call's parameters are rows below "Programmaufruf", collapsed.
    EXPECT_EQ(captions, (QStringList{"Text", "Programmaufruf", "Tastenkürzel", "Modal", "Recht", "Symbol"}));
    EXPECT_EQ(values.value(0), QStringLiteral("Kostenstellen 2"));
    EXPECT_EQ(values.value(1), QStringLiteral("TKKostenstellen"));
}

// An entry without a command word (a submenu) has no right of its own: its "Recht" cell takes no input, while an
// entry with one keeps an editable cell.
TEST_F(RechteForm, RechtCellOfAnEntryWithoutCommandWordTakesNoInput)
{
    open();
    ASSERT_FALSE(HasFatalFailure());
    rights->show();
    for (const auto& [caption, editable] : {std::pair{"&Firma", false}, std::pair{"Kostenstellen 2", true}}) {
        SCOPED_TRACE(caption);
        ASSERT_NE(node(caption), nullptr);
        rights->TV_Menu->setCurrentItem(node(caption));
        QAbstractItemModel* m = rights->DG_MenueOpt->model();
        int row = -1;
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == QLatin1String("Recht"))
                row = r;
        ASSERT_GE(row, 0);
        const QModelIndex cell = m->index(row, 1);
        // The click is what would start an edit; the cell's flags then decide whether it accepts
        // one.
        QTest::mouseClick(rights->DG_MenueOpt->viewport(), Qt::LeftButton, {},
                          rights->DG_MenueOpt->visualRect(cell).center());
        EXPECT_EQ(bool(m->flags(cell) & Qt::ItemIsEditable), editable);
    }
}

TEST_F(RechteForm, GroupSettingsSheetWritesItsKeysAndKeepsTheOthers)
{
    open();
    ASSERT_FALSE(HasFatalFailure());
    // These rows belong to the group settings grid, not the menu-entry sheet.
    sheetValue("Standardmaske", QStringLiteral("JA"), rights->DG_GrpRechte);
    sheetValue("ReportDesigner", QStringLiteral("NEIN"), rights->DG_GrpRechte);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(rights->TA_Menues->State(), dsEdit);
    save(rights->NB_Menues);
    const QVariantList row = session->SelectRow(QStringLiteral("select EINSTELLUNG from MENUES where GRUPPE = 'ADMIN'"));
    // Farbe stays first and the new keys follow in the order they were set; Standardmaske's JA is
    // stored as 1, while ReportDesigner keeps NEIN as typed.
    EXPECT_EQ(vamo::menu::splitLines(row[0].toString()),
              (QStringList{"Farbe=clRed", "Standardmaske=1", "ReportDesigner=NEIN"}));
    // Shown again as the sheet's yes.
    EXPECT_EQ(rights->DG_GrpRechte->GetFieldValue(QStringLiteral("Standardmaske")), QStringLiteral("JA"));
}

TEST_F(RechteForm, CancelDiscardsTheGroupsChanges)
{
    open();
    ASSERT_FALSE(HasFatalFailure());
    rights->TV_Menu->setCurrentItem(node("Buchen"));
    // DeleteEntry changes only the tree; MENUES sees the deletion only through a save.
    rights->DeleteEntry();
    EXPECT_EQ(node("Buchen"), nullptr);
    // Cancel brings the tree back from the stored text, so Buchen reappears.
    rights->NB_Menues->Click(QStringLiteral("CANCEL"));
    EXPECT_EQ(rights->TA_Menues->State(), dsBrowse);
    EXPECT_NE(node("Buchen"), nullptr);
    EXPECT_EQ(stored(QStringLiteral("ADMIN")).entries.size(), 6);
}

TEST_F(RechteForm, KeysOfTheTreeAndTheRightsGrid)
{
    open();
    ASSERT_FALSE(HasFatalFailure());
    rights->TV_Menu->setCurrentItem(node("Ende"));
    // Space cycles Ende's recht from 0 to 1.
    key(rights->TV_Menu, Qt::Key_Space);
    EXPECT_EQ(node("Ende")->data(0, Qt::UserRole + 1).toInt(), 1);
    // Ins adds a sibling after Ende and Ctrl+Ins a child below it; the stored shape names them
    // Menü and Untermenü.
    key(rights->TV_Menu, Qt::Key_Insert);
    key(rights->TV_Menu, Qt::Key_Insert, Qt::ControlModifier);
    rights->TV_Menu->setCurrentItem(node("Buchen"));
    // Ctrl+Del deletes Buchen.
    key(rights->TV_Menu, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_TRUE(rights->TA_Rechte->Locate(QStringLiteral("Name"), QStringLiteral("Exit")));
    rights->GR_Rechte->SetSelectedIndex(0);
    // Two presses on the Exit row raise Exit's level to 2, and Ende, whose command word is Exit,
    // ends with recht 2.
    key(rights->GR_Rechte, Qt::Key_Space);
    key(rights->GR_Rechte, Qt::Key_Space);
    save(rights->NB_Menues);

    const MenuDefinition def = stored(QStringLiteral("ADMIN"));
    QStringList shape;
    for (const auto& e : def.entries)
        shape << e.caption + u'/' + QString::number(e.level) + u'/' + QString::number(e.recht);
    EXPECT_EQ(shape, (QStringList{"&Firma/0/0", "Kostenstellen/1/0", "Kostenstellen 2/1/0", "&Zusatz/0/0", "Ende/1/2",
                                  "Menü/1/0", "Untermenü/2/0"}));
    EXPECT_EQ(def.configuredLevel(QStringLiteral("Exit")), 2);
}

// Ins, Ctrl+Ins and Ctrl+Del in the tree add and delete menu entries only where the form's level allows an insert
// (up to 1) and a delete (0): elsewhere the tree on screen stays as it is and nothing is marked changed.
TEST_F(RechteForm, TreeKeysThatAddOrDeleteFollowTheFormsLevel)
{
    const QStringList shapeBefore{"&Firma", "Kostenstellen", "Kostenstellen 2", "Buchen", "&Zusatz", "Ende"};
    const struct {
        int level;
        int key;
        Qt::KeyboardModifiers mods;
        bool changes;
    } cases[] = {
        {3, Qt::Key_Insert, {}, false},
        {3, Qt::Key_Insert, Qt::ControlModifier, false},
        {3, Qt::Key_Delete, Qt::ControlModifier, false},
        {2, Qt::Key_Insert, {}, false},
        {1, Qt::Key_Delete, Qt::ControlModifier, false},
        {1, Qt::Key_Insert, {}, true},
        {0, Qt::Key_Delete, Qt::ControlModifier, true},
    };
    // Each case gets a fresh form, since a key may change the tree; the reset at the end destroys
    // it before the next open.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " key " << c.key << " mods " << int(c.mods));
        open();
        ASSERT_FALSE(HasFatalFailure());
        // The form's own level is set directly after loading, replacing what it read.
        rights->Recht = quint8(c.level);
        rights->TV_Menu->setCurrentItem(node("Buchen"));
        key(rights->TV_Menu, c.key, c.mods);
        QStringList shape;
        for (QTreeWidgetItemIterator it(rights->TV_Menu); *it; ++it)
            shape << (*it)->text(0);
        // The flattened tree order is compared with shapeBefore, and an enabled SAVE must agree
        // with whether the tree changed.
        EXPECT_EQ(shape != shapeBefore, c.changes) << shape.join(u',').toStdString();
        EXPECT_EQ(rights->NB_Menues->ButtonEnabled(QStringLiteral("SAVE")), c.changes);
        rights.reset();
    }
}

TEST_F(RechteForm, DroppedNodeGoesInFrontOfTheTargetOrWithCtrlBecomesItsFirstChild)
{
    open();
    ASSERT_FALSE(HasFatalFailure());
    // Shown at a size so item rectangles are real; the event loop runs a few rounds for the layout
    // to settle.
    rights->resize(800, 540);
    rights->show();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const auto drop = [this](const char* dragged, const char* target, Qt::KeyboardModifiers mods) {
        rights->TV_Menu->setCurrentItem(node(dragged));
        const QPoint at = rights->TV_Menu->visualItemRect(node(target)).center();
        // A drop reaches the widget that accepted the drag's entry, as in a real drag.
        QMimeData data;
        // The dragged node is the current item set above; the mime data only carries the model's
        // first type, with no payload.
        data.setData(rights->TV_Menu->model()->mimeTypes().value(0), QByteArray());
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, mods);
        QCoreApplication::sendEvent(rights->TV_Menu->viewport(), &enter);
        QDropEvent e(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, mods);
        QCoreApplication::sendEvent(rights->TV_Menu->viewport(), &e);
    };
    // A Ctrl drop makes Kostenstellen 2 the first child of &Zusatz, and a plain drop puts Ende in
    // front of &Firma at level 0, as the stored shape shows.
    drop("Kostenstellen 2", "&Zusatz", Qt::ControlModifier);
    drop("Ende", "&Firma", Qt::NoModifier);
    EXPECT_EQ(rights->TA_Menues->State(), dsEdit);
    save(rights->NB_Menues);
    EXPECT_EQ(storedShape(QStringLiteral("ADMIN")), (QStringList{"Ende/0", "&Firma/0", "Kostenstellen/1", "Buchen/1", "&Zusatz/0", "Kostenstellen 2/1"}));
}

TEST_F(RechteForm, RightsRowRaisesTheFirstEntryOfItsWordOnly)
{
    open();
    ASSERT_FALSE(HasFatalFailure());
    // Three cycles of the TKKostenstellen row set its level to 3 and raise only Kostenstellen, the
    // first entry with that word.
    ASSERT_TRUE(rights->TA_Rechte->Locate(QStringLiteral("Name"), QStringLiteral("TKKostenstellen")));
    for (int i = 0; i < 3; ++i)
        rights->CycleRightsRow();
    ASSERT_TRUE(rights->TA_Rechte->Locate(QStringLiteral("Name"), QStringLiteral("TFKBuchen")));
    // TFKBuchen goes to 3 as well, but Buchen's recht is already 4 and is not lowered.
    for (int i = 0; i < 3; ++i)
        rights->CycleRightsRow();
    save(rights->NB_Menues);

    const MenuDefinition def = stored(QStringLiteral("ADMIN"));
    EXPECT_EQ(rechtOf(def, "Kostenstellen"), 3);
    EXPECT_EQ(rechtOf(def, "Kostenstellen 2"), 0);
    EXPECT_EQ(rechtOf(def, "Buchen"), 4); // 4 stays 4
    EXPECT_EQ(def.configuredLevel(QStringLiteral("TKKostenstellen")), 3);
    EXPECT_EQ(def.configuredLevel(QStringLiteral("TFKBuchen")), 3);
    // _Intern was in BasisDefs' list but never shown, so no level is written for it.
    EXPECT_FALSE(def.configuredLevel(QStringLiteral("_Intern")));
}

TEST_F(RechteForm, TreeEditsAreStoredInTreeOrder)
{
    open();
    ASSERT_FALSE(HasFatalFailure());
    rights->TV_Menu->setCurrentItem(node("Ende"));
    // Adds Untermenü as a child of Ende.
    rights->AddEntry(true);
    rights->TV_Menu->setCurrentItem(node("Buchen"));
    rights->DeleteEntry();
    // Dragged with Ctrl: the first child of the target; without: in front of it.
    rights->MoveNode(node("Kostenstellen 2"), node("&Zusatz"), true);
    rights->MoveNode(node("&Zusatz"), node("&Firma"), false);
    save(rights->NB_Menues);

    EXPECT_EQ(storedShape(QStringLiteral("ADMIN")), (QStringList{"&Zusatz/0", "Kostenstellen 2/1", "Ende/1", "Untermenü/2", "&Firma/0", "Kostenstellen/1"}));
}

TEST_F(RechteForm, NewGroupIsACopyOfTheCurrentOneAndAdminStays)
{
    open();
    ASSERT_FALSE(HasFatalFailure());
    // The last group in order is CHEF: its successor is proposed.
    inputs = {QStringLiteral("gruppe1")};
    // The current group ADMIN is copied under the answer, and the copy is stored in capitals.
    rights->InsertGroup();
    ASSERT_EQ(proposals.size(), 1);
    EXPECT_EQ(proposals[0], QStringLiteral("CHEG"));
    EXPECT_TRUE(prompts[0].contains(QStringLiteral("ADMIN")));
    EXPECT_EQ(stored(QStringLiteral("GRUPPE1")), stored(QStringLiteral("ADMIN")));
    EXPECT_EQ(rights->TA_Menues->FieldByName(QStringLiteral("GRUPPE")).AsString().trimmed(), QStringLiteral("GRUPPE1"));

    inputs = {QStringLiteral("Admin")};
    // "Admin" is the existing ADMIN in other casing; a message is shown instead of a copy being
    // made.
    rights->InsertGroup();
    EXPECT_EQ(shownKeys.last(), QStringLiteral("SRECHTE_840"));

    ASSERT_TRUE(rights->TA_Menues->Locate(QStringLiteral("GRUPPE"), QStringLiteral("ADMIN")));
    // ADMIN cannot be deleted: a message comes and the row stays.
    rights->DeleteGroup();
    EXPECT_EQ(shownKeys.last(), QStringLiteral("SRECHTE_778"));
    EXPECT_FALSE(session->SelectRow(QStringLiteral("select GRUPPE from MENUES where GRUPPE = 'ADMIN'")).isEmpty());

    ASSERT_TRUE(rights->TA_Menues->Locate(QStringLiteral("GRUPPE"), QStringLiteral("GRUPPE1")));
    // Deleting GRUPPE1 asks first, and the queued Yes lets it go.
    answers = {mrYes};
    rights->DeleteGroup();
    EXPECT_EQ(shownKeys.last(), QStringLiteral("SRECHTE_782"));
    EXPECT_TRUE(session->SelectRow(QStringLiteral("select GRUPPE from MENUES where GRUPPE = 'GRUPPE1'")).isEmpty());
}

// At its designed width the group bar shows only part of its buttons: the bar's "››" opens a menu of the others,
// and choosing "Einfügen" there makes a group.
TEST_F(RechteForm, TheGroupBarsHiddenButtonsAreReachedThroughItsOverflowMenu)
{
    open();
    ASSERT_FALSE(HasFatalFailure());
    showOpened();
    vamo::grid::TsNavBar* bar = rights->NB_Menues;
    // 180 is the designed width, too narrow for all of the bar's buttons.
    EXPECT_EQ(bar->width(), 180);
    // Qt gives the toolbar's extension button the object name qt_toolbar_ext_button.
    auto* more = bar->toolBar()->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(more, nullptr);
    ASSERT_TRUE(more->isVisible());
    ASSERT_FALSE(bar->Button(QStringLiteral("INSERT"))->isVisible());

    // The opened menu: its entries are noted and "Einfügen" is chosen with the keyboard.
    QStringList entries;
    // The extension menu runs modally inside the click, so a timer polls every 20 ms for the
    // popup. From inside that loop it notes the entries and picks INSERT with Return.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&entries, &watch] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        watch.stop();
        for (QAction* a : menu->actions()) {
            // "(aus)" marks a disabled action.
            entries << a->objectName() + (a->isEnabled() ? QString() : QStringLiteral("(aus)"));
            if (a->objectName() == QLatin1String("INSERT"))
                menu->setActiveAction(a);
        }
        QTest::keyClick(menu, Qt::Key_Return);
    });
    watch.start();
    // The group name the Einfügen entry will ask for.
    inputs = {QStringLiteral("GRUPPE1")};
    QCoreApplication::processEvents();
    ASSERT_TRUE(more->isEnabled());
    QTest::mouseClick(more, Qt::LeftButton);
    // Waits at most 50 × 20 ms = 1 s for the timer to handle the menu.
    for (int i = 0; i < 50 && watch.isActive(); ++i)
        QTest::qWait(20);
    watch.stop();
    // SAVE and CANCEL are disabled while nothing has changed.
    for (const char* word : {"DELETE", "INSERT", "SAVE(aus)", "CANCEL(aus)"})
        EXPECT_TRUE(entries.contains(QLatin1String(word))) << word << " in " << entries.join(u' ').toStdString();
    EXPECT_EQ(session->SelectRow(QStringLiteral("select count(*) from MENUES where PROGRAMM = 'VAMO' and GRUPPE = 'GRUPPE1'"))[0].toInt(), 1);
}

TEST_F(RechteForm, OperatorOfACopiedGroupGetsItsChangedLevelAtLogon)
{
    open();
    ASSERT_FALSE(HasFatalFailure());
    inputs = {QStringLiteral("GRUPPE1")};
    // The copy becomes the current group.
    rights->InsertGroup();
    rights->TV_Menu->setCurrentItem(node("Kostenstellen 2"));
    // Kostenstellen 2 goes from 0 to 3, in the copy only.
    for (int i = 0; i < 3; ++i)
        rights->CycleRecht();
    save(rights->NB_Menues);
    showOpened();
    inputs = {QStringLiteral("kurz")};
    // The answer "kurz" becomes the number KURZ.
    rights->InsertOperator();
    rights->TA_Usertable->FieldByName(QStringLiteral("GRUPPE")).SetAsString(QStringLiteral("GRUPPE1"));
    // A password is required before a new operator can be saved.
    typeAndTabOut(rights->ED_Passwort2, QStringLiteral("kurz1"));
    save(rights->NB_Usertable);

    // What the logon reads for the operator and the main window builds from it.
    const auto row = vamo::logon::ReadOperatorRow(*session, QStringLiteral("VAMO"), QStringLiteral("KURZ"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Gruppe.trimmed(), QStringLiteral("GRUPPE1"));
    const QStringList lines = vamo::menu::splitLines(row->MenueMemo);
    // The rights from the stored RECHTE section feed the menu build as at logon.
    const auto rightsList = vamo::menu::RightsList::build(MenuDefinition::parse(lines).rights, {});
    const auto items = vamo::menu::buildMenuItems(
        vamo::menu::effectiveMenuLines(vamo::menu::sectionLines(lines, QStringLiteral("MENUE")), false), rightsList.lines, false, {});
    ASSERT_FALSE(items.isEmpty());
    ASSERT_EQ(items[0].children.size(), 3);
    // The tags carry the stored rechts: Kostenstellen 0, Kostenstellen 2 3 and enabled, Buchen 4
    // and disabled.
    EXPECT_EQ(items[0].children[0].tag, 0);
    EXPECT_EQ(items[0].children[1].tag, 3);
    EXPECT_TRUE(items[0].children[1].enabled);
    EXPECT_EQ(items[0].children[2].tag, 4);
    EXPECT_FALSE(items[0].children[2].enabled);
}

// A group without a text of its own works with the Design file's menu at logon: it is edited from that menu, so a
// save keeps the Design file's rights instead of giving the group the administrator's.
TEST_F(RechteForm, GroupWithoutMenuShowsAndStoresTheDesignFilesMenu)
{
    // The Design file's menu, with TKKostenstellen configured at 3.
    root.write(QStringLiteral("Design/VAMO_Menue.txt"), "[MENUE]\r\n"
                                                        "1=0,\"&Stamm\",\"||||\",,0,\"\",-1\r\n"
                                                        "2=1,\"Kostenstellen\",\"TKKostenstellen||||\",,3,\"\",4\r\n"
                                                        "3=1,\"Ende\",\"Exit||||\",,0,\"\",-1\r\n"
                                                        "[RECHTE]\r\n"
                                                        "TKKostenstellen=3\r\n"
                                                        "[SYMBOLLEISTE]\r\n");
    open();
    ASSERT_FALSE(HasFatalFailure());
    // CHEF has an empty text, so the tree shows the file's menu with its single top-level entry.
    ASSERT_TRUE(rights->TA_Menues->Locate(QStringLiteral("GRUPPE"), QStringLiteral("CHEF")));
    ASSERT_EQ(rights->TV_Menu->topLevelItemCount(), 1);
    rights->TV_Menu->setCurrentItem(node("Ende"));
    // Ende goes from 0 to 1.
    rights->CycleRecht();
    save(rights->NB_Menues);
    const MenuDefinition def = stored(QStringLiteral("CHEF"));
    EXPECT_EQ(def.entries.size(), 3);
    EXPECT_EQ(rechtOf(def, "Kostenstellen"), 3);
    EXPECT_EQ(rechtOf(def, "Ende"), 1);
    int kostenstellenRecht = -1;
    // The file's RECHTE level for TKKostenstellen, 3, is stored with CHEF.
    for (const auto& r : def.rights)
        if (r.name() == QLatin1String("TKKostenstellen"))
            kostenstellenRecht = r.level();
    EXPECT_EQ(kostenstellenRecht, 3);
    // ADMIN keeps its own.
    EXPECT_EQ(rechtOf(stored(QStringLiteral("ADMIN")), "Kostenstellen"), 0);
}

TEST_F(RechteForm, NewOperatorTakesItsNumberFromTheAnswerAndItsPasswordAsHash)
{
    open();
    ASSERT_FALSE(HasFatalFailure());
    showOpened();
    inputs = {QStringLiteral("Abteilung Nord")};
    // The number is the answer's first five characters in capitals, "Abteilung Nord" giving ABTEI;
    // the whole answer becomes the name.
    rights->InsertOperator();
    EXPECT_EQ(rights->TA_Usertable->State(), dsInsert);
    EXPECT_EQ(rights->TA_Usertable->FieldByName(QStringLiteral("BEDIENERNR")).AsString().trimmed(), QStringLiteral("ABTEI"));

    // Without a password the new operator is refused and not written.
    EXPECT_THROW(rights->NB_Usertable->Click(QStringLiteral("SAVE")), EAbort);
    EXPECT_EQ(shownKeys.last(), QStringLiteral("SRECHTE_859"));
    EXPECT_EQ(rights->TA_Usertable->State(), dsInsert);
    EXPECT_TRUE(session->SelectRow(QStringLiteral("select BEDIENERNR from USERTABLE where BEDIENERNR = 'ABTEI'")).isEmpty());

    // A password typed and left with Tab is stored as its hash with the row.
    typeAndTabOut(rights->ED_Passwort2, QStringLiteral("geheim"));
    save(rights->NB_Usertable);
    QVariantList row = session->SelectRow(QStringLiteral("select BEDIENERNAME, GRUPPE, PASSWORT from USERTABLE where BEDIENERNR = 'ABTEI'"));
    ASSERT_EQ(row.size(), 3);
    EXPECT_EQ(row[0].toString().trimmed(), QStringLiteral("Abteilung Nord"));
    EXPECT_EQ(row[1].toString().trimmed(), QStringLiteral("ADMIN"));
    // Stored as a hash that verifies against the typed password.
    EXPECT_TRUE(vamo::logon::IsOperatorPasswordHash(row[2].toString()));
    EXPECT_TRUE(vamo::logon::VerifyOperatorPassword(QStringLiteral("geheim"), row[2].toString()));

    // The stored hash is never shown; a password typed for an existing operator replaces it, also after Tab.
    ASSERT_TRUE(rights->TA_Usertable->Locate(QStringLiteral("BEDIENERNR"), QStringLiteral("MAI")));
    // On MAI the password edit is empty even though MAI has a stored password.
    EXPECT_EQ(rights->ED_Passwort2->Text(), QString());
    ASSERT_TRUE(rights->TA_Usertable->Locate(QStringLiteral("BEDIENERNR"), QStringLiteral("ABTEI")));
    typeAndTabOut(rights->ED_Passwort2, QStringLiteral("anders"));
    EXPECT_EQ(rights->TA_Usertable->State(), dsEdit);
    save(rights->NB_Usertable);
    row = session->SelectRow(QStringLiteral("select PASSWORT from USERTABLE where BEDIENERNR = 'ABTEI'"));
    EXPECT_TRUE(vamo::logon::VerifyOperatorPassword(QStringLiteral("anders"), row[0].toString()));
    EXPECT_EQ(rights->ED_Passwort2->Text(), QString());
    // The save also wrote the operator file, with the language DEU.
    EXPECT_EQ(vamo::logon::LineValue(vamo::logon::LoadOperatorFile(dataRoot, QStringLiteral("VAMO"), QStringLiteral("ABTEI")),
                                     QStringLiteral("Sprache")),
              QStringLiteral("DEU"));

    // The language combo marks the row changed and goes into the operator file.
    rights->CB_Sprache2->SetText(QStringLiteral("ENG"));
    EXPECT_EQ(rights->TA_Usertable->State(), dsEdit);
    save(rights->NB_Usertable);
    EXPECT_EQ(vamo::logon::LineValue(vamo::logon::LoadOperatorFile(dataRoot, QStringLiteral("VAMO"), QStringLiteral("ABTEI")),
                                     QStringLiteral("Sprache")),
              QStringLiteral("ENG"));

    // A row without group is refused and stays in edit.
    rights->TA_Usertable->Edit();
    // An empty group makes the save refuse with its own message.
    rights->TA_Usertable->FieldByName(QStringLiteral("GRUPPE")).SetAsString(QString());
    EXPECT_THROW(rights->NB_Usertable->Click(QStringLiteral("SAVE")), EAbort);
    EXPECT_EQ(shownKeys.last(), QStringLiteral("SRECHTE_851"));
    EXPECT_EQ(rights->TA_Usertable->State(), dsEdit);
    rights->TA_Usertable->Cancel();

    // "abtei" gives the existing number ABTEI, and a message is shown instead.
    inputs = {QStringLiteral("abtei")};
    rights->InsertOperator();
    EXPECT_EQ(shownKeys.last(), QStringLiteral("SRECHTE_754"));
}

// A password typed for an existing operator and deleted again is no password: the check mark is refused with the
// request for one, and the operator keeps the stored password (the administrator as well).
TEST_F(RechteForm, AnEmptiedPasswordIsRefusedForEveryOperator)
{
    // ADMIN gets a real password first, so both operators have one to keep.
    session->SelectRow(QStringLiteral("update USERTABLE set PASSWORT = :W where BEDIENERNR = 'ADMIN'"),
                       {{QStringLiteral("W"), vamo::logon::HashOperatorPassword(QStringLiteral("admin1"))}});
    open();
    ASSERT_FALSE(HasFatalFailure());
    showOpened();
    for (const auto& [number, password] : {std::pair{"MAI", "alt"}, std::pair{"ADMIN", "admin1"}}) {
        SCOPED_TRACE(number);
        const auto storedHash = [this, number] {
            return session->SelectRow(QStringLiteral("select PASSWORT from USERTABLE where BEDIENERNR = :N"),
                                      {{QStringLiteral("N"), QString::fromLatin1(number)}})[0].toString();
        };
        const QString before = storedHash();
        ASSERT_TRUE(rights->TA_Usertable->Locate(QStringLiteral("BEDIENERNR"), QString::fromLatin1(number)));
        shownKeys.clear();
        // Three Backspaces after "neu" leave the edit empty, yet the typing put the row in edit.
        typeAndTabOut(rights->ED_Passwort2, QStringLiteral("neu"), 3);
        EXPECT_EQ(rights->ED_Passwort2->text(), QString());
        EXPECT_EQ(rights->TA_Usertable->State(), dsEdit);
        QWidget* saveButton = rights->NB_Usertable->Button(QStringLiteral("SAVE"));
        ASSERT_NE(saveButton, nullptr);
        // The button is clicked with the mouse rather than through Click, so the refusal is met as
        // the user meets it.
        QTest::mouseClick(saveButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(shownKeys.value(shownKeys.size() - 1), QStringLiteral("SRECHTE_859"));
        EXPECT_EQ(rights->TA_Usertable->State(), dsEdit);
        EXPECT_EQ(storedHash(), before);
        EXPECT_TRUE(vamo::logon::VerifyOperatorPassword(QString::fromLatin1(password), storedHash()));
        EXPECT_FALSE(vamo::logon::VerifyOperatorPassword(QString(), storedHash()));
        // Leaving edit lets the next pass move to its row.
        rights->TA_Usertable->Cancel();
    }
}

TEST_F(RechteForm, AdminAndTheLoggedOnOperatorAreNotDeleted)
{
    open();
    ASSERT_FALSE(HasFatalFailure());
    // Each deletion is refused with its own message.
    for (const auto& [number, key] : {std::pair{"ADMIN", "SRECHTE_1028"}, std::pair{"MAI", "SRECHTE_1032"}}) {
        ASSERT_TRUE(rights->TA_Usertable->Locate(QStringLiteral("BEDIENERNR"), QString::fromLatin1(number)));
        rights->DeleteOperator();
        EXPECT_EQ(shownKeys.last(), QLatin1String(key));
    }
    // Both operators remain.
    EXPECT_EQ(session->SelectRow(QStringLiteral("select count(*) from USERTABLE"))[0].toInt(), 2);
}

// A program of an operator that ended without logging off left its logon row and a record lock; deleting the
// operator takes them along, while the rows of a program still running stay.
TEST_F(RechteForm, DeletingAnOperatorClearsWhatItsEndedProgramLeft)
{
    addOperator(QStringLiteral("VAMO"), QStringLiteral("OTT"), QStringLiteral("ott"));
    addOperator(QStringLiteral("VAMO"), QStringLiteral("ZED"), QStringLiteral("zed"));
    // Lock identity as the ended program wrote it: the number with _VAMO appended, the number
    // itself, a machine name and a logon time.
    const auto who = [](const char* number) {
        return vamo::table::LockIdentity{QString::fromLatin1(number) + QStringLiteral("_VAMO"), QString::fromLatin1(number),
                                         QStringLiteral("pc2"), QDateTime(QDate(2026, 2, 1), QTime(8, 0))};
    };
    {
        // A second connection stands for the other program; it closes at the end of the block and
        // leaves its rows behind.
        TsDatabase ended;
        ended.Open(session->DatabaseName(), vamo::test::embeddedParams());
        for (const char* number : {"OTT", "ZED"}) {
            // One session row and one lock on KST per operator; each call must report errCode 0.
            ASSERT_EQ(vamo::table::callLockProcedure(ended, vamo::table::sessionDatei, QString::fromLatin1(number),
                                                     who(number), true).errCode, 0);
            ASSERT_EQ(vamo::table::callLockProcedure(ended, QStringLiteral("KST"), QString::fromLatin1(number),
                                                     who(number), true).errCode, 0);
        }
    }
    open();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(rights->TA_Usertable->Locate(QStringLiteral("BEDIENERNR"), QStringLiteral("OTT")));
    // The deletion asks first, and Yes lets it run.
    answers = {mrYes};
    rights->DeleteOperator();
    EXPECT_TRUE(session->SelectRow(QStringLiteral("select BEDIENERNR from USERTABLE where BEDIENERNR = 'OTT'")).isEmpty());
    EXPECT_EQ(session->SelectRow(QStringLiteral("select count(*) from LOCKING where BEDIENER = 'OTT_VAMO'"))[0].toInt(), 0);
    // ZED's two rows stay; only OTT's are cleared.
    EXPECT_EQ(session->SelectRow(QStringLiteral("select count(*) from LOCKING where BEDIENER = 'ZED_VAMO'"))[0].toInt(), 2);
}

TEST_F(RechteForm, SavedMenuFileKeepsTheToolbarOfTheFileItReplaces)
{
    // An existing menu file with a toolbar line of its own.
    root.write(QStringLiteral("Design/VAMO_Menue.txt"), "[MENUE]\r\n1=0,\"Alt\",\"\"\r\n[SYMBOLLEISTE]\r\n1=0,\"Datei\",\"Exit\",7\r\n");
    open();
    ASSERT_FALSE(HasFatalFailure());
    fileAnswer = dataRoot + QStringLiteral("Design/VAMO_Menue.txt");
    // The save dialog proposes VAMO_Menue.txt and is answered with that path, so the file is
    // replaced.
    rights->BT_SaveMenueClick();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].fileName, QStringLiteral("VAMO_Menue.txt"));
    const MenuDefinition file = vamo::menu::readMenuFile(fileAnswer);
    // The file gets the group's six entries but keeps the replaced file's toolbar, not the
    // group's.
    EXPECT_EQ(file.entries.size(), 6);
    EXPECT_EQ(file.toolbarLines, QStringList{QStringLiteral("1=0,\"Datei\",\"Exit\",7")});
    // The menu of the group is not changed by it.
    EXPECT_EQ(rights->TA_Menues->State(), dsBrowse);
}

TEST_F(RechteForm, LoadedMenuFileIsMergedAndMarksTheGroupChanged)
{
    root.write(QStringLiteral("Design/NEU_Menue.txt"),
               "[MENUE]\r\n1=0,\"&FIRMA\",\"\"\r\n2=1,\"Neu\",\"TNeu\"\r\n3=0,\"Hilfe\",\"\"\r\n");
    // A file with a RECHTE section only and no menu entries.
    root.write(QStringLiteral("Design/LEER_Menue.txt"), "[RECHTE]\r\nA=1\r\n");
    open();
    ASSERT_FALSE(HasFatalFailure());
    fileAnswer = dataRoot + QStringLiteral("Design/LEER_Menue.txt");
    answers = {mrYes, mrYes};
    rights->BT_OpenmenueClick();
    // Refused with a message, and the group stays unchanged.
    EXPECT_EQ(shownKeys.last(), QStringLiteral("SRECHTE_378"));
    EXPECT_EQ(rights->TA_Menues->State(), dsBrowse);

    fileAnswer = dataRoot + QStringLiteral("Design/NEU_Menue.txt");
    answers = {mrYes, mrYes};
    rights->BT_OpenmenueClick();
    EXPECT_EQ(rights->TA_Menues->State(), dsEdit);
    save(rights->NB_Menues);
    QStringList shape;
    for (const auto& e : stored(QStringLiteral("ADMIN")).entries)
        shape << e.caption;
    // &FIRMA meets &Firma, so Neu joins that submenu after Buchen, while Hilfe, new at the top
    // level, goes to the end.
    EXPECT_EQ(shape, (QStringList{"&Firma", "Kostenstellen", "Kostenstellen 2", "Buchen", "Neu", "&Zusatz", "Ende", "Hilfe"}));
}

TEST_F(RechteForm, MenuLanguageFileLeavesOutSeparatorsAndMergesWithoutDuplicates)
{
    // An existing language file with one line, whose first field is Ende.
    root.write(QStringLiteral("Sprachen/VAMO_MENUE.DEU.TXT"), "Ende\xA6" "Ende\xA6" "End\xFF\r\n");
    open();
    ASSERT_FALSE(HasFatalFailure());
    fileAnswer = dataRoot + QStringLiteral("Sprachen/VAMO_MENUE.DEU.TXT");
    answers = {mrYes};
    rights->SB_SpracheClick();
    EXPECT_EQ(requests.last().fileName, QStringLiteral("VAMO_MENUE.DEU.TXT"));
    const QStringList lines = vamo::menu::readTextFileLines(fileAnswer);
    // The kept line plus the five menu captions not yet in it make six lines; Ende is already
    // there.
    EXPECT_EQ(lines.size(), 6);
    // The existing line reads back unchanged.
    EXPECT_EQ(lines.first(), QString::fromUtf8("Ende\u00A6Ende\u00A6End\u00FF"));
}

TEST_F(RechteForm, ClosingRefreshesTheLoggedOnOperatorAndReloadsTheMenu)
{
    // The operator file has an empty language and a small toolbar.
    writeOperatorFile("Sprache=\r\nSYMBOLLEISTE=klein\r\n");
    BasisDefs().List(QStringLiteral("Bediener")) = {QStringLiteral("SYMBOLLEISTE=gross")};
    open();
    ASSERT_FALSE(HasFatalFailure());
    rights->TV_Menu->setCurrentItem(node("Ende"));
    rights->CycleRecht();
    save(rights->NB_Menues);
    // Commands queued before the close are dropped, so only the close's own commands are counted.
    commands.clear();
    // Destroying the form runs its closing.
    rights.reset();

    TBasisDefs& defs = BasisDefs();
    EXPECT_EQ(defs.GetValue(QStringLiteral("Gruppe")), QStringLiteral("ADMIN"));
    EXPECT_EQ(rechtOf(MenuDefinition::parse(defs.List(QStringLiteral("Menue"))), "Ende"), 1);
    // The file's empty language becomes DEU.
    EXPECT_EQ(defs.GetValue(QStringLiteral("Sprache")), QStringLiteral("DEU"));
    // The running toolbar setting is not replaced by the file's.
    EXPECT_EQ(vamo::logon::LineValue(defs.List(QStringLiteral("Bediener")), QStringLiteral("SYMBOLLEISTE")), QStringLiteral("gross"));
    // Closing queues exactly one command, Sprache, as modal.
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands[0].Name, QStringLiteral("Sprache"));
    EXPECT_EQ(commands[0].Modal, 1);
}

// Shown before its data is read, as the program opens it: the sheet's captions stay in sight beside the value
// cell it selects (it scrolled sideways to the value column and showed bare, unlabelled cells).
TEST_F(RechteForm, MenuSheetShownFirstKeepsItsCaptionsInSight)
{
    registerRightsForm();
    const vamo::forms::FormFactory factory = vamo::forms::formClassFactory(QStringLiteral("TRechte"));
    rights.reset(qobject_cast<TRechte*>(factory(nullptr, {})));
    ASSERT_NE(rights, nullptr);
    // Shown before FormInit, in the order the program uses.
    rights->show();
    QCoreApplication::processEvents();
    rights->FormInit();
    QCoreApplication::processEvents();
    vamo::grid::TsDatagrid* g = rights->DG_MenueOpt;
    EXPECT_EQ(g->model()->index(0, 0).data().toString(), QStringLiteral("Text"));
    // Column 0 starts at the viewport's left edge and its first cell lies fully in view, while the
    // current cell is in column 1.
    EXPECT_EQ(g->columnViewportPosition(0), 0);
    EXPECT_TRUE(g->viewport()->rect().contains(g->visualRect(g->model()->index(0, 0))));
    EXPECT_EQ(g->currentIndex().column(), 1);
}

// Clicks a row of a grid as the user does.
void clickGridRow(vamo::grid::TsGrid* grid, int row)
{
    // The centre of the row's first cell is clicked through the viewport, as a mouse click would
    // be.
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCoreApplication::processEvents();
}

// Zero-based grid row of the last record whose trimmed field equals value, or -1 if none: the
// third record gives row 2. The record position is restored afterwards.
int gridRowOf(TDataSet& table, const char* field, const char* value)
{
    int row = -1;
    const int was = table.RecNo();
    for (table.First(); !table.Eof(); table.Next())
        if (table.FieldByName(QLatin1String(field)).AsString().trimmed() == QLatin1String(value))
            row = table.RecNo() - 1;
    table.SetRecNo(was);
    return row;
}

// Unsaved changes of a group or an operator are not dropped when another row is clicked: the question of closing
// comes, Ja stores, Nein drops and Abbrechen stays on the row with the changes. A group's level set with Space on
// its rights, and an operator's password typed alone, count as changes.
TEST_F(RechteForm, ClickingAnotherRowAsksAboutTheRowsChanges)
{
    open();
    ASSERT_FALSE(HasFatalFailure());
    showOpened();
    struct Case {
        int answer;
        bool stored;
        bool staysOnRow;
    };
    // Cancel keeps the row and stores nothing, No moves on without storing, and Yes stores and
    // moves on.
    const Case cases[] = {{mrCancel, false, true}, {mrNo, false, false}, {mrYes, true, false}};

    // The groups: ADMIN's level of "Exit" raised with Space, then CHEF clicked.
    rights->PC_Main->setCurrentIndex(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const int admin = gridRowOf(*rights->TA_Menues, "GRUPPE", "ADMIN");
        const int chef = gridRowOf(*rights->TA_Menues, "GRUPPE", "CHEF");
        ASSERT_GE(admin, 0);
        ASSERT_GE(chef, 0);
        clickGridRow(rights->GR_Menues, admin);
        ASSERT_EQ(rights->TA_Menues->FieldByName(QStringLiteral("GRUPPE")).AsString().trimmed(), QStringLiteral("ADMIN"));
        const std::optional<int> before = stored(QStringLiteral("ADMIN")).configuredLevel(QStringLiteral("Exit"));
        rights->PC_Rechte->setCurrentIndex(1); // Rechte
        ASSERT_TRUE(rights->TA_Rechte->Locate(QStringLiteral("Name"), QStringLiteral("Exit")));
        // Space raises the shown level by one, wrapping after 4: a shown 4 would store 0.
        const int shown = rights->TA_Rechte->FieldByName(QStringLiteral("Recht")).AsInteger();
        rights->GR_Rechte->setFocus();
        key(rights->GR_Rechte, Qt::Key_Space);
        ASSERT_TRUE(rights->NB_Menues->ButtonEnabled(QStringLiteral("SAVE")));
        shownKeys.clear();
        answers = {c.answer};
        clickGridRow(rights->GR_Menues, chef);
        // The closing question is the only message shown.
        EXPECT_EQ(shownKeys, QStringList{QStringLiteral("STABLE_2356")});
        EXPECT_EQ(rights->TA_Menues->FieldByName(QStringLiteral("GRUPPE")).AsString().trimmed(),
                  c.staysOnRow ? QStringLiteral("ADMIN") : QStringLiteral("CHEF"));
        EXPECT_EQ(stored(QStringLiteral("ADMIN")).configuredLevel(QStringLiteral("Exit")),
                  c.stored ? std::optional<int>((shown + 1) % 5) : before);
        if (c.staysOnRow) {
            // The change is still there to be saved.
            EXPECT_EQ(rights->TA_Menues->State(), dsEdit);
            // No drops the change and moves on to CHEF, so the next pass starts unchanged.
            answers = {mrNo};
            clickGridRow(rights->GR_Menues, chef);
        }
    }

    // The operators: a password typed alone for MAI, then ADMIN clicked.
    rights->PC_Main->setCurrentIndex(1); // Bediener
    QCoreApplication::processEvents();
    const auto storedHash = [this] {
        return session->SelectRow(QStringLiteral("select PASSWORT from USERTABLE where BEDIENERNR = 'MAI'"))[0].toString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const int mai = gridRowOf(*rights->TA_Usertable, "BEDIENERNR", "MAI");
        const int admin = gridRowOf(*rights->TA_Usertable, "BEDIENERNR", "ADMIN");
        clickGridRow(rights->GR_User, mai);
        ASSERT_EQ(rights->TA_Usertable->FieldByName(QStringLiteral("BEDIENERNR")).AsString().trimmed(), QStringLiteral("MAI"));
        // The answer is part of the password, so each pass types a different one.
        const QString password = QStringLiteral("neu%1").arg(c.answer);
        typeAndTabOut(rights->ED_Passwort2, password);
        shownKeys.clear();
        answers = {c.answer};
        clickGridRow(rights->GR_User, admin);
        EXPECT_EQ(shownKeys, QStringList{QStringLiteral("STABLE_2356")});
        EXPECT_EQ(rights->TA_Usertable->FieldByName(QStringLiteral("BEDIENERNR")).AsString().trimmed(),
                  c.staysOnRow ? QStringLiteral("MAI") : QStringLiteral("ADMIN"));
        EXPECT_EQ(vamo::logon::VerifyOperatorPassword(password, storedHash()), c.stored);
        if (c.staysOnRow) {
            // Cancel keeps the typed password in the edit.
            EXPECT_EQ(rights->ED_Passwort2->text(), password);
            answers = {mrNo};
            clickGridRow(rights->GR_User, admin);
        }
    }
}

// Deleting a group from the bar: when operators still belong to it, the question names them and says that they get
// the default menu; No keeps the group. A group without operators gets the plain question.
TEST_F(RechteForm, DeletingAGroupWithOperatorsSaysTheyGetTheDefaultMenu)
{
    addOperator(QStringLiteral("VAMO"), QStringLiteral("OTTO"), QStringLiteral("geheim"));
    addOperator(QStringLiteral("VAMO"), QStringLiteral("ANNA"), QStringLiteral("geheim"));
    // OTTO and ANNA belong to CHEF; LEER has none.
    session->SelectRow(QStringLiteral("update USERTABLE set GRUPPE = 'CHEF' where BEDIENERNR in ('OTTO', 'ANNA')"));
    addGroup(QStringLiteral("LEER"), QString(), QString());
    open();
    ASSERT_FALSE(HasFatalFailure());
    QStringList texts;
    // Replaces the message seam for this test: each message is logged as its lowercased key and
    // text, and answered from the queue, or with Yes when the queue is empty.
    setMessageSeam([&](const MessageRequest& r) {
        texts << r.key.toLower() + QLatin1Char('|') + r.text;
        return answers.isEmpty() ? int(mrYes) : answers.takeFirst();
    });
    const auto groupStored = [this](const char* group) {
        return !session->SelectRow(QStringLiteral("select GRUPPE from MENUES where PROGRAMM = 'VAMO' and GRUPPE = :G"),
                                   {{QStringLiteral("G"), QString::fromLatin1(group)}})
                    .isEmpty();
    };
    struct Case {
        const char* group;
        int answer;
        const char* key;
        bool namesOperators;
        bool deleted;
    };
    const Case cases[] = {
        {"CHEF", mrNo, "srechte_783", true, false},
        {"CHEF", mrYes, "srechte_783", true, true},
        {"LEER", mrYes, "srechte_782", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        ASSERT_TRUE(rights->TA_Menues->Locate(QStringLiteral("GRUPPE"), QString::fromLatin1(c.group)));
        texts.clear();
        answers = {c.answer};
        // Deleting through the bar's button, as the user does.
        rights->NB_Menues->Click(QStringLiteral("DELETE"));
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts[0].startsWith(QLatin1String(c.key))) << texts[0].toStdString();
        EXPECT_EQ(texts[0].contains(QStringLiteral("Standardmenü")), c.namesOperators) << texts[0].toStdString();
        // CHEF's operators are named as "(ANNA, OTTO)".
        EXPECT_EQ(texts[0].contains(QStringLiteral("(ANNA, OTTO)")), c.namesOperators) << texts[0].toStdString();
        // The group is gone exactly when the question was answered Yes.
        EXPECT_EQ(groupStored(c.group), !c.deleted);
    }
}

} // namespace
