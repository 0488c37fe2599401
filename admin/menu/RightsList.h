#pragma once
// The rights list of the logged-on group (settings list "Rechte"): lines Name=Level, sorted by name, for every
// plug-in file of the program folder and every command word the program checks. Names not in it have level 0.
#include "admin/menu/MenuText.h"

#include <QString>
#include <QStringList>

namespace vamo::menu {

// The command words that always get an entry, in the order they are entered.
const QStringList& rightsCommandWords();

struct RightsList {
    QStringList lines;          // Name=Level, sorted by name regardless of case
    bool designerBlocked = false; // the level of "Designer" is 4: the run-time designer is not offered

    // Builds the list from the [RECHTE] lines of the group's menu text and the command words of the plug-ins
    // installed beside the program ("zq<Name>.dll", the words the menus use for them): each name gets the greater of 0 and its configured level (0 when the name is
    // not configured). A name is entered once, regardless of case.
    static RightsList build(const QList<RightsLine>& configured, const QStringList& pluginFiles);

    // The level of a name: the last comma field of its entry's value as integer; 0 when there is none.
    int level(const QString& name) const;
};

// One row of the rights grid of the rights administration.
struct RightsRow {
    QString name;
    int recht = 0;
    bool operator==(const RightsRow&) const = default;
};

// The rows of the rights grid for a group: one per entry of the rights list whose name does not begin with "_",
// sorted by name regardless of case, each with the level the group's own [RECHTE] lines give it (the greater of 0
// and the configured level; 0 when the group does not configure the name). The levels are the edited group's,
// not those of the logged-on group that the rights list was built for.
QList<RightsRow> rightsGridRows(const QStringList& rightsList, const QList<RightsLine>& groupRights);

// The [RECHTE] lines to store: for every entry of the rights list that is not blank and does not begin with "_",
// "<Name>=<Recht>" with the level of its grid row (found regardless of case), or the trimmed entry as it is when
// the grid has no row of that name.
QList<RightsLine> rightsLinesFromGrid(const QStringList& rightsList, const QList<RightsRow>& rows);

// The level of a name in a list of Name=value lines (regardless of case); 0 when there is none.
int rechtOf(const QStringList& lines, const QString& name);

} // namespace vamo::menu
