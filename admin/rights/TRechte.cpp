/*
 * Edits operator groups and operators. Moving to a group row runs LoadGroupMenu, which splits the
 * group's MENUEMEMO and EINSTELLUNG text into three in-memory tables: TA_Rechte for the rights
 * grid, TA_MenueOpt with one row per menu entry keyed by Nr, and the one-row TA_MenuEinstell
 * settings sheet, while TV_Menu shows the entries as a tree whose items carry the same Nr. Any
 * edit in these tables puts the group row into edit state through MarkChanged, and the group row's
 * BeforePost rebuilds both texts from tree order and table contents. The counter loading_ is
 * shared by all handlers: while it is above zero, data events and tree signals are ignored, so
 * filling tables or items from code never echoes back.
 */
#include "admin/rights/TRechte.h"

#include "admin/logon/NameValueFile.h"
#include "admin/menu/MenuFields.h"
#include "admin/menu/MenuTree.h"
#include "admin/menu/RightsList.h"
#include "admin/rights/GroupMenu.h"
#include "admin/rights/RecordHelpers.h"
#include "admin/rights/RightsNaming.h"
#include "admin/rights/ShortcutTexts.h"
#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/TsText.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Paths.h"
#include "framework/core/Translation.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/db/TsDatabase.h"
#include "framework/forms/FileDialogs.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsDatagrid.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/FormWrite.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <initializer_list>

// Outside any namespace, as the resource initialiser requires.
static void initRightsDesigns() { Q_INIT_RESOURCE(rights_designs); }

namespace vamo::rights {

using menu::MenuEntry;

namespace {

// The tree item's link to its TA_MenueOpt row: the item stores the row's Nr under this role, and
// NodeOfNr and Locate use it to go from one to the other.
constexpr int kNrRole = Qt::UserRole;
constexpr int kRechtRole = Qt::UserRole + 1;
const QString kAdmin = QStringLiteral("ADMIN");

// A row of the Fielddefs text of a sheet: cells ended by 0xA6, the row by 0xFF.
QString sheetRow(const QStringList& cells)
{
    // Every cell, the last one included, is followed by the cell end, then the row end follows:
    // {"a","b"} gives a, cell end, b, cell end, row end.
    const QString cell(QChar(0xA6));
    return cells.join(cell) + cell + QChar(0xFF);
}

QString sheetHeader()
{
    // Column definitions of a sheet; sheetLine writes its values in this same order.
    return sheetRow({QStringLiteral("ID=I"), QStringLiteral("Parent=S"), QStringLiteral("Bezeichnung=C51"),
                     QStringLiteral("Feldname=C51"), QStringLiteral("Vorgabe=C51"), QStringLiteral("Button=S"),
                     QStringLiteral("Visible=C3"), QStringLiteral("readonly=C3"), QStringLiteral("Liste=M")});
}

QString sheetLine(int id, int parent, const QString& caption, const QString& field, const QString& vorgabe,
                  int kind, bool readOnly, const QStringList& list)
{
    // Visible is always V, readonly is J or N, and a pick list becomes one cell of CRLF-separated
    // lines.
    return sheetRow({QString::number(id), QString::number(parent), caption, field, vorgabe, QString::number(kind),
                     QStringLiteral("V"), readOnly ? QStringLiteral("J") : QStringLiteral("N"),
                     list.join(QStringLiteral("\r\n"))});
}

const QStringList& placeholderList()
{
    // Placeholders offered as a pick list for the parameters of shellexecute calls and DLL calls
    // (see OnsEditButtonstyle).
    static const QStringList list{QStringLiteral("%DATABASENAME"), QStringLiteral("%DBUNCPFAD"), QStringLiteral("%EXEPATH"),
                                  QStringLiteral("%BEDNAME"),      QStringLiteral("%MANDNAME"),  QStringLiteral("%MANDPFAD"),
                                  QStringLiteral("%PROGNAME")};
    return list;
}

// The picture of a rights level in the tree: a coloured square from green (all rights) to red (none).
QIcon rechtIcon(int recht)
{
    // One colour per level 0 to 4; the clamp keeps other values in range, so 7 is drawn red and -1
    // green.
    static const QColor colors[] = {QColor(0, 160, 0), QColor(0, 120, 220), QColor(230, 190, 0), QColor(240, 120, 0),
                                    QColor(200, 0, 0)};
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.fillRect(1, 1, 10, 10, colors[std::clamp(recht, 0, 4)]);
    return QIcon(pixmap);
}

QString yesText() { return sTranslate(QStringLiteral("JA"), QStringLiteral("sDataGrid_495")); }
QString noText() { return sTranslate(QStringLiteral("NEIN"), QStringLiteral("sDataGrid_496")); }

// The name of a rights line is its part before the first '=', trimmed: "ABC = 2" gives ABC.
QString rightsName(const QString& line) { return line.section(u'=', 0, 0).trimmed(); }

} // namespace

TRechte::TRechte(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
    // The dialogs are held as replaceable functions; an empty one makes InsertGroup or
    // BT_SymbolClick do nothing. A cancelled dialog yields nothing.
    InputQuery = [this](const QString& caption, const QString& prompt, const QString& value) -> std::optional<QString> {
        bool ok = false;
        const QString answer = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, value, &ok);
        return ok ? std::optional<QString>(answer) : std::nullopt;
    };
    SymbolDialog = [this](int preselected) -> std::optional<int> {
        bool ok = false;
        // The symbol index may range from -1 to 9999; -1 is what an entry without a symbol stores.
        const int index = QInputDialog::getInt(this, QStringLiteral("Symbol"), QStringLiteral("Symbol:"), preselected, -1, 9999, 1, &ok);
        return ok ? std::optional<int>(index) : std::nullopt;
    };
}

TRechte::~TRechte()
{
    // No data event reacts any more; rows still being edited give their locks back.
    loading_ = 1000;
    for (TDataSet* ds : {static_cast<TDataSet*>(TA_Menues), static_cast<TDataSet*>(TA_Usertable)})
        if (isEditing(ds))
            controls::runGuarded([ds] { ds->Cancel(); });
    if (TA_Menues && TA_Menues->GetDatabase())
        controls::runGuarded([this] { refreshLoggedOnOperator(); });
}

void TRechte::registerHandlers(forms::HandlerTable& h)
{
    // Maps the event names the design refers to onto member functions; the sender passed by the
    // framework is not used.
    const auto add = [&h](const char* name, std::function<void()> fn) {
        h.addNotify(QLatin1String(name), [fn = std::move(fn)](QObject*) { fn(); });
    };
    add("BT_OpenmenueClick", [this] { BT_OpenmenueClick(); });
    add("BT_SaveMenueClick", [this] { BT_SaveMenueClick(); });
    add("SB_SpracheClick", [this] { SB_SpracheClick(); });
    add("BT_SymbolClick", [this] { BT_SymbolClick(); });
    add("PC_MainChange", [this] { PC_MainChange(); });
    add("PC_RechteChange", [this] { PC_RechteChange(); });
    add("UserChange", [this] { UserChange(); });
}

