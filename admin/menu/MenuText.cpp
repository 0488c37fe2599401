/*
 * Reads and writes the menu definition text. Files are decoded from windows-1252 and split into
 * lines. parse uses sectionLines to pick out the three sections, turning [MENUE] values into
 * MenuEntry and [RECHTE] lines into RightsLine, and keeping the toolbar lines as text. lines() and
 * format() write the same structure back, renumbering the entries from 1 and normalising each
 * command to a word plus four parameters. Command words, parameters, rights names and levels are
 * computed on demand from the stored text.
 */
#include "admin/menu/MenuText.h"

#include "admin/menu/MenuFields.h"
#include "framework/core/Codec.h"
#include "framework/core/Errors.h"

#include <QFile>
#include <QSaveFile>

namespace vamo::menu {

namespace {

const char* const kRechtTexts[] = {"Alle Rechte", "Einfügen/Ändern", "Ändern", "Nur Lesen", "Keine Rechte"};

QString menuTextField(const QStringList& fields, int index)
{
    // Missing trailing fields read as empty, so a short value such as "1,Datei" still parses.
    return index < fields.size() ? fields[index] : QString();
}

// Modal and the numbers are written unquoted; a modal text that would break the line is quoted.
QString plainField(const QString& text)
{
    // A comma would split the field and a leading quote would make splitFields read it as quoted,
    // so only those two cases need quoting.
    if (text.contains(u',') || text.startsWith(u'"'))
        return quoteField(text);
    return text;
}

} // namespace

QString rechtText(int recht)
{
    // The bounds check keeps the index into the five texts within 0..4.
    if (recht < AlleRechte || recht > KeineRechte)
        return {};
    return QString::fromUtf8(kRechtTexts[recht]);
}

QString rechtPickText(int recht)
{
    const QString text = rechtText(recht);
    return text.isEmpty() ? QString() : QString::number(recht) + QStringLiteral(" - ") + text;
}

QString MenuEntry::commandWord() const
{
    return command.section(u'|', 0, 0);
}

QString MenuEntry::param(int index) const
{
    if (index < 1 || index > 4)
        return {};
    // Sections 4 to -1 keep any further "|" parts: "X|a|b|c|d|e" gives "d|e".
    if (index == 4)
        return command.section(u'|', 4, -1);
    return command.section(u'|', index, index);
}

void MenuEntry::setCommand(const QString& word, const QStringList& params)
{
    QString text = word;
    // Always four "|" separators, with missing parameters left empty: word "W" with {"a"} gives
    // "W|a|||".
    for (int i = 0; i < 4; ++i)
        text += u'|' + (i < params.size() ? params[i] : QString());
    command = text;
}

std::optional<MenuEntry> MenuEntry::parse(const QString& value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QStringList fields = splitFields(trimmed);
    MenuEntry e;
    // The level uses the tolerant reading ("2x" gives 2), but a level outside 0..8 rejects the
    // whole line.
    e.level = leadingInt(menuTextField(fields, 0));
    if (e.level < 0 || e.level > MaxMenuLevel)
        return std::nullopt;
    e.caption = menuTextField(fields, 1);
    e.command = menuTextField(fields, 2);
    e.modal = menuTextField(fields, 3);
    e.recht = leadingInt(menuTextField(fields, 4));
    e.shortcut = menuTextField(fields, 5);
    // The symbol uses the strict reading: a blank or non-numeric field gives -1, not 0.
    e.symbol = strictInt(menuTextField(fields, 6), -1);
    return e;
}

QString MenuEntry::format() const
{
    // Rebuilding from the parts pads a short command: "Exit" is written as "Exit||||".
    QString normalized = commandWord();
    for (int i = 1; i <= 4; ++i)
        normalized += u'|' + param(i);
    return QString::number(level) + u',' + quoteField(caption) + u',' + quoteField(normalized) + u','
           + plainField(modal) + u',' + QString::number(recht) + u',' + quoteField(shortcut) + u','
           + QString::number(symbol);
}

QString RightsLine::name() const
{
    return text.section(u'=', 0, 0);
}

QString RightsLine::value() const
{
    const qsizetype eq = text.indexOf(u'=');
    return eq < 0 ? QString() : text.mid(eq + 1);
}

int RightsLine::level() const
{
    return levelOfValue(value());
}

RightsLine RightsLine::make(const QString& name, int level)
{
    return RightsLine{name + u'=' + QString::number(level)};
}

QStringList sectionLines(const QStringList& lines, const QString& section)
{
    QStringList out;
    const QString header = u'[' + section + u']';
    qsizetype i = 0;
    // Only the first matching header is found; a later header of the same name ends the section
    // instead of being read.
    while (i < lines.size() && lines[i].trimmed().compare(header, Qt::CaseInsensitive) != 0)
        ++i;
    // With no header, i already equals the size and ++i passes it, so nothing is collected.
    for (++i; i < lines.size(); ++i) {
        const QString t = lines[i].trimmed();
        if (t.startsWith(u'['))
            break;
        if (!t.isEmpty())
            out << lines[i];
    }
    return out;
}

MenuDefinition MenuDefinition::parse(const QStringList& lines)
{
    MenuDefinition def;
    for (const QString& line : sectionLines(lines, QStringLiteral("MENUE"))) {
        const qsizetype eq = line.indexOf(u'=');
        // Lines without "=" are skipped; the number before "=" is ignored and entries keep file
        // order.
        if (eq < 0)
            continue;
        if (auto e = MenuEntry::parse(line.mid(eq + 1)))
            def.entries << *e;
    }
    // Rights lines are trimmed, so RightsLine::name() sees no leading blanks.
    for (const QString& line : sectionLines(lines, QStringLiteral("RECHTE")))
        def.rights << RightsLine{line.trimmed()};
    def.toolbarLines = sectionLines(lines, QStringLiteral("SYMBOLLEISTE"));
    return def;
}

MenuDefinition MenuDefinition::parseText(const QString& text)
{
    return parse(splitLines(text));
}

QStringList MenuDefinition::lines() const
{
    QStringList out;
    out << QStringLiteral("[MENUE]");
    int n = 1;
    for (const MenuEntry& e : entries)
        out << QString::number(n++) + u'=' + e.format();
    // parse ignores blank lines, so this separator line does not come back as content.
    out << QString() << QStringLiteral("[RECHTE]");
    for (const RightsLine& r : rights)
        out << r.text;
    out << QStringLiteral("[SYMBOLLEISTE]");
    out << toolbarLines;
    return out;
}

QString MenuDefinition::text() const
{
    return joinLines(lines());
}

std::optional<int> MenuDefinition::configuredLevel(const QString& name) const
{
    for (const RightsLine& r : rights)
        if (r.name().compare(name, Qt::CaseInsensitive) == 0)
            return r.level();
    return std::nullopt;
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            lines << text.mid(start, i - start);
            // CR LF counts as one break: "a", CR, LF, LF, "b" gives "a", "", "b".
            if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    // A final line break adds no empty trailing line; text without a final break keeps its last
    // line.
    if (start < n)
        lines << text.mid(start);
    return lines;
}

QString joinLines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

QStringList readTextFileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(path));
    return splitLines(codec::fromWin1252(file.readAll()));
}

void writeTextFileLines(const QString& path, const QStringList& lines)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(codec::toWin1252(joinLines(lines))) < 0 || !file.commit())
        throw EFileError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(path));
}

MenuDefinition readMenuFile(const QString& path)
{
    return MenuDefinition::parse(readTextFileLines(path));
}

void writeMenuFile(const QString& path, const MenuDefinition& menu)
{
    writeTextFileLines(path, menu.lines());
}

} // namespace vamo::menu
