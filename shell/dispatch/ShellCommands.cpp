/*
 * Turns the keyword commands HTTP, Mailto, TELEFON and Shellexecute into URLs or a start plan,
 * without opening or starting anything itself. For Shellexecute, shellRequestOf splits the
 * unexpanded fields first and only then replaces placeholders in each part, flagging the arguments
 * that named credentials. planShellExecute resolves the file against a ShellEnvironment and
 * chooses between starting a program and opening a document. For programs below the program folder
 * it moves the flagged arguments to standard input. The search-path lookup comes in as a function,
 * so planning needs no real path.
 */
#include "shell/dispatch/ShellCommands.h"

#include "framework/core/Codec.h"
#include "framework/core/Paths.h"

#include <QFileInfo>

namespace vamo::shell {

namespace {

bool startsWithNoCase(const QString& text, const char* prefix)
{
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

QString withoutExe(const QString& name)
{
    // Returns the name without ".exe", or an empty string when there is no such ending, so callers
    // test isEmpty to see whether there is a second name to try. "Tool.EXE" gives "Tool"; ".exe"
    // alone gives empty and so no second name.
    return name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ? name.chopped(4) : QString();
}

bool isBelow(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    // canonicalFilePath is empty for a path that does not exist, so a missing path or a missing
    // folder is never below anything.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString base = QFileInfo(folder).canonicalFilePath();
    return !canonical.isEmpty() && !base.isEmpty() && canonical.startsWith(vamo::paths::withSlash(base));
}

bool sameFolder(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    // A missing folder never equals another folder, not even another missing one, because an empty
    // canonical path is rejected.
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

bool isOpenOperation(const QString& operation)
{
    return operation.isEmpty() || operation.compare(QLatin1String("open"), Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<QUrl> httpUrl(const QString& start)
{
    const QString text = start.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const bool hasScheme = startsWithNoCase(text, "http://") || startsWithNoCase(text, "https://");
    const QUrl url(hasScheme ? text : QStringLiteral("http://") + text, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QUrl> mailtoUrl(const QString& start)
{
    // An empty start text still gives the valid URL "mailto:", which opens a blank mail.
    const QUrl url(QStringLiteral("mailto:") + start.trimmed(), QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return url;
}

std::optional<QUrl> telUrl(const QString& number)
{
    QString digits;
    for (QChar c : number) {
        if (c.isSpace())
            continue;
        // Only ASCII digits pass, because isDigit alone also accepts digits of other scripts. Any
        // other character rejects the whole number instead of being dropped: "+49 (30) 123" gives
        // "tel:+49(30)123", but "030-123 x5" gives nothing.
        if (!(c.isDigit() && c.unicode() < 128) && !QStringLiteral("+-/().*#").contains(c))
            return std::nullopt;
        digits += c;
    }
    if (digits.isEmpty())
        return std::nullopt;
    const QUrl url(QStringLiteral("tel:") + digits, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme() != QLatin1String("tel"))
        return std::nullopt;
    return url;
}

QStringList splitArguments(const QString& text)
{
    QStringList args;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Example: a "b c" "x""y" "" splits into four arguments: a, b c, x"y and an empty one. A
        // quote marks an argument as started even when nothing follows it.
        if (c == QLatin1Char('"')) {
            inArgument = true;
            // Inside quotes a doubled quote adds one literal quote and skips the second one.
            // Outside quotes a "" pair just opens and closes a quoted part.
            if (quoted && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                current += c;
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            // Runs of blanks add no empty arguments, because only an argument that was started is
            // appended.
            if (inArgument)
                args.append(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        args.append(current);
    return args;
}

ShellRequest shellRequestOf(const CommandText& unexpanded, const PlaceholderValues& values)
{
    ShellRequest r;
    r.operation = ReplacePlaceholders(unexpanded.field(1), values);
    r.file = ReplacePlaceholders(unexpanded.field(2), values);
    QString parameters = unexpanded.field(3);
    // Apostrophes become double quotes before splitting, so 'a b' is one argument. This is done on
    // the unexpanded text, so quotes inside placeholder values are left alone.
    parameters.replace(QLatin1Char('\''), QLatin1Char('"'));
    for (const QString& arg : splitArguments(parameters)) {
        r.arguments.append(ReplacePlaceholders(arg, values));
        // The flag is taken from the unexpanded argument, ignoring case, because the expanded text
        // no longer shows where a value came from.
        r.credentialArguments.append(arg.contains(QLatin1String("%DBUSERNAME"), Qt::CaseInsensitive)
                                     || arg.contains(QLatin1String("%DBPASSWORD"), Qt::CaseInsensitive));
    }
    r.folder = ReplacePlaceholders(unexpanded.field(4), values);
    return r;
}

ShellPlan planShellExecute(const ShellRequest& request, const ShellEnvironment& env)
{
    ShellPlan plan;
    // An empty or blank file leaves the default plan: Fail with FileNotFound.
    const QString file = vamo::paths::fromStored(request.file.trimmed());
    if (file.isEmpty())
        return plan;
    // Any '/' makes the file a path; only a bare name is searched for.
    const bool bare = !file.contains(QLatin1Char('/'));
    QString found;
    bool besideExecutable = false;
    QStringList names{file};
    // A name ending in .exe is tried as written first, then without the ending: "Tool.exe", then
    // "Tool".
    if (!withoutExe(file).isEmpty())
        names.append(withoutExe(file));
    if (bare) {
        for (const QString& n : names) {
            // A hit in the program folder wins over the search path. It also marks the program as
            // lying beside the executable, which later decides the working folder.
            if (auto p = vamo::paths::findNoCase(env.programFolder, n); p && !env.programFolder.isEmpty()) {
                found = *p;
                besideExecutable = true;
                break;
            }
        }
        // Program names of the search path are case-sensitive; those written for Windows are read in lower
        // case too.
        QStringList pathNames = names;
        for (const QString& n : names)
            if (n != n.toLower())
                pathNames.append(n.toLower());
        // The search path is used only when nothing was found beside the executable and a lookup
        // function is given. Names are tried in order: "Tool.exe", "Tool", "tool.exe", "tool".
        for (int i = 0; found.isEmpty() && env.findInPath && i < pathNames.size(); ++i)
            found = env.findInPath(pathNames[i]);
    } else {
        for (const QString& n : names)
            if (QFileInfo::exists(n)) {
                found = n;
                break;
            }
    }
    if (found.isEmpty())
        return plan;

    const QFileInfo info(found);
    // The operation is checked only once the file exists. So a missing file reports FileNotFound
    // before an unknown operation could report NoAssociation.
    if (!isOpenOperation(request.operation)) {
        plan.code = shellcode::NoAssociation;
        return plan;
    }
    if (info.isFile() && info.isExecutable()) {
        // The test uses the resolved path, so a bare name found through the search path is checked
        // against the data root too.
        if (isBelow(found, env.dataRoot) && !sameFolder(env.dataRoot, env.programFolder)) {
            plan.code = shellcode::AccessDenied;
            return plan;
        }
        plan.action = ShellPlan::StartProgram;
        plan.program = info.absoluteFilePath();
        plan.arguments = request.arguments;
        // Arguments and flags are walked together, up to the shorter list. Each flagged argument
        // becomes "-" in its place, and the n-th "-" matches the n-th line of standard input.
        if (isBelow(found, env.programFolder)) {
            for (qsizetype i = 0; i < plan.arguments.size() && i < request.credentialArguments.size(); ++i) {
                if (!request.credentialArguments[i])
                    continue;
                plan.standardInput += vamo::codec::toWin1252(plan.arguments[i]) + '\n';
                plan.arguments[i] = QStringLiteral("-");
            }
        }
    } else {
        plan.action = ShellPlan::OpenDocument;
        // Anything that exists but is not an executable file, a folder included, is opened through
        // a file URL.
        plan.document = QUrl::fromLocalFile(info.absoluteFilePath());
    }
    const QString folder = vamo::paths::fromStored(request.folder);
    // An explicit folder wins. Otherwise the program folder is used only for a hit beside the
    // executable. Otherwise the folder stays empty, and SetUpProcess then sets no working
    // directory.
    plan.workingFolder = !folder.isEmpty() ? folder : besideExecutable ? env.programFolder : QString();
    plan.code = shellcode::Success;
    return plan;
}

} // namespace vamo::shell
