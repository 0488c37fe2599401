#pragma once
// The menu language file Sprachen/<ProgName>_MENUE.<language>.TXT: one line per menu caption, the German caption
// as key, the byte 0xA6, the caption, 0xA6, the translation (empty until translated) and the byte 0xFF; lines end
// with CR LF, the file is windows-1252. In both texts a line break is written as backslash n, a tab as backslash t
// and the byte 0xA6 as backslash x.
#include "admin/menu/MenuText.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace vamo::menu {

// "<ProgName>_MENUE.<language>.TXT"; nothing when the parts do not make a plain file name (the language comes
// from settings and operator files).
std::optional<QString> menuLanguageFileName(const QString& progName, const QString& language);

// The language lines of the menu entries in their order; "-" captions and blank captions are left out.
QStringList menuLanguageLines(const QList<MenuEntry>& entries);
// One line: key, 0xA6, text, 0xA6, translation, 0xFF (key and texts escaped).
QString menuLanguageLine(const QString& caption, const QString& translation = {});

// The key of a language line: the part before the first 0xA6.
QString languageLineKey(const QString& line);

// Adds to `existing` every line of `lines` whose key (regardless of case) it does not hold yet.
QStringList mergeMenuLanguageLines(const QStringList& existing, const QStringList& lines);

// Writes the lines; with merge and an existing file, only the lines whose key the file lacks are added to it.
void writeMenuLanguageFile(const QString& path, const QStringList& lines, bool merge);

// The translations of a loaded menu language file.
class MenuLanguage {
public:
    MenuLanguage() = default;
    explicit MenuLanguage(QStringList lines) : lines_(std::move(lines)) {}
    // Reads the file; a missing or unreadable file gives an empty language (captions stay as written).
    static MenuLanguage load(const QString& path);

    bool isEmpty() const { return lines_.isEmpty(); }

    // The caption for a menu text: the translation of the first line whose key equals `key` (regardless of case)
    // when it is not empty, else the text; then backslash n becomes CR LF and backslash t a tab.
    QString translate(const QString& text, const QString& key) const;

private:
    QStringList lines_;
};

} // namespace vamo::menu
