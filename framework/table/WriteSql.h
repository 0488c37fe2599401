#pragma once
// The write statements of a paged table, built from its field definitions without touching a database: the full
// INSERT, UPDATE and DELETE after every open, the statements of only the changed columns for a post, the key
// condition with its old-key parameters ("P$W$" + field), the count that guards an update without key fields,
// and the values the write parameters receive.
#include "framework/core/Errors.h"
#include "framework/data/DataTypes.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class TsStatement;
class TsTransaction;

namespace vamo::table {

// One field of the table's select, in field-definition order.
struct WriteField {
    QString name;
    TFieldType type = ftString;
    bool changed = false; // changed in this edit (a blob or memo field: its content was modified)
    QVariant oldValue;    // the value before the edit
    QVariant value;       // the current value
};

// What the statements are built from.
struct WriteTable {
    QString mainTable;               // empty: the table writes nothing
    std::vector<WriteField> fields;
    QStringList keyFields;           // the effective key fields
    QStringList satzarten;           // names of the record-kind parameters, in order
};

// A row changed or deleted meanwhile: the generated UPDATE or DELETE hit no row.
class ERowNotFound : public EVamo {
public:
    using EVamo::EVamo;
};

namespace writesql {

// The prefix of an old-key parameter.
inline const QString oldKeyPrefix = QStringLiteral("P$W$");

// True for a name the statements may carry: a letter, then letters, digits, "_" and "$" (at most 31).
bool isIdentifier(const QString& name);

bool hasDbKey(const WriteTable& t);
bool isBlobOrMemo(TFieldType type);

// "RDB$DB_KEY = :DB_KEY" with a field DB_KEY; else each key field "= :P$W$" + name, joined by " and " (without
// key fields every field but blobs and memos); then " and " name "= :" name for each record-kind parameter that
// is a field and not a key field. Raises EVamo for a name that is no identifier.
QString keyCondition(const WriteTable& t);

// The full statements; all empty without a main table.
QString insertSql(const WriteTable& t);
QString updateSql(const WriteTable& t);
QString deleteSql(const WriteTable& t);

// The statement of a post with OnlyModified: for an edited row the UPDATE of the changed fields (the full
// UPDATE when none changed); for a new row the INSERT of the changed fields, the record-kind parameters and the
// fields named in the key-field text (the full INSERT when there is no such column).
QString modifiedUpdateSql(const WriteTable& t);
QString modifiedInsertSql(const WriteTable& t);

// "Select count(*) anzahl from " main table " where " key condition: an edited row of a table without key fields
// may only be written when exactly one row matches.
QString countSql(const WriteTable& t);

// The key condition as a condition on the table's select, with "P$W$" removed (the row's current values).
QString reReadCondition(const WriteTable& t);

// Stamps AENDBED (the operator's name) and AENDDATUM (now) when the row has them, marking them changed.
void stampAudit(WriteTable& t, const QString& bedname, const QDateTime& now);

// Puts each record-kind parameter's value into the field of the same name when there is one.
void applySatzarten(WriteTable& t, const QVariantList& satzartValues);

// The value a field's current value is written as: texts as text (empty, never null); integers as integer and
// floats as float, null as 0; dates as date-time, an empty one as null; blobs as their bytes, memos as text;
// other types as they are.
QVariant writeValue(TFieldType type, const QVariant& value);

// The value an old key is bound as: the old value itself by its type (never through its display text): texts as
// text (empty, never null), integers, floats and dates as for writeValue.
QVariant oldKeyValue(TFieldType type, const QVariant& oldValue);

// Sets every parameter of a write statement: a record-kind name its value, "P$W$" + field the field's old value,
// another field name its current value; other parameters stay as they are.
void bindWriteParams(TsStatement& st, const WriteTable& t, const QVariantList& satzartValues);

enum class WriteKind { Insert, Update, Delete };

// Executes a write statement in the transaction; a generated UPDATE or DELETE that changes no row raises
// ERowNotFound ("Kein Ändern möglich" / "Kein Löschen möglich"): the row was changed or deleted meanwhile.
void executeWrite(TsStatement& st, TsTransaction& tr, WriteKind kind);

} // namespace writesql

} // namespace vamo::table
