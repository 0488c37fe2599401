/*
 * Turns toolbar rows into numbered menu-text lines and swaps them in for a menu's toolbar section.
 * replaceToolbarSection numbers the rows from 1 through toolbarLineText and always appends the
 * section as the menu's last one.
 */
#include "admin/menu/ToolbarSection.h"

namespace vamo::menu {

namespace {

QString quoted(const QString& text) { return u'"' + text + u'"'; }

} // namespace

QString toolbarLineText(int n, const ToolbarRow& row)
{
    // Every line starts with "<n>=0,". For n = 3 and a button captioned Save that runs X with
    // image 4, the result is 3=0,"Save","X",4.
    const QString head = QString::number(n) + QStringLiteral("=0,");
    switch (row.kind) {
    case ToolbarRow::Separator:
        return head + QStringLiteral("\"-\",\"\",");
    case ToolbarRow::Button:
        return head + quoted(row.caption) + u',' + quoted(row.command) + u',' + QString::number(row.image);
    case ToolbarRow::Empty:
        break;
    }
    return head + QStringLiteral("\"\",\"\",");
}

QStringList replaceToolbarSection(QStringList menuLines, const QList<ToolbarRow>& rows)
{
    const QString header = QStringLiteral("[SYMBOLLEISTE]");
    for (qsizetype i = 0; i < menuLines.size(); ++i) {
        if (menuLines[i].trimmed().compare(header, Qt::CaseInsensitive) != 0)
            continue;
        qsizetype end = i + 1;
        while (end < menuLines.size() && !menuLines[end].trimmed().startsWith(u'['))
            ++end;
        menuLines.remove(i, end - i);
        break;
    }
    // The header is appended in upper case even when no old section was found, so an empty rows
    // list still leaves a bare header.
    menuLines << header;
    for (qsizetype i = 0; i < rows.size(); ++i)
        menuLines << toolbarLineText(int(i) + 1, rows[i]);
    return menuLines;
}

} // namespace vamo::menu
