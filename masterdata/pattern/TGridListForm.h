#pragma once
// TGridListForm: the base of the small master lists edited directly in one grid (personnel, groups). A paged
// table read by its default select (all columns of the table, ordered by its key), the grid bound to it, the
// navigation bar (its own insert takes the next number of the table's number range), the filter line whose
// words become a WHERE clause over the grid's columns (bare column names), an optional sort by a title click,
// one status panel with the last change, the grid keys (Esc to the filter, Tab and Shift+Tab to the next and
// previous control) and the save question before closing. A derived form binds its components and calls
// setupGridList in FormCreate.
#include "framework/forms/TsForm.h"
#include "framework/table/WordFilter.h"

#include <QString>
#include <vector>

class QStatusBar;
class TDataSet;
class TsEdit;
class TsTable;
namespace vamo::grid {
class TsGrid;
class TsNavBar;
} // namespace vamo::grid

namespace vamo::masterdata {

struct GridListParts {
    TsTable* table = nullptr;
    grid::TsGrid* grid = nullptr;
    grid::TsNavBar* navBar = nullptr;
    TsEdit* filterEdit = nullptr;
    QStatusBar* statusBar = nullptr;
    bool titleSort = false;     // a title click orders the list by its column
    bool multiSelect = false;   // several rows can be selected
    bool editActions = false;   // cut, copy, paste, delete and select-all in the grid
};

// The select of a grid list: all columns of the table, the filter's condition, ordered by the field.
QString gridListSelect(const QString& tableName, const QString& where, const QString& orderField);
// The columns of the grid bound to a field of the data set, by their bare field names, typed by the field.
std::vector<table::FilterColumn> bareFilterColumns(const grid::TsGrid& grid, const TDataSet& dataSet);
// The status text of a record: "Geändert: " + AENDDATUM + "/" + AENDBED.
QString changedStatusText(const TDataSet& dataSet);

class TGridListForm : public forms::TsForm {
    Q_OBJECT
public:
    explicit TGridListForm(QWidget* owner = nullptr);
    ~TGridListForm() override;

    // The list filter; runs only when the text differs from the text applied last.
    void ApplyFilter();
    void SortByColumn(int viewColumn);
    void RecordDisplay();
    bool FormCloseQuery();
    QString StatusText() const;
    const QString& OrderField() const { return orderField_; }
    // The edit actions of the grid (for the grid's context menu and shortcuts).
    void CopySelection();
    void CutSelection();
    void PasteIntoCell();
    void DeleteCell();
    void SelectAllRows();

protected:
    void setupGridList(const GridListParts& parts);
    const GridListParts& gridList() const { return p_; }
    void FormInit() override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void reopen();
    GridListParts p_;
    QString appliedFilter_;
    QString orderField_;
    table::WordFilter filter_;
};

} // namespace vamo::masterdata
