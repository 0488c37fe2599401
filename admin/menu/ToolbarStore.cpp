/*
 * Rewrites only the toolbar section of one group's stored menu text. storeGroupToolbar reads the
 * group's row under a lock and falls back to the caller's menu when nothing is stored. It then
 * lets replaceToolbarSection build the new lines and updates the same row, all inside one
 * TsTransaction. Commit runs only after both the read and the update found the row.
 */
#include "admin/menu/ToolbarStore.h"

#include "admin/menu/MenuText.h"
#include "framework/core/Errors.h"
#include "framework/core/Translation.h"
#include "framework/db/TsDatabase.h"

namespace vamo::menu {

namespace {

bool blank(const QStringList& lines)
{
    // This is also true for an empty list, so a missing text and an all-whitespace text are
    // handled alike.
    for (const QString& l : lines)
        if (!l.trimmed().isEmpty())
            return false;
    return true;
}

EVamo noGroupRow(const ToolbarTarget& target)
{
    return EVamo(sTranslate(QStringLiteral("Die Symbolleiste der Gruppe \"%1\" kann nicht gespeichert werden: die "
                                           "Gruppe ist nicht mehr vorhanden."),
                            QStringLiteral("sSymbolDesigner_900"))
                     .arg(target.group));
}

} // namespace

QStringList storeGroupToolbar(TsDatabase& db, const ToolbarTarget& target, const QList<ToolbarRow>& rows)
{
    TsTransaction tr(db);
    QStringList stored;
    {
        // "with lock" holds the row from this read until the transaction ends, so a concurrent
        // save of the same group cannot come between the read and the update.
        TsStatement read(db, QStringLiteral("select MENUEMEMO from MENUES where PROGRAMM = :PROGRAMM and "
                                            "GRUPPE = :GRUPPE with lock"));
        read.SetParam(QStringLiteral("PROGRAMM"), target.program);
        read.SetParam(QStringLiteral("GRUPPE"), target.group);
        read.Execute(tr);
        if (!read.Next())
            throw noGroupRow(target);
        stored = splitLines(read.Value(0).toString());
        read.Close();
    }
    if (blank(stored))
        stored = target.menuWithoutStoredText;
    const QStringList written = replaceToolbarSection(stored, rows);
    TsStatement write(db, QStringLiteral("update MENUES set MENUEMEMO = :MENUEMEMO, AENDBED = :AENDBED, "
                                         "AENDDATUM = CURRENT_TIMESTAMP where PROGRAMM = :PROGRAMM and "
                                         "GRUPPE = :GRUPPE"));
    write.SetParam(QStringLiteral("MENUEMEMO"), joinLines(written));
    // Only the first five characters of bedname are written.
    write.SetParam(QStringLiteral("AENDBED"), target.bedname.left(5));
    write.SetParam(QStringLiteral("PROGRAMM"), target.program);
    write.SetParam(QStringLiteral("GRUPPE"), target.group);
    write.Execute(tr);
    if (write.RowsAffected() == 0)
        throw noGroupRow(target);
    tr.Commit();
    return written;
}

} // namespace vamo::menu
