/*
 * Finds grid columns by field name, reads their titles, and sets the quantity column's display
 * format from the NKOMMAMENGEN setting.
 */
#include "shell/ktools/GridHelpers.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/grid/TsGrid.h"
#include "shell/ktools/ValueTexts.h"

namespace vamo::ktools {

grid::TColumnEh* GridColumnByField(grid::TsGrid& grid, const QString& name)
{
    const QString n = name.trimmed();
    for (grid::TColumnEh& c : grid.Columns())
        if (c.FieldName.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QString GridColumnCaption(grid::TsGrid& grid, const QString& name)
{
    const grid::TColumnEh* c = GridColumnByField(grid, name);
    return c ? c->Title.Caption : QString();
}

void SetQuantityFormat(grid::TsGrid& grid, const QString& fieldName)
{
    // When QuantityDisplayFormat gives no format, nothing changes and ColumnsChanged is not
    // called, just as for a missing column.
    const std::optional<QString> format =
        QuantityDisplayFormat(sStrToInt(BasisDefs().GetValue(QStringLiteral("NKOMMAMENGEN"))));
    grid::TColumnEh* c = GridColumnByField(grid, fieldName);
    if (!format || !c)
        return;
    c->DisplayFormat = *format;
    grid.ColumnsChanged();
}

} // namespace vamo::ktools