void TRechte::bindFields(forms::ComponentBinder& b)
{
    // Each member is looked up by the name given here, so these texts must match the component
    // names of the design.
    b.bind(PC_Main, QStringLiteral("PC_Main"))
        .bind(PC_Rechte, QStringLiteral("PC_Rechte"))
        .bind(TA_Menues, QStringLiteral("TA_Menues"))
        .bind(DS_Menues, QStringLiteral("DS_Menues"))
        .bind(TA_Usertable, QStringLiteral("TA_Usertable"))
        .bind(DS_Usertable, QStringLiteral("DS_Usertable"))
        .bind(DS_MenueOpt, QStringLiteral("DS_MenueOpt"))
        .bind(TA_MenueOpt, QStringLiteral("TA_MenueOpt"))
        .bind(TA_Rechte, QStringLiteral("TA_Rechte"))
        .bind(TA_MenuEinstell, QStringLiteral("TA_MenuEinstell"))
        .bind(NB_Menues, QStringLiteral("NB_Menues"))
        .bind(NB_Usertable, QStringLiteral("NB_Usertable"))
        .bind(GR_Menues, QStringLiteral("GR_Menues"))
        .bind(GR_Rechte, QStringLiteral("GR_Rechte"))
        .bind(GR_User, QStringLiteral("GR_User"))
        .bind(DG_MenueOpt, QStringLiteral("DG_MenueOpt"))
        .bind(DG_GrpRechte, QStringLiteral("DG_GrpRechte"))
        .bind(TV_Menu, QStringLiteral("TV_Menu"))
        .bind(BT_Symbol, QStringLiteral("BT_Symbol"))
        .bind(ED_BedienerNr2, QStringLiteral("ED_BedienerNr2"))
        .bind(ED_Bedienername2, QStringLiteral("ED_Bedienername2"))
        .bind(ED_Passwort2, QStringLiteral("ED_Passwort2"))
        .bind(CB_Gruppe2, QStringLiteral("CB_Gruppe2"))
        .bind(CB_Sprache2, QStringLiteral("CB_Sprache2"));
}

QString TRechte::setting(const char* name) const { return BasisDefs().GetValue(QLatin1String(name)); }

QString TRechte::exePath() const
{
    // The ExePath setting, or the data root when that is empty, always with a trailing slash.
    const QString exe = setting("ExePath");
    return paths::withSlash(paths::fromStored(exe.isEmpty() ? paths::dataRoot() : exe));
}

QStringList TRechte::designMenuLines() const
{
    // Design/<ProgName>_Menue.txt is sought first in the program folder, then in the shipped
    // folder; a missing or unreadable file gives an empty list.
    const auto file = paths::lookup({exePath(), paths::shippedDir()},
                                    QStringLiteral("Design/") + setting("ProgName") + QStringLiteral("_Menue.txt"));
    return file ? logon::ReadLinesFile(*file).value_or(QStringList()) : QStringList();
}

void TRechte::FormCreate()
{
    // The two memory tables must exist and be open before the handlers are wired and before any
    // group is loaded into them.
    for (TMemTable* t : {static_cast<TMemTable*>(TA_MenueOpt), static_cast<TMemTable*>(TA_Rechte)}) {
        t->CreateTable();
        t->Open();
    }
    wireTables();
    wireTree();
    wireSheets();
}

void TRechte::wireTables()
{
    // Reloading follows every move to another group row, but not while FormInit or InsertGroup
    // positions the table.
    TA_Menues->AfterScroll = [this](TDataSet&) {
        if (loading_ == 0)
            LoadGroupMenu();
    };
    // Cancelling a group's edits reloads its stored text, so the tree and sheets drop the unsaved
    // changes as well.
    TA_Menues->AfterCancel = TA_Menues->AfterScroll;
    TA_Menues->BeforePost = [this](TDataSet&) { TA_MenuesBeforePost(); };
    TA_MenueOpt->BeforePost = [this](TDataSet&) { TA_MenueOptBeforePost(); };
    TA_MenueOpt->AfterPost = [this](TDataSet&) { TA_MenueOptAfterPost(); };
    TA_Rechte->AfterPost = [this](TDataSet&) { TA_RechteAfterPost(); };
    // An edit in any of the three memory tables puts the group row into edit state, so closing or
    // leaving the row asks to save.
    const auto changed = [this](TDataSet&) { MarkChanged(); };
    TA_MenueOpt->AfterEdit = changed;
    TA_Rechte->AfterEdit = changed;
    TA_MenuEinstell->AfterEdit = changed;
    TA_Usertable->BeforePost = [this](TDataSet&) { TA_UsertableBeforePost(); };
    TA_Usertable->AfterScroll = [this](TDataSet&) { TA_UsertableAfterScroll(); };
    TA_Usertable->AfterCancel = TA_Usertable->AfterScroll;
    // textEdited fires only for typing, not for text set from code, so the flag tells a typed
    // password from one loaded with the row.
    connect(ED_Passwort2, &QLineEdit::textEdited, this, [this] { passwordTyped_ = true; });

    NB_Menues->OnButtonClick = [this](QObject* sender, bool& ok) {
        // For the Insert and Delete buttons the handler sets ok to false and runs the form's own
        // routine; every other button leaves ok as it is.
        const QString word = sender ? sender->objectName().toUpper() : QString();
        if (word == QLatin1String("INSERT")) {
            ok = false;
            InsertGroup();
        } else if (word == QLatin1String("DELETE")) {
            ok = false;
            DeleteGroup();
        }
    };
    NB_Usertable->OnButtonClick = [this](QObject* sender, bool& ok) {
        const QString word = sender ? sender->objectName().toUpper() : QString();
        if (word == QLatin1String("INSERT")) {
            ok = false;
            InsertOperator();
        } else if (word == QLatin1String("DELETE")) {
            ok = false;
            DeleteOperator();
        }
    };
    // A caption or level changed on the sheet shows in the tree at once.
    DS_MenueOpt->OnDataChange = [this](TDataSource&, TField* field) {
        // A null field means the whole record changed rather than one field; an empty table has no
        // Nr to look up.
        if (loading_ > 0 || !field || TA_MenueOpt->IsEmpty())
            return;
        QTreeWidgetItem* node = NodeOfNr(TA_MenueOpt->FieldByName(QStringLiteral("Nr")).AsInteger());
        if (!node)
            return;
        if (field->FieldName() == QLatin1String("Caption")) {
            // The counter keeps the tree's itemChanged handler from writing the same caption back
            // into the table.
            ++loading_;
            node->setText(0, field->AsString());
            --loading_;
        } else if (field->FieldName() == QLatin1String("Recht")) {
            showNodeRecht(node, field->AsInteger());
        }
    };
    GR_Rechte->installEventFilter(this);
    GR_User->installEventFilter(this);
    // Moving to another grid row while the current one has unsaved edits first asks through
    // MayLeaveRow; can tells the grid whether the move may go ahead.
    GR_Menues->OnsSelectCell = [this](grid::TsGrid&, int, int row, bool& can) { can = MayLeaveRow(*TA_Menues, row); };
    GR_User->OnsSelectCell = [this](grid::TsGrid&, int, int row, bool& can) { can = MayLeaveRow(*TA_Usertable, row); };
}

