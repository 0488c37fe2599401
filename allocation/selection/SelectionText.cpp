/*
 * Builds and takes apart selection texts without any database: the fixed "all" value of each kind,
 * the split of a range item, cost-type numbers written in one form, and the editor rows joined
 * into one comma list. buildSelection uses costTypeText for kind A and passes the joined list
 * through cutSelection at the column limit.
 */
#include "allocation/selection/SelectionText.h"

#include "framework/core/Errors.h"
#include "framework/core/TypedNumber.h"
#include "framework/data/FieldValues.h"
#include "shell/ktools/ValueTexts.h"

#include <QStringList>

namespace vamo::allocation {

QChar selectionKind(QChar kind)
{
    const QChar k = kind.toUpper();
    // Only K, T, A and L pass, in either case; any other character, and the null character, gives
    // QChar(), for which allSelection returns an empty text.
    return QStringLiteral("KTAL").contains(k) && !k.isNull() ? k : QChar();
}

QString allSelection(QChar kind)
{
    switch (selectionKind(kind).unicode()) {
    case 'K':
        return QStringLiteral("1-999999999999");
    case 'T':
        return QStringLiteral(" -zzzzzzzzzzzz");
    case 'A':
        return QStringLiteral("0.00-9999.99");
    case 'L':
        return QStringLiteral("0-99999");
    default:
        return {};
    }
}

QString allCaption(QChar kind) { return QStringLiteral("&Alle (") + allSelection(kind) + QLatin1Char(')'); }

// Splits at the first dash only: "1-5-7" gives von "1" and bis "5-7", and " -zzzzzzzzzzzz" gives
// von " ".
void splitRangeItem(const QString& item, QString& von, QString& bis)
{
    const qsizetype dash = item.indexOf(QLatin1Char('-'));
    if (dash < 0) {
        von = item;
        bis.clear();
        return;
    }
    von = item.left(dash);
    bis = item.mid(dash + 1);
}

QString costTypeText(const QString& text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return {};
    // Read as a number cell reads it ("4711,5", "4711.5" and "1.234,5" alike); a text that is no finite number
    // ("nan", "1e999", letters) is refused as a number field refuses it.
    const std::optional<double> value = sTypedNumber(typed);
    if (!value)
        throw EConvertError(data::refusedNumberText(ftFloat, typed));
    return ktools::FloatToSqlText(*value);
}

BuiltSelection cutSelection(const QString& text, int limit)
{
    if (text.size() <= limit)
        return {text, false};
    // The last "," at or before the limit ends the last whole item.
    const qsizetype comma = text.left(limit + 1).lastIndexOf(QLatin1Char(','));
    // With limit 5, "12,34,56" looks at "12,34,", whose last comma is at index 5, giving "12,34";
    // when no comma lies after the first character, the text is empty but still marked cut.
    return {comma > 0 ? text.left(comma) : QString(), true};
}

BuiltSelection buildSelection(QChar kind, SelectionMode mode, const std::vector<SelectionRow>& rows)
{
    if (mode == SelectionMode::All)
        return {allSelection(kind), false};
    const bool costType = selectionKind(kind) == QLatin1Char('A');
    const auto value = [costType](const QString& v) { return costType ? costTypeText(v) : v.trimmed(); };
    const auto rangeItem = [&value](const QString& rowVon, const QString& rowBis) {
        const QString von = value(rowVon);
        const QString bis = value(rowBis);
        if (bis.isEmpty())
            return von;
        return (von.isEmpty() ? QStringLiteral(" ") : von) + QLatin1Char('-') + bis;
    };
    QStringList items;
    for (const SelectionRow& row : rows) {
        const QString item = mode == SelectionMode::Single ? value(row.auswahl) : rangeItem(row.von, row.bis);
        if (!item.isEmpty())
            items << item;
    }
    // For kind T the all value splits to " " and "zzzzzzzzzzzz"; rangeItem trims the blank lower
    // bound and writes it back as " ", so a single row from empty to zzzzzzzzzzzz matches it.
    if (mode == SelectionMode::Range && items.size() == 1) {
        // The kind's whole range is written as its "all" value ("0-9999.99" is "0.00-9999.99").
        QString von, bis;
        splitRangeItem(allSelection(kind), von, bis);
        if (items.front() == rangeItem(von, bis))
            return {allSelection(kind), false};
    }
    return cutSelection(items.join(QLatin1Char(',')));
}

} // namespace vamo::allocation
