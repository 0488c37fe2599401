#pragma once
// The system settings form "TSystemdaten": the client's settings (FA1.M1, Name=Value lines) as a tree described
// by the system-settings tree file, and as text. Only values that differ from their defaults are stored. A save
// writes M1 and the FA2 record's K3 (the first character of "KALK.EK") in one transaction and then holds the
// text in the list "System".
#include "admin/systemdata/SettingsTree.h"
#include "framework/forms/TsForm.h"

#include <memory>

class QCheckBox;
class QCloseEvent;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TDataSource;
class TsCheck;
class TsEdit;
class TsTable;

namespace vamo::table {
class CallerTransaction;
}
namespace vamo::grid {
class TsNavBar;
}

namespace vamo::systemdata {

class TSystemdaten : public forms::TsForm {
    Q_OBJECT
public:
    explicit TSystemdaten(QWidget* owner = nullptr);
    ~TSystemdaten() override;

    void FormInit() override;

    // Builds the settings and the tree from the tree file and the text view.
    void LoadTree();
    // The tree's values into the text view (FA1 into edit state).
    void WriteValuesToText();
    void UpdateStateImages();

    const SettingsTree& settings() const { return tree_; }
    // The row of the selected node; nullptr for none.
    SettingRow* currentRow();

    // Components of the design.
    TsTable* TA_FA1 = nullptr;
    TDataSource* DS_FA1 = nullptr;
    TsTable* QU_Temp = nullptr;
    grid::TsNavBar* NB_1 = nullptr;
    QWidget* BT_SystemVorgabe = nullptr;
    QTabWidget* PC_1 = nullptr;
    QWidget* TS_Systemdaten = nullptr;
    QWidget* TS_Text = nullptr;
    QTreeWidget* TV_System = nullptr;
    QWidget* PN_1 = nullptr;
    TsEdit* ED_SystemString = nullptr;
    QListWidget* LB_SystemString = nullptr;
    QPlainTextEdit* DT_SystemInfo = nullptr;
    QPlainTextEdit* DT_SystemInfo2 = nullptr;
    QPlainTextEdit* DT_SystemHilfe = nullptr;
    TsCheck* CH_SystemBoolean = nullptr;
    QPlainTextEdit* ME_Text = nullptr;

    // Handlers of the design.
    void PC_1Change();
    void TV_SystemChange();
    void ValueChange(QObject* sender);
    void BT_SystemVorgabeClick();
    void LB_SystemStringDblClick();
    void ME_TextChange();
    void TA_FA1BeforePost();
    void TA_FA1AfterPost();
    void TA_FA1AfterCancel();
    bool FormCloseQuery();

protected:
    void registerHandlers(forms::HandlerTable& handlers) override;
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The FA1 record into edit state (appended when the client has none yet).
    void editRecord();
    // Whether the level lets the settings record be changed (inserted where there is none yet).
    bool recordWritable() const;
    void textFromRecord();
    QStringList textLines() const;
    void setTextLines(const QStringList& lines);
    void rebuildTreeView();
    // Ends a save transaction that was not committed (rolled back).
    void dropPendingSave();

    SettingsTree tree_;
    std::unique_ptr<table::CallerTransaction> pendingSave_;
    QStringList savedLines_;
    bool loading_ = false;
};

// Registers the form class "TSystemdaten" and its built-in design.
void registerSystemdatenForm();

} // namespace vamo::systemdata
