#pragma once
// The keys of the operator file (list "Bediener") that the operator settings form edits, as it shows them, and
// the items of its language list.
#include <QString>
#include <QStringList>

namespace vamo::logon {

// The language of an operator file whose Sprache is empty (the three letters of the German language files).
inline const QString kDefaultSprache = QStringLiteral("DEU");

// The keys of the operator file that the settings form edits, as shown.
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

// The colour a text names as the operator file stores it: the identifier of a fixed colour ("255" and "CLRED"
// give "clRed"), a system colour's identifier or number as written; `fallback` when the text names no colour.
QString ColorText(const QString& text, const QString& fallback);

// The language codes of the files Sprachen/<ProgName>.???.txt in the folders (data root, shipped folder): "DEU"
// first added when missing, sorted. Unreadable folders give just "DEU".
QStringList LanguageCodes(const QStringList& folders, const QString& progName);

// The items of the language list: each code, "<code> - <language name>" for the code of a known language;
// sorted.
QStringList LanguageItems(const QStringList& codes);

} // namespace vamo::logon
