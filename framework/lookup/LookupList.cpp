/*
 * Pure rules of a lookup list. These functions parse StartValue and ReturnValue line lists, build
 * the list's select and search, and compute the popup rectangle. Table and field access reach them
 * only as callbacks (FieldFinder, fieldText), so each result depends only on its arguments.
 */
#include "framework/lookup/LookupList.h"

#include "framework/core/Helpers.h"
#include "framework/table/SelectText.h"

namespace vamo::lookup {

namespace {

// CR LF and lone CR both become LF, and empty lines are dropped; "A=1\r\n\r\nB=2" gives
// ["A=1","B=2"]. A line of only spaces is kept.
QStringList linesOf(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Types not listed here, ftLargeint among them, stay text.
QVariant convertedValue(TFieldType type, const QString& text)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
        return sStrToInt(text);
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return sStrToFloat(text);
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return sStrToDate(text);
    default:
        return text;
    }
}

} // namespace

StartKeys startKeysOf(const QString& startValue, const FieldFinder& findField)
{
    StartKeys keys;
    for (const QString& line : linesOf(startValue)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The name is the text before the first '=', trimmed. The value after it is not trimmed,
        // and a line with no '=' gets an empty text converted by the field's type.
        const QString name = (eq < 0 ? line : line.left(eq)).trimmed();
        if (name.isEmpty())
            continue;
        const std::optional<ListField> field = findField(name);
        if (!field)
            continue;
        // The field's own spelling from findField is kept, so "kstnr" comes out as the select
        // names it.
        keys.fields << field->name;
        keys.values << convertedValue(field->type, eq < 0 ? QString() : line.mid(eq + 1));
    }
    return keys;
}

QString replyOf(const QString& returnValue,
                const std::function<std::optional<QString>(const QString& field)>& fieldText)
{
    QStringList out;
    for (const QString& line : linesOf(returnValue)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0)
            if (const std::optional<QString> text = fieldText(line.mid(eq + 1).trimmed())) {
                out << line.left(eq) + QLatin1Char('=') + sMaskSpecial(*text, true);
                continue;
            }
        out << line;
    }
    return out.join(QStringLiteral("\r\n"));
}

QString listSelect(const QString& baseSelect, const QString& searchWhere, const QString& orderBy)
{
    const table::SelectText s = table::splitSelect(baseSelect);
    // A statement that is not a plain select, or that is a union, is returned unchanged, so search
    // and order are both ignored for it.
    if (!s.isSelect || s.isUnion)
        return baseSelect;
    return s.compose(searchWhere.isEmpty() ? QStringList() : QStringList{searchWhere}, orderBy);
}

QString firstOrderField(const QString& select)
{
    const table::SelectText s = table::splitSelect(select);
    const QStringList items = table::splitTopLevel(s.orderBy);
    if (items.isEmpty())
        return {};
    // "KSTNR desc", "a.KSTNR": the field name only.
    QString first = items.first().section(QLatin1Char(' '), 0, 0).trimmed();
    return first.section(QLatin1Char('.'), -1);
}

table::WordFilter listSearch(const QString& text, const std::vector<ListField>& columns)
{
    std::vector<table::FilterColumn> filterColumns;
    for (const ListField& c : columns)
        filterColumns.push_back({c.name, c.type});
    table::WordFilterOptions options;
    // floatWithThousands is always set for list searches.
    options.floatWithThousands = true;
    table::WordFilter filter = table::buildWordFilter(text, filterColumns, options);
    // The server's uppercase gives at most 255 characters: a longer word is found nowhere (and would not fit
    // the parameter).
    for (const QString& pattern : std::as_const(filter.patterns))
        if (pattern.size() > 255)
            return {QStringLiteral("(1=0)"), {}, {}};
    return filter;
}

// Example: work area 0,0,1920×1040, anchor (1800,1000), control height 20, size 300×400. left
// becomes 1920−300=1620 and top 1021. 1021+400 exceeds 1040 while room below (20) is less than
// room above (1000), so top becomes 1000−400=600. The result is 1620,600,300×400.
QRect popupGeometry(const QRect& workArea, const QPoint& anchor, int controlHeight, const QSize& size)
{
    int width = size.width();
    int height = size.height();
    int left = anchor.x();
    int top = anchor.y() + controlHeight + 1;
    const int right = workArea.left() + workArea.width();
    const int bottom = workArea.top() + workArea.height();
    if (workArea.width() < width)
        width = workArea.width();
    if (left + width > right)
        left = right - width;
    if (left < workArea.left())
        left = workArea.left();
    const int roomBelow = bottom - anchor.y() - controlHeight;
    const int roomAbove = anchor.y() - workArea.top();
    if (top + height > bottom && roomBelow < roomAbove)
        top = anchor.y() - height;
    if (top < workArea.top()) {
        // Opening at the top trims the height, and the bottom check then clips whatever still runs
        // past the work area.
        height -= workArea.top() - top;
        top = workArea.top();
    }
    if (top + height > bottom)
        height = bottom - top;
    return QRect(left, top, width, height);
}

} // namespace vamo::lookup
