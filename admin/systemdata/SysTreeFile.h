#pragma once
// The system-settings tree file "SysTree.<language>.txt" of the folder MetaDaten: an XML data file whose DATEN
// rows describe the settings (FieldName, Name, Level1, Typ, DefaultValue, ListValues, Info, Info2, Hilfe).
#include "admin/systemdata/SettingsTree.h"

#include <QString>
#include <vector>

namespace vamo::systemdata {

// "SysTree." + language + ".txt".
QString sysTreeFileName(const QString& sprache);

// The tree file of a language: MetaDaten below the program folder, else the shipped MetaDaten; the program
// folder's path (which may not exist) when neither has it.
QString sysTreeFilePath(const QString& exePath, const QString& sprache);

// The setting rows in file order, read once per Table of METADATEN (a file has one). Throws EFileError when the
// file cannot be opened or is not well-formed.
std::vector<SysTreeEntry> readSysTreeFile(const QString& path);

} // namespace vamo::systemdata
