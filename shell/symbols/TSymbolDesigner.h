#pragma once
// "Symbolleiste-Designer": the toolbar of the logged-on operator's group. The menu tree on the left, the toolbar's
// positions on the right; buttons add, remove and move rows, "Standardleiste" resets to the built-in buttons and
// "Neuer Trenner" appends a separator. Saving rewrites the [SYMBOLLEISTE] section of the group's menu text
// (MENUES.MENUEMEMO) and makes the main window rebuild its toolbar.
#include "framework/forms/TsForm.h"
#include "shell/symbols/ToolbarDesign.h"

#include <QIcon>
#include <functional>

class QAbstractButton;
class QMenuBar;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TDataSource;
class TMemTable;

namespace vamo::grid {
class TsNavBar;
}

namespace vamo::shell::symbols {

// What the designer reads of the main window: its menu, its toolbar and the toolbar's pictures, and whom it tells
// to rebuild the toolbar.
struct ToolbarHost {
    QMenuBar* menuBar = nullptr;
    QToolBar* toolBar = nullptr;
    std::function<QIcon(int index)> icon;
    QObject* mainWindow = nullptr;
};

// The running main window as host (empty when there is none).
ToolbarHost mainWindowHost();

class TSymbolDesigner : public forms::TsForm {
    Q_OBJECT
public:
    explicit TSymbolDesigner(QWidget* owner = nullptr);
    ~TSymbolDesigner() override;

    QTreeWidget* TV_Menu = nullptr;
    QTreeWidget* LV_Toolbar = nullptr;
    QAbstractButton *BT_Right = nullptr, *BT_RightAll = nullptr, *BT_Left = nullptr, *BT_LeftAll = nullptr;
    QAbstractButton *BT_Top = nullptr, *BT_Bottom = nullptr, *BT_Standard = nullptr, *BT_AddTrenner = nullptr;
    grid::TsNavBar* NB_1 = nullptr;
    TMemTable* TA_Mem = nullptr;
    TDataSource* DS_Mem = nullptr;

    // The main window by default; tests give their own before the form is initialised.
    ToolbarHost Host;
    // Stores the toolbar rows into the group's MENUEMEMO, changing only its toolbar section (default: the client
    // database's MENUES row of the settings ProgName and Gruppe; a group without stored text starts from the menu
    // it logged on with).
    std::function<void(const QList<menu::ToolbarRow>& rows, const QStringList& menuAtLogon)> StoreToolbar;

    void FormInit() override;
    void SaveToolbar();
    const ToolbarDesign& design() const { return design_; }

    void BT_RightClick();
    void BT_RightAllClick();
    void BT_LeftClick();
    void BT_LeftAllClick();
    void BT_TopClick();
    void BT_BottomClick();
    void BT_StandardClick();
    void BT_AddTrennerClick();

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void fillTree();
    void fillFromToolbar(bool builtInOnly);
    void showRows(int current, const std::vector<int>& selected = {});
    void markChanged();
    // Whether the form's level allows the toolbar to be changed (the change rewrites the group's stored menu).
    bool mayChange() const;
    std::vector<DesignRow> selectedNodeRows() const;
    std::vector<int> selectedRows() const;
    DesignRow rowOfNode(const QTreeWidgetItem* node) const;
    void addSelected(int before, const char* emptyKey);
    bool dropOn(QObject* target, QDropEvent* e);

    ToolbarDesign design_;
    bool refilling_ = false;
};

void registerSymbolDesignerForm();

} // namespace vamo::shell::symbols
