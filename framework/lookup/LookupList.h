#pragma once
// The pure rules of a lookup list: the start keys it positions on, the reply it hands back, the select it reads
// with a search and an order, and where its window opens. The form (GridButton.h) applies them to its table.
#include "framework/data/DataTypes.h"
#include "framework/table/WordFilter.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

class TDataSet;

namespace vamo::lookup {

// A field of the list's select: its name as the data set has it and its type.
struct ListField {
    QString name;
    TFieldType type = ftString;
};
// Finds a field of the select by name, without regard to case.
using FieldFinder = std::function<std::optional<ListField>(const QString& name)>;

struct StartKeys {
    QStringList fields;  // as the select names them, in the order of the start lines
    QVariantList values; // converted by the field's type
    bool empty() const { return fields.isEmpty(); }
};
// The start keys of an unmasked StartValue (lines field=value): lines whose field is no field of the select are
// dropped; integers by the tolerant integer parse, floats by the tolerant float parse, dates by the tolerant
// date parse, everything else as text.
StartKeys startKeysOf(const QString& startValue, const FieldFinder& findField);

// The reply of a chosen row: each line of the unmasked ReturnValue whose value names a field becomes
// name=<that field's text in the row>, masked; other lines stay as they are. Lines joined by CR LF.
QString replyOf(const QString& returnValue, const std::function<std::optional<QString>(const QString& field)>& fieldText);

// The select of the list with the search condition added to the definition's own WHERE clause and the order
// replaced (an empty order keeps the select's).
QString listSelect(const QString& baseSelect, const QString& searchWhere, const QString& orderBy);
// The first field of a select's ORDER BY clause (empty when it has none).
QString firstOrderField(const QString& select);

// The search over the list's columns (see WordFilter.h; float columns compared through FloatToStr with the
// number's "," form, date columns through DateTimeToStr). A word longer than 253 characters finds nothing.
vamo::table::WordFilter listSearch(const QString& text, const std::vector<ListField>& columns);

// Where the list opens below a point or control (`anchor` the control's top-left corner in screen coordinates,
// `controlHeight` 0 for a point), kept within the work area: narrowed to the work area's width, moved left from
// its right edge, opened above the anchor when it does not fit below and there is more room above, and cut at
// the work area's top and bottom.
QRect popupGeometry(const QRect& workArea, const QPoint& anchor, int controlHeight, const QSize& size);

} // namespace vamo::lookup
