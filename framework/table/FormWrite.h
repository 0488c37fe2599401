#pragma once
// The writes a form runs itself, past its data sets: its own INSERT, UPDATE and DELETE statements and the
// procedures and runs it starts that store. They pass the same two checks as a table's writes: the rights level
// of the form that owns the caller (see WriteGate.h) and the program's logon row (a program that was thrown out
// or whose operator was deleted stores nothing more).
#include "framework/data/WriteGate.h"

#include <QString>
#include <QVariantMap>

class QObject;
class TsDatabase;

namespace vamo::table {

// Whether the form that owns `owner` allows the kind. A handler asks before it puts a question whose answer
// would lead to a refused write, and greys what leads to one.
bool formAllowsWrite(const QObject* owner, vamo::data::WriteKind kind);

// Refuses the write silently (EAbort: nothing asked, nothing stored) when the owner's form forbids the kind or
// the program's logon row is gone; otherwise returns and the caller writes.
void requireFormWrite(const QObject* owner, vamo::data::WriteKind kind, TsDatabase& db);

// Runs one write statement of a form (named parameters) in a transaction of its own after requireFormWrite and
// commits; answers the rows it changed.
qint64 execFormWrite(const QObject* owner, vamo::data::WriteKind kind, TsDatabase& db, const QString& sql,
                     const QVariantMap& params = {});

} // namespace vamo::table
