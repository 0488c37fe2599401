#include "masterdata/pattern/QueryLoad.h"

#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/table/TsTable.h"

namespace vamo::masterdata {

void loadQueryInto(TsTable& q, TMemTable& target, const QString& sql, const std::function<void(TsTable&)>& bind,
                   const QStringList& extraTextFields)
{
    if (q.Active())
        q.Close();
    q.SetSQL(sql);
    bind(q);
    q.Open();
    const bool tree = target.TreeMode();
    target.DisableControls();
    try {
        // The rows go in as a flat list and the tree is built once they are all there: a tree kept in order at
        // every appended row would cost as much again per row.
        target.SetTreeMode(false);
        target.Close();
        target.FieldDefs().Clear();
        // A select over a join may name a column twice ("a.*, b.*"): the first one is kept.
        QStringList names;
        std::vector<int> from;
        for (int i = 0; i < q.FieldCount(); ++i) {
            const TField* f = q.Fields(i);
            if (names.contains(f->FieldName(), Qt::CaseInsensitive))
                continue;
            names << f->FieldName();
            from.push_back(i);
            target.FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), false);
        }
        for (const QString& extra : extraTextFields)
            target.FieldDefs().Add(extra, ftString, 80, false);
        target.CreateTable();
        if (!target.Active())
            target.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            target.Append();
            for (size_t i = 0; i < from.size(); ++i)
                target.Fields(int(i))->SetValue(q.Fields(from[i])->Value());
            target.Post();
        }
        q.Close();
        target.SetTreeMode(tree || target.FindField(QStringLiteral("PARENT")) != nullptr);
        if (target.TreeMode()) // the tabs show their trees open
            for (target.First(); !target.Eof(); target.Next())
                if (target.TreeNodeHasChildren() && !target.TreeNodeExpanded())
                    target.SetTreeNodeExpanded(true, true);
        target.First();
    } catch (...) {
        target.EnableControls();
        throw;
    }
    target.EnableControls();
}

} // namespace vamo::masterdata
