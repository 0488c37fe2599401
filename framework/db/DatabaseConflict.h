#pragma once
// Failures that come from another operator's work on the same rows, told apart by the engine's error codes, and
// the operator's message for them: which record, that another operator changed or holds it, what to do. Pure: no
// engine involved.
#include "framework/db/DatabaseError.h"

#include <QList>
#include <QString>

namespace vamo::db {

enum class Conflict {
    None,
    Changed,   // another operator changed or deleted the row since it was read, or is changing it (update
               // conflict: the engine reports both alike)
    Held,      // another operator's open work holds the row (lock conflict, read conflict, lock time-out, deadlock)
    Duplicate, // a row with the same key exists (unique index or key)
};

Conflict conflictOf(const QList<long>& gdsCodes);

// The record a message names: its table and, when known, its key ("KSTNR 3200").
struct ConflictRecord {
    QString table;
    QString key;
};

// The operator's message for a conflict (empty for Conflict::None).
QString conflictMessage(Conflict conflict, const ConflictRecord& record = {});

// The table an INSERT, UPDATE, UPDATE OR INSERT, MERGE or DELETE statement writes (upper-cased, without quotes);
// empty for any other statement.
QString writtenTable(const QString& sql);

// The same failure worded for the operator with the record named; the engine's text stays its engineText. A
// failure that is no conflict comes back unchanged.
EDatabaseError conflictError(const EDatabaseError& error, const ConflictRecord& record);

} // namespace vamo::db
