// Commercial rounding and display formatting by picture codes.
#include "framework/core/Helpers.h"

#include "framework/core/BasisDefs.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <cmath>

namespace {

// A Qt date-time format with the process separators quoted in place of "/" and ":".
QString dateTimeFormat(const QString& pattern)
{
    // With "." as date separator, "dd/MM/yyyy" becomes dd'.'MM'.'yyyy, so the separator is taken
    // literally whatever character it is.
    const Formats& f = BasisDefs().formats();
    QString result;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('/'))
            result += QLatin1Char('\'') + QString(f.DateSeparator) + QLatin1Char('\'');
        else if (c == QLatin1Char(':'))
            result += QLatin1Char('\'') + QString(f.TimeSeparator) + QLatin1Char('\'');
        else
            result += c;
    }
    return result;
}

// A number in its shortest decimal form with the process decimal separator (exponent form from 1e15 on).
QString shortestNumber(double v)
{
    const QLocale c = QLocale::c();
    // 0.1 gives "0.1" and 2e15 gives "2E+15", with no trailing zeros.
    QString s = std::fabs(v) < 1e15 ? c.toString(v, 'f', QLocale::FloatingPointShortest)
                                    : c.toString(v, 'E', QLocale::FloatingPointShortest);
    s.replace(QLatin1Char('.'), BasisDefs().formats().DecimalSeparator);
    return s;
}

QString fixedNumber(double v, int decimals)
{
    // Rounds to the given decimals and keeps trailing zeros: 3.5 with 2 gives "3.50".
    QString s = QString::number(v, 'f', decimals).trimmed();
    s.replace(QLatin1Char('.'), BasisDefs().formats().DecimalSeparator);
    return s;
}

// Step 1 of a picture: the value as text.
QString pictureValueText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    // Dates always come out as day, month, year with the process separator, whatever the picture
    // asks; a date-time loses its time here.
    const QString date = dateTimeFormat(QStringLiteral("dd/MM/yyyy"));
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.isValid() ? dt.date().toString(date) : QString();
    }
    case QMetaType::QDate:
        return value.toDate().toString(date);
    case QMetaType::QTime:
        return value.toTime().toString(dateTimeFormat(QStringLiteral("hh:mm:ss")));
    case QMetaType::Double:
    case QMetaType::Float:
        return shortestNumber(value.toDouble());
    default:
        return value.canConvert<QString>() ? value.toString() : QString();
    }
}

// Sections of a number pattern split at ";" outside quoted literals.
QStringList patternSections(const QString& pattern)
{
    // Quotes stay in the section text for formatSection to strip, and a ";" inside them does not
    // split: "0;'a;b'0" gives "0" and "'a;b'0". At least one section always exists.
    QStringList sections{QString()};
    QChar quote;
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections.append(QString());
            continue;
        }
        sections.last() += c;
    }
    return sections;
}

bool isPlaceholder(QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.'); }

// One section of a number pattern ("###,###,##0.00", "0.0#", "'EUR' #,##0"): digits "0" (always shown) and "#"
// (shown when significant), "." the decimal separator, "," anywhere among the digits turns on thousands
// grouping; literal text before and after the digits is kept, quoted or not.
QString formatSection(double v, const QString& section)
{
    const Formats& f = BasisDefs().formats();
    QString prefix, suffix, digits;
    bool seenDigits = false;
    QChar quote;
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (seenDigits ? suffix : prefix) += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (suffix.isEmpty() && (isPlaceholder(c) || (c == QLatin1Char(',') && seenDigits))) {
            seenDigits = true;
            digits += c;
        } else {
            (seenDigits ? suffix : prefix) += c;
        }
    }
    if (!seenDigits)
        return prefix + suffix;
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? digits : digits.left(dot);
    const QString decPart = dot < 0 ? QString() : digits.mid(dot + 1);
    const bool group = intPart.contains(QLatin1Char(','));
    // "###,###,##0.00" gives minInt 1, minDec 2, maxDec 2 and grouping on.
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const int minDec = int(decPart.count(QLatin1Char('0')));
    const int maxDec = minDec + int(decPart.count(QLatin1Char('#')));

    // The sign is dropped here; formatNumberPattern adds it. Trailing zeros beyond minDec are then
    // cut: 1234.5 with "0.0#" gives "1234.50", then "1234.5".
    QString s = QString::number(std::fabs(v), 'f', maxDec);
    QString ip = s.section(QLatin1Char('.'), 0, 0);
    QString dp = maxDec > 0 ? s.section(QLatin1Char('.'), 1, 1) : QString();
    while (dp.size() > minDec && dp.endsWith(QLatin1Char('0')))
        dp.chop(1);
    // With no "0" before the point, 0.5 with "#.##" shows only the separator and "5", and 0 with
    // "#" shows only the literals.
    if (ip == QLatin1String("0") && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend(QLatin1Char('0'));
    if (group) {
        // Separators go in every third place from the right: "1234567" becomes 1,234,567.
        for (qsizetype p = ip.size() - 3; p > 0; p -= 3)
            ip.insert(p, f.ThousandSeparator);
    }
    QString number = ip;
    if (!dp.isEmpty())
        number += f.DecimalSeparator + dp;
    return prefix + number + suffix;
}

} // namespace

