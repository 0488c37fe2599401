// Writing of the paged table: the generated statements, posting and deleting, the guards around editing and the
// record locks.
#include "framework/core/BasisDefs.h"
#include "framework/core/Translation.h"
#include "framework/data/FieldValues.h"
#include "framework/data/NameLists.h"
#include "framework/db/TsDatabase.h"
#include "framework/table/CallerTransaction.h"
#include "framework/table/TsTable.h"

#include <QRegularExpression>
#include <algorithm>

using namespace vamo::table;
using vamo::data::splitNames;

namespace {

const QString kDbKey = QStringLiteral("DB_KEY");

bool sameValue(const QVariant& a, const QVariant& b)
{
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an == bn;
    return a == b;
}

// The value a record-kind parameter gives a field of the row (as it is when it does not convert).
QVariant fieldValueOf(const TField& f, const QVariant& v)
{
    try {
        return vamo::data::toFieldValue(f.DataType(), f.Size(), v);
    } catch (const EVamo&) {
        return v;
    }
}

} // namespace

// --- statements

std::vector<int> TsCustomTable::WriteFieldNos() const
{
    // The data fields the statements know, in field order; the row identity the table selects itself as a
    // tie-breaker is no column of the row.
    std::vector<int> out;
    for (int i = 0; i < FieldCount(); ++i) {
        const TField* f = Fields(i);
        if (f->FieldKind() != fkData || f->FieldNo() <= 0)
            continue;
        if (!extraColumns_.isEmpty() && f->FieldName().compare(kDbKey, Qt::CaseInsensitive) == 0)
            continue;
        out.push_back(f->FieldNo());
    }
    std::sort(out.begin(), out.end());
    return out;
}

QStringList TsCustomTable::SatzartNames() const
{
    QStringList names;
    for (int i = 0; i < satzarten_.Count(); ++i)
        names << satzarten_[i].Name;
    return names;
}

QVariantList TsCustomTable::SatzartValues() const
{
    QVariantList values;
    for (int i = 0; i < satzarten_.Count(); ++i)
        values << satzarten_[i].Value;
    return values;
}

WriteTable TsCustomTable::WriteTableOf(const std::vector<QVariant>& values, const QVariant* old, bool inserting) const
{
    WriteTable t;
    t.mainTable = mainTable_;
    t.keyFields = splitNames(keyFields_);
    t.satzarten = SatzartNames();
    for (int no : WriteFieldNos()) {
        const TField* f = nullptr;
        for (int i = 0; i < FieldCount() && !f; ++i)
            if (Fields(i)->FieldNo() == no)
                f = Fields(i);
        WriteField w;
        w.name = f->FieldName();
        w.type = f->DataType();
        w.value = values[size_t(no - 1)];
        w.oldValue = old ? old[no - 1] : QVariant();
        w.changed = inserting ? !w.value.isNull() : !sameValue(w.oldValue, w.value);
        t.fields.push_back(std::move(w));
    }
    return t;
}

void TsCustomTable::BuildStatements()
{
    insertSql_.clear();
    updateSql_.clear();
    deleteSql_.clear();
    keyCondition_.clear();
    if (mainTable_.isEmpty())
        return;
    const WriteTable t = WriteTableOf(std::vector<QVariant>(size_t(DataFieldCount())), nullptr, false);
    try {
        keyCondition_ = writesql::keyCondition(t);
        insertSql_ = writesql::insertSql(t);
        updateSql_ = writesql::updateSql(t);
        deleteSql_ = writesql::deleteSql(t);
    } catch (const EVamo&) {
        // A column without a plain name cannot be written: the table reads only.
        insertSql_.clear();
        updateSql_.clear();
        deleteSql_.clear();
        keyCondition_.clear();
    }
}

WriteTransaction& TsCustomTable::Writer()
{
    CheckDatabase();
    if (!writer_)
        writer_ = std::make_unique<WriteTransaction>(*db_);
    writer_->attach(caller_);
    return *writer_;
}

