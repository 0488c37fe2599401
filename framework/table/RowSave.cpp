#include "framework/table/RowSave.h"

#include "framework/controls/UserAction.h"
#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/Field.h"
#include "framework/data/FieldValues.h"
#include "framework/data/NameLists.h"
#include "framework/db/DatabaseError.h"
#include "framework/db/TsDatabase.h"
#include "framework/table/CallerTransaction.h"
#include "framework/table/TsTable.h"

#include <QDateTime>

#include <optional>

namespace vamo::table {

namespace {

// The row's key: the record-kind parameters (named as their columns) and the key fields, each column once.
struct RowKey {
    QStringList columns;
    QVariantList values;
};

RowKey rowKeyOf(TsCustomTable& t)
{
    RowKey key;
    const auto add = [&key](const QString& column, const QVariant& value) {
        for (const QString& c : key.columns)
            if (c.compare(column, Qt::CaseInsensitive) == 0)
                return;
        key.columns << column.trimmed().toUpper();
        key.values << value;
    };
    for (int i = 0; i < t.Satzarten().Count(); ++i)
        add(t.Satzarten()[i].Name, t.Satzarten()[i].Value);
    for (const QString& name : data::splitNames(t.KeyFields))
        if (const TField* f = t.FindField(name))
            add(name, f->Value());
    return key;
}

// "select <what> from <table> where <key>" with the key's values bound by position.
QString rowSelect(TsCustomTable& t, const QString& what, const RowKey& key)
{
    QStringList conditions;
    for (qsizetype i = 0; i < key.columns.size(); ++i)
        conditions << key.columns[i] + QStringLiteral(" = :K") + QString::number(i);
    return QStringLiteral("select ") + what + QStringLiteral(" from ") + t.Tablename.trimmed()
           + QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
}

void bindKey(TsStatement& st, const RowKey& key)
{
    for (qsizetype i = 0; i < key.values.size(); ++i)
        st.SetParam(QStringLiteral("K") + QString::number(i), key.values[i]);
}

QVariant readStamp(const TsCustomTable& t)
{
    const TField* f = t.FindField(QStringLiteral("AENDDATUM"));
    return f ? f->Value() : QVariant();
}

// Whether two values of a field read alike on a screen: a text without its trailing blanks (none as an empty
// text), a number as a number (none as 0), a memo as its text.
bool sameShownValue(const TField& f, const QVariant& one, const QVariant& other)
{
    const TFieldType type = f.DataType();
    if (isStringType(type) || isMemoType(type)) {
        const auto shown = [](const QVariant& v) {
            QString text = v.isNull() ? QString() : v.toString();
            while (text.endsWith(QLatin1Char(' ')))
                text.chop(1);
            return text;
        };
        return shown(one) == shown(other);
    }
    if (isFloatType(type) || isIntegerType(type))
        return (one.isNull() ? 0.0 : one.toDouble()) == (other.isNull() ? 0.0 : other.toDouble());
    if (one.isNull() || other.isNull())
        return one.isNull() == other.isNull();
    return one == other;
}

} // namespace

bool sameStamp(const QVariant& stored, const QVariant& read)
{
    if (stored.isNull() || read.isNull())
        return stored.isNull() == read.isNull();
    return stored.toDateTime() == read.toDateTime();
}

RowSave::RowSave(TsCustomTable& table, std::function<db::ConflictRecord()> record, std::function<void()> reread)
    : table_(table), record_(std::move(record)), reread_(std::move(reread))
{
}

RowSave::~RowSave() { Drop(); }

db::ConflictRecord RowSave::record() const
{
    if (record_)
        return record_();
    const RowKey key = rowKeyOf(table_);
    QStringList parts;
    for (qsizetype i = 0; i < key.columns.size(); ++i)
        parts << key.columns[i] + QLatin1Char(' ') + data::variantText(key.values[i]).trimmed();
    return {table_.Tablename.trimmed().toUpper(), parts.join(QStringLiteral(", "))};
}

void RowSave::Begin()
{
    Drop();
    table_.CheckDatabase();
    save_ = std::make_unique<CallerTransaction>(*table_.GetDatabase());
    // A row being inserted has no stored row to compare with.
    if (table_.State() != dsEdit)
        return;
    bool changed = false;
    try {
        changed = StoredSinceRead();
    } catch (const EDatabaseError& e) {
        const db::ConflictRecord named = record();
        Drop();
        const db::Conflict conflict = db::conflictOf(e.gdsCodes());
        if (conflict == db::Conflict::None)
            throw;
        // Another program's open work holds the row: the edit stays, to be saved once that work is done.
        sMessageDlg(QStringLiteral("!"), QStringLiteral("Fehler"), db::conflictMessage(conflict, named), QString(), {});
        Abort();
    }
    if (changed || WritesOverStored())
        Refuse();
}

bool RowSave::StoredSinceRead()
{
    // Within the save the row is held until it ends: no other save comes between the check and the write.
    // Without a save the row is only read.
    const RowKey key = rowKeyOf(table_);
    const QString sql = rowSelect(table_, QStringLiteral("AENDDATUM"), key);
    const auto stampOf = [&](TsTransaction& tr, const QString& text) -> std::optional<QVariant> {
        TsStatement st(*table_.GetDatabase(), text);
        bindKey(st, key);
        st.Execute(tr);
        if (!st.Next())
            return std::nullopt;
        const QVariant v = st.Value(0);
        st.Close();
        return v;
    };
    std::optional<QVariant> stored;
    if (save_) {
        stored = stampOf(save_->transaction(), sql + QStringLiteral(" with lock"));
    } else {
        table_.CheckDatabase();
        TsTransaction tr(*table_.GetDatabase(), TsTransactionOptions::readCommittedReadOnly());
        stored = stampOf(tr, sql);
        tr.Commit();
    }
    return !stored || !sameStamp(*stored, readStamp(table_));
}

bool RowSave::AdoptStored()
{
    adopted_.reset();
    if (table_.State() != dsEdit)
        return false;
    table_.CheckDatabase();
    TsDatabase& db = *table_.GetDatabase();
    const RowKey key = rowKeyOf(table_);
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    TsStatement st(db, rowSelect(table_, QStringLiteral("*"), key));
    bindKey(st, key);
    st.Execute(tr);
    if (!st.Next())
        return false;
    const int stamp = st.ColumnIndex(QStringLiteral("AENDDATUM"));
    if (stamp < 0 || sameStamp(st.Value(stamp), readStamp(table_))) {
        st.Close();
        return false;
    }
    Adopted adopted;
    for (int c = 0; c < st.ColumnCount(); ++c)
        if (TField* f = table_.FindField(st.ColumnName(c).trimmed()); f && f->FieldKind() == fkData) {
            const QVariant v = st.Value(c);
            if (f->Value() == v)
                continue;
            const QVariant read = f->Value();
            f->SetValue(v);
            // A value that reads as it did on the screen (none stored as 0) was not changed on it.
            if (!sameShownValue(*f, read, f->Value()))
                adopted.values.emplace_back(f->FieldName(), f->Value());
        }
    st.Close();
    tr.Commit();
    adopted.stamp = readStamp(table_);
    adopted_ = std::move(adopted);
    return true;
}

bool RowSave::WritesOverStored() const
{
    // Only the edit that took the stored row in: its stamp is the one taken, the row as read had another.
    if (!adopted_ || table_.State() != dsEdit || !sameStamp(readStamp(table_), adopted_->stamp))
        return false;
    const TField* stampField = table_.FindField(QStringLiteral("AENDDATUM"));
    if (!stampField || sameStamp(stampField->OldValue(), adopted_->stamp))
        return false;
    for (const auto& [name, value] : adopted_->values)
        if (const TField* f = table_.FindField(name); f && !sameShownValue(*f, f->Value(), value))
            return true;
    return false;
}

void RowSave::Refuse()
{
    const db::ConflictRecord named = record();
    Drop();
    sMessageDlg(QStringLiteral("!"), QStringLiteral("Fehler"), db::conflictMessage(db::Conflict::Changed, named), QString(), {});
    table_.Cancel();
    table_.Refresh();
    if (reread_)
        reread_();
    Abort();
}

TsTransaction& RowSave::transaction() { return save_->transaction(); }

void RowSave::Attach()
{
    if (save_)
        table_.SetCallerTransaction(save_.get());
}

bool RowSave::Commit()
{
    if (!save_)
        return true;
    try {
        save_->Commit();
    } catch (const std::exception& e) {
        Drop();
        if (OnCommitFailed) {
            OnCommitFailed(e);
        } else {
            controls::showActionError(e, QStringLiteral("!"), QStringLiteral("Fehler"));
        }
        table_.Edit();
        return false;
    }
    Drop();
    return true;
}

void RowSave::Drop()
{
    if (!save_)
        return;
    if (table_.AttachedTransaction() == save_.get())
        table_.SetCallerTransaction(nullptr);
    save_.reset();
}

} // namespace vamo::table