void TRechte::wireTree()
{
    // Drops on the viewport are taken over in eventFilter and turned into MoveNode, so the copy
    // action set here never duplicates an item.
    TV_Menu->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    TV_Menu->setDragEnabled(true);
    TV_Menu->setAcceptDrops(true);
    TV_Menu->setDropIndicatorShown(true);
    TV_Menu->setDragDropMode(QAbstractItemView::DragDrop);
    TV_Menu->setDefaultDropAction(Qt::CopyAction);
    TV_Menu->installEventFilter(this);
    TV_Menu->viewport()->installEventFilter(this);
    connect(TV_Menu, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
        // Changing the current node posts the entry being edited before its row is left (see
        // selectNode).
        if (loading_ == 0)
            controls::runGuarded([this, current] { selectNode(current); });
    });
    connect(TV_Menu, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (loading_ > 0 || !item)
            return;
        controls::runGuarded([this, item] {
            const int nr = item->data(0, kNrRole).toInt();
            if (!TA_MenueOpt->Locate(QStringLiteral("Nr"), nr))
                return;
            // Icon and data changes also raise itemChanged; when the caption already matches, no
            // edit starts and the group is not marked changed.
            if (TA_MenueOpt->FieldByName(QStringLiteral("Caption")).AsString() == item->text(0))
                return;
            TA_MenueOpt->Edit();
            TA_MenueOpt->FieldByName(QStringLiteral("Caption")).SetAsString(item->text(0));
            TA_MenueOpt->Post();
            DG_MenueOpt->ReadFromDataSet();
        });
    });
}

void TRechte::wireSheets()
{
    buildMenuSheet();
    buildSettingsSheet();
    DG_MenueOpt->OnsFieldUpdate = [this](QWidget*, TMemTable& sheet, QString& text) {
        // The Recht row shows "<n> - <text>": the field takes its number.
        if (sheet.FieldByName(QStringLiteral("Feldname")).AsString().compare(QLatin1String("Recht"), Qt::CaseInsensitive) == 0)
            text = QString::number(menu::leadingInt(text));
    };
    DG_MenueOpt->OnsEditButtonstyle = [this](const grid::TColumnEh&, QString& kind, QString& list) {
        // The sheet row being edited decides the field; the entry's command word decides the
        // editor it gets.
        const QString field = DG_MenueOpt->Sheet()->IsEmpty() ? QString()
                                                              : DG_MenueOpt->Sheet()->FieldByName(QStringLiteral("Feldname")).AsString();
        const QString word = TA_MenueOpt->IsEmpty() ? QString() : TA_MenueOpt->FieldByName(QStringLiteral("Objekt")).AsString().trimmed();
        const bool shell = word.compare(QLatin1String("shellexecute"), Qt::CaseInsensitive) == 0;
        const bool dll = word.endsWith(QLatin1String(".DLL"), Qt::CaseInsensitive);
        const QString placeholders = placeholderList().join(QStringLiteral("\r\n"));
        // For shellexecute, Para1 is picked from OPEN or PRINT, Para2 gets a file button (handled
        // in OnsButtonClick), and Para3, Para4 or the Para1 of a DLL call get the placeholder
        // list; every other field keeps the style the grid proposed.
        if (shell && field == QLatin1String("Para1")) {
            kind = QStringLiteral("2");
            list = QStringLiteral("OPEN\r\nPRINT");
        } else if (shell && field == QLatin1String("Para2")) {
            kind = QStringLiteral("5");
            list.clear();
        } else if ((shell && (field == QLatin1String("Para3") || field == QLatin1String("Para4"))) || (dll && field == QLatin1String("Para1"))) {
            kind = QStringLiteral("3");
            list = placeholders;
        }
    };
    DG_MenueOpt->OnsEditModify = [this](grid::TsDatagrid& grid, int, bool& allowed, const grid::TColumnEh&) {
        // An entry without a command word (a submenu or a separator) has no right of its own to set.
        const TMemTable& sheet = *grid.Sheet();
        // With no sheet row or no entry there is nothing to check, and the edit stays allowed.
        if (sheet.IsEmpty() || TA_MenueOpt->IsEmpty())
            return;
        if (sheet.FieldByName(QStringLiteral("Feldname")).AsString().compare(QLatin1String("Recht"), Qt::CaseInsensitive) == 0
            && TA_MenueOpt->FieldByName(QStringLiteral("Objekt")).AsString().trimmed().isEmpty())
            allowed = false;
    };
    DG_MenueOpt->OnsButtonClick = [this](QWidget*, TMemTable& sheet, QString& text) {
        // The file button of a program call: a file of the program folder, entered without its folder.
        if (sheet.FieldByName(QStringLiteral("Feldname")).AsString() != QLatin1String("Para2"))
            return;
        forms::FileDialogRequest request;
        request.initialDir = exePath();
        request.fileName = text;
        const QString chosen = forms::ExecuteFileRequest(request, this);
        if (chosen.isEmpty())
            return;
        // Only the file name is kept: a chosen ".../tool.exe" is stored as tool.exe. The row stays
        // in edit state; it is posted later like any other edit.
        text = QFileInfo(chosen).fileName();
        if (!isEditing(TA_MenueOpt))
            TA_MenueOpt->Edit();
        TA_MenueOpt->FieldByName(QStringLiteral("Para2")).SetAsString(text);
        DG_MenueOpt->ReadFromDataSet();
    };
}

