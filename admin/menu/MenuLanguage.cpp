/*
 * Builds, merges, writes and reads the per-language translation file of the menu captions.
 * menuLanguageLine escapes each caption so that a line break, tab or separator inside it cannot
 * split a line or field. mergeMenuLanguageLines keeps the file's lines and appends only keys it
 * does not yet hold. MenuLanguage holds the loaded lines, and translate looks a caption up by its
 * escaped key and unescapes the result.
 */
#include "admin/menu/MenuLanguage.h"

#include "framework/core/Codec.h"
#include "framework/core/Errors.h"
#include "framework/core/Paths.h"

#include <QFileInfo>
#include <QSet>

namespace vamo::menu {

namespace {

QChar fieldSep()
{
    return codec::win1252Char(0xA6);
}

QChar lineEnd()
{
    return codec::win1252Char(0xFF);
}

QString escape(QString text)
{
    // Only the pair CR LF becomes backslash n, and unescape turns it back into CR LF, so breaks
    // written as CR LF round-trip.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    text.replace(u'\t', QStringLiteral("\\t"));
    text.replace(fieldSep(), QStringLiteral("\\x"));
    return text;
}

QString unescape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash at the very end, or one followed by any other character, is copied
        // unchanged: backslash then b stays as two characters.
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar c = text[i + 1];
            if (c == u'n') {
                out += QStringLiteral("\r\n");
                ++i;
                continue;
            }
            if (c == u't') {
                out += u'\t';
                ++i;
                continue;
            }
            if (c == u'x') {
                out += fieldSep();
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace

std::optional<QString> menuLanguageFileName(const QString& progName, const QString& language)
{
    const QString name = progName + QStringLiteral("_MENUE.") + language + QStringLiteral(".TXT");
    // The combined name is checked as a whole, not each part alone; an empty part gives nothing
    // even if the name would pass.
    if (progName.isEmpty() || language.isEmpty() || !paths::isSafeFileName(name))
        return std::nullopt;
    return name;
}

QString menuLanguageLine(const QString& caption, const QString& translation)
{
    const QString key = escape(caption);
    // The escaped caption fills both the key and the text field; the translation field stays empty
    // unless one is passed.
    return key + fieldSep() + key + fieldSep() + escape(translation) + lineEnd();
}

QStringList menuLanguageLines(const QList<MenuEntry>& entries)
{
    QStringList lines;
    for (const MenuEntry& e : entries) {
        if (e.isSeparator() || e.caption.trimmed().isEmpty())
            continue;
        lines << menuLanguageLine(e.caption);
    }
    return lines;
}

QString languageLineKey(const QString& line)
{
    return line.section(fieldSep(), 0, 0);
}

QStringList mergeMenuLanguageLines(const QStringList& existing, const QStringList& lines)
{
    QStringList out = existing;
    // Existing keys are registered first, so a line already in the file wins over a new one. A key
    // repeated within `lines` is added only once.
    QSet<QString> keys;
    for (const QString& line : existing)
        keys.insert(languageLineKey(line).toCaseFolded());
    for (const QString& line : lines) {
        const QString key = languageLineKey(line).toCaseFolded();
        if (keys.contains(key))
            continue;
        keys.insert(key);
        out << line;
    }
    return out;
}

void writeMenuLanguageFile(const QString& path, const QStringList& lines, bool merge)
{
    if (merge && QFileInfo::exists(path))
        writeTextFileLines(path, mergeMenuLanguageLines(readTextFileLines(path), lines));
    else
        writeTextFileLines(path, lines);
}

MenuLanguage MenuLanguage::load(const QString& path)
{
    try {
        // A missing or unreadable file makes readTextFileLines throw EFileError, which is turned
        // into an empty language here.
        return MenuLanguage(readTextFileLines(path));
    } catch (const EFileError&) {
        return {};
    }
}

QString MenuLanguage::translate(const QString& text, const QString& key) const
{
    QString result = text;
    if (!key.isEmpty()) {
        // Stored keys are escaped, so the wanted key must be escaped the same way before
        // comparing.
        const QString wanted = escape(key);
        for (const QString& line : lines_) {
            if (languageLineKey(line).compare(wanted, Qt::CaseInsensitive) != 0)
                continue;
            // Third field, cut at the line-end byte; a line with fewer fields gives an empty
            // translation, so the text is kept.
            const QString translation = line.section(fieldSep(), 2, 2).section(lineEnd(), 0, 0);
            if (!translation.isEmpty())
                result = translation;
            // Only the first matching line counts, even when its translation is empty.
            break;
        }
    }
    // The untranslated text is unescaped as well, so backslash sequences in it are always
    // converted.
    return unescape(result);
}

} // namespace vamo::menu
