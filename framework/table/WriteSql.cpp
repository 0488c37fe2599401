/*
 * Builds the Insert, Update, Delete and count statements that write a table's rows, binds their
 * parameters and runs them. The statement text comes from a WriteTable's field list, in which
 * every field but DB_KEY is written. A row is found by RDB$DB_KEY when that field exists;
 * otherwise it is found by the key fields, or by all non-blob fields, compared with their old
 * values under oldKeyPrefix, plus the satzart fields. Every name put into SQL text passes checked,
 * which throws EVamo for a name that is not a plain identifier. stampAudit and applySatzarten mark
 * fields changed, so the modified statements include them. bindWriteParams fills a statement's
 * parameters with values converted to each field's type, and executeWrite throws ERowNotFound when
 * an update or delete changed no row.
 */
#include "framework/table/WriteSql.h"

#include "framework/core/Helpers.h"
#include "framework/core/Translation.h"
#include "framework/db/TsDatabase.h"

#include <QRegularExpression>
#include <optional>

namespace vamo::table::writesql {

namespace {

const QString dbKey = QStringLiteral("DB_KEY");

bool isDbKey(const WriteField& f) { return f.name.compare(dbKey, Qt::CaseInsensitive) == 0; }

// Returns the name itself so it can be used inline while the text is built.
const QString& checked(const QString& name)
{
    if (!isIdentifier(name))
        throw EVamo(QStringLiteral("Ungültiger Name \"%1\"").arg(name));
    return name;
}

bool containsName(const QStringList& names, const QString& name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

const WriteField* findField(const WriteTable& t, const QString& name)
{
    for (const WriteField& f : t.fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// The fields the statements write: every field but DB_KEY.
std::vector<const WriteField*> writtenFields(const WriteTable& t)
{
    std::vector<const WriteField*> out;
    for (const WriteField& f : t.fields)
        if (!isDbKey(f)) {
            // Each written name is validated here, because insert and update put it into the
            // statement text.
            checked(f.name);
            out.push_back(&f);
        }
    return out;
}

QString insertOf(const QString& table, const QStringList& names, const QString& nameSep, const QString& valueSep)
{
    // Names and parameters come from the same list: names {A, B} with "," and ", " give "Insert
    // into T(A,B) Values (:A, :B)".
    return QStringLiteral("Insert into ") + table + QLatin1Char('(') + names.join(nameSep) +
           QStringLiteral(") Values (:") + names.join(valueSep + QLatin1Char(':')) + QLatin1Char(')');
}

bool isText(TFieldType t) { return t == ftString || t == ftFixedChar || t == ftWideString; }
bool isInteger(TFieldType t) { return t == ftSmallint || t == ftInteger || t == ftWord; }
bool isFloat(TFieldType t) { return t == ftFloat || t == ftCurrency || t == ftBCD || t == ftFMTBcd; }
bool isDate(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp; }
bool isMemo(TFieldType t) { return t == ftMemo || t == ftFmtMemo || t == ftWideMemo; }

bool isNumberVariant(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    // Bool counts as a number, so true converts to 1.
    case QMetaType::Bool: return true;
    default: return false;
    }
}

qlonglong toInteger(const QVariant& v)
{
    if (v.isNull())
        return 0;
    // Numbers convert directly, any other value goes through sStrToInt, and a null value gives 0.
    return isNumberVariant(v) ? v.toLongLong() : qlonglong(sStrToInt(v.toString()));
}

double toFloat(const QVariant& v)
{
    if (v.isNull())
        return 0;
    return isNumberVariant(v) ? v.toDouble() : sStrToFloat(v.toString());
}

// The Delphi zero date-time, which stands for "no date".
const QDateTime zeroDate(QDate(1899, 12, 30), QTime(0, 0));

QVariant toDateTime(const QVariant& v)
{
    if (v.isNull())
        return {};
    QDateTime dt;
    switch (v.typeId()) {
    case QMetaType::QDateTime: dt = v.toDateTime(); break;
    case QMetaType::QDate: dt = QDateTime(v.toDate(), QTime(0, 0)); break;
    case QMetaType::QTime: dt = QDateTime(zeroDate.date(), v.toTime()); break;
    default: dt = sStrToDate(v.toString()); break;
    }
    // A time alone is placed on the zero date, so a QTime of midnight equals zeroDate and yields a
    // null value, as an invalid result does.
    if (!dt.isValid() || dt == zeroDate)
        return {};
    return dt;
}

std::optional<QVariant> converted(TFieldType type, const QVariant& v)
{
    // Text and memo fields never get null (it becomes an empty string), and numbers get 0. Dates
    // and blobs keep null, and nullopt means any other type is left as it is.
    if (isText(type) || isMemo(type))
        return QVariant(v.isNull() ? QStringLiteral("") : v.toString());
    if (isInteger(type))
        return QVariant(toInteger(v));
    if (isFloat(type))
        return QVariant(toFloat(v));
    if (isDate(type))
        return toDateTime(v);
    if (type == ftBlob || type == ftGraphic)
        return v.isNull() ? QVariant() : QVariant(v.toByteArray());
    return std::nullopt;
}

} // namespace

bool isIdentifier(const QString& name)
{
    // A letter followed by at most 30 letters, digits, "_" or "$", so at most 31 characters.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,30}$"));
    return re.match(name).hasMatch();
}

bool hasDbKey(const WriteTable& t)
{
    for (const WriteField& f : t.fields)
        if (isDbKey(f))
            return true;
    return false;
}

bool isBlobOrMemo(TFieldType type) { return type == ftBlob || type == ftGraphic || isMemo(type); }

QString keyCondition(const WriteTable& t)
{
    // DB_KEY, when present, is the whole condition; key fields and satzarten are then ignored.
    if (hasDbKey(t))
        return QStringLiteral("RDB$DB_KEY = :DB_KEY");
    QStringList parts;
    // Without key fields, every field that is not a blob or memo is compared with its old value.
    if (!t.keyFields.isEmpty()) {
        for (const QString& k : t.keyFields)
            parts << checked(k) + QStringLiteral("= :") + oldKeyPrefix + k;
    } else {
        for (const WriteField& f : t.fields)
            if (!isBlobOrMemo(f.type))
                parts << checked(f.name) + QStringLiteral("= :") + oldKeyPrefix + f.name;
    }
    QString cond = parts.join(QStringLiteral(" and "));
    // A satzart field that exists in the table and is not already a key field is compared with its
    // current value, bound under its own name.
    for (const QString& s : t.satzarten)
        if (findField(t, s) && !containsName(t.keyFields, s))
            cond += QStringLiteral(" and ") + checked(s) + QStringLiteral("= :") + s;
    return cond;
}

QString insertSql(const WriteTable& t)
{
    if (t.mainTable.isEmpty())
        return {};
    QStringList names;
    for (const WriteField* f : writtenFields(t))
        names << f->name;
    return insertOf(checked(t.mainTable), names, QStringLiteral(","), QStringLiteral(", "));
}

QString updateSql(const WriteTable& t)
{
    if (t.mainTable.isEmpty())
        return {};
    QStringList sets;
    for (const WriteField* f : writtenFields(t))
        sets << f->name + QStringLiteral(" = :") + f->name;
    return QStringLiteral("Update ") + checked(t.mainTable) + QStringLiteral(" set ") + sets.join(QLatin1Char(',')) +
           QStringLiteral(" where ") + keyCondition(t);
}

QString deleteSql(const WriteTable& t)
{
    if (t.mainTable.isEmpty())
        return {};
    return QStringLiteral("Delete from ") + checked(t.mainTable) + QStringLiteral(" where ") + keyCondition(t);
}

QString modifiedUpdateSql(const WriteTable& t)
{
    if (t.mainTable.isEmpty())
        return {};
    QStringList sets;
    for (const WriteField* f : writtenFields(t))
        if (f->changed)
            sets << f->name + QStringLiteral(" = :") + f->name;
    // With no changed field, the full update is used, so the set list is never empty.
    if (sets.isEmpty())
        return updateSql(t);
    return QStringLiteral("Update ") + checked(t.mainTable) + QStringLiteral(" set ") + sets.join(QStringLiteral(", ")) +
           QStringLiteral(" where ") + keyCondition(t);
}

QString modifiedInsertSql(const WriteTable& t)
{
    if (t.mainTable.isEmpty())
        return {};
    const QString keyText = t.keyFields.join(QLatin1Char(';')).toUpper();
    QStringList names;
    for (const WriteField* f : writtenFields(t))
        if (f->changed || containsName(t.satzarten, f->name) || keyText.contains(f->name.toUpper()))
            names << f->name;
    if (names.isEmpty())
        return insertSql(t);
    return insertOf(checked(t.mainTable), names, QStringLiteral(", "), QStringLiteral(", "));
}

QString countSql(const WriteTable& t)
{
    // There is no empty-main-table guard here: an empty name fails checked and throws EVamo.
    return QStringLiteral("Select count(*) anzahl from ") + checked(t.mainTable) + QStringLiteral(" where ") +
           keyCondition(t);
}

QString reReadCondition(const WriteTable& t)
{
    QString cond = keyCondition(t);
    // Removing the prefix compares the keys with their current values: "ID= :<prefix>ID" becomes
    // "ID= :ID", while a DB_KEY condition stays unchanged.
    return cond.remove(oldKeyPrefix, Qt::CaseInsensitive);
}

void stampAudit(WriteTable& t, const QString& bedname, const QDateTime& now)
{
    // Marking the audit fields changed makes the modified statements write them.
    for (WriteField& f : t.fields) {
        if (f.name.compare(QLatin1String("AENDBED"), Qt::CaseInsensitive) == 0) {
            f.value = bedname;
            f.changed = true;
        } else if (f.name.compare(QLatin1String("AENDDATUM"), Qt::CaseInsensitive) == 0) {
            f.value = now;
            f.changed = true;
        }
    }
}

void applySatzarten(WriteTable& t, const QVariantList& satzartValues)
{
    for (qsizetype i = 0; i < t.satzarten.size(); ++i)
        for (WriteField& f : t.fields)
            if (f.name.compare(t.satzarten[i], Qt::CaseInsensitive) == 0 && f.value != satzartValues.value(i)) {
                f.value = satzartValues.value(i);
                f.changed = true;
            }
}

QVariant writeValue(TFieldType type, const QVariant& value)
{
    // For a type that converted leaves alone, the value passes through unchanged.
    return converted(type, value).value_or(value);
}

QVariant oldKeyValue(TFieldType type, const QVariant& oldValue)
{
    return converted(type, oldValue).value_or(oldValue);
}

void bindWriteParams(TsStatement& st, const WriteTable& t, const QVariantList& satzartValues)
{
    QStringList done;
    for (const QString& name : st.ParamNames()) {
        // Each distinct parameter name is bound once, even if ParamNames lists it more than once.
        if (done.contains(name))
            continue;
        done << name;
        qsizetype satz = -1;
        for (qsizetype i = 0; i < t.satzarten.size(); ++i)
            if (t.satzarten[i].compare(name, Qt::CaseInsensitive) == 0) {
                satz = i;
                break;
            }
        // Satzart parameters take their value by position and take precedence over a field of the
        // same name.
        if (satz >= 0) {
            st.SetParam(name, satzartValues.value(satz));
        } else if (name.startsWith(oldKeyPrefix, Qt::CaseInsensitive)) {
            // An old-key parameter binds the converted old value of the field named after the
            // prefix.
            if (const WriteField* f = findField(t, name.mid(oldKeyPrefix.size())))
                st.SetParam(name, oldKeyValue(f->type, f->oldValue));
        } else if (const WriteField* f = findField(t, name); f && !isDbKey(*f)) {
            if (auto v = converted(f->type, f->value))
                st.SetParam(name, *v);
        }
    }
}

void executeWrite(TsStatement& st, TsTransaction& tr, WriteKind kind)
{
    st.Execute(tr);
    // An insert always counts as done; an update or delete that affected no row throws, with the
    // translated message for its kind.
    if (kind == WriteKind::Insert || st.RowsAffected() > 0)
        return;
    if (kind == WriteKind::Update)
        throw ERowNotFound(sTranslate(QStringLiteral("Kein Ändern möglich"), QStringLiteral("sTable_1076")));
    throw ERowNotFound(sTranslate(QStringLiteral("Kein Löschen möglich"), QStringLiteral("sTable_2415")));
}

} // namespace vamo::table::writesql