void TRechte::buildMenuSheet()
{
    QStringList rechte;
    // Levels 0 to 4 appear in the pick list as rechtPickText gives them.
    for (int r = 0; r <= 4; ++r)
        rechte << menu::rechtPickText(r);
    QStringList commands;
    for (const QString& line : BasisDefs().List(QStringLiteral("Rechte"))) {
        const QString name = rightsName(line);
        // Rights lines with an empty name or a name starting with '_' are not offered as command
        // words.
        if (!name.isEmpty() && !name.startsWith(u'_'))
            commands << name;
    }
    QStringList lines{sheetHeader()};
    lines << sheetLine(1, 0, QStringLiteral("Text"), QStringLiteral("Caption"), {}, 0, false, {})
          << sheetLine(2, 0, QStringLiteral("Programmaufruf"), QStringLiteral("Objekt"), {}, 2, false, commands);
    // The four parameter rows get ids 3 to 6 and hang under the program call row (id 2).
    for (int p = 1; p <= 4; ++p)
        lines << sheetLine(2 + p, 2, QStringLiteral("Parameter %1").arg(p), QStringLiteral("Para%1").arg(p), {}, 0, false, {});
    lines << sheetLine(7, 0, QStringLiteral("Tastenkürzel"), QStringLiteral("Shortkey"), {}, 3, false, shortcutTexts())
          << sheetLine(8, 0, QStringLiteral("Modal"), QStringLiteral("Modal"), QStringLiteral("N"), 1, false, {})
          << sheetLine(9, 0, QStringLiteral("Recht"), QStringLiteral("Recht"), QStringLiteral("0"), 2, false, rechte)
          << sheetLine(10, 0, QStringLiteral("Symbol"), QStringLiteral("Symbol"), {}, 2, true, {});
    DG_MenueOpt->SetFielddefs(lines);
}

void TRechte::buildSettingsSheet()
{
    // The keys decide the sheet's rows here, the fields of TA_MenuEinstell in LoadSettingsSheet,
    // and the values written back in StoreSettingsSheet.
    settingsKeys_ = {QStringLiteral("Standardmaske"), QStringLiteral("ReportDesigner")};
    DG_GrpRechte->SetFielddefs({sheetHeader(),
                                sheetLine(1, 0, QStringLiteral("Standardmaske verwenden"), settingsKeys_[0], {}, 1, false, {}),
                                sheetLine(2, 0, QStringLiteral("Report-Designer verwenden"), settingsKeys_[1], {}, 1, false, {})});
}

void TRechte::FormInit()
{
    TsForm::FormInit();
    // Raised while the tables reopen, so AfterScroll does not load a group for each row passed.
    loading_ = 1;
    const QString prog = setting("ProgName");
    for (TsTable* t : {TA_Usertable, TA_Menues}) {
        t->Close();
        // Both tables are restricted to this program's rows through the Programm parameter and the
        // PROGRAMM record type.
        if (TParam* p = t->Params().FindParam(QStringLiteral("Programm")))
            p->Value = prog;
        if (TParam* p = t->Satzarten().FindParam(QStringLiteral("PROGRAMM")))
            p->Value = prog;
        t->Open();
    }
    // Built again now that the settings, and with them the Rechte list, are available.
    buildMenuSheet();
    --loading_;
    fillGroupCombo();
    fillLanguageCombo();

    // The logged-on operator's row, and the row of that operator's group.
    const QString bedname = setting("Bedname");
    // The operator number is tried as stored in the settings, then in lower case.
    if (!TA_Usertable->Locate(QStringLiteral("BEDIENERNR"), bedname))
        TA_Usertable->Locate(QStringLiteral("BEDIENERNR"), bedname.toLower());
    TA_UsertableAfterScroll();
    // Without operator rows the group comes from the Gruppe setting.
    const QString group = TA_Usertable->IsEmpty() ? setting("Gruppe") : TA_Usertable->FieldByName(QStringLiteral("GRUPPE")).AsString();
    // The group row is found with loading raised, then loaded exactly once below; a group that is
    // not found falls back to the first row.
    loading_ = 1;
    const bool found = !group.isEmpty() && TA_Menues->Locate(QStringLiteral("GRUPPE"), group.trimmed().toUpper());
    if (!found)
        TA_Menues->First();
    loading_ = 0;
    LoadGroupMenu();
}

// --- Loading a group ---------------------------------------------------------------------------------------------

void TRechte::LoadGroupMenu()
{
    {
        ++loading_;
        TA_Rechte->DisableControls();
        TA_MenueOpt->DisableControls();
        // The guard gives back the controls and the counter even when parsing the text throws.
        auto restore = qScopeGuard([this] {
            TA_MenueOpt->EnableControls();
            TA_Rechte->EnableControls();
            --loading_;
        });
        // Without a group row the memo is empty, so the Design file's menu is shown.
        const bool hasRow = TA_Menues->Active() && !TA_Menues->IsEmpty();
        const QString memo = hasRow ? TA_Menues->FieldByName(QStringLiteral("MENUEMEMO")).AsString() : QString();
        // A group without a text of its own is shown with the menu logon gives it (the Design file's), not with
        // the menu of the administrator editing it.
        const menu::MenuDefinition def = groupDefinition(memo, designMenuLines());
        toolbarLines_ = def.toolbarLines;

        // One rights row per entry rightsGridRows returns from the program's Rechte list and the
        // group's [RECHTE] lines.
        TA_Rechte->EmptyTable();
        for (const menu::RightsRow& row : menu::rightsGridRows(BasisDefs().List(QStringLiteral("Rechte")), def.rights))
            TA_Rechte->AppendRecord({row.name, row.recht});
        TA_Rechte->First();

        ParseMenu(def.entries);
        LoadSettingsSheet(hasRow ? TA_Menues->FieldByName(QStringLiteral("EINSTELLUNG")).AsString() : QString());
    }
    // Runs after the block, once the counter is back to its former value, so the selected entry's
    // row is located and shown.
    selectNode(TV_Menu->currentItem());
}

QTreeWidgetItem* TRechte::newNode(int nr, const QString& caption, int recht)
{
    auto* item = new QTreeWidgetItem(QStringList{caption});
    // Items can be renamed in place, dragged, and dropped onto.
    item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    item->setData(0, kNrRole, nr);
    showNodeRecht(item, recht);
    return item;
}

void TRechte::showNodeRecht(QTreeWidgetItem* item, int recht)
{
    if (!item)
        return;
    // Setting data and icon raises itemChanged; the counter makes the tree handler ignore it.
    ++loading_;
    item->setData(0, kRechtRole, recht);
    item->setIcon(0, rechtIcon(recht));
    --loading_;
}

