/*
 * Builds the property-sheet text of the seasonal factors and does the arithmetic around it. Each
 * sheet row is a list of cells closed by a cell end and a row end; seasonalSheetDefs produces the
 * column row plus one row for each period and the total. factorTotal parses and sums the factor
 * texts, and factorText turns the sum back into the sheet's text.
 */
#include "masterdata/saison/SeasonalSheet.h"

#include "framework/core/Format.h"
#include "framework/core/Helpers.h"

namespace vamo::masterdata {

namespace {

// A row of the Fielddefs text: cells ended by "¦", the row by "ÿ".
QString row(const QStringList& cells)
{
    const QString cell(QChar(0xA6));
    // Every cell is closed, the last included, before the row end; {"a","b"} becomes a, cell end,
    // b, cell end, row end.
    return cells.join(cell) + cell + QChar(0xFF);
}

} // namespace

QString seasonalFieldName(int row)
{
    // Rows 0 to 11 give "Periode1" to "Periode12"; row 12 or any higher row gives "Gesamt".
    return row < SeasonalPeriods ? QStringLiteral("Periode") + QString::number(row + 1) : QStringLiteral("Gesamt");
}

QStringList seasonalSheetDefs()
{
    // The first row declares the sheet's columns and their types; the rows after it fill those
    // columns in the same order.
    QStringList lines{row({QStringLiteral("ID=I"), QStringLiteral("Parent=S"), QStringLiteral("Bezeichnung=C51"),
                           QStringLiteral("Feldname=C51"), QStringLiteral("Button=C51"), QStringLiteral("Visible=C4"),
                           QStringLiteral("readonly=C4")})};
    // The loop runs SeasonalPeriods + 1 times; the last pass (i == 12) is the total row.
    for (int i = 0; i <= SeasonalPeriods; ++i) {
        const QString caption = i < SeasonalPeriods ? QStringLiteral("Periode %1").arg(i + 1, 2, 10, QLatin1Char('0'))
                                                    : QStringLiteral("Gesamt");
        // Row i gets ID i + 1 and Parent 0; only the total row is read-only ("J"), every period
        // row is editable ("N").
        lines << row({QString::number(i + 1), QStringLiteral("0"), caption, seasonalFieldName(i), QStringLiteral("0"),
                      QStringLiteral("V"), i < SeasonalPeriods ? QStringLiteral("N") : QStringLiteral("J")});
    }
    return lines;
}

double factorTotal(const QStringList& texts)
{
    double sum = 0;
    // Texts are trimmed before parsing; an empty list sums to 0.
    for (const QString& t : texts)
        sum += sStrToFloat(t.trimmed());
    return sum;
}

QString factorText(double value)
{
    // "%g" gives the shortest text: 12.0 shows as "12", 1.5 as "1,5" or "1.5" by locale.
    return sFormat(QStringLiteral("%g"), {value});
}

} // namespace vamo::masterdata
