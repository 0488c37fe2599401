#pragma once
// The write transactions an attachment holds open, read from another attachment in the monitoring tables: a form
// that ended its work, whether it succeeded or failed, holds none.
#include "framework/db/TsDatabase.h"

#include <QVariantMap>

namespace vamo::test {

// The attachment id of a connection.
inline qint64 attachmentId(TsDatabase& db)
{
    return db.SelectRow(QStringLiteral("select current_connection from rdb$database")).value(0).toLongLong();
}

// The started read-write transactions of that attachment, as `observer` (another attachment) sees them. Every
// started transaction is listed, whether it runs a statement (state 1) or waits between statements (state 0).
inline int openWriteTransactions(TsDatabase& observer, qint64 attachment)
{
    return observer
        .SelectRow(QStringLiteral("select count(*) from mon$transactions where mon$attachment_id = :A "
                                  "and mon$read_only = 0"),
                   {{QStringLiteral("A"), attachment}})
        .value(0)
        .toInt();
}

} // namespace vamo::test
