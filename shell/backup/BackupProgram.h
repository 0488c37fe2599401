#pragma once
// The backup program: reads its request, shows its window (or runs at once with --no-dialog), sends the outcome to
// the program that started it and returns the exit code (0 done, 1 failed, 2 cancelled, 64 wrong call).
#include <QByteArray>
#include <QStringList>

namespace vamo::shell::backup {

// The outcome text sent to the parent: "Ergebnis=OK" or "Ergebnis=Fehler", "Archiv=<file>", "Text=<message>"
// (line breaks of the message masked), lines ended by CR LF, windows-1252.
QByteArray outcomeText(bool ok, const QString& archive, const QString& message);

int runBackupProgram(const QStringList& arguments, const QByteArray& parameterBlock);

} // namespace vamo::shell::backup