void TsCustomTable::SetCallerTransaction(vamo::table::CallerTransaction* caller)
{
    if (caller) {
        CheckDatabase();
        if (&caller->database() != db_)
            throw EVamo(QStringLiteral("Die Transaktion gehört zu einer anderen Datenbankverbindung"));
    }
    ++attachments_;
    if (caller == caller_)
        return;
    if (caller_)
        std::erase(caller_->tables_, this);
    caller_ = caller;
    if (caller_)
        caller_->tables_.push_back(this);
    if (writer_)
        writer_->attach(caller);
}

void TsCustomTable::EndingItsTransaction(const std::function<void()>& operation)
{
    const quint64 attachmentsBefore = attachments_;
    try {
        operation();
    } catch (...) {
        // The transaction the operation's own events attached (a delete's or a save's) goes with it.
        if (caller_ && attachments_ != attachmentsBefore)
            caller_->Abandon();
        throw;
    }
}

bool TsCustomTable::RefreshAfterWrite() const { return caller_ == nullptr; }

// The row identity of a select that names DB_KEY itself addresses the row by its value.
void TsCustomTable::BindRowIdentity(TsStatement& st, const QVariant* old) const
{
    if (!extraColumns_.isEmpty() || !st.HasParam(kDbKey))
        return;
    if (const TField* f = FindField(kDbKey); f && f->FieldNo() > 0 && old)
        st.SetParam(kDbKey, old[f->FieldNo() - 1]);
}

// An edited row of a table without key fields is written only when its old values match exactly one row.
bool TsCustomTable::KeylessRowIsUnique(const WriteTable& t)
{
    int rows = 0;
    try {
        Writer().run([&](TsTransaction& tr) {
            TsStatement st(*db_, writesql::countSql(t));
            writesql::bindWriteParams(st, t, SatzartValues());
            st.Execute(tr);
            if (st.Next())
                rows = st.Value(0).toInt();
            st.Close();
        });
    } catch (const EDatabaseError&) {
        rows = 0;
    }
    return rows == 1;
}

// --- posting

void TsCustomTable::Post()
{
    posting_ = true;
    try {
        EndingItsTransaction([this] { TMemTable::Post(); });
    } catch (...) {
        posting_ = false;
        throw;
    }
    posting_ = false;
}

int TsCustomTable::InternalPost(const std::vector<QVariant>& values, TDataSetState state, int position, bool append)
{
    const bool editing = state == dsEdit;
    const QVariant* old = editing ? RecordValues(position) : nullptr;
    std::vector<QVariant> row = values;
    const QVariantList satzValues = SatzartValues();
    WriteTable t;
    QString sql;
    if (WriteOption) {
        t = WriteTableOf(row, old, !editing);
        if (editing && keyFields_.trimmed().isEmpty() && !keyCondition_.isEmpty() && !KeylessRowIsUnique(t))
            throw EDatabaseError(sTranslate(QStringLiteral("Kein Ändern möglich"), QStringLiteral("sTable_1076")));
        writesql::stampAudit(t, BasisDefs().GetValue(QStringLiteral("Bedname")), QDateTime::currentDateTime());
        writesql::applySatzarten(t, satzValues);
        // The stamped and record-kind values belong to the row in memory too.
        const std::vector<int> nos = WriteFieldNos();
        for (size_t i = 0; i < nos.size(); ++i) {
            const TField* f = nullptr;
            for (int k = 0; k < FieldCount() && !f; ++k)
                if (Fields(k)->FieldNo() == nos[i])
                    f = Fields(k);
            if (!sameValue(row[size_t(nos[i] - 1)], t.fields[i].value))
                row[size_t(nos[i] - 1)] = fieldValueOf(*f, t.fields[i].value);
        }
        if (OnlyModified)
            sql = editing ? writesql::modifiedUpdateSql(t) : writesql::modifiedInsertSql(t);
        else
            sql = editing ? updateSql_ : insertSql_;
    }
    const QString generated = sql;
    if (OnPostSql) {
        // The handler may change fields of the row as well as the statement.
        const std::vector<QVariant> before = values;
        OnPostSql(*this, sql);
        const std::vector<int> nos = WriteFieldNos();
        for (size_t i = 0; i < values.size() && i < before.size(); ++i) {
            if (sameValue(values[i], before[i]))
                continue;
            row[i] = values[i];
            for (size_t k = 0; k < nos.size(); ++k)
                if (nos[k] == int(i) + 1 && k < t.fields.size())
                    t.fields[k].value = values[i];
        }
    }
    if (!WriteOption || sql.trimmed().isEmpty())
        return TMemTable::InternalPost(row, state, position, append);

    lastWriteSql_ = sql;
    const writesql::WriteKind kind = editing ? writesql::WriteKind::Update : writesql::WriteKind::Insert;
    Writer().run([&](TsTransaction& tr) {
        TsStatement st(*db_, sql);
        writesql::bindWriteParams(st, t, satzValues);
        BindRowIdentity(st, old);
        // A statement the form replaced is its own business; a generated one must hit its row.
        if (sql == generated)
            writesql::executeWrite(st, tr, kind);
        else
            st.Execute(tr);
    });
    const int pos = TMemTable::InternalPost(row, state, position, append);
    if (Options.testFlag(soReadafterWrite) && !Options.testFlag(soRefreshAfterPost) && pos >= 0)
        ReReadRecord(pos, WriteTableOf(row, RecordValues(pos), false));
    return pos;
}

