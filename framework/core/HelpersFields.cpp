// Delimited field lists, sections of definition texts and query result rows.
#include "framework/core/Helpers.h"

#include "framework/core/BasisDefs.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace {

// Characters up to the blank. NUL counts as well, so that no field can be empty without moving on.
bool isBlank(QChar c) { return c.unicode() <= 32; }

// Leaves i at the first character above 32, or at text.size().
void skipBlanks(const QString& text, qsizetype& i)
{
    while (i < text.size() && isBlank(text[i]))
        ++i;
}

// Reads a field in double quotes starting at text[i] (the opening quote); doubled quotes become single.
// An unclosed field runs to the end.
QString readQuoted(const QString& text, qsizetype& i)
{
    QString field;
    // i starts on the opening quote and ends just past the closing one: for `"a""b",c` the field
    // is a"b and i rests on the comma.
    for (++i; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('"')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                field += QLatin1Char('"');
                ++i;
            } else {
                ++i;
                break;
            }
        } else {
            field += text[i];
        }
    }
    return field;
}

// A result row value as text: numbers with the process decimal separator, dates by the process formats.
QString valueText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    const Formats& f = BasisDefs().formats();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        QString s = QLocale::c().toString(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        // Magnitudes from 1e15 on keep the 'g' form, such as "1e+20"; smaller ones are fixed-point
        // with no trailing zeros. With a comma separator, 2.5 shows as "2,5".
        if (std::abs(v.toDouble()) < 1e15)
            s = QLocale::c().toString(v.toDouble(), 'f', QLocale::FloatingPointShortest);
        s.replace(QLatin1Char('.'), f.DecimalSeparator);
        return s;
    }
    case QMetaType::QDate:
        return v.toDate().toString(f.ShortDateFormat);
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A date-time at exactly midnight is shown as a bare date.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(f.ShortDateFormat);
        return dt.date().toString(f.ShortDateFormat) + QLatin1Char(' ') + dt.time().toString(f.LongTimeFormat);
    }
    default:
        return v.toString();
    }
}

} // namespace

// Empty text, or all-blank text with trim, gives an empty list. Without trim, "," gives two empty
// fields, and a trailing delimiter always adds a trailing empty field.
void sSplitFields(const QString& text, QStringList& list, QChar delimiter, bool trim)
{
    list.clear();
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (trim)
        skipBlanks(text, i);
    if (i >= n)
        return;
    for (;;) {
        if (i < n && text[i] == QLatin1Char('"')) {
            list.append(readQuoted(text, i));
        } else {
            const qsizetype start = i;
            // With trim, a blank also ends an unquoted field: "a b" splits into "a" and "b"
            // although no delimiter stands between them.
            while (i < n && text[i] != delimiter && !(trim && isBlank(text[i])))
                ++i;
            list.append(text.mid(start, i - start));
        }
        if (trim)
            skipBlanks(text, i);
        if (i >= n)
            break;
        // When no delimiter follows, the next pass starts a new field at that character: `"a"x,b`
        // gives a, x and b.
        if (text[i] == delimiter) {
            ++i;
            if (trim)
                skipBlanks(text, i);
        }
    }
}

QStringList sSplitFields(const QString& text, QChar delimiter, bool trim)
{
    QStringList list;
    sSplitFields(text, list, delimiter, trim);
    return list;
}

QString sJoinFields(const QStringList& list, QChar delimiter, bool trim)
{
    // A lone empty field is written as a pair of quotes, because sSplitFields reads empty text as
    // no fields at all. Empty fields among others are written bare: ["", "x"] with ";" gives ";x",
    // which splits back the same.
    if (list.size() == 1 && list.first().isEmpty())
        return QStringLiteral("\"\"");
    // No length limit: every line is kept, however many quotes it has to double.
    QString result;
    for (qsizetype k = 0; k < list.size(); ++k) {
        const QString& line = list[k];
        bool quote = false;
        for (const QChar c : line) {
            // With trim, a space also forces quotes, so "a b" survives a trimming split instead of
            // falling in two.
            if (c == QLatin1Char('"') || c == delimiter || (trim ? c.unicode() <= 32 : c.unicode() < 32)) {
                quote = true;
                break;
            }
        }
        if (k > 0)
            result += delimiter;
        if (quote) {
            QString inner = line;
            inner.replace(QLatin1String("\""), QLatin1String("\"\""));
            result += QLatin1Char('"') + inner + QLatin1Char('"');
        } else {
            result += line;
        }
    }
    return result;
}