void TRechte::ParseMenu(const QList<MenuEntry>& entries)
{
    ++loading_;
    auto done = qScopeGuard([this] { --loading_; });
    TV_Menu->clear();
    TA_MenueOpt->EmptyTable();
    // An entry's Nr is its index in the list; the tree nodes from buildMenuTree refer to entries
    // by that index.
    for (int i = 0; i < entries.size(); ++i) {
        const MenuEntry& e = entries[i];
        TA_MenueOpt->AppendRecord({i, e.caption, e.shortcut, e.commandWord(), e.recht, e.modal, e.param(1), e.param(2),
                                   e.param(3), e.param(4), e.symbol});
    }
    // A recursive lambda has to be stored in a std::function to call itself.
    const std::function<void(const QList<menu::MenuNode>&, QTreeWidgetItem*)> add =
        [&](const QList<menu::MenuNode>& nodes, QTreeWidgetItem* parent) {
            for (const menu::MenuNode& n : nodes) {
                const MenuEntry& e = entries[n.nr];
                QTreeWidgetItem* item = newNode(n.nr, e.caption, e.recht);
                if (parent)
                    parent->addChild(item);
                else
                    TV_Menu->addTopLevelItem(item);
                add(n.children, item);
            }
        };
    add(menu::buildMenuTree(entries), nullptr);
    TV_Menu->expandAll();
    // The first top-level entry becomes current, so the sheet shows a row at once.
    if (TV_Menu->topLevelItemCount() > 0) {
        TV_Menu->setCurrentItem(TV_Menu->topLevelItem(0));
        TV_Menu->scrollToTop();
    }
}

void TRechte::LoadSettingsSheet(const QString& text)
{
    ++loading_;
    auto done = qScopeGuard([this] { --loading_; });
    const QStringList lines = menu::splitLines(text);
    // The table is rebuilt from settingsKeys_ each time: one string field of 255 characters per
    // key and a single row. A stored "1" for Standardmaske shows as the yes text.
    TA_MenuEinstell->Close();
    TA_MenuEinstell->FieldDefs().Clear();
    TA_MenuEinstell->ClearFieldList();
    for (const QString& key : settingsKeys_)
        TA_MenuEinstell->FieldDefs().Add(key, ftString, 255);
    TA_MenuEinstell->CreateTable();
    TA_MenuEinstell->Open();
    TA_MenuEinstell->Append();
    for (const QString& key : settingsKeys_)
        TA_MenuEinstell->FieldByName(key).SetAsString(settingShown(key, logon::LineValue(lines, key), yesText(), noText()));
    TA_MenuEinstell->Post();
    DG_GrpRechte->ReadFromDataSet();
}

QStringList TRechte::StoreSettingsSheet(const QStringList& former)
{
    QList<std::pair<QString, QString>> values;
    // A closed or empty sheet gives no values, so the former text is returned unchanged.
    if (TA_MenuEinstell->Active() && !TA_MenuEinstell->IsEmpty())
        for (const QString& key : settingsKeys_)
            values.append({key, settingStored(key, TA_MenuEinstell->FieldByName(key).AsString(), yesText(), noText())});
    return storeSettings(former, values);
}

// --- Building the text -------------------------------------------------------------------------------------------

MenuEntry TRechte::entryOfRow() const
{
    // Reads the current TA_MenueOpt row; a null symbol becomes -1.
    const auto text = [this](const char* name) { return TA_MenueOpt->FieldByName(QLatin1String(name)).AsString(); };
    MenuEntry e;
    e.caption = text("Caption");
    e.setCommand(text("Objekt"), {text("Para1"), text("Para2"), text("Para3"), text("Para4")});
    e.modal = text("Modal");
    e.recht = TA_MenueOpt->FieldByName(QStringLiteral("Recht")).AsInteger();
    e.shortcut = text("Shortkey");
    const TField& symbol = TA_MenueOpt->FieldByName(QStringLiteral("Symbol"));
    e.symbol = symbol.IsNull() ? -1 : symbol.AsInteger();
    return e;
}

QList<MenuEntry> TRechte::TreeEntries()
{
    QList<MenuEntry> out;
    const TBookmark mark = TA_MenueOpt->Bookmark();
    // Walks the tree depth first, each node before its children: top-level entries get level 0,
    // their children 1, and so on. A node without a row is left out.
    const std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int level) {
        if (TA_MenueOpt->Locate(QStringLiteral("Nr"), item->data(0, kNrRole).toInt())) {
            MenuEntry e = entryOfRow();
            e.level = level;
            out << e;
        }
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), level + 1);
    };
    TA_MenueOpt->DisableControls();
    for (int i = 0; i < TV_Menu->topLevelItemCount(); ++i)
        walk(TV_Menu->topLevelItem(i), 0);
    // The row that was current before the walk becomes current again, when it still exists.
    if (TA_MenueOpt->BookmarkValid(mark))
        TA_MenueOpt->GotoBookmark(mark);
    TA_MenueOpt->EnableControls();
    return out;
}

QList<menu::RightsRow> TRechte::rightsRows()
{
    QList<menu::RightsRow> rows;
    // Rows in TA_Rechte order; forEachRecord puts the cursor back afterwards.
    forEachRecord(*TA_Rechte, [this, &rows] {
        rows.append({TA_Rechte->FieldByName(QStringLiteral("Name")).AsString(),
                     TA_Rechte->FieldByName(QStringLiteral("Recht")).AsInteger()});
        return true;
    });
    return rows;
}

QStringList TRechte::BuildMenuText()
{
    // No toolbar lines are passed here; TA_MenuesBeforePost adds the header and toolbarLines_
    // itself.
    QStringList lines = groupMenuText(TreeEntries(), BasisDefs().List(QStringLiteral("Rechte")), rightsRows(), {});
    // groupMenuText ends with the toolbar header; this text stops before it.
    if (!lines.isEmpty() && lines.last() == QLatin1String("[SYMBOLLEISTE]"))
        lines.removeLast();
    return lines;
}

// --- Editing -----------------------------------------------------------------------------------------------------

void TRechte::MarkChanged()
{
    // Acts only in browse state: nothing while loading, without a group row, or when the row is
    // already being edited.
    if (loading_ > 0 || !TA_Menues->Active() || TA_Menues->IsEmpty() || TA_Menues->State() != dsBrowse)
        return;
    TA_Menues->Edit();
}

void TRechte::postPending()
{
    // Edited rows of the three memory tables are posted before the group text is built from them.
    for (TDataSet* ds : {static_cast<TDataSet*>(TA_Rechte), static_cast<TDataSet*>(TA_MenueOpt),
                         static_cast<TDataSet*>(TA_MenuEinstell)})
        if (isEditing(ds))
            ds->Post();
}

void TRechte::selectNode(QTreeWidgetItem* item)
{
    // The entry being edited is posted before another row is located, so its changes reach their
    // own row.
    if (isEditing(TA_MenueOpt))
        TA_MenueOpt->Post();
    if (item)
        TA_MenueOpt->Locate(QStringLiteral("Nr"), item->data(0, kNrRole).toInt());
    DG_MenueOpt->ReadFromDataSet();
}

