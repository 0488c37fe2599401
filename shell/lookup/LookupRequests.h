#pragma once
// The lookup requests of the asking controls and the replies written back: an edit's lookup definition, a grid
// column's pick list (a property sheet takes its start values from the rows named by Feldname), and the
// conversions of field values to start texts and of reply texts to field values.
#include <QPoint>
#include <QString>
#include <optional>

class QObject;
class TDataSet;
class TField;
class TsCustomEdit;

namespace vamo::grid {
class TsGrid;
}

namespace vamo::shell {

// A field's text as a start value: integers by the tolerant integer parse, floats by the tolerant float parse with
// "." as decimal point, dates as the date-time text of the tolerant date parse, all others unchanged.
QString StartValueText(const TField* field, const QString& text);
// Stores a reply value into a field by its type (the data set is put into edit state first); false without a
// field, when the data set cannot be edited, or when the field refuses the value.
bool SetFieldFromText(TField* field, const QString& text);

// The request of an edit's lookup (Start, Return, Filter masked; Dialog, Zusatz; Left and Top of the edit's
// lower-left corner on the screen).
QString BuildEditLookupParams(TsCustomEdit* edit);
// The request of a grid's selected column (its pick list; Left and Top below the in-place editor, else 0);
// empty without an open data set or a selected column.
QString BuildGridLookupParams(grid::TsGrid* grid);
// Writes a reply into the edit's record, from the last line to the first; without an open, changeable data set
// the first line's value becomes the edit's text.
void ApplyEditLookupResult(TsCustomEdit* edit, const QString& reply);
// Writes a reply into an open, changeable data set, line by line; lines naming no field are skipped.
void ApplyGridLookupResult(TDataSet* dataSet, const QString& reply);

// The request of the navigation bar's lookup: its Dialog, its start line, Return and Filter (masked); with a
// position, the list opens below that screen point.
QString BuildBarLookupParams(const QString& dialog, const QString& startLine, const QString& ret,
                             const QString& filter, const QString& zusatz,
                             std::optional<QPoint> position = std::nullopt);

} // namespace vamo::shell
