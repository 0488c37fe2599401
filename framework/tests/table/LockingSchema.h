#pragma once
// Creates the objects of metadata files (db/MetaDaten) in a test database: a table block "[T.FELDER]" becomes
// CREATE TABLE, an index block "[T.INDIZES]" one CREATE INDEX per line, any other block runs as written; blocks
// in the order of the file.
#include "framework/db/TsDatabase.h"

#include <QString>
#include <QStringList>

namespace vamo::test {

QStringList metaStatements(const QString& text);

// Runs the statements of the named files of db/MetaDaten below the source folder.
void createFromMeta(TsDatabase& db, const QStringList& fileNames);

// Runs the statements of one file of db/MetaDaten that create the named tables and their indexes.
void createTablesFromMeta(TsDatabase& db, const QString& fileName, const QStringList& tables);

// The domains, the system tables (BRQDEF, USERTABLE, MENUES, LOCKING) and BRQ_LOCK20.
inline void createLockingSchema(TsDatabase& db)
{
    createFromMeta(db, {QStringLiteral("brq_domaenen.meta"), QStringLiteral("brq_system.meta"),
                        QStringLiteral("BRQ_LOCK20.meta")});
}

} // namespace vamo::test
