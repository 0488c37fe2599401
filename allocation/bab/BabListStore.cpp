/*
 * Copies and deletes whole lists of the cost allocation sheet, each inside one read-committed
 * transaction. copyList first has the shared master-copy routine create the K_BABLISTEN row and
 * settle the new number. It then copies the list's K_BAB lines and, on request, their K_BABKOART
 * and K_BABZUSCH rows, using insert-select statements built from the catalogue's column lists.
 * Finally it writes a fresh TI number-range row in BRQDEF. deleteList removes the dependants
 * before the list row, and deleteListDependants can also run in a transaction the caller holds.
 */
#include "allocation/bab/BabListStore.h"

#include "framework/db/TsDatabase.h"
#include "framework/table/CallerTransaction.h"
#include "framework/table/WriteSql.h"
#include "masterdata/copy/MasterCopy.h"
#include "shell/datamodule/SqlRows.h"

#include <QDateTime>

namespace vamo::allocation::bab {

using datamodule::execIn;
using datamodule::selectRows;

namespace {

// The columns of a table but the list number, as the catalogue has them (checked identifiers).
QStringList columnsBut(TsTransaction& tr, const QString& table, const QString& except)
{
    QStringList out;
    // The catalogue query orders by field position, so the copied column list follows the table's
    // declared order; names are trimmed because RDB$FIELD_NAME is a blank-padded CHAR column.
    for (const datamodule::SqlRow& r : selectRows(tr, QStringLiteral("select RDB$FIELD_NAME from RDB$RELATION_FIELDS "
                                                                     "where RDB$RELATION_NAME = :T order by RDB$FIELD_POSITION"),
                                                  {{QStringLiteral("T"), table}})) {
        const QString name = r.text(QStringLiteral("RDB$FIELD_NAME")).trimmed();
        // Only names that pass isIdentifier are kept, since they are put into the SQL text rather
        // than bound as parameters.
        if (name != except && table::writesql::isIdentifier(name))
            out << name;
    }
    return out;
}

// Copies the rows of the old list of a table under the new list number; the rows written.
qint64 copyRows(TsTransaction& tr, const QString& table, const QString& listColumn, int from, int to)
{
    // Builds "insert into T (LISTENNR, c1, c2, …) select cast(:N as integer), c1, c2, … from T
    // where LISTENNR = :S"; the cast gives the bound new number a type where it stands as a select
    // value, and execIn's count of rows written is answered.
    const QStringList columns = columnsBut(tr, table, listColumn);
    return execIn(tr, QStringLiteral("insert into ") + table + QStringLiteral(" (") + listColumn + QStringLiteral(", ") +
                          columns.join(QStringLiteral(", ")) + QStringLiteral(") select cast(:N as integer), ") +
                          columns.join(QStringLiteral(", ")) + QStringLiteral(" from ") + table + QStringLiteral(" where ") +
                          listColumn + QStringLiteral(" = :S"),
                  {{QStringLiteral("N"), to}, {QStringLiteral("S"), from}});
}

// The operator's name as the change column of the table takes it: an operator name is up to 50 characters, the
// audit columns of the sheet's tables hold fewer.
QString auditName(TsTransaction& tr, const QString& table, const QString& name)
{
    // Reads the character length of the table's AENDBED column through RDB$FIELDS.
    const auto rows = selectRows(tr, QStringLiteral("select f.RDB$CHARACTER_LENGTH as N from RDB$RELATION_FIELDS r "
                                                    "join RDB$FIELDS f on f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE "
                                                    "where r.RDB$RELATION_NAME = :T and r.RDB$FIELD_NAME = 'AENDBED'"),
                                 {{QStringLiteral("T"), table}});
    // A missing column or length gives width 0, so the name is only trimmed; e.g. width 20 cuts a
    // 30-character name to its first 20 characters.
    const int width = rows.empty() ? 0 : rows.front().value(QStringLiteral("N")).toInt();
    return width > 0 ? name.trimmed().left(width) : name.trimmed();
}

} // namespace

ListCopyResult copyList(TsDatabase& db, const ListCopyRequest& request)
{
    ListCopyResult result;
    table::CallerTransaction tr(db, TsTransactionOptions::readCommittedWrite());
    masterdata::MasterCopyRequest row;
    row.table = QStringLiteral("K_BABLISTEN");
    row.keyColumn = QStringLiteral("LISTENNR");
    row.sourceNumber = QString::number(request.source);
    row.checkRange = false;
    // The operator name is fitted to K_BABLISTEN's AENDBED width before the master copy writes it.
    row.operatorName = auditName(tr.transaction(), row.table, request.operatorName);
    row.now = QDateTime::currentDateTime();
    // An empty typed number is passed on as it is; after the call the new list's number is read
    // from `number`.
    QString number = request.typedNumber.trimmed();
    switch (masterdata::copyMasterRowIn(db, tr.transaction(), row, number)) {
    // A taken number or a missing source returns before any line is copied, and the transaction is
    // never committed.
    case masterdata::CopyOutcome::NumberTaken:
        result.outcome = ListCopyResult::NumberTaken;
        return result;
    case masterdata::CopyOutcome::SourceMissing:
        result.outcome = ListCopyResult::SourceMissing;
        return result;
    case masterdata::CopyOutcome::Copied:
        break;
    }
    result.number = number.toInt();
    // The lines are always copied; their row count is not reported in `parts`.
    copyRows(tr.transaction(), QStringLiteral("K_BAB"), QStringLiteral("LISTENNR"), request.source, result.number);
    // A dependant is named in `parts` only when its copy wrote at least one row, so a requested
    // but empty table adds nothing.
    if (request.costTypes &&
        copyRows(tr.transaction(), QStringLiteral("K_BABKOART"), QStringLiteral("LISTENNR"), request.source, result.number) > 0)
        result.parts << QStringLiteral("- Kostenarten-Zuordnungen");
    if (request.surcharges &&
        copyRows(tr.transaction(), QStringLiteral("K_BABZUSCH"), QStringLiteral("LISTENNR"), request.source, result.number) > 0)
        result.parts << QStringLiteral("- Zuschläge pro Kst./Ktr.");
    // The number range of the new list's lines.
    execIn(tr.transaction(), QStringLiteral("delete from BRQDEF where SATZART = 'TI' and IND1 = 'K_BAB' and IND2 = :N"),
           {{QStringLiteral("N"), QString::number(result.number)}});
    // Any old TI row under the new number was deleted just before, so only one range row remains;
    // its values match those that ensureLineNumberRange writes (1..9999).
    execIn(tr.transaction(),
           QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, F1, F2, W1, W2, W3, W4) values "
                          "('TI', 'K_BAB', :N, '', 'BAB-Zeilen', 'BABNR', '1', '9999', '0', '1')"),
           {{QStringLiteral("N"), QString::number(result.number)}});
    // The commit comes only after the list, the lines, the chosen dependants and the range are all
    // written.
    tr.Commit();
    result.outcome = ListCopyResult::Copied;
    return result;
}

void deleteList(TsDatabase& db, int list)
{
    table::CallerTransaction tr(db, TsTransactionOptions::readCommittedWrite());
    // Dependants go first, in the same transaction, and the list row after them.
    deleteListDependants(tr.transaction(), list);
    execIn(tr.transaction(), QStringLiteral("delete from K_BABLISTEN where LISTENNR = :L"), {{QStringLiteral("L"), list}});
    tr.Commit();
}

void deleteListDependants(TsTransaction& tr, int list)
{
    const QVariantMap p{{QStringLiteral("L"), list}};
    // Cost types and surcharges are deleted before the K_BAB lines; all three are keyed by
    // LISTENNR alone, so every line of the list is covered.
    for (const char* t : {"K_BABKOART", "K_BABZUSCH", "K_BAB"})
        execIn(tr, QStringLiteral("delete from %1 where LISTENNR = :L").arg(QLatin1String(t)), p);
    // IND2 of the TI row holds the list number as text, hence QString::number.
    execIn(tr, QStringLiteral("delete from BRQDEF where SATZART = 'TI' and IND1 = 'K_BAB' and IND2 = :N"),
           {{QStringLiteral("N"), QString::number(list)}});
}

} // namespace vamo::allocation::bab
