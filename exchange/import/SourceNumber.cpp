#include "exchange/import/SourceNumber.h"

#include "framework/core/TypedNumber.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace vamo::exchange::import {

namespace {

bool isDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// The integer digits of a grouped number without their separators; empty when the groups are not one to three
// digits followed by groups of exactly three.
QString ungrouped(QStringView integer, QChar group)
{
    const auto groups = integer.split(group);
    QString digits;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QStringView g = groups[i];
        if (!isDigits(g) || (i == 0 ? (g.isEmpty() || g.size() > 3) : g.size() != 3))
            return {};
        digits += g;
    }
    return digits;
}

// The text in the C form ("-1234.5"), or empty when its separators do not fit a number.
QString plainText(const QString& text)
{
    const qsizetype dots = text.count(QLatin1Char('.'));
    const qsizetype commas = text.count(QLatin1Char(','));
    if (dots + commas == 0)
        return text;
    if (dots + commas == 1) {
        QString s = text;
        s.replace(QLatin1Char(','), QLatin1Char('.'));
        return s;
    }
    QChar group;
    qsizetype decimal = -1;
    if (dots > 0 && commas > 0) {
        decimal = std::max(text.lastIndexOf(QLatin1Char('.')), text.lastIndexOf(QLatin1Char(',')));
        if (text.count(text[decimal]) > 1)
            return {};
        group = text[decimal] == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
    } else {
        // Points alone or commas alone: one of them is the decimal separator ("1.234" is 1.234), so two of them
        // are no number rather than a grouping that a single one would not be.
        return {};
    }
    QStringView integer = decimal < 0 ? QStringView(text) : QStringView(text).left(decimal);
    QString sign;
    if (integer.startsWith(QLatin1Char('-')) || integer.startsWith(QLatin1Char('+'))) {
        sign = integer.left(1).toString();
        integer = integer.mid(1);
    }
    const QString digits = ungrouped(integer, group);
    if (digits.isEmpty())
        return {};
    return sign + digits + (decimal < 0 ? QString() : QLatin1Char('.') + text.mid(decimal + 1));
}

} // namespace

std::optional<double> sourceNumber(const QString& text)
{
    const QString plain = plainText(text.trimmed());
    if (plain.isEmpty())
        return std::nullopt;
    // Only what a number is written with: the C conversion alone would also take "inf" and "nan".
    const bool numberCharacters = std::all_of(plain.begin(), plain.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('+')
               || c == QLatin1Char('-') || c == QLatin1Char('e') || c == QLatin1Char('E');
    });
    if (!numberCharacters)
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(plain, &ok);
    if (!ok || !sNumberWithinLimit(value))
        return std::nullopt;
    return value;
}

bool sourceNumberBeyondLimit(const QString& text)
{
    const QString plain = plainText(text.trimmed());
    bool ok = false;
    const double value = plain.isEmpty() ? 0 : QLocale::c().toDouble(plain, &ok);
    return ok && std::isfinite(value) && !sNumberWithinLimit(value);
}

QString sourceNumberRefusal(const QString& text)
{
    if (sourceNumberBeyondLimit(text))
        return QStringLiteral("ist zu groß (Beträge, Mengen und Preise gehen bis 9.999.999.999.999,99)");
    return QStringLiteral("ist keine Zahl");
}

} // namespace vamo::exchange::import
