/*
 * TsCustomTable shows a select as a sliding window of rows held in a memory table, instead of
 * loading the whole result. PrepareSql turns the SQL, or a bare table name, into the select, its
 * key fields and its field definitions. BuildOrderKeys then makes order keys from these, with
 * hidden tie-breakers. Rows past the window's last or first row come from a new select whose
 * condition starts at that row's key values. Three cursors, each a read-only read-committed
 * transaction with one open statement, read forward, read backward in reversed order, and search
 * for Locate. TrimWindow drops rows from the far end once the window grows past about twice the
 * buffer count, and atStart_/atEnd_ record whether the window reaches either end of the result.
 * Locate, LocateKey and refresh reload the window at key values and fill around the cursor so that
 * it keeps its screen row.
 */
#include "framework/table/TsTable.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/core/Translation.h"
#include "framework/core/WaitCursor.h"
#include "framework/data/DataSource.h"
#include "framework/data/FieldValues.h"
#include "framework/data/NameLists.h"
#include "framework/db/SqlParams.h"
#include "framework/db/TsDatabase.h"
#include "framework/table/CallerTransaction.h"
#include "framework/table/ColumnFieldType.h"

#include <ibase.h>

using namespace vamo::table;
using vamo::data::splitNames;

// One window cursor: a read-committed transaction and the open select.
struct TsCustomTable::Query {
    // The database this cursor reads from; FetchWindow sets it before each start.
    TsDatabase* db = nullptr;
    // Created by start and kept between windows while it belongs to the same database, so close
    // only commits it and the next start restarts it.
    std::unique_ptr<TsTransaction> tr;
    std::unique_ptr<TsStatement> st;
    // A cursor counts as open while it holds a statement, whatever state its transaction is in.
    bool open() const { return st != nullptr; }
    void close()
    {
        // The statement is released before its transaction is committed, so the commit does not
        // end a transaction with a statement still open on it.
        st.reset();
        if (tr && tr->Active())
            tr->Commit();
    }
    void start(TsDatabase& database)
    {
        // A transaction bound to another database is dropped and rebuilt. The cursor only reads,
        // so it runs read committed, read only and without waiting on locks.
        if (!tr || &tr->database() != &database) {
            tr.reset();
            TsTransactionOptions o;
            o.isolation = TsIsolation::ReadCommitted;
            o.recVersion = true;
            o.wait = false;
            o.readOnly = true;
            tr = std::make_unique<TsTransaction>(database, o, false);
        }
        // A transaction committed by an earlier close is started again for the next select.
        if (!tr->Active())
            tr->Start();
    }
};

namespace {

// Prefix of the parameters that carry the boundary row's key values. FetchWindow matches the rest
// of the name against an order key's field.
const QString kBoundary = QStringLiteral("P$O$");
// Prefix of the parameters that carry locate values, followed by the upper-case locate field.
// SetSQL skips both prefixes, so these parameters never reach params_.
const QString kLocate = QStringLiteral("L$O$");
// The rows a window may hold above its size before it is trimmed back to it.
constexpr int kTrimSlack = 5;

// Both an invalid variant and a null variant count as SQL null when conditions and locate values
// are built.
bool isNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

} // namespace

// The three cursors exist for the table's whole life; only their statements and transactions are
// created and dropped.
TsCustomTable::TsCustomTable(QObject* parent)
    : TMemTable(parent), fwd_(std::make_unique<Query>()), bwd_(std::make_unique<Query>()),
      loc_(std::make_unique<Query>())
{
}

// The table removes itself from its caller's table list so that list holds no dangling pointer.
// Errors from closing the cursors are swallowed because a destructor must not throw.
TsCustomTable::~TsCustomTable()
{
    if (caller_)
        std::erase(caller_->tables_, this);
    try {
        CloseQueries();
    } catch (...) {
    }
    DestroyingClose();
}

// Setting the same database does nothing. Otherwise the table, its cursors, writer, locker and
// caller link are all dropped, since each belongs to the old database.
void TsCustomTable::SetDatabase(TsDatabase* db)
{
    if (db == db_)
        return;
    if (Active())
        Close();
    CloseQueries();
    writer_.reset();
    locker_.reset();
    caller_ = nullptr;
    db_ = db;
}

// When no database is set, the default from BasisDefs is stored in db_. The call raises an error
// when there is still none or it is not connected.
void TsCustomTable::CheckDatabase()
{
    if (!db_)
        db_ = BasisDefs().Database;
    if (!db_ || !db_->Connected())
        throw EDatabaseError(sTranslate(QStringLiteral("Database nicht angeschlossen"), QStringLiteral("sTable_1262")));
}

// Equal lines return at once, so an open table is not closed. New text rebuilds the parameter list
// from its named parameters, each name once, keeping the value a parameter of that name already
// had.
void TsCustomTable::SetSQL(const QStringList& lines)
{
    if (lines == sql_)
        return;
    if (Active())
        Close();
    sql_ = lines;
    TParams fresh;
    for (const QString& name : vamo::db::parseNamedParams(sql_.join(u'\n')).names) {
        if (name.startsWith(kBoundary) || name.startsWith(kLocate) || fresh.FindParam(name))
            continue;
        TParam& p = fresh.CreateParam(name);
        if (const TParam* old = params_.FindParam(name))
            p.Value = old->Value;
    }
    // Parameters that no longer occur in the text are dropped here.
    params_ = fresh;
}