QTreeWidgetItem* TRechte::NodeOfNr(int nr) const
{
    // A linear walk over every item; nullptr when no item has that Nr.
    for (QTreeWidgetItemIterator it(TV_Menu); *it; ++it)
        if ((*it)->data(0, kNrRole).toInt() == nr)
            return *it;
    return nullptr;
}

void TRechte::TA_MenueOptBeforePost()
{
    // Pending edits are posted whatever the counter says, but the level is only adjusted for edits
    // made by hand.
    if (loading_ > 0)
        return;
    const QString word = TA_MenueOpt->FieldByName(QStringLiteral("Objekt")).AsString().trimmed();
    std::optional<int> level;
    // The level of the rights row named like the command word, compared without case; nothing when
    // the word is empty or no row matches. postedRecht then decides the level, which is written
    // only when it differs.
    if (!word.isEmpty())
        for (const menu::RightsRow& row : rightsRows())
            if (row.name.compare(word, Qt::CaseInsensitive) == 0) {
                level = row.recht;
                break;
            }
    MenuEntry e;
    e.setCommand(word, {});
    e.recht = TA_MenueOpt->FieldByName(QStringLiteral("Recht")).AsInteger();
    const int recht = menu::postedRecht(e, level);
    if (recht != e.recht)
        TA_MenueOpt->FieldByName(QStringLiteral("Recht")).SetAsInteger(recht);
}

void TRechte::TA_MenueOptAfterPost()
{
    if (loading_ > 0)
        return;
    // Carries the posted caption and level over to the tree item; the counter keeps the caption
    // change from being written back.
    QTreeWidgetItem* node = NodeOfNr(TA_MenueOpt->FieldByName(QStringLiteral("Nr")).AsInteger());
    if (!node)
        return;
    ++loading_;
    node->setText(0, TA_MenueOpt->FieldByName(QStringLiteral("Caption")).AsString());
    --loading_;
    showNodeRecht(node, TA_MenueOpt->FieldByName(QStringLiteral("Recht")).AsInteger());
}

void TRechte::TA_RechteAfterPost()
{
    if (loading_ > 0)
        return;
    const QString name = TA_Rechte->FieldByName(QStringLiteral("Name")).AsString();
    const int level = TA_Rechte->FieldByName(QStringLiteral("Recht")).AsInteger();
    // The first menu entry of that command word is raised to at least the level.
    forEachRecord(*TA_MenueOpt, [&] {
        if (TA_MenueOpt->FieldByName(QStringLiteral("Objekt")).AsString().trimmed().compare(name, Qt::CaseInsensitive) != 0)
            return true;
        QList<MenuEntry> one{entryOfRow()};
        menu::raiseFirstEntryRecht(one, name, level);
        if (one[0].recht != TA_MenueOpt->FieldByName(QStringLiteral("Recht")).AsInteger()) {
            TA_MenueOpt->Edit();
            TA_MenueOpt->FieldByName(QStringLiteral("Recht")).SetAsInteger(one[0].recht);
            TA_MenueOpt->Post();
        }
        return false;
    });
    DG_MenueOpt->ReadFromDataSet();
}

void TRechte::CycleRecht()
{
    QTreeWidgetItem* item = TV_Menu->currentItem();
    if (!item || !TA_MenueOpt->Locate(QStringLiteral("Nr"), item->data(0, kNrRole).toInt()))
        return;
    // Levels run 0 to 4 and wrap: 2 becomes 3, 4 becomes 0. The posted value can still change in
    // BeforePost.
    const int recht = TA_MenueOpt->FieldByName(QStringLiteral("Recht")).AsInteger();
    TA_MenueOpt->Edit();
    TA_MenueOpt->FieldByName(QStringLiteral("Recht")).SetAsInteger((recht + 1) % 5);
    TA_MenueOpt->Post();
    DG_MenueOpt->ReadFromDataSet();
}

void TRechte::CycleRightsRow()
{
    if (!TA_Rechte->Active() || TA_Rechte->IsEmpty())
        return;
    // Posting runs TA_RechteAfterPost, which may raise the level of the first entry with this
    // command word.
    const int recht = TA_Rechte->FieldByName(QStringLiteral("Recht")).AsInteger();
    if (!isEditing(TA_Rechte))
        TA_Rechte->Edit();
    TA_Rechte->FieldByName(QStringLiteral("Recht")).SetAsInteger((recht + 1) % 5);
    TA_Rechte->Post();
}

// The menu tree is what the group's menu stores: an entry is added where the level allows an insert, deleted
// where it allows a delete and moved where it allows a change; elsewhere the tree stays as it is.
QTreeWidgetItem* TRechte::AddEntry(bool asChild)
{
    // Returns nullptr when the form allows no insert.
    if (!table::formAllowsWrite(this, data::WriteKind::Insert))
        return nullptr;
    if (isEditing(TA_MenueOpt))
        TA_MenueOpt->Post();
    // The new Nr is one more than the highest in the tree: Nr 0, 1 and 4 give 5; an empty tree
    // gives 0.
    int nr = 0;
    for (QTreeWidgetItemIterator it(TV_Menu); *it; ++it)
        nr = std::max(nr, (*it)->data(0, kNrRole).toInt() + 1);
    const QString caption = asChild ? sTranslate(QStringLiteral("Untermenü"), QStringLiteral("sRechte_587"))
                                    : sTranslate(QStringLiteral("Menü"), QStringLiteral("sRechte_589"));
    // The row and item are added with loading raised, so neither BeforePost nor the tree signals
    // act on them.
    ++loading_;
    TA_MenueOpt->AppendRecord({nr, caption, QString(), QString(), 0, QString(), QString(), QString(), QString(),
                               QString(), -1});
    QTreeWidgetItem* item = newNode(nr, caption, 0);
    QTreeWidgetItem* selected = TV_Menu->currentItem();
    // With asChild and a selection the entry becomes its last child; a selected child gets a
    // sibling at the end of its parent; otherwise the entry goes to the end of the top level.
    if (asChild && selected) {
        selected->addChild(item);
        selected->setExpanded(true);
    } else if (selected && selected->parent()) {
        selected->parent()->addChild(item);
    } else {
        TV_Menu->addTopLevelItem(item);
    }
    TV_Menu->setCurrentItem(item);
    --loading_;
    selectNode(item);
    MarkChanged();
    // In-place renaming only starts when the tree can be seen.
    if (TV_Menu->isVisible())
        TV_Menu->editItem(item);
    return item;
}

