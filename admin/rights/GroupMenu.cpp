/*
 * Turns a group's stored menu text into a MenuDefinition and back, picks the menu-file entries
 * that replace or merge into a group's, and maps the Standardmaske setting between its stored
 * digits and the sheet's yes/no texts. Parsing and writing the text are left to MenuDefinition and
 * the menu helpers; these functions only decide what goes in.
 */
#include "admin/rights/GroupMenu.h"

#include "admin/logon/NameValueFile.h"
#include "admin/menu/MenuTree.h"

#include <algorithm>

namespace vamo::rights {

using menu::MenuDefinition;
using menu::MenuEntry;

menu::MenuDefinition groupDefinition(const QString& menueMemo, const QStringList& loggedOnMenu)
{
    const QStringList own = menu::splitLines(menueMemo);
    // A text of only blank lines counts as none, and so does an empty one, because all_of is true
    // for an empty list.
    const bool blank = std::all_of(own.begin(), own.end(), [](const QString& l) { return l.trimmed().isEmpty(); });
    return MenuDefinition::parse(blank ? loggedOnMenu : own);
}

QStringList groupMenuText(const QList<MenuEntry>& entries, const QStringList& rightsList,
                          const QList<menu::RightsRow>& rightsRows, const QStringList& toolbarLines)
{
    MenuDefinition def;
    def.entries = entries;
    def.rights = menu::rightsLinesFromGrid(rightsList, rightsRows);
    def.toolbarLines = toolbarLines;
    return def.lines();
}

std::optional<QList<MenuEntry>> entriesFromMenuFile(const QList<MenuEntry>& group, const QStringList& fileLines,
                                                    bool merge)
{
    const QList<MenuEntry> file = MenuDefinition::parse(fileLines).entries;
    if (file.isEmpty())
        return std::nullopt;
    return merge ? menu::mergeMenuEntries(group, file) : file;
}

namespace {

bool isStandardmaske(const QString& key) { return key.compare(QLatin1String("Standardmaske"), Qt::CaseInsensitive) == 0; }

} // namespace

QString settingShown(const QString& key, const QString& stored, const QString& yes, const QString& no)
{
    if (!isStandardmaske(key))
        return stored;
    const QString v = stored.trimmed();
    // Only the trimmed digits are mapped: " 1 " shows as yes, while "2" or an empty value come
    // back exactly as stored, spaces included.
    return v == QLatin1String("1") ? yes : v == QLatin1String("0") ? no : stored;
}

QString settingStored(const QString& key, const QString& shown, const QString& yes, const QString& no)
{
    if (!isStandardmaske(key))
        return shown;
    const QString v = shown.trimmed();
    // The shown text matches yes or no without regard to case, so "ja" stores "1" when the yes
    // text is "JA"; any other text is stored untrimmed.
    return v.compare(yes, Qt::CaseInsensitive) == 0 ? QStringLiteral("1") : v.compare(no, Qt::CaseInsensitive) == 0 ? QStringLiteral("0") : shown;
}

QStringList storeSettings(const QStringList& formerText, const QList<std::pair<QString, QString>>& values)
{
    QStringList lines = formerText;
    for (const auto& [key, value] : values)
        logon::SetLineValue(lines, key, value);
    return lines;
}

} // namespace vamo::rights
