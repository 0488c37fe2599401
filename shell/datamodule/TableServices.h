#pragma once
// Copying the rows of a select into a table by key, in the caller's transaction: a row whose key columns equal
// those of a row of the table updates it, any other is appended. The select's values are bound parameters; the
// table and key names are checked identifiers. The statements are prepared once for all rows.
#include "shell/datamodule/TDM_Vamo.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class TsTransaction;

namespace vamo::datamodule {

// What a copy reports while it runs.
struct CopyHooks {
    // Asked before every row; true stops the copy before that row (the caller takes back what was written).
    std::function<bool()> aborted;
    // After each row written, with the number of rows written so far.
    std::function<void(int rows)> afterRow;
    // One "Neu:"/"Änderung:" line per row with every column of the select, when set.
    QStringList* rowLines = nullptr;
};

// keyFields ";"-separated; empty: the table's primary key. appendOnly: every row is inserted (no key lookup), for
// tables that number their rows on insert. NULL keys match NULL. Columns of the select the table does not have are
// left out. The select is read row by row in `tr`. Throws on a failing statement; the caller's transaction then
// holds what was written so far and is the caller's to roll back, as it is when `hooks.aborted` stopped the copy
// (then `stopped` is set and the counts are those so far).
CopyCounts CopyQueryIntoTable(TsTransaction& tr, const QString& select, const QVariantMap& params,
                              const QString& tableName, const QString& keyFields, bool appendOnly = false,
                              const CopyHooks& hooks = {}, bool* stopped = nullptr);

// The summary lines of a copy ("%d neue Datensätze angelegt", ...).
QStringList CopySummaryLines(const CopyCounts& counts);

} // namespace vamo::datamodule
