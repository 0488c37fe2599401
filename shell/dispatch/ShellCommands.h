#pragma once
// The shell keywords of the dispatcher: HTTP, Mailto and TELEFON open a URL of their own scheme through the
// desktop; Shellexecute starts a program directly (no command interpreter) or opens a local document.
#include "shell/dispatch/CommandText.h"
#include "shell/dispatch/Placeholders.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

namespace vamo::shell {

// The address of "HTTP": an http or https address as given, anything else with "http://" put in front.
// Nothing when the result is no valid http(s) address with a host.
std::optional<QUrl> httpUrl(const QString& start);
// The address of "Mailto": "mailto:" followed by the start text (an empty one opens a blank mail).
std::optional<QUrl> mailtoUrl(const QString& start);
// The address of "TELEFON": "tel:" followed by the number without blanks; nothing for a number holding
// anything but digits and + - / ( ) . * #.
std::optional<QUrl> telUrl(const QString& number);

// Splits a parameter text into arguments: blanks separate them, double quotes group (two double quotes
// inside a quoted part stand for one).
QStringList splitArguments(const QString& text);

// A Shellexecute command: field 1 the operation, field 2 the file, field 3 the parameters (every "'" read as
// a double quote), field 4 the working folder. The fields are split first and the placeholders replaced
// afterwards, once in the file, in each argument and in the folder, so that a value with blanks or quotes
// stays one argument.
struct ShellRequest {
    QString operation;
    QString file;
    QStringList arguments;
    QString folder;
    QList<bool> credentialArguments; // per argument: it was written with %DBUSERNAME or %DBPASSWORD
    bool operator==(const ShellRequest&) const = default;
};

ShellRequest shellRequestOf(const CommandText& unexpanded, const PlaceholderValues& values);

// Return codes in the manner of the Windows shell: above 32 is success.
namespace shellcode {
constexpr int FileNotFound = 2;
constexpr int AccessDenied = 5;
constexpr int NoAssociation = 31;
constexpr int Success = 42;
} // namespace shellcode

struct ShellEnvironment {
    QString programFolder; // the folder of the executable
    QString dataRoot;      // programs below it are not started (unless it is the program folder)
    // Looks a bare program name up in the search path; empty when not found.
    std::function<QString(const QString&)> findInPath;
};

struct ShellPlan {
    enum Action { Fail, StartProgram, OpenDocument } action = Fail;
    int code = shellcode::FileNotFound;
    QString program;
    QStringList arguments;
    QString workingFolder;
    QByteArray standardInput;
    QUrl document;
};

// Resolves the file: a bare name is looked up beside the executable (without regard to case, also without
// its ".exe"), then in the search path (also in lower case); a name with a folder is taken as it is (also
// without ".exe"). An executable file is started with the arguments; any other existing file or folder is
// opened as a document when the operation is "open" or empty. When the folder field is empty and the program
// lies beside the executable, that folder is the working folder.
//
// Credentials stay off the command line of our own programs (those beside the executable): an argument written
// with %DBUSERNAME or %DBPASSWORD is passed as "-" and its value as the next line (LF-ended, windows-1252) of
// the program's standard input. Other programs receive such arguments on their command line.
ShellPlan planShellExecute(const ShellRequest& request, const ShellEnvironment& environment);

} // namespace vamo::shell