void TsCustomTable::CloseQueries()
{
    for (Query* q : {fwd_.get(), bwd_.get(), loc_.get()})
        q->close();
}

// --- preparing

QString TsCustomTable::GetIndexFields(const QString& tableName)
{
    CheckDatabase();
    // The query sorts by unique flag and index name, so the unique indices come after the others,
    // each with its segments in position order. The result is the fields of the first ascending
    // unique index by name, joined by ';', or empty when there is none.
    TsTransaction tr(*db_, TsTransactionOptions::readCommittedReadOnly());
    TsStatement st(*db_, QStringLiteral(
                             "select i.RDB$INDEX_NAME, i.RDB$UNIQUE_FLAG, s.RDB$FIELD_NAME, s.RDB$FIELD_POSITION, "
                             "i.RDB$INDEX_TYPE from RDB$INDICES i left join RDB$INDEX_SEGMENTS s on "
                             "s.RDB$INDEX_NAME = i.RDB$INDEX_NAME where i.RDB$RELATION_NAME = :T "
                             "order by i.RDB$UNIQUE_FLAG, i.RDB$INDEX_NAME, s.RDB$FIELD_POSITION"));
    // Relation names are compared with their upper-case form.
    st.SetParam(QStringLiteral("T"), tableName.toUpper());
    st.Execute(tr);
    QString current, result;
    QStringList fields;
    bool candidate = false, done = false;
    while (st.Next()) {
        // Metadata text columns come back padded, so names are trimmed before comparing.
        const QString index = st.Value(0).toString().trimmed();
        if (index != current) {
            // When a new index begins, the previous one's fields become the result if it
            // qualified. done keeps the first qualifying index from being overwritten.
            if (candidate && !fields.isEmpty() && !done) {
                result = fields.join(u';');
                done = true;
            }
            current = index;
            fields.clear();
            // Only a unique index (flag 1) of ascending type (0) qualifies.
            candidate = st.Value(1).toInt() == 1 && st.Value(4).toInt() == 0;
        }
        // An index without segments has a null field name from the left join and adds nothing, so
        // it can never supply the key.
        if (!st.IsNull(2))
            fields << st.Value(2).toString().trimmed();
    }
    // The last index has no following row to close its group, so it is checked after the loop.
    if (!done && candidate && !fields.isEmpty())
        result = fields.join(u';');
    tr.Commit();
    return result;
}

// All derived state is cleared first, because it is recomputed from the current SQL or Tablename
// on every call.
void TsCustomTable::PrepareSql()
{
    mainTable_.clear();
    mainAlias_.clear();
    keyFields_.clear();
    orderBy_.clear();
    extraColumns_.clear();
    CheckDatabase();
    const QString text = sql_.join(u'\n').trimmed();
    QString selectText;
    if (!text.isEmpty()) {
        select_ = splitSelect(text);
        if (select_.isSelect && !select_.isUnion) {
            const auto tables = select_.tables();
            // A table whose name equals Tablename becomes the main table; if several match, the
            // last one wins.
            for (const SelectTable& t : tables)
                if (t.name.compare(Tablename.trimmed(), Qt::CaseInsensitive) == 0) {
                    mainTable_ = t.name;
                    mainAlias_ = t.alias;
                }
            // Without such a match, the first table of the from clause becomes the main table.
            if (mainTable_.isEmpty() && !tables.empty()) {
                mainTable_ = tables.front().name;
                mainAlias_ = tables.front().alias;
            }
            // Explicit KeyFields take precedence over the key read from the unique index.
            if (!mainTable_.isEmpty())
                keyFields_ = KeyFields.trimmed().isEmpty() ? GetIndexFields(mainTable_) : KeyFields.trimmed();
            // A select without key gets the row identity as a hidden tie-breaker (not a selectable procedure,
            // whose rows have none).
            if (keyFields_.isEmpty() && tables.size() == 1 && !select_.distinct && select_.groupBy.isEmpty()
                && !select_.from.contains(QLatin1Char('(')))
                extraColumns_ = mainAlias_ + QStringLiteral(".RDB$DB_KEY DB_KEY");
        }
        // A union or a non-select is used exactly as written, without a main table, key or extra
        // column.
        selectText = text;
    } else {
        // Without SQL text, the select is built from the table name and its key fields. Both are
        // checked as identifiers because they are pasted into the SQL text.
        const QString name = Tablename.trimmed().toUpper();
        if (name.isEmpty())
            throw EDatabaseError(
                sTranslate(QStringLiteral("Kein SQL-Statement vorhanden"), QStringLiteral("sTable_1295")));
        if (!isSqlIdentifier(name))
            throw EDatabaseError(QStringLiteral("Ungültiger Tabellenname: %1").arg(name));
        mainTable_ = mainAlias_ = name;
        keyFields_ = KeyFields.trimmed().isEmpty() ? GetIndexFields(mainTable_) : KeyFields.trimmed();
        QStringList keys = splitNames(keyFields_);
        for (const QString& k : keys)
            if (!isSqlIdentifier(k))
                throw EDatabaseError(QStringLiteral("Ungültiges Schlüsselfeld: %1").arg(k));
        // For example, table KUNDE with key fields NR and ART gives "Select * from KUNDE order by
        // NR,ART". Without any key, the DB_KEY column is added instead.
        selectText = QStringLiteral("Select * from ") + name;
        if (!keys.isEmpty())
            selectText += QStringLiteral(" order by ") + keys.join(u',');
        else
            extraColumns_ = name + QStringLiteral(".RDB$DB_KEY DB_KEY");
    }
    select_ = splitSelect(selectText);
    if (!extraColumns_.isEmpty() && select_.list == QLatin1String("*"))
        select_.list = mainAlias_ + QStringLiteral(".*"); // "*" takes no further columns
    // The final select's order clause is the default key text that BuildOrderKeys receives on
    // open.
    orderBy_ = select_.orderBy;

    // Field definitions from the described columns.
    FieldDefs().Clear();
    ClearFieldList();
    colToField_.clear();
    // The statement is only prepared to describe its columns, without conditions or order; it is
    // not executed here.
    TsStatement st(*db_, select_.compose({}, {}, extraColumns_));
    // colToField_ maps each result column to its field definition, or to -1 for a type with no
    // field type. For example, columns of integer, unknown and text type map to 0, -1 and 1.
    for (int c = 0; c < st.ColumnCount(); ++c) {
        const auto [type, size] = vamo::table::fieldTypeOf(st.ColumnTypeOf(c));
        if (type == ftUnknown) {
            colToField_.push_back(-1);
            continue;
        }
        colToField_.push_back(FieldDefs().Count());
        FieldDefs().Add(st.ColumnName(c).toUpper(), type, size);
    }
    // Counts the definitions that came from columns, so AddRow can notice definitions added after
    // this.
    columnFields_ = FieldDefs().Count();
}

