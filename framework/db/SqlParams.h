#pragma once
// Named parameters in SQL text: ":NAME" (letters, digits, "_" and "$") becomes "?", and each name is mapped to the
// positions it stands at. Text in single or double quotes (both are string literals in dialect 1) and comments
// ("-- ..." to the line end, "/* ... */") are copied unchanged.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace vamo::db {

struct ParsedSql {
    QString sql;                         // the text handed to the engine
    QStringList names;                   // the name of each position, upper-cased, in order
    QHash<QString, QList<int>> positions; // upper-cased name -> positions (0-based)

    // Positions of a name (compared without regard to case); empty when the text has no such parameter.
    QList<int> positionsOf(const QString& name) const { return positions.value(name.toUpper()); }
};

// With parseNames false (PSQL bodies, whose ":variable" belongs to the procedure) the text stays unchanged and has
// no named parameters.
ParsedSql parseNamedParams(const QString& sql, bool parseNames = true);

} // namespace vamo::db
