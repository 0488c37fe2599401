/*
 * Turns a menu item's command text into an action. Plug-in words become a plug-in call with a
 * parameter text, and the words Exit, TAnmeldung and Symbolleiste (regardless of case) become
 * their own actions. Anything else is left for the dispatcher with the full text.
 */
#include "shell/dispatch/MenuCommand.h"

#include "shell/dispatch/CommandText.h"
#include "shell/plugin/PluginName.h"
#include "shell/plugin/PluginParameters.h"

namespace vamo::shell {

namespace {
bool isWord(const QString& word, const char* name) { return word.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }
} // namespace

MenuCommandAction menuCommandAction(const QString& hint)
{
    const CommandText command = CommandText::parse(hint);
    const QString& word = command.word();
    MenuCommandAction action;
    action.word = word;
    if (isPluginWord(word)) {
        action.kind = MenuCommandAction::CallPlugin;
        if (isReportPlugin(word)) {
            // Report plug-ins take their lines from field 4, then set Reportname from field 1.
            // Include and exclude lists are set only when non-empty, and the designer is always
            // shown.
            ParameterLines lines = ParameterLines::fromText(command.field(4));
            lines.set(QStringLiteral("Reportname"), command.field(1));
            if (!command.field(2).isEmpty())
                lines.set(QStringLiteral("IncludeReports"), command.field(2));
            if (!command.field(3).isEmpty())
                lines.set(QStringLiteral("ExcludeReports"), command.field(3));
            // An empty field 1 leaves Reportname empty, so it falls back to "*.fr4".
            if (lines.value(QStringLiteral("Reportname")).isEmpty())
                lines.set(QStringLiteral("Reportname"), QStringLiteral("*.fr4"));
            lines.set(QStringLiteral("ShowDesigner"), QStringLiteral("1"));
            action.start = lines.text();
        } else {
            // Other plug-ins get their parameters, up to the first empty field, as lines.
            action.start = ParameterLines(command.parameters()).text();
        }
    } else if (isWord(word, "Exit")) {
        action.kind = MenuCommandAction::Exit;
    } else if (isWord(word, "TAnmeldung")) {
        action.kind = MenuCommandAction::Logon;
    } else if (isWord(word, "Symbolleiste")) {
        action.kind = MenuCommandAction::ToggleToolbar;
    } else {
        action.kind = MenuCommandAction::Dispatch;
        // The whole hint is kept, not just the word, so the dispatcher still sees every parameter.
        action.word = hint;
    }
    return action;
}

} // namespace vamo::shell