// When closed but connected with SQL or a table name, the select is prepared to list its described
// columns. An open table answers with its memory-table field list.
void TsCustomTable::GetFieldNames(QStringList& names)
{
    if (!Active() && db_ && db_->Connected() && (!sql_.join(QString()).trimmed().isEmpty() || !Tablename.isEmpty()))
        PrepareSql();
    names.clear();
    if (Active()) {
        TMemTable::GetFieldNames(names);
        return;
    }
    for (int i = 0; i < FieldDefs().Count(); ++i)
        names << FieldDefs()[i].Name;
}

// --- order keys

OrderKey TsCustomTable::KeyFor(const QString& field) const
{
    // A select item whose alias is this field gives the item's expression, so conditions and order
    // use the expression and not the alias; the last such item wins. DB_KEY becomes the main
    // alias's row identity, and in a join a plain field is qualified with the main alias.
    OrderKey k;
    k.field = field.toUpper();
    for (const SelectItem& item : select_.items())
        if (item.name == k.field && item.expression != k.field)
            k.expression = item.expression;
    if (k.field == QLatin1String("DB_KEY") && !extraColumns_.isEmpty())
        k.expression = mainAlias_ + QStringLiteral(".RDB$DB_KEY");
    else if (k.expression.isEmpty() && select_.tables().size() > 1 && !mainAlias_.isEmpty())
        k.expression = mainAlias_ + QLatin1Char('.') + k.field;
    return k;
}

// The key fields, or DB_KEY, are appended as hidden order keys, so rows equal on the visible keys
// still have a fixed order that the boundary conditions can follow.
void TsCustomTable::AddTieBreakers()
{
    QStringList ties = splitNames(keyFields_);
    if (ties.isEmpty() && !extraColumns_.isEmpty())
        ties << QStringLiteral("DB_KEY");
    QStringList defined;
    for (int i = 0; i < FieldDefs().Count(); ++i)
        defined << FieldDefs()[i].Name.toUpper();
    // If any tie field is not a defined field or not a plain identifier, no tie-breaker is added
    // at all.
    for (const QString& t : ties)
        if (!defined.contains(t.toUpper()) || !isSqlIdentifier(t))
            return; // the key is not selected: the order stays as the select gives it
    for (const QString& t : ties) {
        const QString up = t.toUpper();
        bool present = false;
        // A field already in the order is not appended again.
        for (const OrderKey& k : orderKeys_)
            present = present || k.field == up;
        if (!present) {
            OrderKey k = KeyFor(up);
            k.hidden = true;
            orderKeys_.push_back(k);
        }
    }
}

// A unidirectional table keeps no order keys, so it can only fetch forward and never trims by key.
// Key text is matched against the data field names, or against the field definitions before any
// fields exist.
void TsCustomTable::BuildOrderKeys(const QString& keyText)
{
    orderKeys_.clear();
    keyColumns_.clear();
    if (UniDirectional)
        return;
    QStringList fields;
    for (int i = 0; i < FieldCount(); ++i)
        if (Fields(i)->FieldKind() == fkData)
            fields << Fields(i)->FieldName().toUpper();
    if (fields.isEmpty())
        for (int i = 0; i < FieldDefs().Count(); ++i)
            fields << FieldDefs()[i].Name.toUpper();
    orderKeys_ = parseOrderKeys(keyText, fields);
    for (OrderKey& k : orderKeys_)
        if (k.expression.isEmpty())
            k.expression = KeyFor(k.field).expression;
    // Only a non-empty order gets tie-breakers; a select without an order stays unordered.
    if (!orderKeys_.empty())
        AddTieBreakers();
    for (const OrderKey& k : orderKeys_) {
        const int pos = fields.indexOf(k.field);
        // Each key's position in the field list, or -1 when absent. FetchWindow and RowsDiffer
        // read a row's key value at this index.
        keyColumns_.push_back(pos);
    }
}

// --- opening and closing