void TRechte::DeleteEntry()
{
    QTreeWidgetItem* item = TV_Menu->currentItem();
    if (!item || !table::formAllowsWrite(this, data::WriteKind::Delete))
        return;
    // An open edit of the current entry is cancelled, not posted, since its row is about to go.
    if (isEditing(TA_MenueOpt))
        TA_MenueOpt->Cancel();
    ++loading_;
    // Children are deleted before their parent, so every row of the subtree goes; deleting the
    // item removes the child items with it.
    const std::function<void(QTreeWidgetItem*)> drop = [&](QTreeWidgetItem* node) {
        for (int i = 0; i < node->childCount(); ++i)
            drop(node->child(i));
        if (TA_MenueOpt->Locate(QStringLiteral("Nr"), node->data(0, kNrRole).toInt()))
            TA_MenueOpt->Delete();
    };
    drop(item);
    delete item;
    --loading_;
    MarkChanged();
    // The tree has chosen another current item; its row is located for the sheet.
    selectNode(TV_Menu->currentItem());
}

void TRechte::MoveNode(QTreeWidgetItem* node, QTreeWidgetItem* target, bool asChild)
{
    // Nothing is moved when the form allows no change, without a node or target, or onto the node
    // itself.
    if (!node || !target || node == target || !table::formAllowsWrite(this, data::WriteKind::Edit))
        return;
    // A node is never moved into its own subtree.
    for (QTreeWidgetItem* p = target; p; p = p->parent())
        if (p == node)
            return;
    ++loading_;
    QTreeWidgetItem* from = node->parent();
    // The node is taken out first; the target's index is read afterwards, so moving among siblings
    // lands right: with A, B, C, moving C before A takes C, then inserts it at A's index 0, giving
    // C, A, B.
    QTreeWidgetItem* taken = from ? from->takeChild(from->indexOfChild(node))
                                  : TV_Menu->takeTopLevelItem(TV_Menu->indexOfTopLevelItem(node));
    if (asChild) {
        // As a child the node becomes the target's first child; otherwise it goes just before the
        // target.
        target->insertChild(0, taken);
        target->setExpanded(true);
    } else if (QTreeWidgetItem* parent = target->parent()) {
        parent->insertChild(parent->indexOfChild(target), taken);
    } else {
        TV_Menu->insertTopLevelItem(TV_Menu->indexOfTopLevelItem(target), taken);
    }
    taken->setExpanded(true);
    TV_Menu->setCurrentItem(taken);
    --loading_;
    MarkChanged();
}

bool TRechte::eventFilter(QObject* watched, QEvent* e)
{
    // Keys typed into a caption being edited go to its editor, not to the tree.
    if (watched == TV_Menu && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        // Space cycles the current entry's level, Insert adds an entry (with Ctrl as a child of
        // the current one), Ctrl+Delete deletes the current entry and its subtree.
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        if (key->key() == Qt::Key_Space) {
            controls::runGuarded([this] { CycleRecht(); });
            return true;
        }
        if (key->key() == Qt::Key_Insert) {
            controls::runGuarded([this, ctrl] { AddEntry(ctrl); });
            return true;
        }
        if (key->key() == Qt::Key_Delete && ctrl) {
            controls::runGuarded([this] { DeleteEntry(); });
            return true;
        }
    }
    if (watched == TV_Menu->viewport() && e->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(e);
        // The dragged node is the current item, the target the item under the cursor; Ctrl makes
        // it a child of the target, otherwise it goes before it.
        QTreeWidgetItem* target = TV_Menu->itemAt(drop->position().toPoint());
        QTreeWidgetItem* node = TV_Menu->currentItem();
        const bool ctrl = drop->modifiers() & Qt::ControlModifier;
        controls::runGuarded([&] { MoveNode(node, target, ctrl); });
        // The view must not move or copy the item itself.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        return true;
    }
    // Space in the first column of the rights grid, while no editor is open, cycles that row's
    // level.
    if (watched == GR_Rechte && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space
        && GR_Rechte->SelectedIndex() == 0 && !GR_Rechte->EditorShown()) {
        controls::runGuarded([this] { CycleRightsRow(); });
        return true;
    }
    if (watched == GR_User && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        // Ctrl+Delete in the operator grid deletes the current operator.
        if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
            controls::runGuarded([this] { DeleteOperator(); });
            return true;
        }
    }
    return TsForm::eventFilter(watched, e);
}

// --- Saving a group ----------------------------------------------------------------------------------------------

void TRechte::TA_MenuesBeforePost()
{
    // InsertGroup's new row is stored with the copied texts as given, not rebuilt from the memory
    // tables.
    if (insertingGroup_)
        return;
    // The memory tables are posted first, so the texts built below hold their last edits.
    postPending();
    const QStringList settings = StoreSettingsSheet(menu::splitLines(TA_Menues->FieldByName(QStringLiteral("EINSTELLUNG")).AsString()));
    TA_Menues->FieldByName(QStringLiteral("EINSTELLUNG")).SetAsString(menu::joinLines(settings));
    QStringList text = BuildMenuText();
    // The toolbar part is written back as it was loaded.
    text << QStringLiteral("[SYMBOLLEISTE]") << toolbarLines_;
    TA_Menues->FieldByName(QStringLiteral("MENUEMEMO")).SetAsString(menu::joinLines(text));
}

QStringList TRechte::groupNames()
{
    TsDatabase* db = TA_Menues->GetDatabase();
    if (!db)
        return {};
    // One row with the names of this program's groups joined by '|'; they are trimmed and sorted,
    // so the last one is what a new name follows on. No database gives an empty list.
    const QVariantList row = db->SelectRow(QStringLiteral("select list(Gruppe, '|') from Menues where Programm = :Programm"),
                                           {{QStringLiteral("Programm"), setting("ProgName")}});
    QStringList names;
    if (!row.isEmpty())
        for (const QString& n : row[0].toString().split(u'|', Qt::SkipEmptyParts))
            names << n.trimmed();
    names.sort();
    return names;
}

QStringList TRechte::groupOperators(const QString& group)
{
    TsDatabase* db = TA_Menues->GetDatabase();
    if (!db)
        return {};
    // The group is compared in upper case, trimmed.
    const QVariantList row = db->SelectRow(
        QStringLiteral("select list(trim(BEDIENERNR), '|') from USERTABLE where PROGRAMM = :Programm and upper(GRUPPE) = :Gruppe"),
        {{QStringLiteral("Programm"), setting("ProgName")}, {QStringLiteral("Gruppe"), group.trimmed().toUpper()}});
    QStringList names = row.isEmpty() ? QStringList{} : row[0].toString().split(u'|', Qt::SkipEmptyParts);
    names.sort();
    return names;
}

