#pragma once
// The receiving accounts of distribution and charging rows: "K" and a cost centre or "T" and a cost object that
// exists, each account once.
#include <QString>
#include <QStringList>

namespace vamo::allocation {

// The key of a receiving account as it is stored (trimmed, upper case). Refuses (with a message and an abort) an
// account that is not "K" or "T" or does not exist.
QString checkedReceiver(const QString& ktnr);

// Refuses (with a message and an abort) an account that stands more than once among the keys (empty keys aside).
void checkReceiversOnce(const QStringList& keys);

} // namespace vamo::allocation