void TsCustomTable::DoBeforeOpen()
{
    // Order matters here: the select and fields are prepared first, then the keys from its order
    // clause, and the locate fields default to the key fields.
    PrepareSql();
    BuildOrderKeys(orderBy_);
    opened_ = false;
    locateFields_ = splitNames(keyFields_);
    locateValues_.clear();
    // Take over the master values (the window is not read yet).
    const bool wasOpened = opened_;
    MasterChanged();
    opened_ = wasOpened;
    TMemTable::DoBeforeOpen();
}

void TsCustomTable::DoAfterOpen()
{
    // The order keys need the fields, which exist once the memory table is open.
    opened_ = true;
    if (TField* f = FindField(QStringLiteral("DB_KEY")))
        f->SetVisible(false);
    BuildStatements();
    TMemTable::DoAfterOpen();
    // With poFirst, nothing is done here: InternalFirst already read the window while opening.
    // Without order keys, poLast and poLocate fall through to First.
    if (openOption == poLast && !orderKeys_.empty()) {
        Last();
    } else if (openOption == poLocate && !openLocateFields_.isEmpty() && !orderKeys_.empty()) {
        // The saved locate request is copied and cleared first, so it cannot apply to a later
        // open.
        const QStringList f = openLocateFields_;
        const QVariantList v = openLocateValues_;
        openLocateFields_.clear();
        openLocateValues_.clear();
        LocateKey(f.join(u';'), v);
    } else if (openOption != poFirst) {
        openOption = poFirst;
        First();
    }
}

// A failed lock release must not stop the close. The statement texts are cleared so the next open
// builds them again for its select.
void TsCustomTable::InternalClose()
{
    try {
        ReleaseLock();
    } catch (...) {
        // a lock that cannot be released any more ends with the operator's session
    }
    insertSql_.clear();
    updateSql_.clear();
    deleteSql_.clear();
    keyCondition_.clear();
    CloseQueries();
    opened_ = false;
    atEnd_ = atStart_ = false;
    TMemTable::InternalClose();
}

// --- fetching

bool TsCustomTable::FetchWindow(Query& q, bool forward, bool reverse, bool useBoundary, Kind kind,
                                TLocateOptions options)
{
    // Builds and runs one window select on q and reads its first row, closing q and answering
    // false when there is none. Conditions are joined from the record kinds, then a boundary or
    // locate condition, then MatchFilter, VIPFilter and the filter when filtering is on.
    q.close();
    QStringList conditions;
    QStringList satz;
    for (int i = 0; i < satzarten_.Count(); ++i) {
        // Names from satzarten_ are pasted into the condition, so each is checked as an
        // identifier; their values are bound later as parameters of the same name.
        if (satzarten_[i].IsResult)
            continue;
        if (!isSqlIdentifier(satzarten_[i].Name))
            throw EDatabaseError(QStringLiteral("Ungültige Satzart: %1").arg(satzarten_[i].Name));
        satz << satzarten_[i].Name;
    }
    if (!satz.isEmpty())
        conditions << satzartenCondition(satz);

    QVariantList boundary; // values of the boundary row by order key
    std::vector<OrderKey> keys = orderKeys_;
    std::vector<bool> nulls;
    // For locating, the keys are the order keys named by the locate fields, taken in locate-field
    // order, with null flags from the locate values at the same positions. kLocateWindow reads the
    // rows at or after those values, and kLocateSearch asks for equality under the options.
    if (kind == kLocateWindow || kind == kLocateSearch) {
        // The located fields: the order keys that carry a locate value.
        keys.clear();
        for (const QString& f : locateFields_) {
            for (const OrderKey& k : orderKeys_)
                if (k.field == f.toUpper())
                    keys.push_back(k);
        }
        for (int i = 0; i < int(keys.size()); ++i)
            nulls.push_back(isNullValue(locateValues_.value(i)));
        if (kind == kLocateWindow)
            conditions << boundaryCondition(keys, nulls, Boundary::AtOrAfter, kLocate);
        else
            conditions << equalCondition(keys, nulls, options);
    } else if (useBoundary && !orderKeys_.empty() && RecordCount() > 0) {
        // A locate cursor left open is closed before paging starts.
        if (loc_->open())
            loc_->close();
        const int pos = forward ? RecordCount() - 1 : 0;
        const QVariant* row = RecordValues(pos);
        for (size_t i = 0; i < keys.size(); ++i) {
            const QVariant v = keyColumns_[i] >= 0 ? row[keyColumns_[i]] : QVariant();
            boundary << v;
            nulls.push_back(isNullValue(v));
        }
        conditions << boundaryCondition(keys, nulls, forward ? Boundary::After : Boundary::Before, kBoundary);
    }
    if (!MatchFilter.trimmed().isEmpty())
        conditions << MatchFilter;
    if (!VIPFilter.trimmed().isEmpty())
        conditions << VIPFilter;
    if (filtered_ && !filter_.trimmed().isEmpty())
        conditions << filter_;

    // reverse flips the order, so the backward cursor reads from the window's first row towards
    // the start of the result.
    const QString order = orderKeys_.empty() ? QString() : orderByText(orderKeys_, reverse);
    lastSelect_ = select_.compose(conditions, order, extraColumns_);
    const WaitCursor wait; // while the window's select runs and its first row arrives
    q.db = db_;
    q.start(*db_);
    q.st = std::make_unique<TsStatement>(*db_, lastSelect_);
    // Parameters are bound by position, each name resolved in turn: boundary prefix, locate
    // prefix, record kind, then statement parameter. A name found in none of these is bound as
    // null.
    const QStringList names = q.st->ParamNames();
    for (int p = 0; p < names.size(); ++p) {
        const QString& name = names[p];
        QVariant value;
        if (name.startsWith(kBoundary)) {
            const QString field = name.mid(kBoundary.size());
            for (size_t i = 0; i < keys.size(); ++i)
                if (keys[i].field == field)
                    value = boundary.value(int(i));
        } else if (name.startsWith(kLocate)) {
            const QString field = name.mid(kLocate.size());
            for (int i = 0; i < locateFields_.size(); ++i)
                if (locateFields_[i].toUpper() == field)
                    value = locateValues_.value(i);
        } else if (const TParam* s = satzarten_.FindParam(name)) {
            value = s->Value;
        } else if (const TParam* sp = params_.FindParam(name)) {
            value = sp->Value;
        }
        q.st->SetParam(p, value);
    }
    try {
        q.st->Execute(*q.tr);
    } catch (...) {
        // A failed execute ends the statement and its transaction before rethrowing, so the cursor
        // is not left half open.
        q.close();
        throw;
    }
    if (!q.st->Next()) {
        q.close();
        return false;
    }
    // A search only tests whether a row exists; Locate adds the row still on loc_ after clearing
    // the window. A backward read adds its rows at the start.
    if (kind != kLocateSearch)
        AddRow(q, !forward);
    return true;
}