void TsCustomTable::ReReadRecord(int position, const WriteTable& t)
{
    QString condition = writesql::reReadCondition(t);
    if (select_.tables().size() > 1 && !mainAlias_.isEmpty()) {
        // Qualify the columns of the main table: "NAME= :NAME" -> "A.NAME= :NAME".
        static const QRegularExpression column(QStringLiteral("(^| and )([A-Za-z][A-Za-z0-9_$]*)= :"));
        condition.replace(column, QStringLiteral("\\1") + mainAlias_ + QStringLiteral(".\\2= :"));
    }
    const QString sql = select_.compose({condition}, QString(), extraColumns_);
    std::vector<QVariant> values;
    Writer().run([&](TsTransaction& tr) {
        TsStatement st(*db_, sql);
        writesql::bindWriteParams(st, t, SatzartValues());
        BindRowIdentity(st, RecordValues(position));
        st.Execute(tr);
        if (st.Next()) {
            const QVariant* current = RecordValues(position);
            values.assign(current, current + DataFieldCount());
            for (int c = 0; c < st.ColumnCount() && c < int(colToField_.size()); ++c)
                if (colToField_[c] >= 0)
                    values[size_t(colToField_[c])] = st.Value(c);
        }
        st.Close();
    });
    if (!values.empty())
        TMemTable::InternalPost(values, dsEdit, position, false);
}

// --- deleting

void TsCustomTable::Delete()
{
    EndingItsTransaction([this] { TMemTable::Delete(); });
}

void TsCustomTable::InternalDelete(int position)
{
    if (WriteOption && !deleteSql_.isEmpty()) {
        const QVariant* old = RecordValues(position);
        const WriteTable t = WriteTableOf(std::vector<QVariant>(old, old + DataFieldCount()), old, false);
        lastWriteSql_ = deleteSql_;
        // A plain commit: the windows read in transactions of their own, so nothing needs this one's context, and
        // a write transaction kept open until the form closes would hold back the removal of old record versions
        // of the whole database.
        Writer().run([&](TsTransaction& tr) {
            TsStatement st(*db_, deleteSql_);
            writesql::bindWriteParams(st, t, SatzartValues());
            BindRowIdentity(st, old);
            writesql::executeWrite(st, tr, writesql::WriteKind::Delete);
        });
        // The refresh after the delete continues at the row's place.
        QVariantList keys;
        for (int c : keyColumns_)
            keys << (c >= 0 ? old[c] : QVariant());
        deletedRowKeys_ = keys;
    }
    TMemTable::InternalDelete(position);
}

// --- guards

void TsCustomTable::DoBeforeInsert()
{
    if (WriteOption && insertSql_.isEmpty())
        throw EDatabaseError(sTranslate(QStringLiteral("Kein Einfügen möglich"), QStringLiteral("sTable_1078")));
    TMemTable::DoBeforeInsert();
}

QString TsCustomTable::CurrentLockReference() const
{
    QString ref;
    for (int i = 0; i < satzarten_.Count(); ++i)
        ref += vamo::data::variantText(satzarten_[i].Value);
    for (const QString& k : splitNames(keyFields_))
        if (const TField* f = FindField(k))
            ref += f->AsString();
    return ref;
}