void TRechte::InsertGroup()
{
    // Unsaved changes of the current group are dealt with first; refusing ends the insert.
    if (!AskSaveChanges(*TA_Menues))
        return;
    const bool hasRow = !TA_Menues->IsEmpty();
    // The new group starts as a copy of the current one's menu and settings text.
    const QString current = hasRow ? TA_Menues->FieldByName(QStringLiteral("GRUPPE")).AsString().trimmed() : QString();
    const QString memo = hasRow ? TA_Menues->FieldByName(QStringLiteral("MENUEMEMO")).AsString() : QString();
    const QString einstellung = hasRow ? TA_Menues->FieldByName(QStringLiteral("EINSTELLUNG")).AsString() : QString();
    const QStringList names = groupNames();
    const QString proposal = proposedGroupName(names.isEmpty() ? QString() : names.last());
    const std::optional<QString> answer =
        InputQuery ? InputQuery(sTranslate(QStringLiteral("Neue Gruppe einfügen"), QStringLiteral("sRechte_714")),
                                sTranslateFmt(QStringLiteral("Gruppe:%s kopieren"), QStringLiteral("sRechte_715"), {current}),
                                proposal)
                   : std::nullopt;
    if (!answer)
        return;
    // The answer is trimmed and upper-cased; cancelling or an empty answer inserts nothing.
    const QString name = answer->trimmed().toUpper();
    if (name.isEmpty())
        return;
    if (names.contains(name)) {
        sMessageDlg(QStringLiteral("!"), windowTitle(), QStringLiteral("Gruppe '%s' existiert bereits."),
                    QStringLiteral("sRechte_840"), {name});
        return;
    }
    // Both flags keep BeforePost from rebuilding the texts and AfterScroll from reloading during
    // the append; the guard resets them if the append throws.
    insertingGroup_ = true;
    ++loading_;
    auto done = qScopeGuard([this] {
        insertingGroup_ = false;
        --loading_;
    });
    appendWritten(*TA_Menues, {{QStringLiteral("PROGRAMM"), setting("ProgName")},
                               {QStringLiteral("GRUPPE"), name},
                               {QStringLiteral("MENUEMEMO"), memo},
                               {QStringLiteral("EINSTELLUNG"), einstellung}});
    TA_Menues->Locate(QStringLiteral("GRUPPE"), name);
    // On success the flags are reset by hand before LoadGroupMenu, which must run with the counter
    // back at its former value.
    done.dismiss();
    insertingGroup_ = false;
    --loading_;
    LoadGroupMenu();
    fillGroupCombo();
}

void TRechte::DeleteGroup()
{
    if (TA_Menues->IsEmpty())
        return;
    const QString group = TA_Menues->FieldByName(QStringLiteral("GRUPPE")).AsString().trimmed();
    // ADMIN, in any case, is never deleted.
    if (group.compare(kAdmin, Qt::CaseInsensitive) == 0) {
        sMessageDlg(QStringLiteral("!"), QStringLiteral("Gruppenrechte"),
                    QStringLiteral("Menü und Rechte von \"ADMIN\" können nicht gelöscht werden !"),
                    QStringLiteral("srechte_778"), {});
        return;
    }
    // Operators that stay in the group log on with the default menu afterwards: the question names them.
    const QStringList members = groupOperators(group);
    const int answer =
        members.isEmpty()
            ? sMessageDlg(QStringLiteral("?_JN"), QStringLiteral("Gruppenrechte"),
                          QStringLiteral("Menü und Rechte von \"%s\" löschen ?"), QStringLiteral("srechte_782"), {group})
            : sMessageDlg(QStringLiteral("?_JN"), QStringLiteral("Gruppenrechte"),
                          QStringLiteral("Menü und Rechte von \"%s\" löschen ?\r\n\r\nDie Bediener dieser Gruppe (%s) "
                                         "erhalten danach das Standardmenü, ihre Einschränkungen entfallen."),
                          QStringLiteral("srechte_783"), {group, members.join(QStringLiteral(", "))});
    // Anything but Yes keeps the group.
    if (answer != mrYes)
        return;
    if (isEditing(TA_Menues)) {
        // The counter keeps AfterCancel from reloading the group that is about to be deleted.
        ++loading_;
        TA_Menues->Cancel();
        --loading_;
    }
    TA_Menues->Delete();
    fillGroupCombo();
}

void TRechte::BT_SymbolClick()
{
    if (TA_MenueOpt->IsEmpty() || !SymbolDialog)
        return;
    const TField& symbol = TA_MenueOpt->FieldByName(QStringLiteral("Symbol"));
    // The dialog opens on the entry's symbol, or -1 when it has none.
    const std::optional<int> chosen = SymbolDialog(symbol.IsNull() ? -1 : symbol.AsInteger());
    if (!chosen)
        return;
    if (!isEditing(TA_MenueOpt))
        TA_MenueOpt->Edit();
    TA_MenueOpt->FieldByName(QStringLiteral("Symbol")).SetAsInteger(*chosen);
    TA_MenueOpt->Post();
    DG_MenueOpt->ReadFromDataSet();
}

void TRechte::PC_RechteChange()
{
    // Switching the rights pages posts the memory tables' edits, so the group row holds them.
    if (loading_ == 0)
        postPending();
}

void TRechte::PC_MainChange()
{
    // Groups may have been added or deleted, so the group choice of the operator page is refilled.
    if (loading_ == 0)
        fillGroupCombo();
}

// --- Closing -----------------------------------------------------------------------------------------------------

bool TRechte::FormCloseQuery()
{
    // Stays false unless both questions allow closing; the memory tables are posted first, so the
    // group question sees their edits.
    bool mayClose = false;
    controls::runGuarded([this, &mayClose] {
        if (isEditing(TA_Menues))
            postPending();
        mayClose = AskSaveChanges(*TA_Menues) && AskSaveChanges(*TA_Usertable);
    });
    return mayClose;
}

bool TRechte::MayLeaveRow(TDataSet& table, int row)
{
    // No question when loading, when the table is closed, when the row does not change, or when
    // nothing is being edited.
    if (loading_ > 0 || !table.Active() || row == table.CurrentPosition() || !isEditing(&table))
        return true;
    bool mayLeave = false;
    controls::runGuarded([this, &table, &mayLeave] {
        // For the group table the memory tables are posted first, so their edits are part of what
        // is asked about.
        if (&table == TA_Menues)
            postPending();
        mayLeave = AskSaveChanges(table);
    });
    return mayLeave;
}

void TRechte::closeEvent(QCloseEvent* e)
{
    // A refused close keeps the form open.
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    TsForm::closeEvent(e);
}

void registerRightsForm()
{
    // Runs once: loads the form's design resources and registers the factory under the name
    // TRechte; later calls do nothing.
    static const bool done = [] {
        initRightsDesigns();
        forms::registerFormClass(QStringLiteral("TRechte"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TRechte>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::rights
