#pragma once
// A definition sheet in the property-sheet grid: loaded with every node expanded, and read back row by row.
#include "allocation/definitions/DefinitionSheet.h"

namespace vamo::grid {
class TsDatagrid;
}

namespace vamo::allocation {

// Loads the rows into the grid and expands every node; `currentId` (when given) becomes the current row.
void loadSheet(grid::TsDatagrid& grid, const std::vector<DefinitionSheetRow>& rows, int currentId = 0);

// Every row of the grid's sheet in sheet order (collapsed rows too), with id, parent, field, button and value.
std::vector<DefinitionSheetRow> sheetRows(grid::TsDatagrid& grid);

} // namespace vamo::allocation
