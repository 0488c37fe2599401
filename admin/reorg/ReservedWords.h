#pragma once
// The words Firebird 3 reserves. Every client database is SQL dialect 1, where an identifier cannot be quoted,
// so none of them may name an object, a column or a parameter.
#include <QSet>
#include <QString>

namespace vamo::reorg {

const QSet<QString>& firebird3ReservedWords();
// The name (trimmed, without regard to case) is a reserved word.
bool isReservedWord(const QString& name);

// The name (trimmed, without regard to case) is one of Firebird 3's built-in functions that are no reserved word.
// An external function declared under such a name hides the built-in one in every statement and procedure of the
// database.
bool isBuiltinFunctionName(const QString& name);

} // namespace vamo::reorg
