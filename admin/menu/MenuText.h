#pragma once
// The menu definition text of an operator group: sections [MENUE] (the menu entries), [RECHTE] (the group's
// rights levels per command word) and [SYMBOLLEISTE] (the toolbar, kept as written). Stored in MENUES.MENUEMEMO
// and in the menu files Design/<ProgName>_Menue.txt; files are windows-1252 with CR LF line ends.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace vamo::menu {

// Rights level of a group for a form or command; a higher number is more restricted.
enum Recht : int { AlleRechte = 0, EinfuegenAendern = 1, Aendern = 2, NurLesen = 3, KeineRechte = 4 };

// "Alle Rechte", "Einfügen/Ändern", "Ändern", "Nur Lesen", "Keine Rechte"; empty outside 0..4.
QString rechtText(int recht);
// The pick-list text of a level: "0 - Alle Rechte" ... "4 - Keine Rechte"; empty outside 0..4.
QString rechtPickText(int recht);

inline constexpr int MaxMenuLevel = 8;

// One [MENUE] line: <n>=<level>,"<caption>","<command>|<p1>|<p2>|<p3>|<p4>",<modal>,<recht>,"<shortcut>",<symbol>
struct MenuEntry {
    int level = 0;          // 0 = entry of the menu bar, up to MaxMenuLevel
    QString caption;        // "&" marks the accelerator, "-" makes a separator
    QString command;        // the whole command text: the command word and its "|" parameters, as read
    QString modal;          // the modal flag as the property sheet edits it
    int recht = AlleRechte; // level of the entry
    QString shortcut;       // shortcut text, empty for none
    int symbol = -1;        // toolbar image index, -1 for none

    // The part of the command before the first "|".
    QString commandWord() const;
    // Parameter 1..4 of the command (parameter 4 holds any further "|" parts as well); empty when missing.
    QString param(int index) const;
    // Replaces the command by a word and up to four parameters.
    void setCommand(const QString& word, const QStringList& params);
    bool isSeparator() const { return caption == QLatin1String("-"); }

    // Reads the value after "=" of a line. Nothing when the value is blank or its level lies outside 0..8.
    static std::optional<MenuEntry> parse(const QString& value);
    // The value as written after "<n>=" (command normalised to a word and four parameters).
    QString format() const;

    bool operator==(const MenuEntry&) const = default;
};

// One [RECHTE] line, Name=Level; kept as written (trimmed).
struct RightsLine {
    QString text;

    QString name() const;  // before the first "="
    QString value() const; // after the first "="
    int level() const;     // the leading integer of the value's last comma field
    static RightsLine make(const QString& name, int level);
    bool operator==(const RightsLine&) const = default;
};

struct MenuDefinition {
    QList<MenuEntry> entries;  // [MENUE], in menu order
    QList<RightsLine> rights;  // [RECHTE]
    QStringList toolbarLines;  // [SYMBOLLEISTE], unchanged

    // Reads a text given as lines. Section names are found regardless of case; a section runs to the next line
    // that begins with "["; blank lines are ignored; only the first section of a name counts.
    static MenuDefinition parse(const QStringList& lines);
    static MenuDefinition parseText(const QString& text);

    // "[MENUE]", the entries numbered from 1, one blank line, "[RECHTE]", the rights lines, "[SYMBOLLEISTE]",
    // the toolbar lines.
    QStringList lines() const;
    // The lines, each ended by CR LF.
    QString text() const;

    // The configured level of a name in [RECHTE] (found regardless of case), or nothing.
    std::optional<int> configuredLevel(const QString& name) const;

    bool operator==(const MenuDefinition&) const = default;
};

// The lines of one section (name without brackets, found regardless of case): every non-blank line after the
// header up to the next line beginning with "[". A missing section gives no lines.
QStringList sectionLines(const QStringList& lines, const QString& section);

// Splits a text into lines at CR LF, LF or CR.
QStringList splitLines(const QString& text);
// Joins lines, each ended by CR LF.
QString joinLines(const QStringList& lines);

// Menu files: windows-1252 text. Reading a missing or unreadable file throws EFileError.
QStringList readTextFileLines(const QString& path);
void writeTextFileLines(const QString& path, const QStringList& lines);

MenuDefinition readMenuFile(const QString& path);
void writeMenuFile(const QString& path, const MenuDefinition& menu);

} // namespace vamo::menu
