/*
 * Moves definition sheet rows between a vector and the property-sheet grid's in-memory table.
 * loadSheet hands the rows over as field definitions, expands every tree node and makes a row
 * current. sheetRows reads every row back flat and unfiltered, then restores tree mode, filter and
 * current row. Both switch the table's controls off while scrolling and back on through a scope
 * guard, so an exception midway still re-enables them.
 */
#include "allocation/definitions/SheetGrid.h"

#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsDatagrid.h"

#include <QScopeGuard>

namespace vamo::allocation {

void loadSheet(grid::TsDatagrid& grid, const std::vector<DefinitionSheetRow>& rows, int currentId)
{
    grid.SetFielddefs(definitionSheetFielddefs(rows));
    TMemTable& s = *grid.Sheet();
    s.DisableControls();
    auto restore = qScopeGuard([&] { s.EnableControls(); });
    for (s.First(); !s.Eof(); s.Next())
        if (s.TreeNodeHasChildren() && !s.TreeNodeExpanded())
            s.SetTreeNodeExpanded(true, true);
    s.First();
    if (currentId)
        s.Locate(QStringLiteral("ID"), currentId);
}

std::vector<DefinitionSheetRow> sheetRows(grid::TsDatagrid& grid)
{
    TMemTable& s = *grid.Sheet();
    // A cell still being edited is posted first, so the last typed value is read back.
    if (s.State() == dsEdit || s.State() == dsInsert)
        s.Post();
    std::vector<DefinitionSheetRow> rows;
    const QVariant current = s.IsEmpty() ? QVariant() : s.FieldByName(QStringLiteral("ID")).Value();
    const bool filtered = s.Filtered();
    s.DisableControls();
    auto restore = qScopeGuard([&] {
        s.SetTreeMode(true);
        s.SetFiltered(filtered);
        if (current.isValid())
            s.Locate(QStringLiteral("ID"), current);
        s.EnableControls();
    });
    // Filter and tree mode are lifted so filtered-out and collapsed rows are read too; the guard
    // restores both and relocates the former current ID.
    s.SetFiltered(false);
    s.SetTreeMode(false);
    for (s.First(); !s.Eof(); s.Next()) {
        DefinitionSheetRow r;
        r.id = s.FieldByName(QStringLiteral("ID")).AsInteger();
        r.parent = s.FieldByName(QStringLiteral("Parent")).AsInteger();
        r.text = s.FieldByName(QStringLiteral("Bezeichnung")).AsString();
        r.value = s.FieldByName(QStringLiteral("Wert")).AsString();
        r.field = s.FieldByName(QStringLiteral("Feldname")).AsString().trimmed();
        r.button = s.FieldByName(QStringLiteral("Button")).AsString().toInt();
        rows.push_back(r);
    }
    return rows;
}

} // namespace vamo::allocation
