/*
 * Parses period labels by text alone: leadingInt reads a number, PeriodLabelToMonthYear takes
 * month and year from the parentheses, and PeriodLabelToMonat turns that result into a year times
 * 100 plus month key.
 */
#include "framework/text/PeriodLabelReader.h"

#include <algorithm>

namespace vamo::text {

int leadingInt(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    qint64 v = 0;
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) {
        v = v * 10 + (text[i].unicode() - u'0');
        // A number beyond int's range makes the whole text count as having no number, giving 0.
        if (v > 2147483647LL)
            return 0;
    }
    return int(negative ? -v : v);
}

QString PeriodLabelToMonthYear(const QString& label)
{
    const qsizetype open = label.indexOf(u'(');
    const qsizetype close = label.indexOf(u')');
    if (open < 0 || close < 0)
        return {};
    // A period above 12 keeps only the four characters before ')', the year: "13 (03.2025)" gives
    // "13.2025".
    if (leadingInt(QStringView(label).left(open).trimmed()) > 12)
        return QStringLiteral("13.") + label.mid(std::max<qsizetype>(0, close - 4), std::min<qsizetype>(4, close));
    return label.mid(open + 1, close - open - 1);
}

int PeriodLabelToMonat(const QString& label)
{
    const QString my = PeriodLabelToMonthYear(label);
    if (my.isEmpty())
        return 0;
    // "13.2025" gives 2025 * 100 + 13 = 202513.
    return leadingInt(QStringView(my).mid(3, 4)) * 100 + leadingInt(QStringView(my).left(2));
}

} // namespace vamo::text
