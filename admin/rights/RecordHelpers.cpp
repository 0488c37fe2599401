/*
 * Shares two data-set routines: one appends and posts a row in a single step, the other walks
 * every record and puts the cursor back afterwards.
 */
#include "admin/rights/RecordHelpers.h"

#include "framework/data/Field.h"

#include <QScopeGuard>

namespace vamo::rights {

bool isEditing(const TDataSet* ds) { return ds && (ds->State() == dsEdit || ds->State() == dsInsert); }

void appendWritten(TDataSet& ds, const QList<std::pair<QString, QString>>& values)
{
    ds.Append();
    try {
        for (const auto& [name, value] : values)
            ds.FieldByName(name).SetAsString(value);
        ds.Post();
    } catch (...) {
        if (isEditing(&ds))
            ds.Cancel();
        throw;
    }
}

void forEachRecord(TDataSet& ds, const std::function<bool()>& body)
{
    const TBookmark mark = ds.Bookmark();
    ds.DisableControls();
    auto restore = qScopeGuard([&ds, &mark] {
        // The bookmark can be invalid when the body deleted the record it pointed to; the cursor
        // then stays where the loop left it.
        if (ds.BookmarkValid(mark))
            ds.GotoBookmark(mark);
        ds.EnableControls();
    });
    for (ds.First(); !ds.Eof(); ds.Next())
        if (!body())
            break;
}

} // namespace vamo::rights
