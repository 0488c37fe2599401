#pragma once
// The words Firebird 3 reserves. Every client database is SQL dialect 1, where an identifier cannot be quoted,
// so none of them may name an object, a column or a parameter.
#include <QSet>
#include <QString>

namespace vamo::reorg {

const QSet<QString>& firebird3ReservedWords();
// The name (trimmed, without regard to case) is a reserved word.
bool isReservedWord(const QString& name);

} // namespace vamo::reorg
