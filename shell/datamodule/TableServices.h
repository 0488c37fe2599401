#pragma once
// Copying the rows of a select into a table by key, in the caller's transaction: a row whose key columns equal
// those of a row of the table updates it, any other is appended. The select's values are bound parameters; the
// table and key names are checked identifiers. The statements are prepared once for all rows.
#include "shell/datamodule/TDM_Vamo.h"

#include <QString>
#include <QVariantMap>

class TsTransaction;

namespace vamo::datamodule {

// keyFields ";"-separated; appendOnly: every row is inserted (no key lookup), for tables that number their rows on
// insert. Columns of the select the table does not have are left out. Throws on a failing statement; the caller's
// transaction then holds what was written so far and is the caller's to roll back.
CopyCounts CopyQueryIntoTable(TsTransaction& tr, const QString& select, const QVariantMap& params,
                              const QString& tableName, const QString& keyFields, bool appendOnly = false);

} // namespace vamo::datamodule
