/*
 * Turns [MENUE] lines into a tree of MenuItemDef values and parses [SYMBOLLEISTE] lines.
 * effectiveMenuLines may add the rights administration line first. buildMenuItems then parses each
 * line's fields, attaches each line under the last item one level up, and derives the rights level
 * and the enabled state. findMenuItemByCommand searches the built tree, and stripAccelerator
 * prepares captions for display.
 */
#include "admin/menu/MenuBuild.h"

#include "admin/menu/MenuFields.h"
#include "admin/menu/RightsList.h"

#include <array>
#include <optional>
#include <vector>

namespace vamo::menu {

namespace {

// A missing field reads as empty, for example index 5 of a line with three fields.
QString field(const QStringList& fields, int index)
{
    return index < fields.size() ? fields[index] : QString();
}

// Compared after trimming and upper-casing, so " tRechte " matches.
bool isAdminOnlyCommand(const QString& word)
{
    static const QStringList words{QStringLiteral("TNUMMERNKREISE"), QStringLiteral("TRECHTE"),
                                   QStringLiteral("TSYSTEMDATEN"), QStringLiteral("TFGRIDBTNDESIGNER"),
                                   QStringLiteral("TSPRACHTOOL")};
    return words.contains(word.trimmed().toUpper());
}

using Path = std::vector<qsizetype>;

// Follows a path of child indices from the menu bar down; an empty path gives the bar itself.
QList<MenuItemDef>& childrenAt(QList<MenuItemDef>& roots, const Path& path)
{
    QList<MenuItemDef>* list = &roots;
    for (qsizetype i : path)
        list = &(*list)[i].children;
    return *list;
}

} // namespace

QString rightsAdministrationLine()
{
    return QStringLiteral("002=1,\"Menü/Rechteverwaltung\",\"TRechte\"");
}

// TRechte is looked for in quoted, piped and unquoted spellings as a substring of each upper-cased
// line. When it is missing, the line goes in at index min(2, size); a one-line section gets it
// appended as the second line.
QStringList effectiveMenuLines(const QStringList& menuSection, bool isAdmin)
{
    QStringList lines = menuSection;
    if (!isAdmin || lines.isEmpty())
        return lines;
    for (const QString& line : lines) {
        const QString upper = line.toUpper();
        if (upper.contains(QLatin1String(",\"TRECHTE|")) || upper.contains(QLatin1String(",TRECHTE"))
            || upper.contains(QLatin1String(",\"TRECHTE\"")))
            return lines;
    }
    lines.insert(std::min<qsizetype>(2, lines.size()), rightsAdministrationLine());
    return lines;
}

// slot[k] holds a path of indices, not a pointer, because appending to a QList can move its items.
// A later, shallower item does not clear the deeper slots. So after "800=0" a level-2 line still
// goes under the last level-1 item built earlier.
QList<MenuItemDef> buildMenuItems(const QStringList& menuLines, const QStringList& rightsList, bool isAdmin,
                                   const MenuLanguage& language)
{
    QList<MenuItemDef> bar;
    // slot[k] is the item that lines of level k go under; slot[0] is the menu bar.
    std::array<std::optional<Path>, MaxMenuLevel + 2> slot;
    slot[0] = Path{};
    for (const QString& raw : menuLines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        // The level may be quoted like any other field.
        const QStringList fields = splitFields(line.mid(eq + 1));
        const int level = leadingInt(field(fields, 0));
        // A line whose parent level has no item yet is skipped, for example a level-2 line before
        // any level-1 line.
        if (level < 0 || level > MaxMenuLevel || !slot[level])
            continue;
        MenuItemDef item;
        item.caption = language.translate(field(fields, 1), field(fields, 1));
        item.hint = field(fields, 2);
        const QString word = item.commandWord();
        item.tag = leadingInt(field(fields, 4));
        // The entry's own level is raised to the rights list's level for its command word: entry 0
        // with a rights level of 2 gives 2.
        item.tag = std::max(item.tag, rechtOf(rightsList, word));
        item.enabled = item.tag < KeineRechte;
        // For the administration commands, the administrator flag overrides the rights result in
        // both directions.
        if (!word.trimmed().isEmpty() && isAdminOnlyCommand(word))
            item.enabled = isAdmin;
        item.shortcut = field(fields, 5);
        item.imageIndex = strictInt(field(fields, 6), -1);
        QList<MenuItemDef>& siblings = childrenAt(bar, *slot[level]);
        siblings.append(item);
        Path self = *slot[level];
        self.push_back(siblings.size() - 1);
        // The new item becomes the parent for the next line one level deeper.
        slot[level + 1] = self;
    }
    return bar;
}

// byPrefix compares only the text before the first '|'. Otherwise the whole hint is compared. Each
// item is tested before its children, and its children before its next sibling.
const MenuItemDef* findMenuItemByCommand(const QList<MenuItemDef>& items, const QString& text, bool byPrefix)
{
    if (text.isEmpty() || text == QLatin1String("-"))
        return nullptr;
    const QString wanted = byPrefix ? text.section(u'|', 0, 0) : text;
    for (const MenuItemDef& item : items) {
        const QString have = byPrefix ? item.commandWord() : item.hint;
        if (have.compare(wanted, Qt::CaseInsensitive) == 0)
            return &item;
        if (const MenuItemDef* found = findMenuItemByCommand(item.children, text, byPrefix))
            return found;
    }
    return nullptr;
}

// A single '&' is dropped, including a trailing one. "&&" keeps one '&', and the character after
// it is not treated as an accelerator.
QString stripAccelerator(const QString& caption)
{
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            if (i + 1 < caption.size() && caption[i + 1] == u'&')
                out += caption[++i];
            continue;
        }
        out += caption[i];
    }
    return out;
}

// Without '=', every field reads empty and the symbol is -1. Field 0 is skipped.
ToolbarLine ToolbarLine::parse(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    const QStringList fields = splitFields(eq < 0 ? QString() : line.mid(eq + 1).trimmed());
    ToolbarLine t;
    t.hint = field(fields, 1);
    t.command = field(fields, 2);
    t.symbol = strictInt(field(fields, 3), -1);
    return t;
}

} // namespace vamo::menu
