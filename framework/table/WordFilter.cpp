/*
 * Builds a word-filter condition and its bound patterns from a filter line, and can also render
 * the condition with the patterns written in. filterWords splits the line into words. For each
 * word, buildWordFilter asks termExpression, or floatWordText for float columns in lookup mode,
 * whether a column can take the word, and collects its LIKE terms. The number tests read the word
 * by the separators of the process formats from BasisDefs. Parameter numbers count only words that
 * produced terms, so the names stay consecutive. wordFilterText later replaces each ":name" in the
 * where text with the pattern stored under that name.
 */
#include "framework/table/WordFilter.h"

#include "framework/core/BasisDefs.h"

#include <cmath>

namespace vamo::table {

QStringList filterWords(const QString& text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool wordIsInteger(const QString& word)
{
    bool ok = false;
    // toInt reads an optional sign and digits only, so "12a" or "1.5" fails.
    const int value = word.trimmed().toInt(&ok);
    return ok && value != -999;
}

bool wordIsFloat(const QString& word)
{
    QString s = word.trimmed();
    if (s.isEmpty())
        return false;
    const QChar dec = BasisDefs().formats().DecimalSeparator;
    if (dec != QLatin1Char('.')) {
        if (s.contains(QLatin1Char('.')))
            return false; // only the process's decimal separator is read
        s.replace(dec, QLatin1Char('.'));
    }
    bool ok = false;
    const double value = s.toDouble(&ok);
    // Infinite and NaN results are refused, and the default -999.99 is compared with a tolerance
    // rather than exactly.
    return ok && std::isfinite(value) && std::abs(value - (-999.99)) > 1e-9;
}

std::optional<QString> floatWordText(const QString& word)
{
    const Formats& f = BasisDefs().formats();
    QString s = word.trimmed();
    // Thousand separators are removed only when they differ from the decimal separator; otherwise
    // the decimal separator would be removed too.
    if (f.ThousandSeparator != f.DecimalSeparator)
        s.remove(f.ThousandSeparator);
    if (!wordIsFloat(s))
        return std::nullopt;
    // Only the first decimal separator is turned into ",". With "." as decimal and "," as
    // thousands separator, "1,234.5" becomes "1234.5" and then "1234,5".
    const qsizetype dec = s.indexOf(f.DecimalSeparator);
    if (dec >= 0)
        s[dec] = QLatin1Char(',');
    return s;
}

QString serverUpperCase(const QString& text)
{
    QString out = text;
    for (QChar& ch : out) {
        const char16_t c = ch.unicode();
        // ASCII a-z and the windows-1252 lower-case letters move to their upper-case code points;
        // é (0xE9) minus 32 gives É (0xC9).
        if (c >= u'a' && c <= u'z')
            ch = QChar(c - 32);
        else if (c == 0x0161 || c == 0x0153 || c == 0x017E) // š œ ž
            ch = QChar(c == 0x0161 ? 0x0160 : c == 0x0153 ? 0x0152 : 0x017D);
        else if (c == 0x00FF) // ÿ
            ch = QChar(0x0178);
        else if (c >= 0x00E0 && c <= 0x00FE && c != 0x00F7) // à..þ except ÷
            ch = QChar(c - 32);
    }
    return out;
}

namespace {

// The expression a column is compared through, or empty when the column cannot take the word.
QString termExpression(const FilterColumn& column, const QString& word)
{
    // Integer columns take only integer words, and float columns only float words, through
    // FloatToStr. Date and time columns take every word through DateTimeToStr, and all other types
    // take every word as they are.
    switch (column.type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftAutoInc:
        return wordIsInteger(word) ? column.expression : QString();
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        return wordIsFloat(word) ? QStringLiteral("FloatToStr(") + column.expression + QLatin1Char(')') : QString();
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return QStringLiteral("DateTimeToStr(") + column.expression + QLatin1Char(')');
    default:
        return column.expression;
    }
}

} // namespace

WordFilter buildWordFilter(const QString& text, const std::vector<FilterColumn>& columns,
                           const WordFilterOptions& options)
{
    WordFilter filter;
    QStringList groups;
    int wordsBound = 0;
    for (QString word : filterWords(text)) {
        // A leading "+" anchors the pattern at the start, so its pattern gets no leading "%".
        const bool atStart = word.startsWith(QLatin1Char('+'));
        if (atStart)
            word.remove(0, 1);
        // The number comes from the words bound so far, so a word that binds nothing uses up no
        // number.
        const QString name = options.parameterPrefix + QString::number(wordsBound + 1);
        const QString lead = atStart ? QString() : QStringLiteral("%");
        const std::optional<QString> floatText = options.floatWithThousands ? floatWordText(word) : std::nullopt;
        QStringList terms;
        bool plainUsed = false, floatUsed = false;
        for (const FilterColumn& column : columns) {
            // In lookup mode, float columns are compared only through the thousands-free text. A
            // word that is no such number skips them instead of falling back to termExpression.
            if (options.floatWithThousands && isFloatType(column.type)) {
                if (floatText) {
                    terms.append(QStringLiteral("uppercase(FloatToStr(") + column.expression
                                 + QStringLiteral(")) like :") + name + QLatin1Char('F'));
                    floatUsed = true;
                }
                continue;
            }
            const QString expression = termExpression(column, word);
            if (!expression.isEmpty()) {
                terms.append(QStringLiteral("uppercase(") + expression + QStringLiteral(") like :") + name);
                plainUsed = true;
            }
        }
        // No column takes the word, so its group is the false "(1=0)", and the whole conjunction
        // matches no row.
        if (terms.isEmpty()) {
            groups.append(QStringLiteral("(1=0)") + options.groupSuffix);
            continue;
        }
        ++wordsBound;
        // A word binds up to two parameters: Wn with the upper-cased word and WnF with the float
        // text. With prefix W, a second bound word "+abc" gives W2 = "ABC%".
        if (plainUsed) {
            filter.names.append(name);
            filter.patterns.append(lead + serverUpperCase(word) + QLatin1Char('%'));
        }
        if (floatUsed) {
            filter.names.append(name + QLatin1Char('F'));
            filter.patterns.append(lead + *floatText + QLatin1Char('%'));
        }
        groups.append(QLatin1Char('(') + terms.join(QStringLiteral(" or ")) + QLatin1Char(')') + options.groupSuffix);
    }
    filter.where = groups.join(QStringLiteral(" and "));
    return filter;
}

QString wordFilterText(const WordFilter& filter)
{
    // One pass over the condition: a pattern written in is never read again, so a word holding ":W1" stays as typed.
    const auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    const QString& where = filter.where;
    QString text;
    text.reserve(where.size());
    for (qsizetype i = 0; i < where.size();) {
        if (where[i] != u':') {
            text += where[i++];
            continue;
        }
        qsizetype end = i + 1;
        // A parameter name is the run of letters, digits, "_" and "$" after the colon.
        while (end < where.size() && isNameChar(where[end]))
            ++end;
        const qsizetype index = filter.names.indexOf(where.mid(i + 1, end - i - 1));
        // A name without a pattern is copied unchanged, colon included.
        if (index < 0 || index >= filter.patterns.size()) {
            text += where.mid(i, end - i);
        } else {
            QString literal = filter.patterns[index];
            // A pattern A"B% is written as "A""B%".
            literal.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            text += QLatin1Char('"') + literal + QLatin1Char('"');
        }
        i = end;
    }
    return text;
}

} // namespace vamo::table
