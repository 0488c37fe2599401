/*
 * Routes one command request. It splits the "|" text, replaces the placeholders in each field and
 * looks up the rights level once, refusing the command when the rights check says so. It then
 * closes all MDI children for forms flagged for that and hands the word to the lookup service, the
 * editor exchange, a plug-in, a keyword or a registered form. The single level found serves both
 * the refusal and the level handed to an opened form or to the editor write-back. A menu tag set
 * with setExecutingMenuTag is consumed by the next rights lookup, so it affects only one command.
 */
#include "shell/dispatch/CommandDispatcher.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/core/Paths.h"
#include "framework/forms/TsForm.h"
#include "shell/dispatch/CallingDataSet.h"
#include "shell/dispatch/Rights.h"
#include "shell/plugin/PluginCaller.h"

#include <QStandardPaths>

namespace vamo::shell {

namespace {

// Caption of the messages callPlugin shows when a plug-in cannot be loaded or has no Showform.
const QString DllCaption = QStringLiteral("DLL-AUFRUF");

// The rights level of the form a command comes from (0 from the main window, a menu or no form).
int callerLevel(QObject* owner)
{
    // A null owner or one that is not a widget fails the cast and counts as level 0.
    auto* w = qobject_cast<QWidget*>(owner);
    return w ? forms::formRecht(w) : 0;
}

} // namespace

FormOpenRequest formOpenRequestOf(const CommandText& command, const CommandRequest& request, const FormFlags& flags,
                                  int recht)
{
    FormOpenRequest r;
    r.recht = recht;
    r.className = command.word();
    r.owner = request.Owner;
    // Modal when either the request asks for it or the registry flags the form as always modal.
    r.modal = request.Modal != 0 || flags.alwaysModal;
    r.start = request.Start;
    r.deflt = request.Default;
    r.ret = request.Return;
    r.filter = request.Filter;
    r.zusatz = request.Zusatz;
    r.dataSet = request.DataSet;
    // Parameters overwrite the request's fields in order, and parameters() stops at the first
    // empty field. For "Kunde|A||C" only start becomes "A"; the other four keep the request's
    // values.
    QString* targets[] = {&r.start, &r.deflt, &r.ret, &r.filter, &r.zusatz};
    const QStringList& params = command.parameters();
    for (int i = 0; i < params.size() && i < 5; ++i)
        *targets[i] = params[i];
    return r;
}

CommandDispatcher::CommandDispatcher(TBasisDefs& defs, DispatchServices services, QString pluginFolder)
    : defs_(defs), services_(services), pluginFolder_(std::move(pluginFolder))
{
    // Every service pointer is used without a null check below, so all six must be set.
    Q_ASSERT(services_.host && services_.forms && services_.lookups && services_.plugins && services_.desktop
             && services_.processes);
    shellEnvironment_.programFolder = vamo::paths::executableDir();
    shellEnvironment_.dataRoot = vamo::paths::dataRoot();
    // Shellexecute looks up programs on the PATH through QStandardPaths::findExecutable.
    shellEnvironment_.findInPath = [](const QString& name) { return QStandardPaths::findExecutable(name); };
}

PlaceholderValues CommandDispatcher::placeholderValues()
{
    // Built fresh on every call from the definitions and the host's current connection, so values
    // follow a changed connection.
    return PlaceholderValues::from(defs_, services_.host->connection());
}

QString CommandDispatcher::ReplacePlaceholders(const QString& text)
{
    return vamo::shell::ReplacePlaceholders(text, placeholderValues());
}

int CommandDispatcher::rightsLevelOf(const QString& name)
{
    // A tag below 5 can only raise the level, and any tag is consumed here. With level 2, tag 3
    // gives 3, while tag 7 leaves 2 and is still cleared.
    int level = GetRecht(defs_, name, pluginFolder_);
    if (menuTag_) {
        if (*menuTag_ < 5)
            level = std::max(level, *menuTag_);
        menuTag_.reset();
    }
    return level;
}

bool CommandDispatcher::refusedByRights(const QString& word, int level)
{
    // The check uses the same file-name part as the level lookup, together with the operator's
    // group from the definitions.
    const RightsVerdict verdict =
        checkCommandRights(commandFileNamePart(word), level, defs_.GetValue(QStringLiteral("Gruppe")));
    if (verdict == RightsVerdict::Allowed)
        return false;
    services_.host->showMessage(QStringLiteral("!O"), defs_.GetValue(QStringLiteral("ProgTitle")),
                                QStringLiteral("Das Programm \"%s\" darf aufgrund der eingestellten\r\n"
                                               "Bedienerrechte nicht aufgerufen werden."),
                                QStringLiteral("haupt_237"), {word});
    return true;
}

void CommandDispatcher::ExecuteCommand(const CommandRequest& request, QString& result)
{
    // Cleared first so that every early return leaves an empty result.
    result.clear();
    // The unexpanded text is kept for runKeyword, because Shellexecute builds its request from it
    // with the placeholder values itself.
    const CommandText unexpanded = CommandText::parse(request.Name);
    const CommandText command = unexpanded.expanded(placeholderValues());
    const QString& word = command.word();
    if (word.isEmpty())
        return;
    // One lookup per command: the level that passes the refusal is the level the opened form gets.
    const int level = rightsLevelOf(commandFileNamePart(word));
    if (refusedByRights(word, level))
        return;

    // Only a registered form has flags. When a child refuses to close, the command stops before
    // anything else happens.
    const auto flags = services_.forms->registeredForm(word);
    if (flags && flags->closeAllFirst && !services_.forms->closeAllChildren())
        return;

    // The registry lambda lets classifyCommand recognise forms without knowing the form opener.
    const CommandTarget target = classifyCommand(
        word, [this](const QString& w) { return services_.forms->registeredForm(w).has_value(); });
    switch (target.kind) {
    case CommandKind::Nothing:
        return;
    case CommandKind::GridLookup:
        result = services_.lookups->serveLookup(request);
        return;
    case CommandKind::Editor: {
        const auto memo = services_.host->editorSource(request.Owner);
        // Without an owner memo the editor still gets a call built from a default source. Only the
        // write-back below needs the memo.
        const EditorCall call = prepareEditorCall(request.Start, memo.value_or(EditorSource{}));
        const QByteArray reply = callPlugin(word, call.lines, call.tail, request.Owner);
        // Plug-in replies are Windows-1252 bytes, decoded for the text result.
        result = vamo::codec::fromWin1252(reply);
        // The edited text goes back into the memo only where the memo's form may change it.
        if (!reply.isEmpty() && memo && handedOnLevel(level, callerLevel(request.Owner)) <= 2)
            services_.host->applyEditorContent(request.Owner, editorContentFromReply(reply));
        return;
    }
    case CommandKind::Plugin: {
        ParameterLines lines = ParameterLines::fromText(request.Start);
        // Report plug-ins also receive the report parameters from the definitions and the
        // connection.
        if (isReportPlugin(word))
            addReportParameters(lines, ReportValues::from(defs_, services_.host->connection()));
        result = vamo::codec::fromWin1252(callPlugin(word, lines, {}, request.Owner));
        return;
    }
    case CommandKind::Keyword:
        runKeyword(*target.keyword, unexpanded, request, level);
        return;
    case CommandKind::Form: {
        // The form shown by the opening receives the caller's data set.
        const CallingDataSetHandover handover(request.DataSet);
        // flags holds a value here because the Form kind is only chosen when the registry knows
        // the word.
        result = services_.forms->openForm(
            formOpenRequestOf(command, request, *flags, handedOnLevel(level, callerLevel(request.Owner))));
        return;
    }
    }
}

QByteArray CommandDispatcher::callPlugin(const QString& word, ParameterLines lines, const QByteArray& tail, QObject* owner)
{
    const ConnectionInfo connection = services_.host->connection();
    // The standard values are added to the lines for this word before they are turned into bytes.
    // The tail is then appended unchanged after them.
    addStandardValues(lines, StandardValues::from(defs_, connection, services_.host->designFile()), word);
    const PluginOutcome out = services_.plugins->call(word, lines.bytes() + tail, services_.host->pluginParent(owner));
    // Each failure shows a message and returns an empty array, which becomes an empty result for
    // the caller.
    switch (out.status) {
    case PluginStatus::Replied:
        return out.reply;
    case PluginStatus::BadName:
    case PluginStatus::LoadError:
        services_.host->showMessage(QStringLiteral("!O"), DllCaption, QStringLiteral("Ladefehler: %s"),
                                    QStringLiteral("haupt_529"), {out.error});
        return {};
    case PluginStatus::NoShowform:
        services_.host->showMessage(QStringLiteral("!O"), DllCaption, QStringLiteral("Showform nicht vorhanden"),
                                    QStringLiteral("haupt_205"), {});
        return {};
    }
    return {};
}

void CommandDispatcher::runKeyword(Keyword keyword, const CommandText& unexpanded, const CommandRequest& request,
                                   int level)
{
    // The URL keywords and Shellexecute are served here; every other keyword goes to the host.
    // When a URL helper returns nothing, nothing is opened.
    switch (keyword) {
    case Keyword::Telefon:
        if (auto url = telUrl(request.Start))
            services_.desktop->openUrl(*url);
        return;
    case Keyword::Http:
        if (auto url = httpUrl(request.Start))
            services_.desktop->openUrl(*url);
        return;
    case Keyword::Mailto:
        if (auto url = mailtoUrl(request.Start))
            services_.desktop->openUrl(*url);
        return;
    case Keyword::Shellexecute:
        if (const int code = shellExecute(unexpanded); code != shellcode::Success)
            reportShellFailure(unexpanded, code);
        return;
    default:
        break;
    }
    // Only the fields a keyword uses are filled, and the level goes with every call.
    KeywordCall call;
    call.keyword = keyword;
    call.level = level;
    switch (keyword) {
    case Keyword::SkinData:
        call.text = request.Start;
        break;
    case Keyword::Hilfe:
        call.text = request.Zusatz;
        break;
    case Keyword::SkinDesign:
    case Keyword::Sprache:
        call.flag = request.Modal != 0;
        break;
    case Keyword::GridDesigner:
    case Keyword::LoadDefOpenDlg:
    case Keyword::LoadDefSaveDlg:
        call.owner = request.Owner;
        break;
    default:
        break;
    }
    services_.host->runKeyword(call);
}

int CommandDispatcher::shellExecute(const CommandText& unexpanded)
{
    const ShellPlan plan = planShellExecute(shellRequestOf(unexpanded, placeholderValues()), shellEnvironment_);
    switch (plan.action) {
    case ShellPlan::Fail:
        return plan.code;
    case ShellPlan::StartProgram:
        // A failed start is reported as AccessDenied and an unopened document as NoAssociation, so
        // reportShellFailure shows the "could not be started" message for both.
        return services_.processes->startDetached(plan.program, plan.arguments, plan.workingFolder,
                                                   plan.standardInput)
            ? shellcode::Success
            : shellcode::AccessDenied;
    case ShellPlan::OpenDocument:
        return services_.desktop->openUrl(plan.document) ? shellcode::Success : shellcode::NoAssociation;
    }
    return plan.code;
}

void CommandDispatcher::reportShellFailure(const CommandText& unexpanded, int code)
{
    // The file is rebuilt from the same unexpanded text and placeholder values that shellExecute
    // used.
    const QString file = shellRequestOf(unexpanded, placeholderValues()).file;
    if (code == shellcode::FileNotFound)
        services_.host->showMessage(QStringLiteral("!O"), defs_.GetValue(QStringLiteral("ProgTitle")),
                                    QStringLiteral("Das Programm \"%s\" wurde nicht gefunden."), QStringLiteral("haupt_2601"),
                                    {file});
    else
        services_.host->showMessage(QStringLiteral("!O"), defs_.GetValue(QStringLiteral("ProgTitle")),
                                    QStringLiteral("Das Programm \"%s\" konnte nicht gestartet werden."),
                                    QStringLiteral("haupt_2602"), {file});
}

QString CommandDispatcher::ShellExecuteCommand(const QString& text)
{
    // Gives the code as decimal text without any message.
    return QString::number(shellExecute(CommandText::parse(text)));
}

} // namespace vamo::shell
