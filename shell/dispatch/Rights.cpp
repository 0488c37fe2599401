/*
 * Answers the dispatcher's rights questions from the settings list Rechte. GetRecht builds that
 * list on a call that finds it empty, from the rights section of the Menue list and the plug-in
 * words of a folder, and then looks names up in it. checkCommandRights, the keyword checks and
 * handLevelOn then work with levels already known. A larger level means fewer rights, so the
 * stricter of two levels is the larger number.
 */
#include "shell/dispatch/Rights.h"

#include "admin/menu/MenuText.h"
#include "admin/menu/RightsList.h"
#include "framework/core/BasisDefs.h"
#include "framework/forms/TsForm.h"
#include "shell/plugin/PluginName.h"

#include <QDir>

namespace vamo::shell {

namespace {

bool isAdminGroup(const QString& group) { return group.compare(QLatin1String("ADMIN"), Qt::CaseInsensitive) == 0; }

} // namespace

QStringList pluginWordsIn(const QString& pluginFolder)
{
    QStringList words;
    if (pluginFolder.isEmpty())
        return words;
    // Only files matching libzq*.so are read, sorted by name; a file for which pluginWordOfLibrary
    // gives no word is skipped.
    const QStringList files = QDir(pluginFolder).entryList({QStringLiteral("libzq*.so")}, QDir::Files, QDir::Name);
    for (const QString& f : files)
        if (auto w = pluginWordOfLibrary(f))
            words.append(*w);
    return words;
}

int GetRecht(TBasisDefs& defs, const QString& name, const QString& pluginFolder)
{
    // This is a reference, so assigning the built list writes it back into the settings object.
    // Later calls then find the list non-empty and skip the build.
    QStringList& list = defs.List(QStringLiteral("Rechte"));
    if (list.isEmpty()) {
        const menu::MenuDefinition definition = menu::MenuDefinition::parse(defs.List(QStringLiteral("Menue")));
        const menu::RightsList rights = menu::RightsList::build(definition.rights, pluginWordsIn(pluginFolder));
        list = rights.lines;
        // Designer is written only together with a rebuilt list, so it is refreshed only when
        // Rechte was empty.
        defs.SetValue(QStringLiteral("Designer"), rights.designerBlocked ? QStringLiteral("0") : QString());
    }
    // An empty name is level 0 without a lookup, but the list is still built first if it was
    // empty.
    return name.isEmpty() ? 0 : menu::rechtOf(list, name);
}

bool isAdminOnlyWord(const QString& word)
{
    static const QStringList words{QStringLiteral("TNummernkreise"), QStringLiteral("TRechte"),
                                   QStringLiteral("TSystemdaten"), QStringLiteral("TFGridBtnDesigner"),
                                   QStringLiteral("TSprachtool")};
    return !word.isEmpty() && words.contains(word, Qt::CaseInsensitive);
}

RightsVerdict checkCommandRights(const QString& word, int level, const QString& group)
{
    const bool admin = isAdminGroup(group);
    // The admin-only test runs first, so a non-admin group asking for TRechte gets AdminOnly, not
    // NoAccess, even at level 4.
    if (isAdminOnlyWord(word) && !admin)
        return RightsVerdict::AdminOnly;
    // Example: group "admin" (case is ignored), word "trechte", level 4 gives Allowed. The same
    // word at level 4 for any other group was already refused as AdminOnly.
    if (level >= NoAccess && !(admin && word.compare(QLatin1String("TRechte"), Qt::CaseInsensitive) == 0))
        return RightsVerdict::NoAccess;
    return RightsVerdict::Allowed;
}

std::optional<data::WriteKind> keywordWriteKind(Keyword keyword)
{
    // Only a restore counts as a write. Every other keyword yields nothing, and levelAllowsKeyword
    // then allows it at any level.
    if (keyword == Keyword::Restore)
        return data::WriteKind::Delete;
    return std::nullopt;
}

bool levelAllowsKeyword(Keyword keyword, int level)
{
    const auto kind = keywordWriteKind(keyword);
    return !kind || data::levelAllowsWrite(level, *kind);
}

bool levelAllowsCommandRun(const QString& word, int level)
{
    // The word is trimmed before keywordOf, so blanks around it in a menu line do not hide a
    // keyword.
    const auto keyword = keywordOf(word.trimmed());
    return !keyword || levelAllowsKeyword(*keyword, level);
}

void handLevelOn(forms::TsForm& opened, const QWidget* opener)
{
    // The larger number wins. Own 1 with opener 3 gives 3; own 3 with opener 0 keeps 3.
    opened.Recht = quint8(handedOnLevel(opened.Recht, forms::formRecht(opener)));
}

} // namespace vamo::shell
