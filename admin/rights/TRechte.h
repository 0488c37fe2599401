#pragma once
// The rights administration "TRechte": per operator group of the program (MENUES) its menu tree, the sheet of
// the selected menu entry, the rights grid and the group settings; and the program's operators (USERTABLE) with
// their operator files. A group's menu, rights and settings are edited in memory tables and written into
// MENUEMEMO and EINSTELLUNG when the group row is saved. On destruction the logged-on operator's group, menu,
// settings and operator file are read again and the main window reloads its language and menu.
#include "admin/menu/MenuText.h"
#include "admin/menu/RightsList.h"
#include "framework/forms/TsForm.h"

#include <QStringList>
#include <functional>
#include <optional>

class QCloseEvent;
class QTreeWidget;
class QTreeWidgetItem;
class QTabWidget;
class TDataSet;
class TDataSource;
class TMemTable;
class TkbmMemTable;
class TsEdit;
class TsTable;
class TsText;

namespace vamo::grid {
class TsDatagrid;
class TsGrid;
class TsNavBar;
} // namespace vamo::grid

namespace vamo::rights {

class TRechte : public forms::TsForm {
    Q_OBJECT
public:
    explicit TRechte(QWidget* owner = nullptr);
    ~TRechte() override;

    // Opens the groups and operators of the program, fills the pick lists and loads the logged-on operator's group.
    void FormInit() override;

    // The input dialog ("Neue Gruppe einfügen", "Neuen Bediener einfügen"): the answer, nothing when cancelled.
    // By default the platform's input dialog; tests answer here.
    std::function<std::optional<QString>(const QString& caption, const QString& prompt, const QString& value)> InputQuery;
    // The symbol dialog: the chosen picture index for a preselected one (-1 for none), nothing when cancelled.
    std::function<std::optional<int>(int preselected)> SymbolDialog;

    // Components of the design.
    QTabWidget* PC_Main = nullptr;
    QTabWidget* PC_Rechte = nullptr;
    TsTable* TA_Menues = nullptr;
    TDataSource* DS_Menues = nullptr;
    TsTable* TA_Usertable = nullptr;
    TDataSource* DS_Usertable = nullptr;
    TDataSource* DS_MenueOpt = nullptr;
    TkbmMemTable* TA_MenueOpt = nullptr;
    TkbmMemTable* TA_Rechte = nullptr;
    TkbmMemTable* TA_MenuEinstell = nullptr;
    grid::TsNavBar* NB_Menues = nullptr;
    grid::TsNavBar* NB_Usertable = nullptr;
    grid::TsGrid* GR_Menues = nullptr;
    grid::TsGrid* GR_Rechte = nullptr;
    grid::TsGrid* GR_User = nullptr;
    grid::TsDatagrid* DG_MenueOpt = nullptr;
    grid::TsDatagrid* DG_GrpRechte = nullptr;
    QTreeWidget* TV_Menu = nullptr;
    QWidget* BT_Symbol = nullptr;
    TsText* ED_BedienerNr2 = nullptr;
    TsEdit* ED_Bedienername2 = nullptr;
    TsEdit* ED_Passwort2 = nullptr;
    TsEdit* CB_Gruppe2 = nullptr;
    TsEdit* CB_Sprache2 = nullptr;

    // --- Menu of the group being edited
    // Fills the tree and TA_MenueOpt from menu entries (each entry's index becomes its Nr).
    void ParseMenu(const QList<menu::MenuEntry>& entries);
    // The group's menu text without its toolbar section: [MENUE] in tree order, a blank line, [RECHTE].
    QStringList BuildMenuText();
    // The entries in tree order, each with its tree depth as level.
    QList<menu::MenuEntry> TreeEntries();
    // Loads the current group row into the tree, the sheets and the rights grid.
    void LoadGroupMenu();
    // Puts the group row into edit so that the navigation bar offers saving (not while loading).
    void MarkChanged();

    // Tree operations (also the keys Ins, Ctrl+Ins, Ctrl+Del, Space and dragging).
    QTreeWidgetItem* AddEntry(bool asChild);
    void DeleteEntry();
    void CycleRecht();
    // Moves a node: as the target's first child, or in front of the target.
    void MoveNode(QTreeWidgetItem* node, QTreeWidgetItem* target, bool asChild);
    // The node whose data is the Nr, or nullptr.
    QTreeWidgetItem* NodeOfNr(int nr) const;

    // Rights grid: Space in the name column cycles the current row's level.
    void CycleRightsRow();

    // Groups and operators (the navigation bars' insert and delete).
    void InsertGroup();
    void DeleteGroup();
    void InsertOperator();
    void DeleteOperator();

    // Handlers of the design.
    void BT_OpenmenueClick();
    void BT_SaveMenueClick();
    void SB_SpracheClick();
    void BT_SymbolClick();
    void PC_MainChange();
    void PC_RechteChange();
    void UserChange();
    // Closing is allowed when both tables may be left (save, discard or stay).
    bool FormCloseQuery();
    // Another row of a group or operator list is chosen only when the current row may be left, asked as closing
    // asks (save, discard or stay).
    bool MayLeaveRow(TDataSet& table, int row);

protected:
    void registerHandlers(forms::HandlerTable& handlers) override;
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void wireTables();
    void wireTree();
    void wireSheets();
    void buildMenuSheet();
    void buildSettingsSheet();
    // Builds TA_MenuEinstell from the settings sheet's field names and the group's settings text.
    void LoadSettingsSheet(const QString& text);
    // The settings text with every key of TA_MenuEinstell set to its field's value.
    QStringList StoreSettingsSheet(const QStringList& former);
    void TA_MenuesBeforePost();
    void TA_MenueOptBeforePost();
    void TA_MenueOptAfterPost();
    void TA_RechteAfterPost();
    void TA_UsertableBeforePost();
    void TA_UsertableAfterScroll();
    void postPending();
    void selectNode(QTreeWidgetItem* item);
    void showNodeRecht(QTreeWidgetItem* item, int recht);
    QTreeWidgetItem* newNode(int nr, const QString& caption, int recht);
    menu::MenuEntry entryOfRow() const;
    QList<menu::RightsRow> rightsRows();
    void fillGroupCombo();
    // The numbers of the program's operators in a group, sorted.
    QStringList groupOperators(const QString& group);
    void fillLanguageCombo();
    void refreshLoggedOnOperator();
    // Empties the password edit and forgets that a password was typed.
    void clearPassword();
    QString setting(const char* name) const;
    QString exePath() const;
    // The menu logon gives a group without a text of its own: Design/<ProgName>_Menue.txt (no lines without it).
    QStringList designMenuLines() const;
    QStringList groupNames();

    int loading_ = 0;
    bool insertingGroup_ = false;
    bool insertingOperator_ = false;
    // A password was typed into the password edit since the operator row was loaded or saved. The edit's own
    // modified flag does not serve: leaving the edit reformats its text and clears it.
    bool passwordTyped_ = false;
    QStringList toolbarLines_; // the [SYMBOLLEISTE] lines of the group being edited, kept unchanged
    QStringList settingsKeys_; // the keys of the group settings sheet
};

// Registers the form class "TRechte" and its built-in design.
void registerRightsForm();

} // namespace vamo::rights
