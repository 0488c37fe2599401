// Reading typed numbers strictly: the whole text is the number or it is refused.
#include "framework/core/TypedNumber.h"

#include "framework/core/BasisDefs.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

bool asciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The digits of an integer part grouped by the thousand separator: the first group of one to three digits,
// every further group of exactly three. Appends the digits; false when the grouping is broken.
bool groupedDigits(QStringView part, QChar thousand, std::string& out)
{
    qsizetype group = 0;
    bool grouped = false;
    for (const QChar c : part) {
        if (asciiDigit(c)) {
            out += char(c.unicode());
            ++group;
        } else if (c == thousand) {
            if (group == 0 || group > 3 || (grouped && group != 3))
                return false;
            grouped = true;
            group = 0;
        } else {
            return false;
        }
    }
    return !grouped || group == 3;
}

bool plainDigits(QStringView part, std::string& out)
{
    for (const QChar c : part) {
        if (!asciiDigit(c))
            return false;
        out += char(c.unicode());
    }
    return true;
}

// The text's number within the range of a double, the limit aside; with pointsAsDecimal false, a point in a text
// without the decimal separator is read as the thousand separator (to name why such a text is refused).
std::optional<double> finiteNumber(const QString& text, bool pointsAsDecimal)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QChar decimal = BasisDefs().formats().DecimalSeparator;
    QChar thousand = BasisDefs().formats().ThousandSeparator;
    if (thousand == decimal)
        thousand = QChar();

    std::string ascii;
    QStringView rest(t);
    if (rest.front() == QLatin1Char('+') || rest.front() == QLatin1Char('-')) {
        if (rest.front() == QLatin1Char('-'))
            ascii += '-';
        rest = rest.mid(1);
    }
    // Mantissa and exponent.
    const qsizetype e = rest.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    const QStringView mantissa = e < 0 ? rest : rest.left(e);
    const QStringView exponent = e < 0 ? QStringView() : rest.mid(e + 1);

    // The decimal mark: the decimal separator, or in a text without it the point standing for it; a point there
    // is never a thousand separator, so a second one refuses the text as a second decimal separator does.
    QChar mark = decimal;
    if (pointsAsDecimal && !mantissa.contains(decimal) && decimal != QLatin1Char('.')
        && mantissa.contains(QLatin1Char('.')))
        mark = QLatin1Char('.');
    const qsizetype at = mantissa.indexOf(mark);
    if (at >= 0 && mantissa.indexOf(mark, at + 1) >= 0)
        return std::nullopt;
    const QStringView whole = at < 0 ? mantissa : mantissa.left(at);
    const QStringView fraction = at < 0 ? QStringView() : mantissa.mid(at + 1);
    const std::size_t signLength = ascii.size();
    if (!groupedDigits(whole, thousand, ascii))
        return std::nullopt;
    const std::size_t wholeDigits = ascii.size() - signLength;
    ascii += '.';
    if (!plainDigits(fraction, ascii))
        return std::nullopt;
    if (wholeDigits == 0 && fraction.isEmpty())
        return std::nullopt; // no digit at all: "-", ",", "e5"
    if (e >= 0) {
        ascii += 'e';
        QStringView digits = exponent;
        if (!digits.isEmpty() && (digits.front() == QLatin1Char('+') || digits.front() == QLatin1Char('-'))) {
            ascii += char(digits.front().unicode());
            digits = digits.mid(1);
        }
        if (digits.isEmpty() || !plainDigits(digits, ascii))
            return std::nullopt;
    }
    double value = 0;
    const char* begin = ascii.data();
    const char* end = begin + ascii.size();
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString limitText()
{
    const QChar thousand = BasisDefs().formats().ThousandSeparator;
    const QString group = thousand.isNull() ? QString() : QString(thousand);
    QString text = QStringLiteral("9");
    for (int i = 0; i < 4; ++i)
        text += group + QStringLiteral("999");
    return text + BasisDefs().formats().DecimalSeparator + QStringLiteral("99");
}

} // namespace

bool sNumberWithinLimit(double value) { return std::isfinite(value) && std::fabs(value) <= kTypedNumberLimit; }

std::optional<double> sTypedNumber(const QString& text)
{
    const std::optional<double> value = finiteNumber(text, true);
    if (!value || !sNumberWithinLimit(*value))
        return std::nullopt;
    return value;
}

QString sTypedNumberRefusalReason(const QString& text)
{
    if (const std::optional<double> value = finiteNumber(text, true)) {
        if (!sNumberWithinLimit(*value))
            return QStringLiteral("Beträge, Mengen und Preise gehen bis %1").arg(limitText());
        return {};
    }
    if (finiteNumber(text, false))
        return QStringLiteral("ohne Komma steht der Punkt für das Komma, Tausenderpunkte nur mit Komma (%1)")
            .arg(QStringLiteral("1.234.567,00"));
    return {};
}
