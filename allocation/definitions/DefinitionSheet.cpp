/*
 * Turns definition sheet rows into the Fielddefs lines of the property-sheet grid. A header line
 * names the ten columns with their types, and one line per row follows in the same column order.
 */
#include "allocation/definitions/DefinitionSheet.h"

namespace vamo::allocation {

QStringList definitionSheetFielddefs(const std::vector<DefinitionSheetRow>& rows)
{
    const QString cell(QChar(0xA6));
    // Every cell, the last one included, is followed by the separator, and the line closes with a
    // terminator character: cells a and b give a, separator, b, separator, terminator.
    const auto line = [&](const QStringList& cells) { return cells.join(cell) + cell + QChar(0xFF); };
    QStringList lines{line({QStringLiteral("ID=I"), QStringLiteral("Parent=S"), QStringLiteral("Bezeichnung=C51"),
                            QStringLiteral("Wert=M"), QStringLiteral("Feldname=C51"), QStringLiteral("Vorgabe=C51"),
                            QStringLiteral("Button=C51"), QStringLiteral("Visible=C4"), QStringLiteral("readonly=C4"),
                            QStringLiteral("Liste=M")})};
    for (const DefinitionSheetRow& r : rows)
        lines << line({QString::number(r.id), QString::number(r.parent), r.text, r.value, r.field, r.preset,
                       r.button ? QString::number(r.button) : QString(), QStringLiteral("V"),
                       r.readOnly ? QStringLiteral("JA") : QStringLiteral("NEIN"), r.list.join(QStringLiteral("\r\n"))});
    return lines;
}

} // namespace vamo::allocation
