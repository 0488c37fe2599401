#pragma once
// TKSelektion ("Selektion"): edits one reference selection of cost centres (K), cost objects (T), cost types (A)
// or activity types (L) as a list of single values or of ranges, with the lookup of the kind, and builds the
// selection text again on OK. Its callers create it with themselves as owner, set AccountKind and SelectionText,
// show it modally and take the new text from the return value (empty on any other close).
#include "allocation/selection/SelectionText.h"
#include "framework/forms/TsForm.h"

#include <vector>

class QCloseEvent;
class QRadioButton;
class QToolButton;
class TDataSource;
class TMemTable;

namespace vamo::grid {
class TsGrid;
class TsNavBar;
} // namespace vamo::grid

namespace vamo::allocation {

class TKSelektion : public forms::TsForm {
    Q_OBJECT
public:
    explicit TKSelektion(QWidget* owner = nullptr);
    ~TKSelektion() override;

    void FormInit() override;

    grid::TsNavBar* pNavBar1 = nullptr;
    QRadioButton* RB_Alle = nullptr;
    QRadioButton* RB_Einzel = nullptr;
    QRadioButton* RB_Bereich = nullptr;
    QToolButton* SB_Loeschen = nullptr;
    grid::TsGrid* GR_Auswahl = nullptr;
    TMemTable* TA_Auswahl = nullptr;
    TDataSource* DS_Auswahl = nullptr;

    QChar AccountKind = QLatin1Char('K');
    QString SelectionText;

    // Fills the list from SelectionText and chooses the mode.
    void LoadSelection();
    SelectionMode Mode() const;
    // The mode's columns and the grid's state.
    void ApplyMode();
    // The lookup of the kind for the current column; the answer edits the current row (or appends one when the
    // list is empty), or with `newRow` goes into a row added after the list (a blank new row is used as it is).
    void Lookup(bool newRow = false);
    // Down on the last row: a blank row after the list (none while one is blank already).
    void AddRow();
    // "Alle &löschen".
    void ClearList();
    // The selection text of the list and mode (cut at its last whole item when it is too long).
    BuiltSelection BuildSelection();
    std::vector<SelectionRow> Rows();

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void defineFields();
    void appendRow(const SelectionRow& row);
    QString description(const QString& number) const;
    void fillDescription();
    bool blankNewRow();
    bool loading_ = false;
};

// The lookup start lines of a kind: "Return=kstnr=kstnr" and "Dialog=Kst" (K), "ktrnr"/"Ktr" (T),
// "koartnr"/"Koart" (A), "leistnr"/"leistung" (L).
QStringList selectionLookupLines(QChar kind);

void registerSelectionForm();

} // namespace vamo::allocation
