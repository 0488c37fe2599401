#pragma once
// The rights check of the dispatcher over the rights list of the logged-on group (settings list "Rechte", built
// by admin/menu's RightsList): every command word's level `Recht` (0 all rights, 1 insert and change, 2 change,
// 3 read only, 4 no access).
#include "framework/data/WriteGate.h"
#include "shell/dispatch/DispatchDecision.h"

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;
class TBasisDefs;

namespace vamo::forms {
class TsForm;
}

namespace vamo::shell {

constexpr int NoAccess = 4;

// The plug-in command words ("zq<Name>.dll") of the libraries "libzq<Name>.so" in a folder.
QStringList pluginWordsIn(const QString& pluginFolder);

// TFHaupt.GetRecht: builds the list "Rechte" from the section [RECHTE] of the list "Menue" and the plug-ins of
// the folder when the list is empty (and sets the setting "Designer" to "0" when the run-time designer has no
// access, removing it otherwise); returns the level of the name (0 without an entry).
int GetRecht(TBasisDefs& defs, const QString& name, const QString& pluginFolder);

// Words that only the group ADMIN may run, whatever their level.
bool isAdminOnlyWord(const QString& word);

// The level of a form or editor opened from another form: its own, but never more rights than the form it is
// opened from.
constexpr int handedOnLevel(int ownLevel, int callerLevel) { return ownLevel > callerLevel ? ownLevel : callerLevel; }

// The same rule for a form that another form creates and shows itself rather than through a command: the
// opened form keeps its own level unless the level of the form `opener` sits on allows less.
void handLevelOn(forms::TsForm& opened, const QWidget* opener);

enum class RightsVerdict { Allowed, NoAccess, AdminOnly };

// The dispatcher's decision for a word (its file-name part) at a level, for the operator's group: level 4
// or above refuses, except "TRechte" for the group ADMIN; admin-only words are refused for other groups.
RightsVerdict checkCommandRights(const QString& word, int level, const QString& group);

// The kind of write a keyword's run does to the client's data; none for a keyword that stores nothing there. A
// restore replaces every table: it needs the level that may delete.
std::optional<data::WriteKind> keywordWriteKind(Keyword keyword);

// Whether a run of the keyword may start at the level of its command.
bool levelAllowsKeyword(Keyword keyword, int level);

// Whether the command word's run may start at the level of its menu line (any word that names no such run may):
// the line of a run the level does not allow is grey.
bool levelAllowsCommandRun(const QString& word, int level);

} // namespace vamo::shell