void TsCustomTable::AddRow(Query& q, bool atStart)
{
    // The buffer comes back from the record store with the values of a removed row: every field is set again,
    // each column's value written over the old one (reusing its text buffer).
    const int n = std::min(q.st->ColumnCount(), int(colToField_.size()));
    rowBuffer_.resize(size_t(FieldDefs().Count()));
    // When some definitions get no column value, for example definitions beyond the described
    // columns, the buffer is cleared so they do not keep a removed row's values.
    if (n < int(colToField_.size()) || columnFields_ < FieldDefs().Count())
        std::fill(rowBuffer_.begin(), rowBuffer_.end(), QVariant());
    for (int c = 0; c < n; ++c)
        if (colToField_[c] >= 0)
            q.st->ReadValue(c, rowBuffer_[size_t(colToField_[c])]);
    TakeRecordRaw(rowBuffer_, atStart);
    if (OnCalcRecord)
        OnCalcRecord(*this);
}

// A closed cursor reads nothing. An exhausted cursor is closed, so later calls see it as closed.
bool TsCustomTable::ReadNext(Query& q, bool atStart)
{
    if (!q.open())
        return false;
    if (!q.st->Next()) {
        q.close();
        return false;
    }
    AddRow(q, atStart);
    return true;
}

// Rows are compared only on the key columns, skipping keys without a column. Rows equal on every
// key count as equal, and TrimWindow never cuts between such rows.
bool TsCustomTable::RowsDiffer(int a, int b) const
{
    const QVariant* ra = RecordValues(a);
    const QVariant* rb = RecordValues(b);
    for (int c : keyColumns_)
        if (c >= 0 && ra[c] != rb[c])
            return true;
    return false;
}

void TsCustomTable::TrimWindow(bool forward)
{
    if (noTrim_)
        return;
    // Trimming needs order keys, so dropped rows can be selected again, or a unidirectional table;
    // bufferchunks_ below zero turns it off.
    if (!((bufferchunks_ >= 0 && !orderKeys_.empty()) || UniDirectional))
        return;
    // The window limit is raised to at least twice the visible buffer. For example, BufferCount 20
    // gives 40.
    const int twice = 2 * BufferCount();
    if (bufferchunks_ < twice)
        bufferchunks_ = twice;
    const int loaded = RecordCount();
    // Rows go in blocks of a few: a window scrolled row by row is trimmed at every few rows, not at every row.
    if (loaded <= bufferchunks_ + std::min(kTrimSlack, bufferchunks_ / 4))
        return;
    // Example: limit 40 and 46 rows loaded gives excess 6. k runs from 6 down to 1, and rows 0 to
    // k-1 are dropped at the first k whose row differs from the one before. The new first row then
    // differs from every dropped row, so a backward select from it finds them all again.
    if (forward) {
        const int excess = loaded - bufferchunks_;
        for (int k = excess; k >= std::max(excess - 5, 1); --k) {
            if (UniDirectional || RowsDiffer(k, k - 1)) {
                // The backward cursor no longer continues from the window's first row, so it is
                // closed, and the window no longer reaches the start.
                bwd_->close();
                DeleteRecordsRaw(0, k - 1);
                atStart_ = false;
                return;
            }
        }
    } else {
        // Example: limit 40 and 46 rows loaded lets k run from 41 to 45. Rows k and after are
        // dropped at the first k that differs from row k-1, keeping k rows. When no such pair is
        // found in the range, nothing is trimmed.
        for (int k = bufferchunks_ + 1; k <= std::min(bufferchunks_ + 6, loaded - 1); ++k) {
            if (UniDirectional || RowsDiffer(k, k - 1)) {
                fwd_->close();
                DeleteRecordsRaw(k, loaded - 1);
                atEnd_ = false;
                return;
            }
        }
    }
}

// Closes all three cursors and empties the record store; both end flags are cleared because the
// window no longer covers anything.
void TsCustomTable::ResetWindow()
{
    CloseQueries();
    ClearRecordsRaw();
    atStart_ = atEnd_ = false;
}

