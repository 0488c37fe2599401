/*
 * Copies one master row under a new number by building statement text from table and column names
 * checked against the catalogue. checkedColumns reads the table's columns and raises on an unknown
 * table, key column or record-type column. keyCondition and bindRecordTypes build and fill the
 * shared where clause, whose :SA parameters follow the order of the request's record types.
 * copyMasterRowIn runs the check, the source read, the numbered insert and the field update in the
 * caller's transaction, while copyMasterRow and numberExists open their own.
 */
#include "masterdata/copy/MasterCopy.h"

#include "framework/core/Errors.h"
#include "framework/db/TsDatabase.h"
#include "framework/table/ColumnFieldType.h"
#include "framework/table/NumberRange.h"
#include "framework/table/SelectText.h"
#include "framework/table/TableParams.h"

#include <QSet>

namespace vamo::masterdata {

namespace {

// Trimmed and upper-cased, the form in which names are compared with the catalogue and written
// into statements.
QString upper(const QString& s) { return s.trimmed().toUpper(); }

// The columns of a table by the catalogue, upper-cased; raises when the table or a name is unknown.
QSet<QString> checkedColumns(TsDatabase& db, TsTransaction& tr, const MasterCopyRequest& r)
{
    // The name is spliced into later statement text, so a name that is not a plain identifier is
    // refused before any lookup.
    const QString table = upper(r.table);
    if (!table::isSqlIdentifier(table))
        throw EVamo(QStringLiteral("Unbekannte Tabelle: %1").arg(r.table));
    TsStatement st(db, QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields where rdb$relation_name = :t"));
    st.SetParam(QStringLiteral("t"), table);
    st.Execute(tr);
    QSet<QString> columns;
    while (st.Next())
        columns.insert(st.Value(0).toString().toUpper());
    if (columns.isEmpty())
        throw EVamo(QStringLiteral("Unbekannte Tabelle: %1").arg(r.table));
    // Only the key and record-type columns are checked here; copied columns come from the source
    // row itself and are filtered in copyMasterRowIn.
    QStringList names{upper(r.keyColumn)};
    for (const RecordType& t : r.recordTypes)
        names << upper(t.first);
    for (const QString& n : names)
        if (!columns.contains(n))
            throw EVamo(QStringLiteral("Unbekannte Spalte %1 der Tabelle %2").arg(n, table));
    return columns;
}

// " where KEY = :NUMMER and SA = :SA0 ..." with the record types bound.
QString keyCondition(const MasterCopyRequest& r)
{
    // Example: key KOARTNR with record types (SATZART, 1) and (TYP, X) gives " where KOARTNR =
    // :NUMMER and SATZART = :SA0 and TYP = :SA1"; bindRecordTypes binds in this same index order.
    QString where = QStringLiteral(" where ") + upper(r.keyColumn) + QStringLiteral(" = :NUMMER");
    for (size_t i = 0; i < r.recordTypes.size(); ++i)
        where += QStringLiteral(" and ") + upper(r.recordTypes[i].first) + QStringLiteral(" = :SA") + QString::number(i);
    return where;
}

void bindRecordTypes(TsStatement& st, const MasterCopyRequest& r)
{
    for (size_t i = 0; i < r.recordTypes.size(); ++i)
        st.SetParam(QStringLiteral("SA") + QString::number(i), r.recordTypes[i].second);
}

bool existsIn(TsDatabase& db, TsTransaction& tr, const MasterCopyRequest& r, const QString& number)
{
    TsStatement st(db, QStringLiteral("select ") + upper(r.keyColumn) + QStringLiteral(" from ") + upper(r.table)
                           + keyCondition(r));
    // The number is bound as text with commas turned into points, not converted to the key
    // column's type.
    st.SetParam(QStringLiteral("NUMMER"), numberText(number));
    bindRecordTypes(st, r);
    st.Execute(tr);
    const bool found = st.Next();
    st.Close();
    return found;
}

} // namespace

bool isLeftOut(const QString& column, const QString& leftOut)
{
    const QString name = column.trimmed().toUpper();
    // A blank column name is never left out, although an empty string occurs in every list.
    return !name.isEmpty() && leftOut.toUpper().contains(name);
}

QString numberText(const QString& typed)
{
    QString t = typed;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t;
}

QString recordTypesText(const TParams& params)
{
    QStringList parts;
    for (int i = 0; i < params.Count(); ++i)
        parts << params[i].Name + QLatin1Char('=') + params[i].Value.toString();
    return parts.join(QLatin1Char(';'));
}

std::vector<RecordType> parseRecordTypes(const QString& text)
{
    std::vector<RecordType> types;
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        // A part without "=" or beginning with it is dropped; the value is everything after the
        // first "=" and is not trimmed. Example: "SA=K;X;=1" yields the single pair (SA, K).
        if (eq > 0)
            types.emplace_back(part.left(eq).trimmed(), part.mid(eq + 1));
    }
    return types;
}

bool numberExists(TsDatabase& db, const MasterCopyRequest& request, const QString& number)
{
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    // Called only for its check, so unknown names raise before any statement built from them runs.
    checkedColumns(db, tr, request);
    const bool found = existsIn(db, tr, request, number);
    tr.Commit();
    return found;
}

CopyOutcome copyMasterRow(TsDatabase& db, const MasterCopyRequest& request, QString& number)
{
    TsTransaction tr(db);
    const CopyOutcome outcome = copyMasterRowIn(db, tr, request, number);
    // Only a copy is committed; for the other outcomes, or a throw, the commit is not reached.
    if (outcome == CopyOutcome::Copied)
        tr.Commit();
    return outcome;
}

CopyOutcome copyMasterRowIn(TsDatabase& db, TsTransaction& tr, const MasterCopyRequest& request, QString& number)
{
    const QString typed = numberText(number.trimmed());
    const QSet<QString> columns = checkedColumns(db, tr, request);
    // An empty typed number skips this check; the number range supplies one during the insert.
    if (!typed.isEmpty() && existsIn(db, tr, request, typed))
        return CopyOutcome::NumberTaken;

    // The source row.
    const QString key = upper(request.keyColumn);
    TsStatement source(db, QStringLiteral("select * from ") + upper(request.table) + keyCondition(request));
    source.SetParam(QStringLiteral("NUMMER"), numberText(request.sourceNumber.trimmed()));
    bindRecordTypes(source, request);
    source.Execute(tr);
    if (!source.Next())
        return CopyOutcome::SourceMissing;
    QStringList names;
    QVariantList values;
    TFieldType keyType = ftUnknown;
    for (int c = 0; c < source.ColumnCount(); ++c) {
        const QString name = source.ColumnName(c).trimmed().toUpper();
        if (name == key)
            keyType = table::fieldTypeOf(source.ColumnTypeOf(c)).first;
        names << name;
        values << source.Value(c);
    }
    source.Close();

    // The new row under the typed or the next number (the record kinds come with the insert).
    table::NumberedInsert::Request insert;
    insert.mainTable = upper(request.table);
    insert.keyField = key;
    insert.keyType = keyType;
    for (const RecordType& t : request.recordTypes) {
        insert.satzarten << upper(t.first);
        insert.satzartValues << t.second;
    }
    insert.checkRange = request.checkRange;
    QString used = typed;
    // A false result is read as the number having been taken between the check above and this
    // insert.
    if (!table::NumberedInsert(db).insert(insert, used, &tr))
        return CopyOutcome::NumberTaken; // taken since the check

    // Every column that is not left out, then the audit columns of the copy.
    static const QStringList audit{QStringLiteral("ANLBED"), QStringLiteral("ANLDATUM"), QStringLiteral("AENDBED"),
                                   QStringLiteral("AENDDATUM")};
    QStringList sets;
    QVariantList setValues;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& n = names[i];
        const bool recordType = std::any_of(request.recordTypes.begin(), request.recordTypes.end(),
                                            [&n](const RecordType& t) { return upper(t.first) == n; });
        // Key and record-type columns already hold the new row's values from the insert, and the
        // audit columns are set below from the request; names that are not plain identifiers
        // cannot go into statement text.
        if (n == key || recordType || audit.contains(n) || isLeftOut(n, request.leftOut) || !table::isSqlIdentifier(n))
            continue;
        sets << n;
        setValues << values[i];
    }
    // One time stamp serves for creation and change alike; an invalid request time means the
    // current time.
    const QDateTime now = request.now.isValid() ? request.now : QDateTime::currentDateTime();
    const QVariantList auditValues{request.operatorName, now, request.operatorName, now};
    for (qsizetype i = 0; i < audit.size(); ++i)
        if (columns.contains(audit[i])) {
            sets << audit[i];
            setValues << auditValues[i];
        }
    if (!sets.isEmpty()) {
        QStringList assignments;
        for (qsizetype i = 0; i < sets.size(); ++i)
            assignments << sets[i] + QStringLiteral(" = :P") + QString::number(i);
        TsStatement update(db, QStringLiteral("update ") + upper(request.table) + QStringLiteral(" set ")
                                   + assignments.join(QStringLiteral(", ")) + keyCondition(request));
        for (qsizetype i = 0; i < setValues.size(); ++i)
            update.SetParam(QStringLiteral("P") + QString::number(i), setValues[i]);
        // The new number is bound converted to the key column's type, unlike the text binding of
        // the existence check.
        update.SetParam(QStringLiteral("NUMMER"), table::numberrange::keyValue(used, keyType));
        bindRecordTypes(update, request);
        update.Execute(tr);
    }
    // The caller's number is overwritten only on success; on the other outcomes it keeps what was
    // typed.
    number = used;
    return CopyOutcome::Copied;
}

} // namespace vamo::masterdata
