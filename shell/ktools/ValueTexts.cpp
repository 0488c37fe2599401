/*
 * Small conversions for the cost-accounting forms. They pick a code out of a value-list entry,
 * turn a float into an SQL number text and rewrite one Name=Value line of a multi-line text. They
 * also map a code letter or status number to a translated display text and build the display
 * format of quantities. Each function works only on its arguments and keeps no state.
 */
#include "shell/ktools/ValueTexts.h"

#include "framework/core/Translation.h"
#include "framework/data/FieldValues.h"
#include "shell/ktools/AccountKey.h"

#include <QStringList>

namespace vamo::ktools {

QString ComboCode(const QString& itemText)
{
    if (itemText.isEmpty())
        return {};
    // Only the first three characters are searched. For "MU - manuelle Umbuchung" the head is "MU
    // ", which holds no "-", so the space at index 2 gives "MU". For "1-Primärkosten" the head
    // "1-P" gives "1".
    const QString head = itemText.left(3);
    qsizetype at = head.indexOf(u'-');
    if (at < 0)
        at = head.indexOf(u' ');
    // A head with neither separator, such as "ABC", yields only "A".
    return at < 0 ? head.left(1) : head.left(at);
}

QString FloatToSqlText(double value)
{
    QString text = FloatText(value);
    const qsizetype comma = text.indexOf(u',');
    if (comma >= 0)
        text[comma] = u'.';
    // Only the first comma is replaced. An empty text falls back to "0", so the caller always
    // receives a number text.
    return text.isEmpty() ? QStringLiteral("0") : text;
}

QString PointNumberText(const QString& value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? data::floatText(number) : value;
}

QString SetNameValue(const QString& text, const QString& name, const QString& value)
{
    // Splitting on LF and chopping a trailing CR accepts both LF and CR LF line ends.
    QStringList lines = text.split(QStringLiteral("\n"));
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    // A final line break leaves an empty last piece; dropping it keeps the output from gaining an
    // extra empty line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    qsizetype found = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qsizetype eq = lines[i].indexOf(u'=');
        // Names compare without regard to case, and lines without "=" never match. Only the first
        // matching line is touched.
        if (eq >= 0 && lines[i].left(eq).compare(name, Qt::CaseInsensitive) == 0) {
            found = i;
            break;
        }
    }
    // An empty value with no matching line leaves the lines as they were, apart from their ends
    // becoming CR LF.
    if (value.isEmpty()) {
        if (found >= 0)
            lines.removeAt(found);
    } else if (found >= 0) {
        // The rewritten line takes the caller's spelling of the name.
        lines[found] = name + u'=' + value;
    } else {
        lines << name + u'=' + value;
    }
    QString out;
    for (const QString& line : lines)
        out += line + QStringLiteral("\r\n");
    return out;
}

namespace {

QChar kindLetter(const QString& kind)
{
    const QString t = kind.trimmed();
    // Emptiness is tested on the trimmed text, but the letter is taken from the untrimmed one, so
    // " A" yields a space and matches no case.
    return t.isEmpty() ? QChar() : kind[0];
}

QString translated(const char* text, const char* key)
{
    return sTranslate(QString::fromUtf8(text), QString::fromLatin1(key));
}

} // namespace

QString AllocationKindText(const QString& kind)
{
    switch (kindLetter(kind).unicode()) {
    case u'A': return translated("Abgrenzung", "ktools_257");
    case u'R': return translated("Verrechnung", "ktools_255");
    case u'U': return translated("Umlage", "ktools_258");
    case u'V': return translated("Verteilung", "ktools_256");
    case u'Z': return translated("Zuschlag", "ktools_259");
    default: return {};
    }
}

QString AccountKindText(const QString& kind)
{
    switch (kindLetter(kind).unicode()) {
    case u'A': return translated("Kostenart", "ktools_406");
    case u'K': return translated("Kostenstelle", "ktool_403");
    case u'L': return translated("Leistungsart", "ktools_405");
    case u'T': return translated("Kostenträger", "ktools_404");
    default: return {};
    }
}

QString MasterStatusText(int status)
{
    switch (status) {
    case 1: return translated("nicht angelegt", "ktool_745");
    case 2: return translated("hat Löschkennzeichen", "ktool_746");
    case 3: return translated("ist gesperrt", "ktool_747");
    case 4: return translated("ist zum Buchungsdatum nicht aktiv", "ktool_744");
    default: return {};
    }
}

std::optional<QString> QuantityDisplayFormat(int decimals)
{
    if (decimals < 0 || decimals > 5)
        return std::nullopt;
    QString format = QStringLiteral("###,###,##0");
    // For 2 decimals ".00" is appended, giving "###,###,##0.00"; 0 adds no decimal point.
    if (decimals > 0)
        format += u'.' + QString(decimals, u'0');
    return format;
}

} // namespace vamo::ktools