void TsCustomTable::InternalFirst()
{
    // While posting, the window is left as it is.
    if (posting_)
        return;
    if (State() == dsOpening && openOption != poFirst)
        return; // positioned after opening
    // With bufferchunks_ above zero, or an empty window, the window is read again from the start
    // of the result. Otherwise the rows already loaded stay.
    if (bufferchunks_ > 0 || RecordCount() == 0) {
        ResetWindow();
        atStart_ = true;
        if (!FetchWindow(*fwd_, true, false, false, kWindow))
            atEnd_ = true;
        else
            TrimWindow(true);
    }
}

// Reads to the end of the result. A unidirectional table trims as it goes, so only the last rows
// stay. A closed cursor with rows loaded counts as the end.
void TsCustomTable::ReadAllForward()
{
    const WaitCursor wait;
    while (!atEnd_) {
        if (fwd_->open()) {
            if (!ReadNext(*fwd_, false))
                atEnd_ = true;
            else if (UniDirectional)
                TrimWindow(true);
        } else if (RecordCount() == 0) {
            if (!FetchWindow(*fwd_, true, false, false, kWindow))
                atEnd_ = true;
        } else {
            atEnd_ = true;
        }
    }
}

void TsCustomTable::InternalLast()
{
    if (posting_)
        return;
    // Without order keys, or on a unidirectional table, the end is reached only by reading
    // forward; afterwards both flags are set.
    if (orderKeys_.empty() || UniDirectional) {
        ReadAllForward();
        atEnd_ = atStart_ = true;
        return;
    }
    // A window that already reaches the end is kept, and the cursor moves within it.
    if (atEnd_)
        return;
    ResetWindow();
    atEnd_ = true;
    if (!FetchWindow(*bwd_, false, true, false, kWindow)) {
        atStart_ = true;
        return;
    }
    // Fill the window backwards so that the last rows show.
    const int want = std::max(2 * BufferCount(), 1);
    while (RecordCount() < want && ReadNext(*bwd_, true))
        TrimWindow(false);
    // A backward cursor that ran out means the window also reaches the start.
    if (!bwd_->open())
        atStart_ = true;
}

bool TsCustomTable::FetchNext()
{
    if (!opened_ || atEnd_)
        return false;
    if (fwd_->open()) {
        if (!ReadNext(*fwd_, false)) {
            atEnd_ = true;
            return false;
        }
        TrimWindow(true);
        return true;
    }
    // Without order keys there is no boundary condition to continue from, so a loaded window whose
    // cursor has closed is the end.
    if (orderKeys_.empty() && RecordCount() > 0) {
        atEnd_ = true;
        return false;
    }
    if (!FetchWindow(*fwd_, true, false, true, kWindow)) {
        atEnd_ = true;
        return false;
    }
    TrimWindow(true);
    return true;
}

bool TsCustomTable::FetchPrior()
{
    // Reading backward needs order keys for the reversed select, so unidirectional and unordered
    // tables never fetch prior rows.
    if (!opened_ || atStart_ || UniDirectional || orderKeys_.empty())
        return false;
    if (bwd_->open()) {
        if (!ReadNext(*bwd_, true)) {
            atStart_ = true;
            return false;
        }
        TrimWindow(false);
        return true;
    }
    if (!FetchWindow(*bwd_, false, true, true, kWindow)) {
        atStart_ = true;
        return false;
    }
    TrimWindow(false);
    return true;
}

// More rows can be fetched only while browsing an opened table that has not reached the end.
bool TsCustomTable::CanFetchMore() const { return opened_ && !atEnd_ && State() == dsBrowse; }

bool TsCustomTable::FetchMoreRecord()
{
    // The rows a grid asks for stay loaded; the window is trimmed at the next move of the cursor.
    noTrim_ = true;
    try {
        const bool added = FetchNext();
        noTrim_ = false;
        return added;
    } catch (...) {
        noTrim_ = false;
        throw;
    }
}

// --- locating

bool TsCustomTable::FieldsExist(const QStringList& fields) const
{
    // An empty list fails. Each name must be a field and a plain identifier, since it ends up in
    // SQL text.
    if (fields.isEmpty())
        return false;
    for (const QString& f : fields)
        if (!FindField(f) || !isSqlIdentifier(f))
            return false;
    return true;
}

// Text values are converted to the field's type so the bound parameter compares correctly. For
// example, "42" for an integer field becomes 42 as a long long; other values pass through
// unchanged.
QVariantList TsCustomTable::ConvertLocateValues(const QStringList& fields, const QVariant& values) const
{
    QVariantList in = vamo::data::keyList(values, int(fields.size()));
    QVariantList out;
    for (int i = 0; i < fields.size(); ++i) {
        QVariant v = in.value(i);
        const TField* f = FindField(fields[i]);
        if (f && !isNullValue(v) && v.typeId() == QMetaType::QString) {
            const TFieldType t = f->DataType();
            if (t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint)
                v = qlonglong(sStrToInt(v.toString()));
            else if (t == ftFloat || t == ftCurrency || t == ftBCD || t == ftFMTBcd)
                v = sStrToFloat(v.toString());
            else if (isDateTimeType(t))
                v = sStrToDate(v.toString());
        }
        out << v;
    }
    return out;
}

