#pragma once
// The secondary indexes of a table: those neither unique nor behind a constraint, which only speed up reading.
// Switching them off while many rows are written or removed and building them again afterwards is far quicker
// than keeping them up to date row by row.
#include <QString>
#include <QStringList>

class TsDatabase;

namespace vamo::db {

// The table's secondary indexes that are active (`active`) or inactive, by name; with an empty table, those of
// every table.
QStringList SecondaryIndexes(TsDatabase& db, const QString& table, bool active);

// Switches the indexes on (each is built again from the table's rows) or off, all in one transaction that waits for
// nothing. Readers of the table, of this connection or another, read on. Raises EDatabaseError when the engine
// refuses (another transaction has a change of one of them pending); then nothing has changed.
void SetIndexesActive(TsDatabase& db, const QStringList& names, bool active);

// Builds again every secondary index that is off and gives their names. The system switches indexes off only for
// one step (a closing's cleanup) and on again at its end: one found off was left by a step that did not end (the
// program or the computer stopped in between). Raises EDatabaseError when the engine refuses; they stay off then.
QStringList ActivateIndexesLeftOff(TsDatabase& db);

} // namespace vamo::db
