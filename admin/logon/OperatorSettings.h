#pragma once
// The operator's settings as the settings window edits them: the keys of the operator file (list "Bediener") and
// the operator's row of USERTABLE (name, group, password hash).
#include <QString>
#include <QStringList>
#include <optional>

class QObject;
class TsDatabase;

namespace vamo::logon {

// The keys of the operator file that the settings window edits, as shown.
struct OperatorSettings {
    bool saveMainWindowSize = false; // SaveMainWindowSize "1"
    bool saveWindowSize = false;     // SaveWindowSize "1"
    QString highColor;               // StdHighColor as a colour identifier; clLime when unreadable
    QString treeColor;               // StdTreeColor; clInfoBk when unreadable
    QString sprache;                 // Sprache; "DEU" when empty
    bool liveUpdate = false;         // LiveUpdate "1"
    int liveTage = 7;                // LiveTage; 7 when empty or no number
    bool operator==(const OperatorSettings&) const = default;
};

OperatorSettings ReadOperatorSettings(const QStringList& operatorFile);
// Puts the settings into the list (other keys stay).
void StoreOperatorSettings(QStringList& operatorFile, const OperatorSettings& settings);

// The identifier (or number) of the colour a text names; `fallback` when the text names none.
QString ColorText(const QString& text, const QString& fallback);

// The language codes of the files Sprachen/<ProgName>.???.txt in the folders (data root, shipped folder): "DEU"
// first added when missing, sorted. Unreadable folders give just "DEU".
QStringList LanguageCodes(const QStringList& folders, const QString& progName);

// The operator's row.
struct OperatorIdentity {
    QString Bedienernr;
    QString Bedienername;
    QString Gruppe;
};
std::optional<OperatorIdentity> ReadOperatorIdentity(TsDatabase& db, const QString& progName,
                                                     const QString& operatorName);

// Saving the settings window.
struct OperatorSave {
    QString name;                       // BEDIENERNAME
    QString oldPassword;                // the old-password edit
    std::optional<QString> newPassword; // set when the new-password edit was changed (empty: no password)
    OperatorSettings settings;
};

enum class OperatorSaveResult { Saved, WrongOldPassword };

// When a new password was typed the old one must match the stored hash, else nothing is written. Then the list
// "Bediener" takes the settings and is saved as the operator file (an error there raises and the row is not
// written), the settings StdHighColor, StdTreeColor, Sprache (and BedPass with a new password) are set, the row
// gets the name (and the new password's hash), and a changed language sends the command "Sprache".
OperatorSaveResult SaveOperatorSettings(TsDatabase& db, const QString& dataRoot, const QString& progName,
                                        const QString& operatorName, const OperatorSave& save, QObject* owner);

} // namespace vamo::logon
