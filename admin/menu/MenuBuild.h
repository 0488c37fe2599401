#pragma once
// What the main window builds from the menu definition text, without the widgets: the menu items with their
// effective rights levels, and the toolbar lines.
#include "admin/menu/MenuLanguage.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vamo::menu {

struct MenuItemDef {
    QString caption;     // translated
    QString hint;        // the whole command text
    int tag = 0;         // effective rights level of the entry
    bool enabled = true;
    QString shortcut;    // shortcut text, empty for none
    int imageIndex = -1;
    QList<MenuItemDef> children;

    QString commandWord() const { return hint.section(u'|', 0, 0); }
    bool operator==(const MenuItemDef&) const = default;
};

// The line an administrator's menu gets when it has no entry for the rights administration.
QString rightsAdministrationLine();

// The [MENUE] lines as the main window uses them: for an administrator group with at least one line and no
// entry running TRechte, the line of the rights administration is inserted as the third line.
QStringList effectiveMenuLines(const QStringList& menuSection, bool isAdmin);

// Builds the menu items from [MENUE] lines (see effectiveMenuLines). A line of level L goes under the last item
// of level L - 1 built so far; lines with a level outside 0..8, or whose parent level has no item yet, are
// skipped. An item's level is its entry's Recht raised to the level of its command word in the rights list;
// it is enabled below level 4. The administration commands (TNummernkreise, TRechte, TSystemdaten,
// TFGridBtnDesigner, TSprachtool) are enabled exactly for administrators.
QList<MenuItemDef> buildMenuItems(const QStringList& menuLines, const QStringList& rightsList, bool isAdmin,
                                   const MenuLanguage& language);

// The first item, searched depth-first, whose command text (Hint) equals `text` regardless of case, or with
// byPrefix whose command word equals the command word of `text`; nothing for an empty text or "-".
const MenuItemDef* findMenuItemByCommand(const QList<MenuItemDef>& items, const QString& text, bool byPrefix);

// A caption without its accelerator character ("&Firma" gives "Firma", "&&" gives "&").
QString stripAccelerator(const QString& caption);

// One [SYMBOLLEISTE] line: Key=x,Hint,Command,Symbol (the first field is not read).
struct ToolbarLine {
    QString hint;
    QString command;
    int symbol = -1;

    bool isSeparator() const { return hint.trimmed() == QLatin1String("-"); }
    static ToolbarLine parse(const QString& line);
    bool operator==(const ToolbarLine&) const = default;
};

} // namespace vamo::menu
