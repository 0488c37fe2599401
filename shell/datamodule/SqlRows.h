#pragma once
// Small statement helpers of the data module: a select read into rows, a statement run in a given transaction.
// Values are always bound parameters; identifiers come from the calling code only.
#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>
#include <vector>

class TsDatabase;
class TsTransaction;

namespace vamo::datamodule {

// One result row: the column names (upper case, as the engine reports them) and their values.
struct SqlRow {
    QStringList names;
    QVariantList values;
    QVariant value(const QString& column) const; // invalid when missing
    QString text(const QString& column) const;   // NULL and missing give the empty text
};

// A date column's value as a date (also a timestamp or a date text); invalid for NULL.
QDate dateOf(const QVariant& value);

// Every row of a select, read in a read-committed read-only transaction of its own.
std::vector<SqlRow> selectRows(TsDatabase& db, const QString& sql, const QVariantMap& params = {});
// The first row, or nothing.
std::optional<SqlRow> selectFirst(TsDatabase& db, const QString& sql, const QVariantMap& params = {});
// The rows of a select run in the caller's transaction.
std::vector<SqlRow> selectRows(TsTransaction& tr, const QString& sql, const QVariantMap& params = {});
// Runs a statement in the transaction; gives the rows it changed.
qint64 execIn(TsTransaction& tr, const QString& sql, const QVariantMap& params = {});
// Runs a statement in a write transaction of its own and commits; gives the rows it changed.
qint64 execCommitted(TsDatabase& db, const QString& sql, const QVariantMap& params = {});

} // namespace vamo::datamodule