// Searches the database for a row with exactly these values, with the locate fields as the order.
// When nothing is found or an error occurs, the order keys and locate state are restored and the
// window stays untouched. On success the window is rebuilt around the found row and keeps the
// locate fields as its order.
bool TsCustomTable::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    if (!Active())
        return false;
    const QStringList fields = splitNames(keyFields);
    // Unknown fields move the cursor to the first row and answer false.
    if (!FieldsExist(fields)) {
        First();
        return false;
    }
    CheckBrowseMode();
    DoBeforeScroll();
    ControlsOff off(*this);
    // The screen row is taken before the window changes, so the found row can be shown at the same
    // height.
    const int screenRow = ScreenRowOfCursor();
    const auto savedKeys = orderKeys_;
    const auto savedColumns = keyColumns_;
    const QStringList savedFields = locateFields_;
    const QVariantList savedValues = locateValues_;
    locateValues_ = ConvertLocateValues(fields, keyValues);
    locateFields_ = fields;
    for (QString& f : locateFields_)
        f = f.toUpper();
    BuildOrderKeys(fields.join(u','));
    bool found = false;
    try {
        found = FetchWindow(*loc_, true, false, false, kLocateSearch, options);
    } catch (...) {
        orderKeys_ = savedKeys;
        keyColumns_ = savedColumns;
        locateFields_ = savedFields;
        locateValues_ = savedValues;
        throw;
    }
    if (!found) {
        loc_->close();
        orderKeys_ = savedKeys;
        keyColumns_ = savedColumns;
        locateFields_ = savedFields;
        locateValues_ = savedValues;
        return false;
    }
    fwd_->close();
    bwd_->close();
    ClearRecordsRaw();
    atStart_ = atEnd_ = false;
    // The found row, still on the locate cursor, becomes the window's only row before the rows
    // around it are fetched.
    AddRow(*loc_, false);
    loc_->close();
    PositionCursor(0, false, false);
    FillAroundCursor(screenRow);
    RecordMoved();
    DataEvent(deDataSetChange);
    DoAfterScroll();
    return true;
}

// Loads the window from the first row at or after the values and answers true when there is one.
// Otherwise it loads the last rows, puts the cursor on the last row (or marks the table empty) and
// answers false.
bool TsCustomTable::ReloadAtLocate(const QStringList& fields, const QVariantList& values)
{
    ResetWindow();
    locateFields_ = fields;
    for (QString& f : locateFields_)
        f = f.toUpper();
    locateValues_ = values;
    if (FetchWindow(*fwd_, true, false, false, kLocateWindow)) {
        TrimWindow(true);
        PositionCursor(0, false, false);
        return true;
    }
    // atEnd_ is cleared so InternalLast does not take the empty window as already at the end.
    atEnd_ = false;
    InternalLast();
    PositionCursor(RecordCount() - 1, RecordCount() == 0, true);
    return false;
}

int TsCustomTable::ScreenRowOfCursor() const
{
    // Clamps the position into the visible rows. For example, position 25 with BufferCount 10
    // gives 9, and -1 gives 0.
    return std::min(std::max(CurrentPosition(), 0), std::max(BufferCount() - 1, 0));
}

void TsCustomTable::FillAroundCursor(int rowsBefore)
{
    // The located row keeps the screen row the cursor had, with the rows above it; then a screen of the controls
    // that show the table: the rows after it where there are, the rest before it (a row at the end of the order,
    // such as a new number, shows with the rows above it, not alone).
    noTrim_ = true;
    try {
        int stepped = 0;
        while (stepped < rowsBefore && FetchPrior())
            ++stepped;
        // Example: rowsBefore 3 and BufferCount 10 fetch up to 3 prior rows and aim for 13 rows in
        // all. The rest is read forward first and taken from before only where the end is reached.
        const int want = stepped + std::max(BufferCount(), 1);
        while (RecordCount() < want && FetchNext()) {
        }
        while (RecordCount() < want && FetchPrior()) {
        }
    } catch (...) {
        noTrim_ = false;
        throw;
    }
    noTrim_ = false;
}

