#pragma once
// TKFBAB: the lines of one cost allocation sheet list at a time (table K_BAB, record kind "listennr") on the
// master-data pattern; the cost types of a line (moved between the line's grid and the cost types the list still
// has free), its surcharges per account and its reference ranges; the lines and their details saved together;
// printing of the list; the list administration.
#include "allocation/bab/BabLineStore.h"
#include "framework/table/RowDelete.h"
#include "allocation/bab/BabRules.h"
#include "masterdata/pattern/TMasterForm.h"

#include <QPoint>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QMimeData;
class QWidget;
class TField;
class TMemTable;
class TsText;

namespace vamo::allocation {

class TKFBAB : public masterdata::TMasterForm {
    Q_OBJECT
public:
    explicit TKFBAB(QWidget* owner = nullptr);
    ~TKFBAB() override;

    // --- Components of the design
    TsTable* TA_BAB = nullptr;
    TDataSource* DS_BAB = nullptr;
    grid::TsNavBar* NV_BAB = nullptr;
    forms::TTabControlWidget* TC_1 = nullptr;
    QTabWidget* PG_0 = nullptr;
    QTabWidget* PG_1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    TsEdit* ED_Filter = nullptr;
    grid::TsGrid* GR_Auswahl = nullptr;
    TsEdit* ED_Listennr = nullptr;
    QAbstractButton* SpeedButton1 = nullptr;
    TsEdit* ED_BABNr = nullptr;
    TsEdit* ED_Bez1 = nullptr;
    TsEdit* ED_KZSummen = nullptr;
    TsEdit* ED_KZZUSCHL = nullptr;
    TsEdit* ED_KZKSTKTR = nullptr;
    TsEdit* ED_KZLEERZEIL = nullptr;
    TsEdit* ED_Zuord = nullptr;
    TsEdit* ED_ZuschBAB = nullptr;
    TsEdit* ED_BABZUSCHL = nullptr;
    TsEdit* ED_ZuschVerrNr = nullptr;
    TsEdit* ED_FktZeile1 = nullptr;
    TsEdit* ED_FktZeile2 = nullptr;
    TsText* CT_Zuschl1 = nullptr;
    TsText* CT_BABZUSCHL = nullptr;
    TsText* CT_FktZeile1 = nullptr;
    TsText* CT_FktZeile2 = nullptr;
    QWidget* TS_Stamm = nullptr;
    QWidget* TS_Koart = nullptr;
    QWidget* TS_Zuschlag = nullptr;
    QWidget* TS_Referenz = nullptr;
    QWidget* PAN_Koart = nullptr;
    QWidget* PAN_Bereiche = nullptr;
    QWidget* PAN_RestKoart = nullptr;
    TMemTable* TA_Koart = nullptr;
    TMemTable* TA_CpyKoart = nullptr;
    TMemTable* TA_RestKoart = nullptr;
    TMemTable* TA_Babzu = nullptr;
    TMemTable* TA_CpyBabzu = nullptr;
    grid::TsGrid* GR_Koart = nullptr;
    grid::TsGrid* GR_RestKoart = nullptr;
    grid::TsGrid* GR_Zusch = nullptr;
    grid::TsNavBar* NV_Anlagen = nullptr;
    QAbstractButton* SB_Open = nullptr;
    QAbstractButton* SB_Add = nullptr;
    QAbstractButton* SB_Delete = nullptr;
    TsEdit* ED_refkst = nullptr;
    TsEdit* ED_refktr1 = nullptr;
    TsEdit* ED_REFKOART = nullptr;

    // --- State
    int ListNumber() const { return list_; }
    const QString& ListKind() const { return kind_; }
    bool Kind2() const { return kind_ == QLatin1String("2"); }
    int RestLoadedList() const { return restList_; }
    // The statements the last save of a line's details ran.
    int LastSaveStatements() const { return lastSaveStatements_; }

    // --- Handlers
    void FillListCombo();
    void ED_ListennrChange();
    void LoadCostTypes();
    void LoadAvailableCostTypes();
    void LoadSurcharges();
    void SB_OpenClick();
    // Moves the selected (or current) cost types between the two grids.
    void AddCostTypes();
    void RemoveCostTypes();
    void SortGrid(grid::TsGrid& grid, TMemTable& table, int viewColumn);
    // Drag and drop between the two grids: what a drag from a grid carries, and whether a grid takes a drop of it
    // (the line's grid only from the free ones and back).
    QMimeData* DragData(grid::TsGrid& from) const;
    bool AcceptsDrop(grid::TsGrid& target, const QMimeData* data) const;
    void ED_KZChange();
    void ED_KZKSTKTRExit();
    void EditReference(TsEdit& edit, QChar accountKind);
    bab::TabColour TabColourOf(int tab) const;
    void Print(const QString& menuCaption);
    void SpeedButton1Click();
    void CopyLine();

    // The list administration (modal); without one the button is disabled.
    std::function<void(QWidget*)> openListAdministration;
    // The selection editor's call (replaceable by tests).
    std::function<std::optional<QString>(QWidget*, QChar, const QString&)> editSelection;

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
    void FormInit() override;
    void LoadDetails() override;
    void afterRecordDisplay() override;
    void insertDefaults() override;
    void setExtraReportVars(QStringList& list) override;
    QStringList extraReportVarNames() const override;
    void navBarClick(const QString& word, bool& ok) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void markEdited();
    void afterPost();
    void applyEnabling(const QString& level, const QString& surcharge);
    QString currentLevel() const;
    QString currentSurcharge() const;
    // The lists bound to the line's code columns.
    std::vector<TsEdit*> codeLists() const;
    void showStoredCode(TsEdit& list);
    static QString shownCode(const TsEdit& list, const TField& field);
    std::vector<int> selectedRecNos(grid::TsGrid& grid) const;
    void moveRows(TMemTable& from, TMemTable& to, grid::TsGrid& fromGrid, bool toLine);
    void snapshot(TMemTable& from, TMemTable& to);
    // The surcharge row's KTNRBEZ: the name of its account.
    void showSurchargeAccountName();
    void showTab2Page();

    int list_ = 0;
    QString kind_;
    int restList_ = -1;
    bool loading_ = false;
    bool inEnabling_ = false;
    QString lastKstKtr_;
    std::unique_ptr<table::RowDelete> lineDelete_;
    int lastSaveStatements_ = 0;
    QPoint dragStart_;
    grid::TsGrid* dragFrom_ = nullptr;
};

// Registers the form classes of the cost allocation sheet ("TKFBAB", "TKFKALK") and their designs.
void registerBabForms();

} // namespace vamo::allocation
