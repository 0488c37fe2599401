#include "converter/steps/PeriodMapping.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/formats/OldFileLayout.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vamo::converter {

int PeriodToMonth(const FiscalEnd& end, int yearsBack, int period)
{
    const int year = end.year - yearsBack;
    if (period > 12)
        return year * 100 + 13;
    if (period + end.month < 13)
        return (year - 1) * 100 + period + end.month;
    return year * 100 + period + end.month - 12;
}

int FiscalEndYearOf(const FiscalEnd& end, const QDate& date)
{
    return date.month() > end.month ? date.year() + 1 : date.year();
}

int PostingMonth(const FiscalEnd& end, const QDate& date, int period)
{
    return PeriodToMonth(end, end.year - FiscalEndYearOf(end, date), period);
}

QDate OldPostingDate(const QString& ddmmyy)
{
    const QString t = ddmmyy.trimmed();
    const int day = t.mid(0, 2).toInt();
    const int month = std::clamp(t.mid(2, 2).toInt(), 1, 12);
    const int yy = t.mid(4, 2).toInt();
    const int year = yy < 71 ? 2000 + yy : 1900 + yy;
    const QDate date(year, month, day);
    if (date.isValid())
        return date;
    return QDate(year, month, 1).addMonths(1).addDays(-1);
}

int ImportNumberOf(const QString& letter)
{
    const QString t = letter.trimmed();
    if (t.isEmpty())
        return 0;
    if (t.at(0) == QLatin1Char('b'))
        return 21;
    return t.at(0).unicode() - 64;
}

namespace {

// A field of digits with a leading minus and at most one decimal separator (by far the most amounts of an
// old file) read without a copy of its text; false for any other field, which is read the tolerant way. `at(i)`
// gives the character code at i (a text's character or an old file's byte: both agree on these characters).
template <typename At> bool plainAmount(qsizetype size, At at, double& value)
{
    const Formats& formats = BasisDefs().formats();
    const char16_t decimal = formats.DecimalSeparator.unicode();
    const char16_t thousands = formats.ThousandSeparator.unicode();
    char digits[64];
    if (size >= qsizetype(sizeof digits))
        return false;
    int n = 0;
    bool anyDigit = false, separator = false;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t ch = at(i);
        if (ch >= u'0' && ch <= u'9') {
            digits[n++] = char(ch);
            anyDigit = true;
        } else if (ch == u'-' && i == 0) {
            digits[n++] = '-';
        } else if (ch == decimal && ch != thousands && !separator) {
            digits[n++] = '.';
            separator = true;
        } else {
            return false;
        }
    }
    if (!anyDigit)
        return false;
    const auto [end, error] = std::from_chars(digits, digits + n, value);
    return error == std::errc() && end == digits + n;
}

double nearZero(double v) { return std::abs(v) <= 0.00001 ? 0.0 : v; }

bool asciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

} // namespace

double PeriodAmount(const QString& block, int period, int width)
{
    // Most periods of most blocks are blank: they are 0 without parsing.
    const QStringView field = QStringView(block).mid(width * (period - 1), width).trimmed();
    if (field.isEmpty())
        return 0.0;
    double v = 0;
    if (!plainAmount(field.size(), [field](qsizetype i) { return field[i].unicode(); }, v))
        v = sStrToFloatEx(field.toString());
    return nearZero(v);
}

double PeriodAmount(QByteArrayView block, int period, int width)
{
    const qsizetype from = qsizetype(width) * (period - 1);
    if (from >= block.size() || width <= 0)
        return 0.0;
    QByteArrayView field = block.sliced(from, std::min<qsizetype>(width, block.size() - from));
    while (!field.isEmpty() && asciiSpace(field.front()))
        field = field.sliced(1);
    while (!field.isEmpty() && asciiSpace(field.back()))
        field.chop(1);
    if (field.isEmpty())
        return 0.0;
    double v = 0;
    if (plainAmount(field.size(), [field](qsizetype i) { return char16_t(uchar(field[i])); }, v))
        return nearZero(v);
    // Anything else (other characters of the old code page among them) as its text is read.
    return PeriodAmount(exchange::oemText(field.toByteArray()), 1, int(field.size()));
}

double RoundQuantity(double value, int decimals)
{
    if (decimals < 0 || decimals > 5)
        decimals = 2;
    return sRound(QLatin1Char('K'), decimals, value);
}

} // namespace vamo::converter