void TsCustomTable::DoBeforeEdit()
{
    if (!WriteOption)
        throw EDatabaseError(sTranslate(QStringLiteral("Kein Ändern möglich"), QStringLiteral("sTable_1076")));
    const bool locking = Locking && !mainTable_.isEmpty();
    if (locking && !LockRecord(mainTable_.toUpper(), CurrentLockReference()))
        Abort();
    try {
        TMemTable::DoBeforeEdit();
    } catch (...) {
        // The edit does not take place: the row is not kept locked.
        if (locking)
            ReleaseLock();
        throw;
    }
}

void TsCustomTable::DoBeforeDelete()
{
    if (WriteOption && deleteSql_.isEmpty())
        throw EDatabaseError(sTranslate(QStringLiteral("Kein Löschen möglich"), QStringLiteral("sTable_2415")));
    // A program whose logon row was taken over or whose operator was deleted deletes nothing.
    if (!SessionConfirmed())
        Abort();
    TMemTable::DoBeforeDelete();
}

bool TsCustomTable::SessionConfirmed()
{
    if (!WriteOption || mainTable_.isEmpty())
        return true;
    if (!db_)
        db_ = BasisDefs().Database;
    if (!db_ || !db_->Connected())
        return true;
    return Locker().ConfirmSession();
}

void TsCustomTable::ReleaseLock(bool saved)
{
    if (!locker_ || locker_->lockReference().isEmpty())
        return;
    // A saved row is stored anew: another window's edit of it must not overwrite it, so its lock ends for every
    // window. An edit given up lets go of this window's hold only.
    if (saved)
        UnlockRecord(mainTable_.toUpper(), locker_->lockReference());
    else
        locker_->ReleaseRecord(mainTable_.toUpper(), locker_->lockReference());
}

void TsCustomTable::DoBeforePost()
{
    // A program whose logon row was taken over or whose operator was deleted stores nothing more (it is logged
    // off); one whose row went otherwise takes it again first.
    if ((State() == dsEdit || State() == dsInsert) && !SessionConfirmed()) {
        Cancel();
        Abort();
    }
    // A save whose record lock was lost would overwrite what another window or operator stored meanwhile: it is
    // refused, the edit given up and the row read again as stored (the operator is told so).
    if (State() == dsEdit && locker_ && !locker_->lockReference().isEmpty() && !locker_->ConfirmLockHeld()) {
        Cancel();
        Refresh();
        Abort();
    }
    TMemTable::DoBeforePost();
}

void TsCustomTable::DoAfterPost()
{
    posting_ = false;
    if (Locking)
        ReleaseLock(true);
    if (Options.testFlag(soRefreshAfterPost) && RefreshAfterWrite())
        Refresh();
    TMemTable::DoAfterPost();
}

void TsCustomTable::DoAfterCancel()
{
    if (Locking)
        ReleaseLock();
    TMemTable::DoAfterCancel();
}

void TsCustomTable::DoAfterInsert()
{
    if (Locking)
        ReleaseLock();
    TMemTable::DoAfterInsert();
}

void TsCustomTable::DoAfterDelete()
{
    if (Options.testFlag(soRefreshAfterDelete) && RefreshAfterWrite())
        Refresh();
    deletedRowKeys_.reset();
    TMemTable::DoAfterDelete();
}

// --- locks

RecordLocker& TsCustomTable::Locker()
{
    CheckDatabase();
    if (!locker_)
        locker_ = std::make_unique<RecordLocker>(*db_, lockIdentity_);
    if (OnEndProgram)
        locker_->endProgram = OnEndProgram;
    return *locker_;
}

void TsCustomTable::SetLockIdentity(std::optional<LockIdentity> identity)
{
    lockIdentity_ = std::move(identity);
    locker_.reset();
}

bool TsCustomTable::LockRecord(const QString& table, const QString& reference)
{
    return Locker().LockRecord(table, reference);
}

bool TsCustomTable::UnlockRecord(const QString& table, const QString& reference)
{
    return Locker().UnlockRecord(table, reference);
}

QString TsCustomTable::LockReference() const { return locker_ ? locker_->lockReference() : QString(); }
