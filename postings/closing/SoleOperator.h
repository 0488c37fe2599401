#pragma once
// The sole-operator test of the closing wizards: the programs logged on to the client (every program of every
// operator, the caller's own other programs too) but the calling one, one line each; and the gate of a closing
// (month-end and year-end closing, prior-year take-over, fiscal-year change), taken at that test and held to the
// run's end, so that no program logs on meanwhile: the run's last transaction proves that it still holds it and that
// what it deleted stays deleted.
#include "framework/table/RunGate.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

class TsDatabase;
class TsTransaction;

namespace vamo::postings::closing {

// One line per other session: the operator and the computer in quotation marks, a tab before the date
// (""%s"%s seit %s an Rechner "%s"\n", translated with `key`). `ownReference` is the setting BED_PROG (the
// caller's own row is told by its attachment).
QStringList otherSessionLines(TsDatabase& db, const QString& ownReference, const QString& key);

struct DeletionStep;

// Takes the client's gate for the run named `run` (as this program's operator and computer) and then asks `alone`,
// the caller's check of other programs (which tells the operator who they are): the gate while both pass, else
// nothing. Another program's run holding the gate is told here.
std::unique_ptr<table::RunGate> enterAlone(TsDatabase& db, const QString& run, const std::function<bool()>& alone);

// The rows of a deletion step within its bound that a read-committed reader finds now (rows of other programs'
// commits included), in a transaction of its own.
qint64 committedRowsOf(TsDatabase& db, const DeletionStep& step, const QVariantMap& params);

// The same in the caller's transaction.
qint64 rowsOf(TsTransaction& tr, const DeletionStep& step, const QVariantMap& params);

} // namespace vamo::postings::closing