// Formats a number by a pattern of up to three sections: positive;negative;zero.
static QString formatNumberPattern(double v, const QString& pattern)
{
    const QStringList sections = patternSections(pattern);
    // The zero section serves only an exact 0. A negative section gets the magnitude with no sign
    // added, so "0.00;(0.00)" shows -3 as "(3.00)".
    if (v == 0 && sections.size() >= 3 && !sections[2].isEmpty())
        return formatSection(v, sections[2]);
    if (v < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return formatSection(v, sections[1]);
    const QString s = formatSection(v, sections[0]);
    // No minus sign for a value that shows as zero.
    if (v < 0 && s.contains(QRegularExpression(QStringLiteral("[1-9]"))))
        return QLatin1Char('-') + s;
    return s;
}

// Rounding works in double precision with every step rounded to double, as amounts are stored: the product is
// kept in a volatile so that no compiler fuses it with the following addition (0.01499 must give 0.02).
double sRound(QChar mode, int decimals, double value)
{
    if (mode == QLatin1Char('+')) {
        // With decimals of zero or below the factor stays 1, giving whole numbers. Adding 0.501
        // away from zero rounds -0.125 at 2 decimals to -0.13.
        double factor = 1;
        for (int i = 0; i < decimals; ++i)
            factor *= 10;
        const volatile double scaled = value * factor;
        const double moved = scaled < 0 ? scaled - 0.501 : scaled + 0.501;
        return std::trunc(moved) / factor;
    }
    const bool negative = value < 0;
    const double a = std::fabs(value);
    const Formats& f = BasisDefs().formats();
    // The magnitude is printed with the currency decimals, right-aligned in at least ten
    // characters; L and R count its digits.
    QString text = QString::asprintf("%10.*f", std::max(f.CurrencyDecimals, 0), a);
    text.replace(QLatin1Char('.'), f.DecimalSeparator);
    const qsizetype sep = f.CurrencyDecimals > 0 ? text.indexOf(f.DecimalSeparator) : -1;
    const QChar m = mode.toUpper();
    if (m == QLatin1Char('L')) {
        const QString before = sep < 0 ? text : text.left(sep);
        // 'L' counts significant digits from the left. CurrencyDecimals 2 and 1234.5 give "
        // 1234.50", four integer digits; L with 3 becomes -1, so the result is 1230.
        decimals -= std::max<int>(1, int(before.size() - before.count(QLatin1Char(' '))));
    } else if (m == QLatin1Char('R')) {
        // 'R' counts decimal places from the right of the currency decimals, 1 being the last:
        // with two currency decimals, R1 keeps 2 decimals and R2 keeps 1. Without currency
        // decimals it always rounds to whole numbers.
        decimals = sep < 0 ? 0 : int(text.size() - sep - 1) - decimals + 1;
    }
    const double power = std::pow(10.0, double(decimals));
    const volatile double scaled = a * power;
    double x = scaled;
    // Lower-case letters count as well, as m is upper-cased. An unknown letter leaves the scaled
    // value untouched apart from the scaling round trip.
    if (m == QLatin1Char(' ') || m == QLatin1Char('K') || m == QLatin1Char('L') || m == QLatin1Char('R')) {
        x = std::trunc(x + 0.501);
    } else if (m == QLatin1Char('-')) {
        x = std::trunc(x);
    } else if (m == QLatin1Char('A')) {
        // For values beyond the int range, any fraction of 0.001 or more rounds up.
        if (x >= 2147483647.0) {
            x = std::trunc(x + 0.999);
        } else {
            // Up to the next integer when the first digit after the point is not 0.
            const double whole = std::trunc(x);
            // A with 2 decimals: 1.231 scales to 123.1, whose first decimal is 1, giving 1.24;
            // 1.2305 scales to 123.05, giving 1.23.
            x = std::trunc((x - whole) * 10) != 0 ? whole + 1 : whole;
        }
    }
    x /= power;
    return negative ? -x : x;
}

QString sFormatPicture(const QString& picture, const QVariant& value, bool display)
{
    const QString text = pictureValueText(value);
    if (picture.isEmpty())
        return text;
    // The first character picks the format and the rest gives the number n; an empty picture
    // returns the plain value text.
    const QChar letter = picture[0];
    const QString rest = picture.mid(1);
    const int n = sStrToInt(rest);
    switch (letter.unicode()) {
    case 'C':
        // Only upper-case C cuts; n of zero or below keeps the whole text.
        return n > 0 ? text.left(n) : text;
    case 'D':
    case 'd': {
        QDateTime dt;
        if (value.typeId() == QMetaType::QDateTime)
            dt = value.toDateTime();
        else if (value.typeId() == QMetaType::QDate)
            dt = value.toDate().startOfDay();
        else
            dt = sStrToDate(text);
        // Dates and date-times are used as they are; other values are parsed from their text, and
        // unparsable text gives empty.
        if (!dt.isValid())
            return {};
        // n is the length of the output pattern, so D10 gives day, month and a four-digit year.
        // Any other length gives empty text.
        const char* pattern = n == 4    ? "yyyy"
                              : n == 5  ? "MM/yy"
                              : n == 7  ? "MM/yyyy"
                              : n == 8  ? "dd/MM/yy"
                              : n == 10 ? "dd/MM/yyyy"
                              : n == 16 ? "dd/MM/yyyy hh:mm"
                              : n == 19 ? "dd/MM/yyyy hh:mm:ss"
                                        : nullptr;
        return pattern ? dt.toString(dateTimeFormat(QLatin1String(pattern))) : QString();
    }
    case 'L':
    case 'l':
        return (n >= 1 ? text.left(n) : text).toLower();
    case 'U':
    case 'u':
        return (n >= 1 ? text.left(n) : text).toUpper();
    case 'N':
    case 'n': {
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        const bool hasDecimals = dot >= 0;
        // At most two characters after the point are read as the number of decimals.
        const int d = hasDecimals ? sStrToInt(rest.mid(dot + 1, 2)) : 0;
        const double v = sStrToFloatEx(text);
        const bool zeroFill = rest.startsWith(QLatin1Char('0'));
        // Zero under upper-case N is stored as "0" and shown blank, or as n zeros when the width
        // starts with "0". Lower-case n shows zero as a number.
        if (v == 0 && letter == QLatin1Char('N')) {
            if (!display)
                return QStringLiteral("0");
            return zeroFill ? sStringOfChar(QLatin1Char('0'), n) : QString();
        }
        QString s = hasDecimals ? fixedNumber(v, std::max(d, 0)) : shortestNumber(v);
        // A shorter text is padded with zeros on the left only under zero-fill; a longer one is
        // cut to its first n characters.
        if (s.size() < n)
            return zeroFill ? s.rightJustified(n, QLatin1Char('0')) : s;
        return s.left(std::max(n, 0));
    }
    case 'R':
        // Patterns apply only for display; stored values keep the plain text.
        return display ? formatNumberPattern(sStrToFloatEx(text), rest) : text;
    default: // "M" and every other letter
        return text;
    }
}
