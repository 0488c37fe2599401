#pragma once
// The operator file Bediener/<ProgName>_<operator>.txt below the data root: the operator's personal settings as
// Name=Value lines (MandPfad, Sprache, SaveMainWindowSize, SaveWindowSize, StdHighColor, StdTreeColor, LiveUpdate,
// LiveTage, SYMBOLLEISTE, and whatever else a line holds).
#include <QString>
#include <QStringList>
#include <optional>

namespace vamo::logon {

// True for an operator name that may form part of a file name: not blank, at most 5 characters, none of
// \ / : * ? " < > | and no control character, not "." or "..".
bool IsValidOperatorName(const QString& name);

// The file name "<ProgName>_<operator>.txt" (operator upper-cased), or nothing when the operator name or the
// program name cannot form a safe file name.
std::optional<QString> OperatorFileName(const QString& progName, const QString& operatorName);

// The full path below <dataRoot>Bediener/, or nothing as above.
std::optional<QString> OperatorFilePath(const QString& dataRoot, const QString& progName,
                                        const QString& operatorName);

// The lines of the operator's file; empty when there is none (every key is then empty).
QStringList LoadOperatorFile(const QString& dataRoot, const QString& progName, const QString& operatorName);
// Writes the file (the Bediener folder is created); false when the operator name is no safe file name. Throws
// EFileError when the file cannot be written.
bool SaveOperatorFile(const QString& dataRoot, const QString& progName, const QString& operatorName,
                      const QStringList& lines);

// The operator pick list: the names of the files <ProgName>_*.txt of the Bediener folder with every
// "<ProgName>_" and ".txt" removed (without regard to case), sorted.
QStringList OperatorPickList(const QString& dataRoot, const QString& progName);

} // namespace vamo::logon
