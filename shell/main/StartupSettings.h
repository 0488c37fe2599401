#pragma once
// The settings the main window reads and writes around the logon: the command line into the list "Temp", the
// window caption, and the last operator name kept in the user's settings file.
#include <QString>
#include <QStringList>

class QSettings;
class TBasisDefs;

namespace vamo::shell {

// What ParseCommandLine asks the logon message to do.
struct LogonParameters {
    int wParam = 0; // 1 when "Bedname" was given
    int lParam = 0; // 1 when "Passwort" was given: submit the first logon at once
    bool operator==(const LogonParameters&) const = default;
};

// Puts the arguments (the program path excluded) into the list "Temp", one line each; a "Bedname" line sets
// the setting "Bedname", a "Passwort" line the setting "BedPass" (names regardless of case).
LogonParameters ParseCommandLine(TBasisDefs& defs, const QStringList& arguments);

// "Progtitle", then " - Jahr/Filiale" when "Jahr" is not 0, "/Bedname" when set, " - Mandname" when set.
QString captionText(TBasisDefs& defs);

// The value "Bedname" in the group "BRQ/<ProgName>" of the settings file; empty when missing.
QString ReadRegistryValue(QSettings& settings, const QString& progName, const QString& name);
// Writes it; false when the settings file cannot be written.
bool WriteRegistryValue(QSettings& settings, const QString& progName, const QString& name, const QString& value);

// Fills the list "Design" at start: the design file Design/<ProgName>_Design.txt of the first folder that has one
// (the data root, then the shipped folder) when the list is empty, then the defaults of the keys left empty.
void LoadDesignList(TBasisDefs& defs, const QStringList& folders);

} // namespace vamo::shell
