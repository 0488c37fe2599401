#pragma once
// Writing the [SYMBOLLEISTE] section of a menu text: one line per toolbar position, numbered from 1.
#include <QList>
#include <QString>
#include <QStringList>

namespace vamo::menu {

struct ToolbarRow {
    enum Kind { Empty, Separator, Button };
    Kind kind = Empty;
    QString caption; // the menu caption, shown as the button's hint
    QString command; // the command text of the menu item the button runs
    int image = -1;  // index into the toolbar image list

    bool operator==(const ToolbarRow&) const = default;
};

// `<n>=0,"<caption>","<command>",<image>` for a button, `<n>=0,"-","",` for a separator, `<n>=0,"","",` for a
// position without data.
QString toolbarLineText(int n, const ToolbarRow& row);

// The menu text with its first [SYMBOLLEISTE] section (found regardless of case, running to the next line that
// begins with "[") removed and a new one appended at the end.
QStringList replaceToolbarSection(QStringList menuLines, const QList<ToolbarRow>& rows);

} // namespace vamo::menu
