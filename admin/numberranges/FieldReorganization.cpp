/*
 * Turns a number range's field definition into one FieldStep per field. Each step holds either an
 * ALTER TABLE statement or a refusal, decided by checking the table name, field name, type and
 * shipped structure against the TableFacts passed in.
 */
#include "admin/numberranges/FieldReorganization.h"

#include "admin/numberranges/AdditionalFields.h"
#include "admin/reorg/ReservedWords.h"

#include <QRegularExpression>

namespace vamo::numberranges {

bool isAdditionalFieldName(const QString& name)
{
    // One letter, then up to 30 letters, digits or underscores, so 1 to 31 characters. The name is
    // trimmed and upper-cased before matching, so " bonus " passes as BONUS.
    static const QRegularExpression pattern(QStringLiteral("^[A-Z][A-Z0-9_]{0,30}$"));
    const QString upper = name.trimmed().toUpper();
    return pattern.match(upper).hasMatch() && !reorg::isReservedWord(upper);
}

std::vector<FieldStep> planFieldSteps(const QString& table, const QString& definition, const TableFacts& facts)
{
    std::vector<FieldStep> steps;
    const QString tableName = table.trimmed().toUpper();
    for (const AdditionalField& f : parseAdditionalFields(definition)) {
        FieldStep s;
        s.table = table;
        s.field = f.feldname;
        s.type = f.typ;
        const QString field = f.feldname.trimmed().toUpper();
        const QString type = f.typ.trimmed().toUpper();
        // The first failing check wins, so a field the shipped structure declares is refused even
        // when the column is live. A live column is retyped and any other is added, e.g. "Alter
        // Table KUNDEN Add BONUS <type>" with the upper-cased type.
        if (!facts.exists || !isAdditionalFieldName(tableName))
            s.refusal = QStringLiteral("Die Tabelle ist in der Datenbank nicht vorhanden.");
        else if (!isAdditionalFieldName(field))
            s.refusal = QStringLiteral("Ungültiger Feldname.");
        else if (!isFieldDomain(type))
            s.refusal = QStringLiteral("Ungültiger Feldtyp.");
        else if (facts.declaredColumns.contains(field))
            s.refusal = QStringLiteral("Das Feld gehört zur Datenbankstruktur und wird nicht geändert.");
        else if (facts.liveColumns.contains(field))
            s.sql = QStringLiteral("Alter Table %1 Alter COLUMN %2 TYPE %3").arg(tableName, field, type);
        else
            s.sql = QStringLiteral("Alter Table %1 Add %2 %3").arg(tableName, field, type);
        steps.push_back(std::move(s));
    }
    return steps;
}

} // namespace vamo::numberranges
