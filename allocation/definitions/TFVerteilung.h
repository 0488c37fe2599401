#pragma once
// TFVerteilung ("Verteilung") and TFUmlage ("Umlage"): the distribution and apportionment definitions (K_VERRECH
// kinds "V" and "U") with their distribution rows (K_VERTEIL). The header names the definition, its sub-kind and
// its cost assignment; a page without tabs shows what the sub-kind needs: fixed values or percentages per
// receiving account, the activity types with quantities of the start account, the reference ranges, or the
// reference table. The rows are kept for the sub-kinds F, P and K and saved after the definition. Opened from the
// menu, and modally (start value "verrechnr=<n>", "ktnr=<account>") from the allocation row editor and the
// account-assignment keys; the return value is the number of the definition current at closing.
#include "allocation/definitions/DistributionKinds.h"
#include "framework/forms/TsForm.h"

#include <memory>
#include <optional>

class QCloseEvent;
class QLabel;
class QStatusBar;
class QTabWidget;
class TDataSource;
class TMemTable;
class TsCustomEdit;
class TsEdit;
class TsTable;

namespace vamo::grid {
class TsGrid;
class TsNavBar;
} // namespace vamo::grid

class TsTransaction;


namespace vamo::table {
class RowSave;
}

namespace vamo::allocation {


class TFVerteilung : public forms::TsForm {
    Q_OBJECT
public:
    explicit TFVerteilung(QWidget* owner = nullptr);
    ~TFVerteilung() override;

    void FormInit() override;

    grid::TsNavBar* pNavBar1 = nullptr;
    QLabel* LA_Verrechnr = nullptr;
    TsEdit* ED_Verrechnr = nullptr;
    TsEdit* ED_Bezeich = nullptr;
    TsEdit* ED_Verteilerart = nullptr;
    TsEdit* ED_Zuord = nullptr;
    QLabel* LA_Sendekoart = nullptr;
    TsEdit* ED_Sendekoart = nullptr;
    QTabWidget* PC_Mengen = nullptr;
    QWidget* TS_Festwerte = nullptr;
    QWidget* TS_Leistung = nullptr;
    QWidget* TS_Bereiche = nullptr;
    QWidget* TS_ReferenzTabelle = nullptr;
    QLabel* LA_Festwerte = nullptr;
    QLabel* Label2 = nullptr;
    TsEdit* ED_Refleistnr = nullptr;
    grid::TsGrid* GR_Festwerte = nullptr;
    grid::TsGrid* GR_Leistung = nullptr;
    TsEdit* ED_refkst1 = nullptr;
    TsEdit* ED_KZREFKST1 = nullptr;
    TsEdit* ED_refktr1 = nullptr;
    TsEdit* ED_KZREFKTR1 = nullptr;
    TsEdit* ED_REFKOART1 = nullptr;
    TsEdit* ED_RefKoart = nullptr;
    grid::TsGrid* GR_Referenz = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    TsTable* TA_Verrech = nullptr;
    TDataSource* DS_Verrech = nullptr;
    TMemTable* TA_Verteil = nullptr;
    TDataSource* DS_Verteil = nullptr;
    TMemTable* TA_CpyVerteil = nullptr;
    TMemTable* TA_Leistung = nullptr;
    TDataSource* DS_Leistung = nullptr;

    const DistributionVariant& Variant() const;
    // The current definition changed (scroll, kind list, activity selection, cancel): page, activity list,
    // distribution rows when another definition is shown, status bar.
    void RecordChanged();
    // The selection editor for the reference-selection edit; on OK the definition takes the new selection.
    void EditSelectionOf(TsEdit* edit);
    // Navigation-bar actions of the form.
    void InsertDefinition();
    void CopyDefinition();
    void DeleteDefinition();
    // Ctrl+Del in a grid of distribution rows: the current row goes (a row not yet posted is given up).
    void DeleteRow();
    // The number of the distribution rows shown (VERTEILNR of the definition they belong to).
    std::optional<int> LoadedDistribution() const { return loadedVerteilnr_; }

protected:
    QByteArray builtInDesign() const override;
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
    void closeEvent(QCloseEvent* e) override;

private:
    void setupGrid(grid::TsGrid* grid);
    void gridKey(grid::TsGrid& grid, int& key, Qt::KeyboardModifiers modifiers);
    void loadActivities();
    void loadDistributionRows();
    void beforeDefinitionPost();
    void afterDefinitionPost();
    // Writes the distribution rows of the definition in the transaction of its save (numbered 1..n): the rows
    // that differ from the rows as read.
    void writeDistributionRows(TsTransaction& tr, int verteilnr);
    // Refuses the rows' save (EAbort) unless the form's level allows what it does to the stored rows: fewer rows
    // delete receivers, more insert them, any write changes the definition.
    void requireRowWrites();
    // Ends the save's transaction without committing and detaches it from the definitions.
    void dropSave();
    void beforeRowPost();
    // Posts the row being edited (a row without account may be dropped instead).
    void postRow();
    // Puts the definition into edit (taking its lock) before a row changes; an Abort when that is refused or,
    // `onCurrentRow`, when the current row went as the rows were read again.
    void touchDefinition(bool onCurrentRow = true);
    // The definition's edit took the lock: the rows another operator saved since they were read are shown (rows
    // changed here stay as typed).
    void readOthersRows();
    // The definition could not be edited (its lock is held by another operator): the value typed into a row's
    // cell is dropped with its editor.
    void dropTypedValue();
    void updateStatusBar();
    int currentVerteilnr() const;
    QString currentNumber() const;
    bool editing() const;

    QString startKtnr_;
    std::optional<int> loadedVerteilnr_;
    bool attached_ = false;
    bool reloadRows_ = true;
    bool currentRowGone_ = false; // the rows read again no longer hold the current row
    bool rowsQuiet_ = false; // the rows are loaded or numbered for the save: no change of the definition
    // The definition and its distribution rows are saved in one transaction.
    std::unique_ptr<table::RowSave> save_;
};

// The apportionment definitions: the same form for kind "U".
class TFUmlage : public TFVerteilung {
    Q_OBJECT
public:
    using TFVerteilung::TFVerteilung;
};

// Registers the form classes "TFVerteilung" and "TFUmlage" with their built-in design.
void registerDistributionForms();

} // namespace vamo::allocation
