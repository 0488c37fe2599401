/*
 * Reads single columns of master rows by key, and the rows of K_BABLISTEN. Every single read goes
 * through lookup, which opens its own read-only, read-committed transaction, takes the first row
 * and commits. The public functions only choose the table, the key column and the key's type, from
 * an account key, a field value or a kind letter.
 */
#include "shell/ktools/MasterLookups.h"

#include "framework/core/Helpers.h"
#include "framework/data/DataSet.h"
#include "framework/data/Field.h"
#include "framework/db/TsDatabase.h"
#include "framework/table/WriteSql.h"
#include "shell/ktools/AccountKey.h"

namespace vamo::ktools {

namespace {

QString lookup(TsDatabase& db, const QString& table, const QString& keyColumn, const QVariant& key,
               const QString& column)
{
    // Only the column name varies per call, so it alone is trimmed, upper-cased and checked as an
    // identifier before it goes into the statement. A name that fails gives the empty text without
    // a query; table and key column are literals of this file.
    const QString c = column.trimmed().toUpper();
    if (!table::writesql::isIdentifier(c))
        return {};
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    TsStatement st(db, QStringLiteral("select first 1 ") + c + QStringLiteral(" from ") + table +
                           QStringLiteral(" where ") + keyColumn + QStringLiteral(" = :KEY"));
    st.SetParam(QStringLiteral("KEY"), key);
    st.Execute(tr);
    QString out;
    // Both a missing row and a NULL value give the empty text.
    if (st.Next() && !st.IsNull(0))
        out = st.Value(0).toString();
    st.Close();
    tr.Commit();
    return out;
}

// A number key of an account key: only its canonical text names a record ("K0047" names none, as the server's
// text of 47 is "47").
std::optional<double> canonicalNumber(const QString& key, bool integer)
{
    bool ok = false;
    const double v = key.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    const QString canonical = integer ? QString::number(qint64(v)) : FloatText(v);
    // The key must be the exact text of its own number: "4.5" as an integer gives "4", and "1e3"
    // gives "1000", so neither names a record.
    if (canonical != key || (integer && double(qint64(v)) != v))
        return std::nullopt;
    return v;
}

} // namespace

QString LookupKtnrColumn(TsDatabase& db, const QString& ktnr, const QString& column)
{
    const Ktnr k = DecodeKtnr(ktnr);
    switch (k.kind) {
    case KtnrKind::Kostenstelle:
        // Cost-centre and cost-type keys are bound as doubles and activity-type keys as integers;
        // cost-object and ident keys go as text without a number check.
        if (auto n = canonicalNumber(k.key, false))
            return lookup(db, QStringLiteral("KST"), QStringLiteral("KSTNR"), *n, column);
        return {};
    case KtnrKind::Kostenart:
        if (auto n = canonicalNumber(k.key, false))
            return lookup(db, QStringLiteral("KOART"), QStringLiteral("KOARTNR"), *n, column);
        return {};
    case KtnrKind::Leistungsart:
        if (auto n = canonicalNumber(k.key, true))
            return lookup(db, QStringLiteral("K_LEISTUNG"), QStringLiteral("LEISTNR"), qint64(*n), column);
        return {};
    case KtnrKind::Kostentraeger:
        return lookup(db, QStringLiteral("KTR"), QStringLiteral("KTRNR"), k.key, column);
    case KtnrKind::Ident:
        return lookup(db, QStringLiteral("IDENT"), QStringLiteral("IDENTNR"), k.key, column);
    case KtnrKind::None:
        break;
    }
    return {};
}

QString LookupKeyColumn(TsDatabase& db, TDataSet& dataSet, const QString& fieldName, const QString& column)
{
    TField* f = dataSet.FindField(fieldName);
    if (!f || f->IsNull() || f->AsString().isEmpty())
        return {};
    const QString v = f->AsString();
    const Ktnr k = DecodeKtnr(v);
    if (k.kind == KtnrKind::Kostenstelle) {
        // Here a cost-centre key must be a whole number, unlike in LookupKtnrColumn.
        if (auto n = canonicalNumber(k.key, true))
            return lookup(db, QStringLiteral("KST"), QStringLiteral("KSTNR"), *n, column);
        return {};
    }
    if (k.kind == KtnrKind::Kostentraeger || k.kind == KtnrKind::Ident)
        return LookupKtnrColumn(db, v, column);
    // Other keys are chosen by the field name alone and bound with the field's own number rather
    // than the decoded key.
    if (fieldName.trimmed().compare(QStringLiteral("koartnr"), Qt::CaseInsensitive) == 0)
        return lookup(db, QStringLiteral("KOART"), QStringLiteral("KOARTNR"), f->AsFloat(), column);
    if (fieldName.trimmed().compare(QStringLiteral("leistnr"), Qt::CaseInsensitive) == 0)
        return lookup(db, QStringLiteral("K_LEISTUNG"), QStringLiteral("LEISTNR"), f->AsInteger(), column);
    return {};
}

QString LookupBezeich1(TsDatabase& db, const QString& kind, const QString& number)
{
    if (number.trimmed().isEmpty())
        return {};
    // Kind letters are compared with case. The number is converted by sStrToFloat or sStrToInt,
    // without the canonical-text check used for account keys.
    if (kind == QStringLiteral("K"))
        return lookup(db, QStringLiteral("KST"), QStringLiteral("KSTNR"), sStrToFloat(number),
                      QStringLiteral("BEZEICH1"));
    if (kind == QStringLiteral("T"))
        return lookup(db, QStringLiteral("KTR"), QStringLiteral("KTRNR"), number, QStringLiteral("BEZEICH1"));
    if (kind == QStringLiteral("A"))
        return lookup(db, QStringLiteral("KOART"), QStringLiteral("KOARTNR"), sStrToFloat(number),
                      QStringLiteral("BEZEICH1"));
    if (kind == QStringLiteral("L"))
        return lookup(db, QStringLiteral("K_LEISTUNG"), QStringLiteral("LEISTNR"), sStrToInt(number),
                      QStringLiteral("BEZEICH"));
    return {};
}

QString BabListsText(TsDatabase& db)
{
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    TsStatement st(db, QStringLiteral("select LISTENNR, BEZEICH from K_BABLISTEN"));
    st.Execute(tr);
    QString out;
    while (st.Next())
        out += QStringLiteral("%1 %2\r\n").arg(st.Value(0).toInt()).arg(st.Value(1).toString());
    tr.Commit();
    return out;
}

} // namespace vamo::ktools
