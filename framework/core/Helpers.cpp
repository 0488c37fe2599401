// Tolerant parsing of numbers and dates, small text routines and key successors.
#include "framework/core/Helpers.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/core/Paths.h"

#include <QDate>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTime>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// ASCII digits only, unlike QChar::isDigit.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Returns -1 for anything not a hexadecimal digit, which ends the hex run in sStrToInt.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Length of the longest beginning of `s` that is a number: leading blanks, a sign, digits with at most one
// point, and an exponent when digits follow it. 0 when the beginning holds no digit.
qsizetype floatPrefix(QStringView s)
{
    // Example: "  -12.5e3x" gives 9; "1e" gives 1, as an exponent without digits is left out; "."
    // alone gives 0.
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s[i] == QLatin1Char(' '))
        ++i;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        ++i;
    bool digits = false;
    while (i < n && isDigit(s[i])) {
        ++i;
        digits = true;
    }
    if (i < n && s[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && isDigit(s[i])) {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return 0;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
            ++j;
        if (j < n && isDigit(s[j])) {
            while (j < n && isDigit(s[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

} // namespace

// Reads blanks, a sign and digits and stops at the first other character, so "12ab" gives 12 and
// "" or "abc" give 0; it never fails.
int sStrToInt(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i < n && text[i] == QLatin1Char('$')) {
        // Hexadecimal: up to 8 digits, read as the bit pattern of a 32-bit integer ("$FFFFFFFF" is -1).
        quint32 value = 0;
        int count = 0;
        // At most 8 hex digits are read; later ones are ignored.
        for (++i; i < n && count < 8; ++i, ++count) {
            const int d = hexDigit(text[i]);
            if (d < 0)
                break;
            value = value * 16 + quint32(d);
        }
        // Negated as a wider integer; a result outside the int range keeps its low 32 bits ("-$FFFFFFFF" is 1,
        // "-$80000000" the smallest int).
        const qint64 result = negative ? -qint64(value) : qint64(value);
        return static_cast<int>(static_cast<quint32>(result));
    }
    qint64 value = 0;
    // Reading stops before the value leaves the int range: "2147483648" gives 214748364, while
    // "-2147483648" keeps every digit as the smallest int.
    const qint64 limit = negative ? qint64(std::numeric_limits<int>::max()) + 1 : std::numeric_limits<int>::max();
    for (; i < n && isDigit(text[i]); ++i) {
        const qint64 next = value * 10 + (text[i].unicode() - '0');
        if (next > limit)
            break; // the digits before the one that overflows
        value = next;
    }
    return static_cast<int>(negative ? -value : value);
}

double sStrToFloat(const QString& text)
{
    // Only the first decimal separator becomes a point: with ',' "1,5" reads 1.5, and "1,5,7" also
    // reads 1.5, since the second ',' ends the number.
    if (text.isEmpty())
        return 0;
    QString s = text;
    const QChar dec = BasisDefs().formats().DecimalSeparator;
    if (dec != QLatin1Char('.')) {
        const qsizetype p = s.indexOf(dec);
        if (p >= 0)
            s[p] = QLatin1Char('.');
    }
    const qsizetype len = floatPrefix(s);
    if (len == 0)
        return 0;
    // The prefix is plain ASCII (blanks, sign, digits, point, exponent): converted without a detour through
    // the locale, correctly rounded as before.
    char buffer[64];
    qsizetype i = 0;
    while (i < len && s[i] == QLatin1Char(' '))
        ++i;
    // std::from_chars does not accept a leading '+', so it is skipped here; a '-' stays.
    if (i < len && s[i] == QLatin1Char('+'))
        ++i;
    if (len - i > qsizetype(sizeof buffer))
        return QStringView(s).left(len).trimmed().toDouble();
    int n = 0;
    for (; i < len; ++i)
        buffer[n++] = char(s[i].unicode());
    double value = 0;
    const auto [end, error] = std::from_chars(buffer, buffer + n, value);
    // When from_chars rejects the text, for example out of range, Qt's conversion of the same
    // prefix decides.
    if (error != std::errc() || end != buffer + n)
        return QStringView(s).left(len).trimmed().toDouble();
    return value;
}

double sStrToFloatEx(const QString& text)
{
    QString s = text;
    // Every thousand separator is removed first: "1.234,5" becomes "1234,5" and reads 1234.5.
    s.remove(BasisDefs().formats().ThousandSeparator);
    return sStrToFloat(s);
}

QDateTime sStrToDate(const QString& text)
{
    // Day, month, year, hour, minute, second and one spare part.
    int part[7] = {};
    int k = 0;
    qsizetype start = 0;
    bool yearMissing = false;
    const qsizetype n = text.size();
    const auto valueFrom = [&](qsizetype end) { return sStrToInt(text.mid(start, end - start)); };
    // '.' ends one of the first two parts, ':' only the parts after the date, a blank only the
    // month or year; the last character closes the final part.
    for (qsizetype i = 0; i < n && k <= 6; ++i) {
        const QChar c = text[i];
        if (i == n - 1) {
            part[k++] = sStrToInt(text.mid(start));
        } else if (c == QLatin1Char('.') || c == QLatin1Char(':')) {
            if (c == QLatin1Char('.') ? k >= 2 : k <= 2)
                break;
            part[k++] = valueFrom(i);
            start = i + 1;
        } else if (c == QLatin1Char(' ') && (k == 1 || k == 2)) {
            // The blank form of a masked date field: a missing month or year stands for the current one.
            if (i == start) {
                if (k == 1)
                    part[1] = QDate::currentDate().month();
                yearMissing = true;
            } else {
                part[k] = valueFrom(i);
            }
            ++k;
            start = i + 1;
        }
    }
    // Fewer than day, month and year gives an invalid QDateTime.
    if (k < 3)
        return {};
    int day = part[0];
    const int month = part[1];
    int year = part[2];
    if (day < 1 || day > 31 || month < 1 || month > 12)
        return {};
    // Two-digit years below 70 get 2000 added and 70 to 99 get 1900; a year left out becomes the
    // current one.
    if (year < 70)
        year = yearMissing ? QDate::currentDate().year() : year + 2000;
    else if (year < 100)
        year += 1900;
    // February days above 28 become 29 or 28 by year % 4, so they give a date instead of failing.
    if (month == 2 && day > 28)
        day = year % 4 == 0 ? 29 : 28;
    if (year > 9999)
        return {};
    const QDate date(year, month, day);
    // Time parts not given stay 0; an invalid time makes the whole result invalid.
    const QTime time(part[3], part[4], part[5]);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

int sCompareFloat(double a, double b)
{
    // Differences up to 0.00001 count as equal: 1.000004 and 1 compare as 0.
    if (std::fabs(a - b) <= 0.00001)
        return 0;
    return a > b ? 1 : -1;
}

// A count of zero or less gives the empty text.
QString sStringOfChar(QChar c, int count) { return count > 0 ? QString(count, c) : QString(); }

QString sStrAfter(const QString& text, QChar c)
{
    const qsizetype p = text.indexOf(c);
    // Empty when c is absent, while sStrBefore then returns the whole text.
    return p < 0 ? QString() : text.mid(p + 1);
}

QString sStrBefore(const QString& text, QChar c)
{
    const qsizetype p = text.indexOf(c);
    return p < 0 ? text : text.left(p);
}

QString sAddPath(const QString& folder, const QString& fileName)
{
    QString dir = vamo::paths::fromStored(folder);
    if (dir.isEmpty())
        return fileName;
    // A folder whose last part names an existing file stands for that file's folder.
    const qsizetype slash = dir.lastIndexOf(QLatin1Char('/'));
    // Only a last part holding a point is checked on disk, so plain folder names cost no
    // file-system access.
    if (dir.indexOf(QLatin1Char('.'), slash + 1) >= 0) {
        const QFileInfo info(dir);
        if (info.exists() && !info.isDir())
            dir = info.path();
    }
    return vamo::paths::join(dir, fileName);
}

QString sMaskSpecial(const QString& text, bool mask)
{
    // Masking turns CR LF into two such characters and the quotes into one each; unmasking
    // reverses the three replacements.
    const QChar ff = vamo::codec::win1252Char(0xFF);
    const QChar fe = vamo::codec::win1252Char(0xFE);
    const QChar fb = vamo::codec::win1252Char(0xFB);
    QString s = text;
    if (mask) {
        s.replace(QLatin1String("\r\n"), QString(2, ff));
        s.replace(QLatin1Char('\''), fe);
        s.replace(QLatin1Char('"'), fb);
    } else {
        s.replace(QString(2, ff), QLatin1String("\r\n"));
        s.replace(fe, QLatin1Char('\''));
        s.replace(fb, QLatin1Char('"'));
    }
    return s;
}

QString sTextValue(const QString& text, const QString& name)
{
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString& line : lines) {
        // The size check makes sure the '=' position exists; the first line whose name matches,
        // ignoring case, wins, with any of the three line-end styles.
        if (line.size() > name.size() && line.at(name.size()) == QLatin1Char('=')
            && QStringView(line).left(name.size()).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(name.size() + 1);
    }
    return {};
}

QString sNextKey(const QString& key)
{
    // An empty key starts at "1".
    if (key.isEmpty())
        return QStringLiteral("1");
    QString result = key;
    for (qsizetype i = key.size() - 1; i >= 0; --i) {
        const char16_t c = result[i].unicode();
        // A digit or letter below its last value is raised by one and ends the loop: "A1" gives
        // "A2".
        if ((c >= '0' && c < '9') || (c >= 'A' && c < 'Z') || (c >= 'a' && c < 'z')) {
            result[i] = QChar(c + 1);
            break;
        }
        // 9, Z and z wrap and carry to the left, with a new leading character when the carry
        // passes the start: "A9" gives "B0", "99" gives "100", "zz" gives "aaa".
        if (c == '9' || c == 'Z' || c == 'z') {
            const QChar first = c == '9' ? QLatin1Char('0') : c == 'Z' ? QLatin1Char('A') : QLatin1Char('a');
            result[i] = first;
            if (i == 0) {
                result.prepend(c == '9' ? QLatin1Char('1') : first);
                break;
            }
            continue;
        }
        result.append(QLatin1Char('1'));
    }
    return result;
}
