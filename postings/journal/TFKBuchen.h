#pragma once
// TFKBuchen: the journal of cost postings. Seven tabs by origin; on "Manuelle" the operator types postings line by
// line (the keyboard rules and cell checks of KeyRules and CellChecks), the other tabs are read-only and "Externe"
// shows the summary of the imports first. Below the grid the info and balances of the current row and the
// settings (current period, document-number mode). The posting lifecycle itself is JournalData's.
#include "framework/forms/TsForm.h"
#include "postings/journal/CellChecks.h"
#include "postings/journal/JournalData.h"
#include "postings/journal/JournalFormEvents.h"
#include "postings/journal/JournalFormParts.h"
#include "postings/journal/JournalInfo.h"

#include <QHash>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QTabBar;
class QTabWidget;
class QWidget;
class TDataSource;
class TMemTable;
class TsCheck;
class TsEdit;
class TsTable;

namespace vamo::grid {
class TsGrid;
class TsNavBar;
struct TColumnEh;
} // namespace vamo::grid

namespace vamo::postings::journal {

class TFKBuchen : public forms::TsForm {
    Q_OBJECT
    Q_CLASSINFO("FormKey", "TFKBuchen")
public:
    using TsForm::TsForm;
    ~TFKBuchen() override;

    // Components of the design.
    grid::TsNavBar* pNavBar1 = nullptr;
    QLabel* LA_Aktper = nullptr;
    TsCheck* CB_AkJAhr = nullptr;
    TsEdit* ED_Filter = nullptr;
    QWidget* TC_1 = nullptr;
    QTabWidget* PC_1 = nullptr;
    QWidget* TS_Buchen = nullptr;
    QWidget* TS_Extern = nullptr;
    grid::TsGrid* GR_Buchen = nullptr;
    grid::TsGrid* GR_Extern = nullptr;
    QTabWidget* PC_Infos = nullptr;
    QWidget* TS_Info = nullptr;
    QWidget* TS_Saldo = nullptr;
    QWidget* TS_Einstellungen = nullptr;
    grid::TsGrid* sGrid1 = nullptr;
    grid::TsGrid* sGrid2 = nullptr;
    TsEdit* ED_AktPeriode = nullptr;
    TsEdit* ED_BelegErf = nullptr;
    TsTable* TA_Buchen = nullptr;
    TDataSource* DS_Buchen = nullptr;
    TMemTable* TA_Extern = nullptr;
    TMemTable* TA_Info = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* StandardTabellenaufbauladen1 = nullptr;
    QAction* StandardTabellenaufbauladen2 = nullptr;

    void FormCreate() override;
    // Loads the tab flags and opens the tables (at creation when the client is open).
    void LoadData();

    // --- Routines
    QString CurrentOrigin() const;
    void SetPostingMonth();
    bool ValidateRow(bool withMessage);
    void SelectPeriod(int period);
    QString LookupName(const QString& fieldName, const QString& value);
    QString ImportName(int importnr);
    double SumAutoCosts(const QString& column, const QVariant& value, const QString& kind);
    // Rebuilds TA_Info for the page of PC_Infos shown.
    void BuildInfo();
    JournalData& data() { return *data_; }
    const std::array<bool, kTabCount>& tabFlags() const { return flags_; }
    QTabBar* tabBar() const { return tabBar_; }

    // --- Handlers
    void FormShow();
    void FormActivate();
    bool FormCloseQuery();
    void TC_1Change();
    void CB_AkJAhrClick();
    void pNavBar1ButtonClick(QObject* sender, bool& ok);
    void ED_AktPeriodeChange();
    void ED_BelegErfChange();
    void ED_FilterExit();
    void GR_BuchenExit();
    void GR_BuchenDblClick();
    void GR_BuchenTitleClick(int viewColumn);
    void GR_ExternOpen(); // double click or Enter on a summary row
    void StandardTabellenaufbauladen1Click();
    void StandardTabellenaufbauladen2Click();
    // Keys of the postings grid; true when the key was handled.
    bool GR_BuchenKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // Reloads the tab (F5, REFRESH, a tab change).
    void ReloadTab();

protected:
    void registerHandlers(forms::HandlerTable& handlers) override;
    void bindFields(forms::ComponentBinder& binder) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void wireEvents();
    void computeTabFlags();
    void paintTabs();
    void applyTabMode();
    void showAktper();
    void cellCheck(const grid::TColumnEh& column, QString& text, QString& value, bool& useText, bool& handled);
    void decorateCell(const grid::TColumnEh& column, QString& text, QColor& foreground);
    void runLookup(const QString& fieldName);
    void openDropDown();
    void copyFromSnapshot();
    void fillSummary();
    int columnOf(const QString& fieldName) const;
    QString selectedField() const;
    CellCheckContext cellContext();
    template <class F>
    void guarded(F&& work);

    std::unique_ptr<JournalData> data_;
    std::unique_ptr<JournalFormParts> parts_;
    std::unique_ptr<JournalFormEvents> events_; // after parts_: gone before them
    std::array<bool, kTabCount> flags_{};
    QTabBar* tabBar_ = nullptr;
    QHash<QString, QString> names_; // key -> name, until F5
    bool loaded_ = false;
    bool rebuilding_ = false;
};

// Registers the form class "TFKBuchen" and its built-in design.
void registerJournalForm();

} // namespace vamo::postings::journal
