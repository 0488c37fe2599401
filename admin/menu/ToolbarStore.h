#pragma once
// Storing a group's toolbar: only the [SYMBOLLEISTE] section of the group's stored menu text changes, so rights
// or entries another administrator changed meanwhile stay as they are.
#include "admin/menu/ToolbarSection.h"

#include <QString>
#include <QStringList>

class TsDatabase;

namespace vamo::menu {

struct ToolbarTarget {
    QString program; // MENUES.PROGRAMM
    QString group;   // MENUES.GRUPPE
    QString bedname; // AENDBED
    // The menu text the group works with when it has no stored text of its own (the one logon gave it).
    QStringList menuWithoutStoredText;
};

// In one transaction: reads the group's MENUEMEMO with a lock, replaces its toolbar section by the rows and writes
// it back with AENDBED and AENDDATUM. Answers the menu text written. Raises EVamo when the group has no MENUES
// row (nothing is written) and what the database raises.
QStringList storeGroupToolbar(TsDatabase& db, const ToolbarTarget& target, const QList<ToolbarRow>& rows);

} // namespace vamo::menu
