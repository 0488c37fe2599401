// The per-operator grid layouts of the data module, kept in USERTABLE.EINSTELLUNG of the operator's row of this
// program.
#include "shell/datamodule/TDM_Vamo.h"

#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/db/TsDatabase.h"
#include "framework/forms/TsForm.h"
#include "framework/grid/TsGrid.h"
#include "shell/datamodule/GridLayoutKeys.h"
#include "shell/datamodule/SqlRows.h"

namespace vamo::datamodule {

namespace {

// The form the grid belongs to: the nearest form around it (an MDI child sits inside the main window), else its
// window.
QString ownerName(const grid::TsGrid& grid)
{
    // The parents are walked outward and the first TsForm's object name is taken. Only when there
    // is no form does the top window's name serve, and a grid that is its own window gets an empty
    // owner name.
    for (const QWidget* w = grid.parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<const forms::TsForm*>(w))
            return w->objectName();
    const QWidget* w = grid.window();
    return w && w != &grid ? w->objectName() : QString();
}

// For example, owner "Main" and grid "Lines" give the prefix "Main.Lines".
QString prefixOf(const grid::TsGrid& grid)
{
    return GridLayoutPrefix(ownerName(grid), grid.objectName());
}

// CRLF is turned into LF before splitting, and only the single empty piece that a trailing line
// break leaves is dropped. For example, "a=1\r\nb=2\r\n" gives ["a=1", "b=2"], and an empty text
// gives an empty list.
QStringList lines(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList out = t.split(u'\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// Every line, the last one included, ends in CRLF, so lines(text(x)) gives back x as long as no
// line contains a line break.
QString text(const QStringList& lines)
{
    QString out;
    for (const QString& l : lines)
        out += l + QStringLiteral("\r\n");
    return out;
}

const QString kUserSelect =
    QStringLiteral("select EINSTELLUNG from USERTABLE where PROGRAMM = :PROGRAMM and BEDIENERNR = :BEDIENERNR");

} // namespace

// found is false both when the operator has no USERTABLE row and when EINSTELLUNG is NULL. The row
// is looked up by the ProgName and BedName settings in a read transaction of its own.
QString TDM_Vamo::operatorSettings(bool& found)
{
    const std::optional<SqlRow> row =
        selectFirst(database(), kUserSelect,
                    {{QStringLiteral("PROGRAMM"), defs_.GetValue(QStringLiteral("ProgName"))},
                     {QStringLiteral("BEDIENERNR"), defs_.GetValue(QStringLiteral("BedName"))}});
    found = row && !row->value(QStringLiteral("EINSTELLUNG")).isNull();
    if (!found)
        return {};
    return row->text(QStringLiteral("EINSTELLUNG"));
}

// With fromDatabase, the list takes the operator's stored lines only when they exist; otherwise
// the caller's list is applied as it is. The columns are changed on a copy and set back only when
// the layout applies, so a list without P.Name0 leaves the grid untouched. Errors are shown to the
// user and are not passed on.
void TDM_Vamo::LoadGridLayout(grid::TsGrid& grid, QStringList& list, bool fromDatabase)
{
    try {
        if (fromDatabase) {
            bool found = false;
            const QString stored = operatorSettings(found);
            if (found)
                list = lines(stored);
        }
        std::vector<grid::TColumnEh> columns = grid.Columns();
        if (ApplyGridLayoutLines(columns, list, prefixOf(grid))) {
            grid.SetColumns(std::move(columns));
        }
    } catch (const std::exception& e) {
        vamo::controls::showActionError(e, QStringLiteral("!S"), QStringLiteral("Fehler"),
                                        QStringLiteral("Fehler beim Laden des Tabellenaufbaus! \\n\\n%s"),
                                        QStringLiteral("ktool_1685"), {QString::fromUtf8(e.what())});
    }
}

void TDM_Vamo::ApplyGridLayoutText(grid::TsGrid& grid, QStringList& list, const QString& layoutText)
{
    // The list keeps the parsed lines even when the layout then does not apply to the grid.
    list = lines(layoutText);
    LoadGridLayout(grid, list, false);
}

QString TDM_Vamo::GetGridLayoutText(grid::TsGrid& grid)
{
    try {
        // The text is built from the grid's columns alone; the operator's other stored lines are
        // not included.
        return text(GridLayoutLines(grid.Columns(), prefixOf(grid)));
    } catch (const std::exception& e) {
        vamo::controls::showActionError(e, QStringLiteral("!S"), QStringLiteral("Fehler"),
                                        QStringLiteral("Fehler beim Speichern des Tabellenaufbaus! \\n\\n%s"),
                                        QStringLiteral("ktool_1738"), {QString::fromUtf8(e.what())});
        return {};
    }
}

void TDM_Vamo::SaveGridLayout(grid::TsGrid& grid)
{
    try {
        const QVariantMap who{{QStringLiteral("PROGRAMM"), defs_.GetValue(QStringLiteral("ProgName"))},
                              {QStringLiteral("BEDIENERNR"), defs_.GetValue(QStringLiteral("BedName"))}};
        TsTransaction tr(database());
        // The read and the update run in one transaction, so the merge starts from the memo as
        // this transaction sees it.
        const std::vector<SqlRow> rows = selectRows(tr, kUserSelect, who);
        if (rows.empty())
            return; // an operator without row stores nothing
        // A NULL memo reads as empty text and merges into an empty list. Lines of other grids, and
        // keys of columns that no longer exist, are kept.
        const QStringList merged =
            MergeGridLayoutLines(lines(rows.front().text(QStringLiteral("EINSTELLUNG"))), grid.Columns(),
                                 prefixOf(grid));
        QVariantMap params = who;
        params.insert(QStringLiteral("EINSTELLUNG"), text(merged));
        execIn(tr, QStringLiteral("update USERTABLE set EINSTELLUNG = :EINSTELLUNG where PROGRAMM = :PROGRAMM and "
                                  "BEDIENERNR = :BEDIENERNR"),
               params);
        tr.Commit();
    } catch (const std::exception& e) {
        vamo::controls::showActionError(e, QStringLiteral("!S"), QStringLiteral("Fehler"),
                                        QStringLiteral("Fehler beim Speichern der Tabelleneigenschaften! \\n\\n%s"),
                                        QStringLiteral("ktool_1798"), {QString::fromUtf8(e.what())});
    }
}

} // namespace vamo::datamodule
