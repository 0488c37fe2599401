#include "masterdata/pattern/QueryLoad.h"

#include "framework/data/Field.h"
#include "framework/data/FieldValues.h"
#include "framework/data/MemTable.h"
#include "framework/db/TsDatabase.h"
#include "framework/table/TsTable.h"

#include <algorithm>
#include <utility>

namespace vamo::masterdata {

namespace {

// Whether a field's assignment keeps a value of the field's storage type as it is (a text within the field's
// length, a whole number, a float the field does not round).
bool keepsStoredValue(const TField& field)
{
    switch (field.DataType()) {
    case ftString:
    case ftWideString:
    case ftInteger:
    case ftLargeint:
    case ftFloat: return true;
    default: return false;
    }
}

// A statement value as the field stores it: one the field would keep is taken over, any other converted as the
// field's assignment would.
QVariant fieldValue(const TField& field, bool keeps, QMetaType type, QVariant&& value)
{
    if (keeps && value.metaType() == type && !value.isNull()
        && (type.id() != QMetaType::QString || field.Size() <= 0 || value.toString().size() <= field.Size()))
        return std::move(value);
    return field.Convert(value);
}

// A text equal to the one of the row above in its column shares that one's buffer (a tree repeats a parent's key,
// the sender and its names row after row); `above` keeps the column's last value.
void shareEqualText(QVariant& value, QVariant& above)
{
    if (value.typeId() == QMetaType::QString && above.typeId() == QMetaType::QString
        && *static_cast<const QString*>(value.constData()) == *static_cast<const QString*>(above.constData()))
        value = above;
    else
        above = value;
}

// The memory table's columns: the query's described fields (the first of a name given twice: a select over a join
// may name a column twice, "a.*, b.*") and the extra text columns. Gives for each data field the statement column it
// is read from (-1: none, the field stays empty).
std::vector<int> defineColumns(TsTable& q, const TsStatement& st, TMemTable& target, const QStringList& extraTextFields)
{
    QStringList names;
    q.GetFieldNames(names); // describes the statement without running it
    target.Close();
    target.FieldDefs().Clear();
    std::vector<int> from;
    QStringList taken;
    for (int i = 0; i < q.FieldDefs().Count(); ++i) {
        const auto& def = q.FieldDefs()[i];
        if (taken.contains(def.Name, Qt::CaseInsensitive))
            continue;
        taken << def.Name;
        from.push_back(st.ColumnIndex(def.Name));
        target.FieldDefs().Add(def.Name, def.DataType, def.Size, false);
    }
    for (const QString& extra : extraTextFields) {
        from.push_back(-1);
        target.FieldDefs().Add(extra, ftString, 80, false);
    }
    target.CreateTable();
    if (!target.Active())
        target.Open();
    return from;
}

// Every node open, marked while the table is still flat: each mark costs a step of the cursor, where a node opened
// in the tree would rebuild the tree's rows.
void openAllNodes(TMemTable& target)
{
    for (target.First(); !target.Eof(); target.Next())
        target.SetTreeNodeExpanded(true);
}

} // namespace

void loadQueryInto(TsTable& q, TMemTable& target, const QString& sql, const std::function<void(TsTable&)>& bind,
                   const QStringList& extraTextFields, const std::function<void(std::vector<QVariant>& row)>& eachRow)
{
    if (q.Active())
        q.Close();
    q.SetSQL(sql);
    bind(q);
    q.CheckDatabase();
    TsDatabase& db = *q.GetDatabase();
    const bool tree = target.TreeMode();
    target.DisableControls();
    try {
        // The rows are read straight from the statement and go in as a flat list; the tree is built once they are
        // all there (a tree kept in order at every appended row would cost as much again per row).
        // The shared query's handlers see the load as its opening (they count or follow the loads).
        if (q.BeforeOpen)
            q.BeforeOpen(q);
        TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
        TsStatement st(db, sql);
        for (int i = 0; i < q.Params().Count(); ++i)
            if (st.HasParam(q.Params()[i].Name))
                st.SetParam(q.Params()[i].Name, q.Params()[i].Value);
        target.SetTreeMode(false);
        const std::vector<int> from = defineColumns(q, st, target, extraTextFields);
        // The record values by data-field position, each converted as a field's assignment would.
        std::vector<TField*> fields;
        std::vector<QMetaType> types;
        std::vector<bool> keeps;
        size_t width = 0;
        for (size_t i = 0; i < from.size(); ++i) {
            fields.push_back(target.Fields(int(i)));
            types.push_back(data::storageType(fields.back()->DataType()));
            keeps.push_back(keepsStoredValue(*fields.back()));
            width = std::max(width, size_t(fields.back()->FieldNo()));
        }
        std::vector<QVariant> row;
        std::vector<QVariant> above(from.size());
        st.Execute(tr);
        while (st.Next()) {
            row.clear(); // the values the last record left
            row.resize(width);
            for (size_t i = 0; i < from.size(); ++i) {
                if (from[i] < 0)
                    continue;
                QVariant& value = row[size_t(fields[i]->FieldNo() - 1)];
                value = fieldValue(*fields[i], keeps[i], types[i], st.Value(from[i]));
                shareEqualText(value, above[i]);
            }
            if (eachRow)
                eachRow(row);
            target.AppendLoadedRecord(row);
        }
        tr.Commit();
        if (q.AfterOpen)
            q.AfterOpen(q);
        if (tree || target.FindField(QStringLiteral("PARENT")) != nullptr) {
            openAllNodes(target); // the tabs show their trees open
            target.SetTreeMode(true);
        }
        target.First();
    } catch (...) {
        target.EnableControls();
        throw;
    }
    target.EnableControls();
}

} // namespace vamo::masterdata
