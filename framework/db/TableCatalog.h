#pragma once
// What the database's catalogue (its system tables) says of a table.
#include <QString>
#include <QStringList>

class TsDatabase;

namespace vamo::db {

// The key of a table: the fields of its primary key, else of its first unique index; empty when it has none.
QStringList tableKeyFields(TsDatabase& db, const QString& table);

// The table of an index; empty when there is no such index.
QString indexTable(TsDatabase& db, const QString& index);

} // namespace vamo::db
