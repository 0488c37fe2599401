#pragma once
// The sole-operator test of the closing wizards: the session rows of LOCKING (every program of the client) other
// than the caller's own session, one line each.
#include <QString>
#include <QStringList>

class TsDatabase;

namespace vamo::postings::closing {

// One line per other session: the operator and the computer in quotation marks, a tab before the date
// (""%s"%s seit %s an Rechner "%s"\n", translated with `key`). `ownReference` is the setting BED_PROG.
QStringList otherSessionLines(TsDatabase& db, const QString& ownReference, const QString& key);

} // namespace vamo::postings::closing
