/*
 * A form for designing the main window's toolbar: a tree of the host's menu commands on one side
 * and the toolbar rows on the other. Buttons, keys and drag and drop add, remove and reorder rows.
 * Edits change design_, and showRows rebuilds the list view from it after each change. A one-field
 * memory table only tracks unsaved changes: markChanged puts it into edit, its post runs
 * SaveToolbar and its cancel reloads from the live toolbar. SaveToolbar stores the rows through
 * StoreToolbar, rewrites the toolbar section of the Menue list and asks the main window to rebuild
 * its toolbar.
 */
#include "shell/symbols/TSymbolDesigner.h"

#include "admin/menu/MenuBuild.h"
#include "admin/menu/MenuText.h"
#include "admin/menu/ToolbarStore.h"
#include "framework/controls/ControlClasses.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataSource.h"
#include "framework/data/MemTable.h"
#include "framework/db/TsDatabase.h"
#include "framework/forms/FormBuilder.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/FormWrite.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/main/MainMessages.h"
#include "shell/main/MenuWidgets.h"
#include "shell/main/TFHaupt.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

// Outside any namespace, as the resource initialiser requires.
static void initSymbolDesigns() { Q_INIT_RESOURCE(symbol_designs); }

namespace vamo::shell::symbols {

namespace {

// Each tree node keeps its QAction as a QObject pointer under UserRole; a null node or an object
// that is not an action gives null.
QAction* actionOf(const QTreeWidgetItem* node)
{
    return node ? qobject_cast<QAction*>(node->data(0, Qt::UserRole).value<QObject*>()) : nullptr;
}

// Actions without an ImageIndex property give -1, which showRows treats as no icon.
int imageIndexOf(const QAction* a)
{
    const QVariant v = a->property("ImageIndex");
    return v.isValid() ? v.toInt() : -1;
}

void addMenuNodes(QTreeWidgetItem* parent, QTreeWidget* tree, const QList<QAction*>& actions,
                  const std::function<QIcon(int)>& icon)
{
    for (QAction* a : actions) {
        // Separators get no node, and submenus recurse so that nested commands appear as child
        // nodes.
        if (a->isSeparator())
            continue;
        auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        node->setText(0, menu::stripAccelerator(a->text()));
        if (icon)
            node->setIcon(0, icon(imageIndexOf(a)));
        node->setData(0, Qt::UserRole, QVariant::fromValue<QObject*>(a));
        if (a->menu())
            addMenuNodes(node, tree, a->menu()->actions(), icon);
    }
}

// Requires edit rights on the owner's form before the rows are stored for the ProgName, Gruppe and
// Bedname settings.
void storeInMenues(const QObject* owner, const QList<menu::ToolbarRow>& rows, const QStringList& menuAtLogon)
{
    TsDatabase& db = datamodule::DM_Vamo().database();
    table::requireFormWrite(owner, data::WriteKind::Edit, db);
    menu::ToolbarTarget target;
    target.program = BasisDefs().GetValue(QStringLiteral("ProgName"));
    target.group = BasisDefs().GetValue(QStringLiteral("Gruppe"));
    target.bedname = BasisDefs().GetValue(QStringLiteral("Bedname"));
    target.menuWithoutStoredText = menuAtLogon;
    menu::storeGroupToolbar(db, target, rows);
}

} // namespace

// Without a main window the host stays empty, so the tree and the toolbar rows stay empty too.
ToolbarHost mainWindowHost()
{
    if (auto* main = TFHaupt::find())
        return {main->menuBar(), main->toolBar(), [main](int index) { return main->toolbarIcon(index); }, main};
    return {};
}

// StoreToolbar starts out writing the rows to the database; it is a member that can be replaced,
// and SaveToolbar skips it when it is empty.
TSymbolDesigner::TSymbolDesigner(QWidget* owner)
    : TsForm(owner), StoreToolbar([this](const QList<menu::ToolbarRow>& rows, const QStringList& menuAtLogon) {
          storeInMenues(this, rows, menuAtLogon);
      })
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

TSymbolDesigner::~TSymbolDesigner() = default;

void TSymbolDesigner::bindFields(forms::ComponentBinder& b)
{
    b.bind(TV_Menu, QStringLiteral("TV_Menu"))
        .bind(LV_Toolbar, QStringLiteral("LV_Toolbar"))
        .bind(BT_Right, QStringLiteral("BT_Right"))
        .bind(BT_RightAll, QStringLiteral("BT_RightAll"))
        .bind(BT_Left, QStringLiteral("BT_Left"))
        .bind(BT_LeftAll, QStringLiteral("BT_LeftAll"))
        .bind(BT_Top, QStringLiteral("BT_Top"))
        .bind(BT_Bottom, QStringLiteral("BT_Bottom"))
        .bind(BT_Standard, QStringLiteral("BT_Standard"))
        .bind(BT_AddTrenner, QStringLiteral("BT_AddTrenner"))
        .bind(NB_1, QStringLiteral("NB_1"))
        .bind(TA_Mem, QStringLiteral("TA_Mem"))
        .bind(DS_Mem, QStringLiteral("DS_Mem"));
}

void TSymbolDesigner::FormCreate()
{
    // Each button click runs its handler inside runGuarded rather than calling it directly.
    const auto on = [this](QAbstractButton* b, void (TSymbolDesigner::*handler)()) {
        connect(b, &QAbstractButton::clicked, this, [this, handler] { controls::runGuarded([this, handler] { (this->*handler)(); }); });
    };
    on(BT_Right, &TSymbolDesigner::BT_RightClick);
    on(BT_RightAll, &TSymbolDesigner::BT_RightAllClick);
    on(BT_Left, &TSymbolDesigner::BT_LeftClick);
    on(BT_LeftAll, &TSymbolDesigner::BT_LeftAllClick);
    on(BT_Top, &TSymbolDesigner::BT_TopClick);
    on(BT_Bottom, &TSymbolDesigner::BT_BottomClick);
    on(BT_Standard, &TSymbolDesigner::BT_StandardClick);
    on(BT_AddTrenner, &TSymbolDesigner::BT_AddTrennerClick);

    // The memory table only marks the design as changed for the navigation bar: its post saves, its cancel
    // discards.
    TA_Mem->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    TA_Mem->CreateTable();
    TA_Mem->Open();
    TA_Mem->AfterPost = [this](TDataSet&) { SaveToolbar(); };
    TA_Mem->AfterCancel = [this](TDataSet&) {
        fillTree();
        fillFromToolbar(false);
        showRows(0);
    };

    TV_Menu->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TV_Menu->setDragEnabled(true);
    TV_Menu->setDragDropMode(QAbstractItemView::DragDrop);
    TV_Menu->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV_Toolbar->setDragEnabled(true);
    LV_Toolbar->setDragDropMode(QAbstractItemView::DragDrop);
    LV_Toolbar->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The filter sees key presses on the views and drag events on their viewports, where item
    // drops arrive.
    for (QTreeWidget* view : {TV_Menu, LV_Toolbar}) {
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        view->viewport()->setAcceptDrops(true);
    }
}

void TSymbolDesigner::FormInit()
{
    TsForm::FormInit();
    // A host set before FormInit is kept; otherwise the main window's menu and toolbar are used.
    if (!Host.menuBar)
        Host = mainWindowHost();
    fillTree();
    // Cancel and then EmptyTable leave the change marker clear, so the form opens with no pending
    // edit.
    TA_Mem->Cancel();
    TA_Mem->EmptyTable();
    fillFromToolbar(false);
    showRows(0);
    // What leads to a change the level does not allow is greyed.
    for (QAbstractButton* b : {BT_Right, BT_RightAll, BT_Left, BT_LeftAll, BT_Top, BT_Bottom, BT_Standard, BT_AddTrenner})
        b->setEnabled(mayChange());
}

bool TSymbolDesigner::mayChange() const { return table::formAllowsWrite(this, data::WriteKind::Edit); }

void TSymbolDesigner::fillTree()
{
    TV_Menu->clear();
    if (Host.menuBar)
        addMenuNodes(nullptr, TV_Menu, Host.menuBar->actions(), Host.icon);
    // Selects the first top-level node so the tree has a current item for BT_Right.
    if (TV_Menu->topLevelItemCount() > 0)
        TV_Menu->setCurrentItem(TV_Menu->topLevelItem(0));
}

void TSymbolDesigner::fillFromToolbar(bool builtInOnly)
{
    design_.rows.clear();
    if (!Host.toolBar)
        return;
    for (QAction* a : Host.toolBar->actions()) {
        // Hidden actions get no row, so they are left out of the next save.
        if (!a->isVisible())
            continue;
        // The standard layout leaves out actions whose object name starts with "RUNTIME_".
        if (builtInOnly && a->objectName().startsWith(QLatin1String("RUNTIME_")))
            continue;
        if (a->isSeparator()) {
            design_.rows.push_back(DesignRow::separator());
            continue;
        }
        DesignRow row;
        row.image = imageIndexOf(a);
        row.caption = QStringLiteral("  ") + a->toolTip();
        const QString command = a->property("Hint").toString();
        // A toolbar command found in the menu links the row to that menu item; otherwise the row
        // keeps its command, tooltip and image as button info.
        if (QAction* item = Host.menuBar ? findMenuItemByCommand(Host.menuBar, command, false) : nullptr)
            row.item = item;
        else
            row.info = TButtonInfo{command, a->toolTip(), row.image};
        design_.rows.push_back(std::move(row));
    }
}

void TSymbolDesigner::showRows(int current, const std::vector<int>& selected)
{
    refilling_ = true;
    LV_Toolbar->clear();
    for (const DesignRow& r : design_.rows) {
        auto* item = new QTreeWidgetItem(LV_Toolbar);
        item->setText(0, r.caption);
        if (Host.icon && r.image >= 0)
            item->setIcon(0, Host.icon(r.image));
    }
    const int n = LV_Toolbar->topLevelItemCount();
    if (n > 0) {
        // The current index is clamped, e.g. current 7 with 5 rows makes row 4 current; selections
        // out of range are ignored.
        LV_Toolbar->setCurrentItem(LV_Toolbar->topLevelItem(std::clamp(current, 0, n - 1)));
        for (int i : selected)
            if (i >= 0 && i < n)
                LV_Toolbar->topLevelItem(i)->setSelected(true);
    }
    refilling_ = false;
}

void TSymbolDesigner::markChanged()
{
    // Acts only from browse state: while the record is already being edited or appended, nothing
    // more is needed.
    if (TA_Mem->State() != dsBrowse)
        return;
    // The first change appends the single record and later ones edit it, so the navigation bar's
    // post or cancel has a record to act on.
    if (TA_Mem->IsEmpty())
        TA_Mem->Append();
    else
        TA_Mem->Edit();
}

DesignRow TSymbolDesigner::rowOfNode(const QTreeWidgetItem* node) const
{
    QAction* a = actionOf(node);
    DesignRow row;
    row.image = a ? imageIndexOf(a) : -1;
    row.caption = node->text(0);
    row.item = a;
    return row;
}

std::vector<DesignRow> TSymbolDesigner::selectedNodeRows() const
{
    std::vector<DesignRow> rows;
    // Walks the whole tree in order, so selected commands are added top to bottom, and nodes that
    // hasCommand rejects are left out.
    for (QTreeWidgetItemIterator it(TV_Menu); *it; ++it)
        if ((*it)->isSelected() && hasCommand(actionOf(*it)))
            rows.push_back(rowOfNode(*it));
    return rows;
}

std::vector<int> TSymbolDesigner::selectedRows() const
{
    std::vector<int> rows;
    for (int i = 0; i < LV_Toolbar->topLevelItemCount(); ++i)
        if (LV_Toolbar->topLevelItem(i)->isSelected())
            rows.push_back(i);
    return rows;
}

void TSymbolDesigner::BT_RightClick()
{
    if (!mayChange())
        return;
    QTreeWidgetItem* node = TV_Menu->currentItem();
    // Only a node whose action has a command can become a row; otherwise a message is shown and
    // focus goes back to the tree.
    if (!node || !hasCommand(actionOf(node))) {
        sMessageDlg(QStringLiteral("!"), windowTitle(), QStringLiteral("Menü beinhaltet keinen Programmaufruf."),
                    QStringLiteral("sSymbolDesigner_257"), {});
        TV_Menu->setFocus();
        return;
    }
    const int at = design_.insert(-1, {rowOfNode(node)});
    showRows(at);
    markChanged();
}

void TSymbolDesigner::addSelected(int before, const char* emptyKey)
{
    if (!mayChange())
        return;
    std::vector<DesignRow> rows = selectedNodeRows();
    if (rows.empty()) {
        sMessageDlg(QStringLiteral("!"), windowTitle(), QStringLiteral("Menü beinhaltet keinen Programmaufruf."),
                    QString::fromLatin1(emptyKey), {});
        TV_Menu->setFocus();
        return;
    }
    // The count is taken before the rows are moved into insert. The new rows follow the returned
    // index, e.g. index 3 with 2 rows selects rows 3 and 4.
    const int count = int(rows.size());
    const int at = design_.insert(before, std::move(rows));
    std::vector<int> added;
    for (int i = 0; i < count; ++i)
        added.push_back(at + i);
    showRows(at, added);
    markChanged();
}

void TSymbolDesigner::BT_RightAllClick() { addSelected(-1, "sSymbolDesigner_287"); }

void TSymbolDesigner::BT_LeftClick()
{
    if (!mayChange())
        return;
    const int row = LV_Toolbar->indexOfTopLevelItem(LV_Toolbar->currentItem());
    if (row < 0)
        return;
    design_.remove({row});
    // The same index now points at the row after the removed one, and showRows clamps it to the
    // last row.
    showRows(row);
    markChanged();
}

void TSymbolDesigner::BT_LeftAllClick()
{
    if (!mayChange())
        return;
    const std::vector<int> rows = selectedRows();
    if (rows.empty())
        return;
    design_.remove(rows);
    // The current row goes to where the first removed row was.
    showRows(rows.front());
    markChanged();
}

void TSymbolDesigner::BT_TopClick()
{
    if (!mayChange())
        return;
    const int row = LV_Toolbar->indexOfTopLevelItem(LV_Toolbar->currentItem());
    // Row 0 cannot move up, and -1 means there is no current row.
    if (row <= 0)
        return;
    design_.moveUp(row);
    showRows(row - 1, {row - 1});
    markChanged();
}

void TSymbolDesigner::BT_BottomClick()
{
    if (!mayChange())
        return;
    const int row = LV_Toolbar->indexOfTopLevelItem(LV_Toolbar->currentItem());
    // The last row cannot move down.
    if (row < 0 || row + 1 >= int(design_.rows.size()))
        return;
    design_.moveDown(row);
    showRows(row + 1, {row + 1});
    markChanged();
}

void TSymbolDesigner::BT_StandardClick()
{
    if (!mayChange())
        return;
    // Rebuilds the rows from the live toolbar without its RUNTIME_ actions, and marks a change so
    // that it can be saved or cancelled.
    fillFromToolbar(true);
    showRows(0);
    markChanged();
}

void TSymbolDesigner::BT_AddTrennerClick()
{
    if (!mayChange())
        return;
    const int at = design_.insert(-1, {DesignRow::separator()});
    showRows(at);
    markChanged();
}

void TSymbolDesigner::SaveToolbar()
{
    // Edit rights are checked again here, because a post reaches this from the navigation bar as
    // well as from the buttons.
    if (!mayChange())
        Abort();
    // This is a reference, so the assignment below rewrites the Menue list inside BasisDefs
    // itself.
    QStringList& menue = BasisDefs().List(QStringLiteral("Menue"));
    const QList<menu::ToolbarRow> rows = design_.toolbarRows();
    // StoreToolbar gets the Menue list before its toolbar section is replaced.
    if (StoreToolbar)
        StoreToolbar(rows, menue);
    menue = menu::replaceToolbarSection(menue, rows);
    // The event is posted, not sent, so the main window rebuilds its toolbar after this save
    // returns.
    if (Host.mainWindow)
        QCoreApplication::postEvent(Host.mainWindow, new QEvent(WM_UPDATESYMBOLLEISTE));
}

bool TSymbolDesigner::dropOn(QObject* target, QDropEvent* e)
{
    auto* source = qobject_cast<QTreeWidget*>(e->source());
    // Three cases: a drop from the tree onto the list adds rows, a drop within the list moves a
    // row, and a drop from the list onto the tree removes rows. Any other drop returns false.
    if (target == LV_Toolbar->viewport() && source == TV_Menu) {
        // Menu nodes dropped onto a row go before it; below the rows they are appended.
        QTreeWidgetItem* onto = LV_Toolbar->itemAt(e->position().toPoint());
        if (onto)
            addSelected(LV_Toolbar->indexOfTopLevelItem(onto), "sSymbolDesigner_392");
        else
            BT_RightAllClick();
    } else if (target == LV_Toolbar->viewport() && source == LV_Toolbar) {
        QTreeWidgetItem* onto = LV_Toolbar->itemAt(e->position().toPoint());
        // The dragged row is the current one. A drop below all rows or onto the row itself changes
        // nothing but is still consumed.
        const int from = LV_Toolbar->indexOfTopLevelItem(LV_Toolbar->currentItem());
        const int to = onto ? LV_Toolbar->indexOfTopLevelItem(onto) : -1;
        if (from < 0 || to < 0 || from == to)
            return true;
        if (!mayChange())
            return true;
        design_.moveTo(from, to);
        showRows(to, {to});
        markChanged();
    } else if (target == TV_Menu->viewport() && source == LV_Toolbar) {
        BT_LeftAllClick();
    } else {
        return false;
    }
    return true;
}

bool TSymbolDesigner::eventFilter(QObject* watched, QEvent* e)
{
    const bool viewport = watched == TV_Menu->viewport() || watched == LV_Toolbar->viewport();
    // Drags between the two views are accepted on both viewports so that their drop events reach
    // this filter.
    if (viewport && (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove)) {
        auto* d = static_cast<QDropEvent*>(e);
        if (qobject_cast<QTreeWidget*>(d->source()) == TV_Menu || qobject_cast<QTreeWidget*>(d->source()) == LV_Toolbar) {
            d->acceptProposedAction();
            return true;
        }
    }
    // A drop that dropOn does not handle goes on to the base filter.
    if (viewport && e->type() == QEvent::Drop) {
        auto* d = static_cast<QDropEvent*>(e);
        bool handled = false;
        controls::runGuarded([&] { handled = dropOn(watched, d); });
        if (handled) {
            // The rows are ours: the views never move items themselves.
            d->setDropAction(Qt::IgnoreAction);
            d->accept();
            return true;
        }
    }
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Insert or keypad plus on the tree adds the selected nodes; Delete on the list removes
        // the selected rows.
        const bool keypadPlus = k->key() == Qt::Key_Plus && (k->modifiers() & Qt::KeypadModifier);
        if (watched == TV_Menu && (k->key() == Qt::Key_Insert || keypadPlus)) {
            controls::runGuarded([this] { BT_RightAllClick(); });
            return true;
        }
        if (watched == LV_Toolbar && k->key() == Qt::Key_Delete) {
            controls::runGuarded([this] { BT_LeftAllClick(); });
            return true;
        }
    }
    return TsForm::eventFilter(watched, e);
}

void TSymbolDesigner::closeEvent(QCloseEvent* e)
{
    bool mayClose = true;
    // AskSaveChanges decides on the memory table's pending edit, and a false result keeps the form
    // open.
    controls::runGuarded([this, &mayClose] { mayClose = AskSaveChanges(*TA_Mem); });
    if (!mayClose) {
        e->ignore();
        return;
    }
    TsForm::closeEvent(e);
}

void registerSymbolDesignerForm()
{
    // A function-local static runs the resource setup and the registration once, however often
    // this function is called.
    static const bool done = [] {
        initSymbolDesigns();
        forms::registerFormClass(QStringLiteral("TSymbolDesigner"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TSymbolDesigner>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::shell::symbols