QString sGetField(const QString& text, int index, QChar delimiter, bool trim)
{
    // Each call splits the whole text anew. An index past the end gives the same empty text as an
    // empty field.
    if (index < 0)
        return {};
    const QStringList fields = sSplitFields(text, delimiter, trim);
    return index < fields.size() ? fields[index] : QString();
}

void sSetField(QString& text, int index, const QString& value, QChar delimiter, bool trim)
{
    if (index < 0)
        return;
    QStringList fields = sSplitFields(text, delimiter, trim);
    // Missing fields are padded empty: setting index 2 of "a" to "c" with ";" gives "a;;c". The
    // whole list is rejoined, so quoting of other fields may change.
    while (fields.size() <= index)
        fields.append(QString());
    fields[index] = value;
    text = sJoinFields(fields, delimiter, trim);
}

// Blanks around fields are always skipped, whatever keepQuotes is, but blanks inside an unquoted
// field are kept: "a b ;c" gives "a b " and "c". A trailing delimiter adds no empty field, unlike
// sSplitFields.
void sSplitQuoted(const QString& text, QChar delimiter, QStringList& list, bool keepQuotes)
{
    list.clear();
    qsizetype i = 0;
    const qsizetype n = text.size();
    skipBlanks(text, i);
    while (i < n) {
        if (text[i] == QLatin1Char('"')) {
            const QString field = readQuoted(text, i);
            list.append(keepQuotes ? QLatin1Char('"') + field + QLatin1Char('"') : field);
        } else {
            const qsizetype start = i;
            while (i < n && text[i] != delimiter && text[i].unicode() >= 32)
                ++i;
            list.append(text.mid(start, i - start));
        }
        skipBlanks(text, i);
        if (i < n && text[i] == delimiter) {
            ++i;
            skipBlanks(text, i);
        }
    }
}

// The header is compared trimmed and without regard to case, and only its first occurrence counts.
// Lines are copied untrimmed up to the next line opening with the first bracket; blank lines are
// dropped. A missing header leaves target empty.
void sIniSection(const QStringList& source, QStringList& target, const QString& name, const QString& brackets)
{
    const QString b = brackets.size() == 2 ? brackets : QStringLiteral("[]");
    const QString header = b[0] + name + b[1];
    target.clear();
    qsizetype i = 0;
    while (i < source.size() && source[i].trimmed().compare(header, Qt::CaseInsensitive) != 0)
        ++i;
    for (++i; i < source.size(); ++i) {
        const QString t = source[i].trimmed();
        if (t.startsWith(b[0]))
            break;
        if (!t.isEmpty())
            target.append(source[i]);
    }
}

QVariant sVarElement(const QVariant& value, int index)
{
    // A value that is not a list is returned whatever the index.
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return value.isNull() ? QVariant(QString()) : value;
    return sVarElement(value.toList(), index);
}

QVariant sVarElement(const ResultRow& row, int index)
{
    // Out-of-range indexes and null elements both give an empty text variant.
    if (index < 0 || index >= row.size())
        return QString();
    const QVariant& v = row[index];
    return v.isNull() ? QVariant(QString()) : v;
}

QString sVarValue(const ResultRow& row, const QString& name, const QString& columns)
{
    // Both sides are upper-cased, so the match ignores case and the first duplicate wins. Row
    // ["ID;NAME", 7, "x"] with name "name" finds i = 1 and reads element 2, "x". With explicit
    // columns the row holds bare values, read at element i.
    const QString names = columns.isEmpty() ? (row.isEmpty() ? QString() : row[0].toString()) : columns;
    const QStringList list = sSplitFields(names.toUpper(), QLatin1Char(';'), true);
    const qsizetype i = list.indexOf(name.toUpper());
    if (i < 0)
        return {};
    return valueText(sVarElement(row, int(columns.isEmpty() ? i + 1 : i)));
}
