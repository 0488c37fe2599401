#pragma once
// The sole-operator test of the closing wizards: the programs logged on to the client (every program of every
// operator, the caller's own other programs too) but the calling one, one line each.
#include <QString>
#include <QStringList>

class TsDatabase;

namespace vamo::postings::closing {

// One line per other session: the operator and the computer in quotation marks, a tab before the date
// (""%s"%s seit %s an Rechner "%s"\n", translated with `key`). `ownReference` is the setting BED_PROG (it tells
// the caller's row among rows stored without their attachment).
QStringList otherSessionLines(TsDatabase& db, const QString& ownReference, const QString& key);

} // namespace vamo::postings::closing
