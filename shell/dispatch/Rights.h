#pragma once
// The rights list: every command word's level `Recht` (0 all rights, 1 insert and change, 2 change, 3 read
// only, 4 no access), built from the section [RECHTE] of the group's menu definition, and the rights check
// of the dispatcher.
#include <QString>
#include <QStringList>

class TBasisDefs;

namespace vamo::shell {

constexpr int NoAccess = 4;

// The command words that always get an entry, in the order they are written.
const QStringList& builtInRightsWords();

// The level held by a rights value: the integer of its last comma-separated field.
int levelOfRightsValue(const QString& value);

// The lines of the list "Rechte" (Name=Level, sorted by name): one entry for every plug-in word and every
// built-in word, its level the configured one of [RECHTE] in `menuDefinition` (never below 0). A name that
// is neither gets no entry.
QStringList buildRightsList(const QStringList& menuDefinition, const QStringList& pluginWords);

// The level of a name in a rights list; 0 without an entry.
int rightsLevel(const QStringList& rightsList, const QString& name);

// The plug-in command words ("zq<Name>.dll") of the libraries "libzq<Name>.so" in a folder.
QStringList pluginWordsIn(const QString& pluginFolder);

// TFHaupt.GetRecht: builds the list "Rechte" from the list "Menue" when it is empty (and sets the setting
// "Designer" to "0" when the run-time designer has no access, removing it otherwise); returns the level of
// the name.
int GetRecht(TBasisDefs& defs, const QString& name, const QString& pluginFolder);

// Words that only the group ADMIN may run, whatever their level.
bool isAdminOnlyWord(const QString& word);

enum class RightsVerdict { Allowed, NoAccess, AdminOnly };

// The dispatcher's decision for a word (its file-name part) at a level, for the operator's group: level 4
// or above refuses, except "TRechte" for the group ADMIN; admin-only words are refused for other groups.
RightsVerdict checkCommandRights(const QString& word, int level, const QString& group);

} // namespace vamo::shell
