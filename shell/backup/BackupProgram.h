#pragma once
// The backup program: reads its request, shows its window (or runs at once with --no-dialog), sends the outcome to
// the program that started it and returns the exit code (0 done, 1 failed, 2 cancelled, 64 wrong call).
#include <QByteArray>
#include <QStringList>

class QWidget;

namespace vamo::shell::backup {

struct BackupRequest;

// The main program's language for the texts (its language file <ProgName>.<Sprache>.TXT in <data root>/Sprachen).
void loadBackupLanguage(const BackupRequest& request, const QString& dataRoot);
// The main program's zoom and, while it has one active, its skin on the window.
void applyBackupLook(QWidget& window, const BackupRequest& request, const QString& dataRoot);

// The outcome text sent to the parent: "Ergebnis=OK" or "Ergebnis=Fehler", "Archiv=<file>", "Text=<message>"
// (line breaks of the message masked), lines ended by CR LF, windows-1252.
QByteArray outcomeText(bool ok, const QString& archive, const QString& message);

// The program's usage: how the main program starts it, and how it runs without its window.
extern const char* const kBackupUsage;

int runBackupProgram(const QStringList& arguments, const QByteArray& parameterBlock);

} // namespace vamo::shell::backup
