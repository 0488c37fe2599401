/*
 * Renders typed values as the text of ROW attributes and parses integer, decimal, date and time
 * texts back, each parser giving an empty optional for text it does not accept. Blanks around the
 * text are trimmed first; the number, date and time parsers then require an anchored pattern to
 * match before converting.
 */
#include "framework/formats/XmlValues.h"

#include <QRegularExpression>

namespace vamo::exchange {

QString xmlValueText(FieldType type, const QVariant& value, const Formats& formats)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (type) {
    case FieldType::Blob:
        return {};
    case FieldType::SmallInt:
    case FieldType::Word:
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::LargeInt:
        return QString::number(value.toLongLong());
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD: {
        // Up to 15 significant digits, then the point becomes the process's separator: 1.5 gives
        // "1,5" with a comma; an exponent form such as "1e+20" has no point and stays as it is.
        QString text = QString::number(value.toDouble(), 'g', 15);
        text.replace(QLatin1Char('.'), formats.DecimalSeparator);
        return text;
    }
    case FieldType::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Date:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case FieldType::Time:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case FieldType::DateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return {};
        return dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    // String, Memo, Bytes and Unknown end here and use the variant's own text.
    default:
        return value.toString();
    }
}

std::optional<qint64> parseXmlInteger(const QString& text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<double> parseXmlNumber(const QString& text, QChar decimalSeparator)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (decimalSeparator != QLatin1Char('.')) {
        if (t.contains(decimalSeparator) && t.contains(QLatin1Char('.')))
            return std::nullopt;
        t.replace(decimalSeparator, QLatin1Char('.'));
    }
    // Digits with an optional point and fraction, or a point and digits: "5." and ".5" pass, "."
    // and "1.2.3" do not.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!pattern.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

namespace {

std::optional<QTime> timeFromParts(const QString& h, const QString& m, const QString& s)
{
    // Missing seconds count as zero; QTime rejects parts out of range, so "24:00" gives nothing.
    const QTime t(h.toInt(), m.toInt(), s.isEmpty() ? 0 : s.toInt());
    if (!t.isValid())
        return std::nullopt;
    return t;
}

} // namespace

std::optional<QDateTime> parseXmlDateTime(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"));
    const auto m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // The captures run day, month, year, but QDate takes year, month, day; an impossible date such
    // as "30.02.2024" gives nothing.
    const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!date.isValid())
        return std::nullopt;
    // Without a time part the result stands at midnight.
    QTime time(0, 0);
    if (m.hasCaptured(4)) {
        const auto t = timeFromParts(m.captured(4), m.captured(5), m.captured(6));
        if (!t)
            return std::nullopt;
        time = *t;
    }
    return QDateTime(date, time);
}

std::optional<QTime> parseXmlTime(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?$"));
    const auto m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return timeFromParts(m.captured(1), m.captured(2), m.captured(3));
}

} // namespace vamo::exchange
