#include "framework/core/Translation.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Format.h"

namespace {

constexpr QChar fieldSeparator(0xA6);
constexpr QChar lineEnd(0xFF);

// Field `index` (counted from 0) of a line whose fields are separated by 0xA6. A field that begins with a
// double quote runs to its closing quote (separators inside belong to it); the quotes are removed and doubled
// quotes become single. Missing fields read as empty.
QString fieldOf(const QString& line, int index)
{
    qsizetype pos = 0;
    for (int field = 0;; ++field) {
        QString value;
        if (pos < line.size() && line.at(pos) == QLatin1Char('"')) {
            ++pos;
            while (pos < line.size()) {
                const QChar c = line.at(pos++);
                if (c != QLatin1Char('"')) {
                    value += c;
                } else if (pos < line.size() && line.at(pos) == QLatin1Char('"')) {
                    value += c;
                    ++pos;
                } else {
                    break;
                }
            }
            // Whatever follows the closing quote up to the next separator is not part of the field.
            const qsizetype sep = line.indexOf(fieldSeparator, pos);
            pos = sep < 0 ? line.size() + 1 : sep + 1;
        } else {
            const qsizetype sep = line.indexOf(fieldSeparator, pos);
            value = line.mid(pos, sep < 0 ? -1 : sep - pos);
            pos = sep < 0 ? line.size() + 1 : sep + 1;
        }
        if (field == index)
            return value;
        if (pos > line.size())
            return {};
    }
}

QString translation(const QString& key)
{
    for (const QString& line : BasisDefs().List(QStringLiteral("SprachDatei"))) {
        const qsizetype sep = line.indexOf(fieldSeparator);
        if (QStringView(line).left(sep < 0 ? line.size() : sep).compare(key, Qt::CaseInsensitive) != 0)
            continue;
        // The first line of the key decides, even when its translation is empty.
        QString text = fieldOf(line, 2);
        const qsizetype end = text.indexOf(lineEnd);
        if (end >= 0)
            text.truncate(end);
        return text;
    }
    return {};
}

} // namespace

QString sTranslateFmt(const QString& text, const QString& key, const QVariantList& args)
{
    QString result = text;
    if (!key.isEmpty() && !BasisDefs().GetValue(QStringLiteral("Sprache")).isEmpty()) {
        const QString translated = translation(key);
        if (!translated.isEmpty())
            result = translated;
    }
    result.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
    result.replace(QLatin1String("\\t"), QLatin1String("\t"));
    result.replace(QLatin1String("\\x"), QString(fieldSeparator));
    if (args.isEmpty())
        return result;
    return sFormat(result, args);
}

QString sTranslate(const QString& text, const QString& key) { return sTranslateFmt(text, key, {}); }
