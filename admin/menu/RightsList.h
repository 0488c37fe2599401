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

// The level of a name in a list of Name=value lines (regardless of case); 0 when there is none.
int rechtOf(const QStringList& lines, const QString& name);

} // namespace vamo::menu
