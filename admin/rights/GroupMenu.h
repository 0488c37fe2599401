#pragma once
// The menu definition text of the operator group the rights administration edits: where it is loaded from, what
// is stored for it, and what the menu files of the Design folder contribute to it.
#include "admin/menu/MenuText.h"
#include "admin/menu/RightsList.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace vamo::rights {

// The text a group is edited from: its own MENUEMEMO, or the menu logon gives a group without one (the Design
// file's menu) when the group's text has no non-blank line.
menu::MenuDefinition groupDefinition(const QString& menueMemo, const QStringList& menuWithoutText);

// The text stored for a group (MENUEMEMO, or a menu file): the entries in tree order with their tree levels,
// the [RECHTE] lines of the rights list with the grid's levels, and the toolbar lines unchanged.
QStringList groupMenuText(const QList<menu::MenuEntry>& entries, const QStringList& rightsList,
                          const QList<menu::RightsRow>& rightsRows, const QStringList& toolbarLines);

// The group's entries after loading a menu file: the file's [MENUE] entries in place of the group's, or with
// `merge` the file's entries merged into the group's (menu::mergeMenuEntries). Nothing when the file has no
// [MENUE] entry: the group stays as it is. The file's rights and toolbar sections are not used.
std::optional<QList<menu::MenuEntry>> entriesFromMenuFile(const QList<menu::MenuEntry>& group,
                                                          const QStringList& fileLines, bool merge);

// The value of the group setting Standardmaske, which the main window reads as "1" (use the standard masks, no
// group mask) or anything else: the sheet shows it as its yes/no texts. settingShown gives the text the sheet shows
// for a stored value ("1" yes, "0" no), settingStored the value stored for a shown text (yes "1", no "0"); every
// other key and value passes unchanged (ReportDesigner is stored as the sheet's texts, read as "NEIN").
QString settingShown(const QString& key, const QString& stored, const QString& yes, const QString& no);
QString settingStored(const QString& key, const QString& shown, const QString& yes, const QString& no);

// The group settings text (EINSTELLUNG) after the settings sheet: the former text with each sheet key set to
// its value; every other key is kept.
QStringList storeSettings(const QStringList& formerText, const QList<std::pair<QString, QString>>& values);

} // namespace vamo::rights
