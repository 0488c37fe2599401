#pragma once
// The command dispatcher (TFHaupt.ExecuteCommand): expands the placeholders, checks the operator's rights,
// and hands the command to the lookup service, the editor exchange, a plug-in, a keyword or a registered form.
#include "shell/dispatch/CommandText.h"
#include "shell/dispatch/DispatchServices.h"
#include "shell/dispatch/ShellCommands.h"

#include <QString>
#include <optional>

class TBasisDefs;
struct CommandRequest;

namespace vamo::shell {

class PluginCaller;

struct DispatchServices {
    DispatchHost* host = nullptr;
    FormOpener* forms = nullptr;
    LookupService* lookups = nullptr;
    PluginCaller* plugins = nullptr;
    DesktopOpener* desktop = nullptr;
    ProcessStarter* processes = nullptr;
};

class CommandDispatcher {
public:
    // Every service must be given. `pluginFolder` is the folder whose plug-ins the rights list names.
    CommandDispatcher(TBasisDefs& defs, DispatchServices services, QString pluginFolder);

    // The dispatcher; Result is cleared first and filled by lookups, plug-ins and modal forms.
    void ExecuteCommand(const CommandRequest& request, QString& result);

    // The placeholder values of the moment.
    PlaceholderValues placeholderValues();
    QString ReplacePlaceholders(const QString& text);

    // Runs a Shellexecute command text (word, operation, file, parameters, folder); returns the code as text
    // (no message: the caller decides).
    QString ShellExecuteCommand(const QString& text);

    // The rights level of the next rights lookup is raised to this menu item's Tag (when below 5); the
    // lookup consumes it. The command's refusal and the form it opens both take that raised level.
    void setExecutingMenuTag(std::optional<int> tag) { menuTag_ = tag; }

    // The level of a command word (TFHaupt.GetRecht) with the executing menu item's Tag.
    int rightsLevelOf(const QString& name);

    // Where Shellexecute looks for programs; defaults to the executable's folder, the data root and the path.
    void setShellEnvironment(ShellEnvironment environment) { shellEnvironment_ = std::move(environment); }

private:
    bool refusedByRights(const QString& word, int level);
    QByteArray callPlugin(const QString& word, ParameterLines lines, const QByteArray& tail, QObject* owner);
    void runKeyword(Keyword keyword, const CommandText& unexpanded, const CommandRequest& request, int level);
    int shellExecute(const CommandText& unexpanded);
    // A command's program that is missing or cannot be started is named in a message.
    void reportShellFailure(const CommandText& unexpanded, int code);

    TBasisDefs& defs_;
    DispatchServices services_;
    QString pluginFolder_;
    std::optional<int> menuTag_;
    ShellEnvironment shellEnvironment_;
};

// The form opening request of a command (parameters 1 to 5 replace Start, Default, Return, Filter, Zusatz;
// modal when the caller asks or the registry says so; the caller's data set and the command's rights level with it).
FormOpenRequest formOpenRequestOf(const CommandText& command, const CommandRequest& request, const FormFlags& flags,
                                  int recht);

} // namespace vamo::shell