// Unlike Locate, this positions at the first row at or after the values, not only at an equal row.
// On a closed table the request is stored and the table opened with poLocate, and DoAfterOpen
// carries it out.
void TsCustomTable::LocateKey(const QString& keyFields, const QVariant& keyValues)
{
    const QStringList fields = splitNames(keyFields);
    if (!Active()) {
        openLocateFields_ = fields;
        openLocateValues_ = vamo::data::keyList(keyValues, int(fields.size()));
        openOption = poLocate;
        Open();
        return;
    }
    if (!FieldsExist(fields)) {
        First();
        return;
    }
    CheckBrowseMode();
    DoBeforeScroll();
    {
        ControlsOff off(*this);
        const int screenRow = ScreenRowOfCursor();
        BuildOrderKeys(fields.join(u','));
        // Rows are filled around the cursor only when a row at or after the values exists;
        // otherwise ReloadAtLocate has already put the cursor on the last row.
        if (ReloadAtLocate(fields, ConvertLocateValues(fields, keyValues)))
            FillAroundCursor(screenRow);
        RecordMoved();
    }
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

// --- refresh, filters, master

void TsCustomTable::InternalRefresh()
{
    // Reloads the window at the current row's key values, so the cursor stays on that row or on
    // the next one after it.
    if (internalRefresh_ || !opened_) {
        TMemTable::InternalRefresh();
        return;
    }
    ControlsOff off(*this);
    const int pos = CurrentPosition();
    // After a delete the window continues at the deleted row's place (the rows after it).
    std::optional<QVariantList> deleted;
    // The deleted row's keys are moved out, so they steer one refresh only.
    deleted.swap(deletedRowKeys_);
    // A select without ORDER BY is relocated by the key fields (or the row identity), which become its order from
    // here on, as after a Locate; the deleted row's values then are of no order key and are not used.
    if (orderKeys_.empty() && !UniDirectional && pos >= 0) {
        QStringList keys = splitNames(keyFields_);
        if (keys.isEmpty() && !extraColumns_.isEmpty())
            keys << QStringLiteral("DB_KEY");
        if (FieldsExist(keys)) {
            BuildOrderKeys(keys.join(u','));
            deleted.reset();
        }
    }
    // Without order keys, or with no current row and no deleted row, the window is read again from
    // the start.
    if (orderKeys_.empty() || (pos < 0 && !deleted)) {
        savedRow_ = 0;
        ResetWindow();
        InternalFirst();
        PositionCursor(RecordCount() > 0 ? 0 : -1, true, RecordCount() == 0);
        return;
    }
    // The screen row is clamped as in ScreenRowOfCursor, so the refreshed row keeps its place on
    // screen.
    savedRow_ = std::min(std::max(pos, 0), std::max(BufferCount() - 1, 0));
    QStringList fields;
    QVariantList values;
    // With a deleted row its saved key values are used, since that row is no longer in the store.
    const QVariant* row = deleted ? nullptr : RecordValues(pos);
    for (size_t i = 0; i < orderKeys_.size(); ++i) {
        fields << orderKeys_[i].field;
        if (deleted)
            values << deleted->value(int(i));
        else
            values << (keyColumns_[i] >= 0 ? row[keyColumns_[i]] : QVariant());
    }
    // When no row is at or after the values, ReloadAtLocate has already put the cursor on the last
    // row.
    if (!ReloadAtLocate(fields, values))
        return;
    FillAroundCursor(savedRow_);
}

void TsCustomTable::DoAfterRefresh() { TMemTable::DoAfterRefresh(); }

// The filter is added to each window select as an SQL condition, so an open table reloads only
// while filtering is on.
void TsCustomTable::SetFilter(const QString& text)
{
    if (text == filter_)
        return;
    filter_ = text;
    if (Active() && filtered_)
        Refresh();
}

// Switching filtering on or off reloads an open table whether or not a filter text is set.
void TsCustomTable::SetFiltered(bool filtered)
{
    if (filtered == filtered_)
        return;
    filtered_ = filtered;
    if (Active())
        Refresh();
}

void TsCustomTable::MasterChanged()
{
    TDataSource* src = MasterSource();
    TDataSet* master = src ? src->DataSet() : nullptr;
    // Needs an active master and both field lists. Pairs are taken by position, at most 11, and
    // stop at the first empty master name.
    if (!master || !master->Active() || MasterFields().trimmed().isEmpty() || detailfields_.trimmed().isEmpty())
        return;
    const QStringList masters = MasterFields().split(u';');
    const QStringList details = detailfields_.split(u';');
    bool changed = false;
    for (int i = 0; i <= 10 && i < masters.size(); ++i) {
        const QString m = masters[i].trimmed();
        if (m.isEmpty())
            break;
        TField* f = master->FindField(m);
        if (!f || i >= details.size())
            continue;
        TParam* p = satzarten_.FindParam(details[i].trimmed());
        // A missing detail parameter or a null master value leaves the parameter unchanged.
        if (!p || f->IsNull())
            continue;
        // Values are compared as text, and only a real change counts, so an unchanged master
        // causes no reload.
        if (p->Value.toString() != f->AsString()) {
            p->Value = f->Value();
            changed = true;
        }
    }
    // The window is reloaded from the start only when a value changed and the table is open.
    if (changed && opened_ && Active()) {
        ControlsOff off(*this);
        ResetWindow();
        atStart_ = true;
        if (!FetchWindow(*fwd_, true, false, false, kWindow))
            atEnd_ = true;
        PositionCursor(RecordCount() > 0 ? 0 : -1, true, RecordCount() == 0);
        RecordMoved();
        DataEvent(deDataSetChange);
    }
}

// --- misc

QVariantList TsCustomTable::OldKeyValues() const
{
    QVariantList out;
    // Without a current row the list is empty. Key fields that are not found, or have no field
    // number, are skipped, so the list may be shorter than the key.
    const int pos = CurrentPosition();
    if (pos < 0)
        return out;
    const QVariant* row = RecordValues(pos);
    for (const QString& k : splitNames(keyFields_))
        if (const TField* f = FindField(k); f && f->FieldNo() > 0)
            out << row[f->FieldNo() - 1];
    return out;
}

void TsCustomTable::GetTableNames(QStringList& list, bool systemTables)
{
    CheckDatabase();
    list.clear();
    TsTransaction tr(*db_, TsTransactionOptions::readCommittedReadOnly());
    // Views are never listed; system tables only when systemTables is true. Names are trimmed
    // because metadata text is padded.
    TsStatement st(*db_, systemTables ? QStringLiteral("select RDB$RELATION_NAME from RDB$RELATIONS where "
                                                       "RDB$VIEW_BLR is null order by 1")
                                      : QStringLiteral("select RDB$RELATION_NAME from RDB$RELATIONS where "
                                                       "RDB$VIEW_BLR is null and coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
                                                       "order by 1"));
    st.Execute(tr);
    while (st.Next())
        list << st.Value(0).toString().trimmed();
    tr.Commit();
}
