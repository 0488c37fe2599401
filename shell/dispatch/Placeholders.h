#pragma once
// The %-placeholders of command texts and their values.
#include <QString>

class TBasisDefs;

namespace vamo::shell {

// What the program knows of the open database connection. The password is plain text here; only the
// scrambled form ever reaches a command text.
struct ConnectionInfo {
    QString databaseName;
    QString userName;
    QString password;
};

struct PlaceholderValues {
    QString bedName;      // %BEDNAME: setting "BedName"
    QString mandName;     // %MANDNAME: setting "Mandname"
    QString mandPfad;     // %MANDPFAD: setting "MandPfad"
    QString progName;     // %PROGNAME
    QString exePath;      // %EXEPATH (with trailing separator)
    QString progVersion;  // %PROGVERSION
    QString dbUncPfad;    // %DBUNCPFAD: value "DBUNCPFAD" of list "Mandant"
    QString databaseName; // %DatabaseName
    QString dbUserName;   // %DBUSERNAME: scrambled
    QString dbPassword;   // %DBPASSWORD: scrambled

    // The values from the settings object and the connection (user and password scrambled here).
    static PlaceholderValues from(TBasisDefs& defs, const ConnectionInfo& connection);
};

// Replaces every placeholder, regardless of case, in one pass: inserted values are not scanned again, so a
// value that itself holds a placeholder name stays as it is.
QString ReplacePlaceholders(const QString& text, const PlaceholderValues& values);

} // namespace vamo::shell
