#include "converter/steps/PeriodMapping.h"

#include "framework/core/Helpers.h"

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

double PeriodAmount(const QString& block, int period, int width)
{
    // Most periods of most blocks are blank: they are 0 without parsing.
    const QStringView field = QStringView(block).mid(width * (period - 1), width).trimmed();
    if (field.isEmpty())
        return 0.0;
    const double v = sStrToFloatEx(field.toString());
    return std::abs(v) <= 0.00001 ? 0.0 : v;
}

double RoundQuantity(double value, int decimals)
{
    if (decimals < 0 || decimals > 5)
        decimals = 2;
    return sRound(QLatin1Char('K'), decimals, value);
}

} // namespace vamo::converter
