/*
 * Converts, parses, prints and orders field values by field type. Separators and date and time
 * pictures come from the process formats that BasisDefs returns. toFieldValue is the entry point:
 * it turns any incoming value into the type chosen by storageType, sends text through the strict
 * parsers (parseInteger, parseFloat, parseTime, parseDateTime), and raises EConvertError or
 * ERangeError when a value is refused. floatText, dateTimeText, variantText and fieldText write
 * values back as text in the same formats. compareFieldValues orders stored values, and
 * formatFloat and formatDateTime render display pictures.
 */
#include "framework/data/FieldValues.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/TypedNumber.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <cmath>

// Type-group predicates used by every conversion below. String and memo types both store QString,
// but only string types are truncated to the field size. isBlobType also counts the memo types.
bool isStringType(TFieldType t) { return t == ftString || t == ftFixedChar || t == ftWideString; }
bool isIntegerType(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint;
}
bool isFloatType(TFieldType t) { return t == ftFloat || t == ftCurrency || t == ftBCD || t == ftFMTBcd; }
bool isDateTimeType(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp; }
bool isMemoType(TFieldType t) { return t == ftMemo || t == ftFmtMemo || t == ftWideMemo; }
bool isBlobType(TFieldType t) { return isMemoType(t) || t == ftBlob || t == ftGraphic; }

namespace {
// The table is indexed by the enumerator value, so its order must follow TFieldType. The
// static_assert only checks that the count ends at ftWideMemo, not the order.
const char* const kTypeNames[] = {"ftUnknown", "ftString",  "ftSmallint", "ftInteger",   "ftWord",    "ftBoolean",
                                  "ftFloat",   "ftCurrency", "ftBCD",     "ftDate",      "ftTime",    "ftDateTime",
                                  "ftBytes",   "ftVarBytes", "ftAutoInc", "ftBlob",      "ftMemo",    "ftGraphic",
                                  "ftFmtMemo", "ftFixedChar", "ftWideString", "ftLargeint", "ftTimeStamp",
                                  "ftFMTBcd",  "ftWideMemo"};
static_assert(std::size(kTypeNames) == ftWideMemo + 1);
} // namespace

// Indexes the table directly, so type must lie within the table's range.
QString fieldTypeName(TFieldType type) { return QString::fromLatin1(kTypeNames[type]); }

// Case-insensitive linear search over the same table. An unknown name gives ftUnknown, the same
// result as the name "ftUnknown" itself.
TFieldType fieldTypeFromName(const QString& name)
{
    for (int i = 0; i < int(std::size(kTypeNames)); ++i)
        if (name.compare(QLatin1String(kTypeNames[i]), Qt::CaseInsensitive) == 0)
            return TFieldType(i);
    return ftUnknown;
}

namespace vamo::data {
namespace {

// Every parse and text function below reads its separators and pictures through here on each call;
// nothing is cached in this file.
const Formats& fmt() { return BasisDefs().formats(); }

// Callers pass the kind of value expected (for example "Integerwert"), and the message names both
// the refused text and that kind.
[[noreturn]] void convertError(const QString& text, const QString& what)
{
    throw EConvertError(QStringLiteral("'%1' ist kein gültiger %2").arg(text, what));
}

// A number value that is no finite number ("nan", "inf") is refused like a text that is no number.
double finiteNumber(double value, const QString& what)
{
    if (!std::isfinite(value))
        convertError(variantText(value), what);
    return value;
}

// Widens a date or a time to a QDateTime so the four date and time types share one path. A date
// gets midnight, a time gets a fixed base date, and any other type gives an invalid QDateTime,
// which callers must check.
QDateTime asDateTime(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: return v.toDateTime();
    case QMetaType::QDate: return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QTime: return QDateTime(QDate(1899, 12, 30), v.toTime());
    default: return {};
    }
}

// Rounds half away from zero at `decimals` places, reading the scaled value at 15 significant digits first so
// that 1.005 rounds to 1.01 as it reads.
double roundTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // fabs keeps the rounding symmetric: -2.5 at 0 decimals scales to 2.5, rounds to 3, and
    // copysign restores -3. Reading at 15 digits turns 100.49999999999999 (1.005 × 100) into 100.5
    // before rounding.
    const double scaled = QString::number(std::fabs(value) * scale, 'g', 15).toDouble();
    return std::copysign(std::round(scaled) / scale, value);
}

// A three-way compare built only on operator<, so it serves numbers, QDateTime and QByteArray
// alike. Two values where neither is less, such as two NaNs, give 0.
int cmp(auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); }

// A number of a value: a text parsed strictly in the process formats, any other value converted; raises
// EConvertError ("... ist kein gültiger <what>") for one that does not convert.
template <class T>
T numberOf(const QVariant& value, const QString& what, std::optional<T> (*parse)(const QString&),
           T (QVariant::*convert)(bool*) const)
{
    // Text goes through the strict parser, so "12abc" is refused. Every other type relies on
    // QVariant's own conversion and its ok flag.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        const std::optional<T> n = parse(text);
        if (!n)
            convertError(text, what);
        return *n;
    }
    bool ok = false;
    const T n = (value.*convert)(&ok);
    if (!ok)
        convertError(variantText(value), what);
    return n;
}

} // namespace

QMetaType storageType(TFieldType type)
{
    // String and memo types are checked first. Every type not listed in the switch, ftUnknown,
    // bytes, blobs and graphics among them, is stored as QByteArray.
    if (isStringType(type) || isMemoType(type))
        return QMetaType::fromType<QString>();
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc: return QMetaType::fromType<int>();
    case ftLargeint: return QMetaType::fromType<qlonglong>();
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: return QMetaType::fromType<double>();
    case ftBoolean: return QMetaType::fromType<bool>();
    case ftDate: return QMetaType::fromType<QDate>();
    case ftTime: return QMetaType::fromType<QTime>();
    case ftDateTime:
    case ftTimeStamp: return QMetaType::fromType<QDateTime>();
    default: return QMetaType::fromType<QByteArray>();
    }
}

QString floatText(double value)
{
    // Handled apart so that -0.0, which also equals 0, prints as "0" and not with a sign.
    if (value == 0)
        return QStringLiteral("0");
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0.3, not
    // 0.30000000000000004.
    QString s = QString::number(value, 'g', 15);
    const int e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) { // 1e+20 -> 1E20, 1e-07 -> 1E-7
        QString mant = s.left(e);
        QString exp = s.mid(e + 1);
        const bool neg = exp.startsWith(QLatin1Char('-'));
        exp.remove(0, (exp.startsWith(QLatin1Char('-')) || exp.startsWith(QLatin1Char('+'))) ? 1 : 0);
        // Leading zeros of the exponent are dropped, but at least one digit is kept, so "e+00"
        // becomes "E0".
        while (exp.size() > 1 && exp.startsWith(QLatin1Char('0')))
            exp.remove(0, 1);
        s = mant + QLatin1Char('E') + (neg ? QStringLiteral("-") : QString()) + exp;
    }
    // The separator is swapped in last, after the exponent has been rewritten; with a decimal
    // comma, 12.5 becomes "12,5".
    s.replace(QLatin1Char('.'), fmt().DecimalSeparator);
    return s;
}

std::optional<double> parseFloat(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty() || (t.contains(QLatin1Char('.')) && fmt().DecimalSeparator != QLatin1Char('.')))
        return std::nullopt;
    t.replace(fmt().DecimalSeparator, QLatin1Char('.'));
    bool ok = false;
    const double d = t.toDouble(&ok);
    // Any result that is not finite is refused, which covers texts such as "nan" and "inf".
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

QString refusedNumberText(TFieldType type, const QString& text)
{
    // The words name why a number is refused where the text alone does not show it (its size, its points).
    const QString reason = sTypedNumberRefusalReason(text);
    // When sTypedNumberRefusalReason returns an empty reason, the message ends after the value
    // kind, without a colon.
    return QStringLiteral("'%1' ist kein gültiger %2%3")
        .arg(text, isIntegerType(type) ? QStringLiteral("Integerwert") : QStringLiteral("Gleitkommawert"),
             reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
}

std::optional<qlonglong> parseInteger(const QString& text)
{
    bool ok = false;
    QString t = text.trimmed();
    // Only a single leading '+' is stripped, so "+42" parses. toLongLong then refuses fractions,
    // inner blanks and values outside the qlonglong range.
    if (t.startsWith(QLatin1Char('+')))
        t.remove(0, 1);
    const qlonglong v = t.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<QTime> parseTime(const QString& text)
{
    // Two parts are hours and minutes with the seconds left at 0; three parts add seconds. With
    // ':' as separator, "8:5" gives 08:05:00, "25:00" fails QTime's check, and "8" alone has too
    // few parts.
    const QStringList p = text.trimmed().split(fmt().TimeSeparator);
    if (p.size() < 2 || p.size() > 3)
        return std::nullopt;
    int n[3] = {0, 0, 0};
    for (int i = 0; i < p.size(); ++i) {
        bool ok = false;
        n[i] = p[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    QTime t(n[0], n[1], n[2]);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

std::optional<QDateTime> parseDateTime(const QString& text)
{
    const QString t = text.trimmed();
    // A single blank splits the date from the time. If a blank is present, the time must parse, so
    // "1.2.2024 x" fails.
    const int blank = t.indexOf(QLatin1Char(' '));
    const QString datePart = blank < 0 ? t : t.left(blank);
    QTime time(0, 0);
    if (blank >= 0) {
        auto tt = parseTime(t.mid(blank + 1));
        if (!tt)
            return std::nullopt;
        time = *tt;
    } else if (!datePart.contains(fmt().DateSeparator) && datePart.contains(fmt().TimeSeparator)) {
        auto tt = parseTime(datePart);
        if (!tt)
            return std::nullopt;
        return QDateTime(QDate(1899, 12, 30), *tt);
    }
    // The three parts are taken as day, month and year in that order.
    const QStringList p = datePart.split(fmt().DateSeparator);
    if (p.size() != 3)
        return std::nullopt;
    int n[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        n[i] = p[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    // A one- or two-digit year gets a century: below 70 means the 2000s, otherwise the 1900s. So
    // "5.3.07" gives 2007 and "5.3.85" gives 1985, while "5.3.007" has three digits and stays year
    // 7.
    if (p[2].size() <= 2)
        n[2] += n[2] < 70 ? 2000 : 1900;
    const QDate d(n[2], n[1], n[0]);
    if (!d.isValid())
        return std::nullopt;
    return QDateTime(d, time);
}

QString dateTimeText(const QDateTime& value)
{
    // An invalid value gives an empty text. A time of midnight is left out, so a pure date and a
    // date-time at midnight print alike.
    if (!value.isValid())
        return {};
    QString s = value.date().toString(fmt().ShortDateFormat);
    if (value.time() != QTime(0, 0))
        s += QLatin1Char(' ') + value.time().toString(fmt().LongTimeFormat);
    return s;
}

QString variantText(const QVariant& v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return floatText(v.toDouble());
    case QMetaType::QDate: return v.toDate().toString(fmt().ShortDateFormat);
    case QMetaType::QTime: return v.toTime().toString(fmt().LongTimeFormat);
    case QMetaType::QDateTime: return dateTimeText(v.toDateTime());
    // Fixed English words, which toFieldValue's boolean case accepts back in any letter case.
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Each byte becomes one Latin-1 character, the reverse of how toFieldValue turns text into
    // bytes.
    case QMetaType::QByteArray: return QString::fromLatin1(v.toByteArray());
    default: return v.toString();
    }
}

QString fieldText(TFieldType type, const QVariant& value)
{
    if (value.isNull())
        return {};
    // Date and time fields print only their own part, even when the stored value is a QDateTime. A
    // value that asDateTime cannot widen prints as an invalid date or time.
    if (type == ftDate)
        return asDateTime(value).date().toString(fmt().ShortDateFormat);
    if (type == ftTime)
        return asDateTime(value).time().toString(fmt().LongTimeFormat);
    return variantText(value);
}

QVariant toFieldValue(TFieldType type, int size, const QVariant& value)
{
    const QMetaType target = storageType(type);
    // Null or invalid input gives a null of the storage type, so the result carries the field's
    // type even without a value.
    if (value.isNull() || !value.isValid())
        return QVariant(target);
    const bool isText = value.typeId() == QMetaType::QString;
    const QString text = isText ? value.toString() : QString();
    // String and memo fields take the text of any value, so a double 12.5 stored into a string
    // field becomes "12,5". Only string types are cut to size; memos keep their full length, and a
    // size of 0 or less means no limit.
    if (isStringType(type) || isMemoType(type)) {
        QString s = variantText(value);
        if (isStringType(type) && size > 0 && s.size() > size)
            s.truncate(size);
        return s;
    }
    // For every non-string type, a blank text means no value rather than a conversion error.
    if (isText && text.trimmed().isEmpty())
        return QVariant(target);
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: {
        // A double goes to the nearest integer before the range check, so 2.5 gives 3 and -2.5
        // gives -3. Text must be a plain integer, so "2,5" is refused.
        const bool isFloat = value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
        const qlonglong n = isFloat ? qRound64(finiteNumber(value.toDouble(), QStringLiteral("Integerwert")))
                                    : numberOf(value, QStringLiteral("Integerwert"), parseInteger, &QVariant::toLongLong);
        if (type == ftLargeint)
            return QVariant(n);
        // Large integers skip the range check. The other types are checked against their bounds:
        // 70000 into ftSmallint raises ERangeError naming -32768 to 32767, and ftInteger and
        // ftAutoInc use the int range.
        const qlonglong lo = type == ftSmallint ? -32768 : type == ftWord ? 0 : INT_MIN;
        const qlonglong hi = type == ftSmallint ? 32767 : type == ftWord ? 65535 : INT_MAX;
        if (n < lo || n > hi)
            throw ERangeError(QStringLiteral("%1 ist kein gültiger Wert; der Bereich ist %2 bis %3")
                                  .arg(n).arg(lo).arg(hi));
        return QVariant(int(n));
    }
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: {
        // finiteNumber covers doubles passed in directly; text has already been refused by
        // parseFloat when it is not finite.
        double d = finiteNumber(numberOf(value, QStringLiteral("Gleitkommawert"), parseFloat, &QVariant::toDouble),
                                QStringLiteral("Gleitkommawert"));
        // For BCD types, size is the number of decimals: size 2 turns 1.005 into 1.01. Sizes
        // outside 0 to 15 leave the value as it is, and float and currency values are never
        // rounded here.
        if ((type == ftBCD || type == ftFMTBcd) && size >= 0 && size <= 15)
            d = roundTo(d, size);
        return QVariant(d);
    }
    case ftBoolean: {
        // After trimming, text accepts only true or false in any case, or 1 and 0, so "yes" raises
        // EConvertError. Other types use QVariant::toBool, so the number 2 gives true.
        if (isText) {
            const QString t = text.trimmed();
            if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
                return QVariant(true);
            if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
                return QVariant(false);
            convertError(text, QStringLiteral("Boolescher Wert"));
        }
        return QVariant(value.toBool());
    }
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp: {
        QDateTime dt;
        if (isText) {
            // A time field tries the bare time form first. If that fails, as for a full date and
            // time, the date-time parser runs and only its time part is kept below.
            if (type == ftTime) {
                if (auto t = parseTime(text))
                    dt = QDateTime(QDate(1899, 12, 30), *t);
            }
            if (!dt.isValid()) {
                auto p = parseDateTime(text);
                if (!p)
                    convertError(text, type == ftTime ? QStringLiteral("Zeitwert") : QStringLiteral("Datumswert"));
                dt = *p;
            }
        } else {
            // A value that is not text must be a date, a time or a date-time; a number is refused.
            dt = asDateTime(value);
            if (!dt.isValid())
                convertError(variantText(value), QStringLiteral("Datumswert"));
        }
        // Date fields keep only the date and time fields only the time. Date-time and time-stamp
        // fields keep both, with midnight for a text that has no time.
        if (type == ftDate)
            return QVariant(dt.date());
        if (type == ftTime)
            return QVariant(dt.time());
        return QVariant(dt);
    }
    default:
        // Every remaining type stores bytes: existing bytes pass through, text becomes Latin-1
        // bytes, and any other value goes through QVariant::toByteArray.
        if (value.typeId() == QMetaType::QByteArray)
            return value;
        if (isText)
            return QVariant(text.toLatin1());
        return QVariant(value.toByteArray());
    }
}

int compareFieldValues(TFieldType type, const QVariant& a, const QVariant& b, bool ci)
{
    const bool an = a.isNull(), bn = b.isNull();
    // Nulls sort first and are equal to each other; the type-specific compare below never sees a
    // null.
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (isStringType(type) || isMemoType(type)) {
        // QString::compare works on UTF-16 code units, not locale collation. The result is clamped
        // to -1, 0 or 1.
        const int c = a.toString().compare(b.toString(), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    // Values are read back through QVariant conversions, so an int and a qlonglong of the same
    // value compare as equal.
    case ftLargeint: return cmp(a.toLongLong(), b.toLongLong());
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: return cmp(a.toDouble(), b.toDouble());
    // false sorts before true.
    case ftBoolean: return cmp(int(a.toBool()), int(b.toBool()));
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp: {
        // Widening lets a stored QDate compare with a QDateTime; a time is placed on the base
        // date.
        const QDateTime x = asDateTime(a), y = asDateTime(b);
        return cmp(x, y);
    }
    // Bytes compare lexicographically, byte by byte.
    default: return cmp(a.toByteArray(), b.toByteArray());
    }
}

namespace {

// What a number picture shows besides its digits: quoted texts unquoted and every character that is no
// placeholder or separator.
QString pictureTexts(const QString& section)
{
    QString out;
    QChar quote;
    for (QChar c : section) {
        // Inside quotes every character is kept, digits and separators too. The closing quote ends
        // the literal and is dropped.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c != QLatin1Char('#') && c != QLatin1Char('0') && c != QLatin1Char('.') && c != QLatin1Char(',')) {
            out += c;
        }
    }
    return out;
}

} // namespace

// Delphi-style number pictures: up to three sections (positive;negative;zero), "0" a digit always shown, "#" a
// digit shown when significant, "." the decimal separator, "," anywhere before it switches thousands
// separators on, quoted texts and every other character stand for themselves.
QString formatFloat(const QString& picture, double value)
{
    // An empty picture falls back to the general float text.
    if (picture.isEmpty())
        return floatText(value);
    // Split the sections, honouring quotes.
    QStringList sections;
    QString cur;
    QChar quote;
    // Quotes stay in the section text so the later passes can still tell literals from
    // placeholders. A ';' inside quotes does not start a new section.
    for (QChar c : picture) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            cur += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            cur += c;
        } else if (c == QLatin1Char(';')) {
            sections << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    sections << cur;
    QString section = sections[0];
    bool negativeSection = false;
    // The negative section is used only when it exists and is not empty. It is then written
    // without an added minus, so any sign must come from the section itself.
    if (value < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        section = sections[1];
        negativeSection = true;
    }
    // Find the digit layout.
    int intZeros = 0, decZeros = 0, decHashes = 0, firstDigit = -1, lastDigit = -1;
    bool thousands = false, inDecimals = false;
    quote = QChar();
    // The scan records the span from the first placeholder or '.' to the last one. The whole
    // number is later written once at firstDigit, and the rest of that span is skipped. Only '0'
    // before the point sets a minimum integer width, and any ',' outside quotes turns on grouping.
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (firstDigit < 0)
                firstDigit = i;
            lastDigit = i;
            if (inDecimals)
                (c == QLatin1Char('0') ? decZeros : decHashes) += 1;
            else if (c == QLatin1Char('0'))
                ++intZeros;
        } else if (c == QLatin1Char('.')) {
            if (firstDigit < 0)
                firstDigit = i;
            lastDigit = i;
            inDecimals = true;
        } else if (c == QLatin1Char(',')) {
            thousands = true;
        }
    }
    const int decimals = decZeros + decHashes;
    // The value is rounded to the picture's decimals before the zero test. So 0.004 with
    // "0.00;;'zero'" takes the third section, which has no '0' placeholder, and prints "zero".
    const double rounded = std::fabs(roundTo(value, decimals));
    if (rounded == 0 && sections.size() > 2) {
        section = sections[2];
        if (section.isEmpty())
            return formatFloat(QStringLiteral("0"), 0.0);
        // A zero section without a "0" placeholder shows no digit ("…;;#" shows nothing), only its texts.
        return section.contains(QLatin1Char('0')) ? formatFloat(section, 0.0) : pictureTexts(section);
    }
    // Trace of "#,##0.0#" with 1234.5: there are 2 decimals, so the digits are "1234.50". The
    // trailing '0' beyond the single decimal zero is chopped, leaving "1234.5", and grouping gives
    // "1.234,5" when '.' groups thousands and ',' is the decimal separator.
    QString digits = QString::number(rounded, 'f', decimals);
    QString intPart = digits.section(QLatin1Char('.'), 0, 0);
    QString decPart = decimals > 0 ? digits.section(QLatin1Char('.'), 1, 1) : QString();
    while (decPart.size() > decZeros && decPart.endsWith(QLatin1Char('0')))
        decPart.chop(1);
    // A lone "0" integer part is dropped when the picture has no integer '0', so "#.##" shows 0.5
    // as ",5".
    if (intPart == QLatin1String("0") && intZeros == 0)
        intPart.clear();
    while (intPart.size() < intZeros)
        intPart.prepend(QLatin1Char('0'));
    if (thousands) {
        for (int i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, fmt().ThousandSeparator);
    }
    QString number = intPart;
    if (!decPart.isEmpty())
        number += fmt().DecimalSeparator + decPart;
    // If both parts vanish, as for 0.2 with "#", a single "0" is still shown.
    if (number.isEmpty())
        number = QStringLiteral("0");
    QString out;
    // The minus is added only outside a negative section and only when the rounded value is not
    // zero, so -0.001 with "0.00" prints "0,00", not "-0,00".
    if (value < 0 && !negativeSection && rounded != 0)
        out += QLatin1Char('-');
    quote = QChar();
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        // Literals before the span come before the number and literals after it follow the number.
        // A ',' outside the span is a grouping marker and is not printed.
        if (i == firstDigit)
            out += number;
        if (i >= firstDigit && i <= lastDigit && firstDigit >= 0)
            continue;
        if (c == QLatin1Char(','))
            continue;
        out += c;
    }
    return out; // a section without digit placeholders shows its literal text only
}

// Delphi-style date pictures: d dd ddd dddd, m mm mmm mmmm (minutes after h), yy yyyy, h hh, n nn, s ss, z zzz,
// "/" the date separator, ":" the time separator, quoted texts literal.
QString formatDateTime(const QString& picture, const QDateTime& value)
{
    if (!value.isValid())
        return {};
    if (picture.isEmpty())
        return dateTimeText(value);
    // Day and month names always come from the German locale, whatever the process formats say.
    const QLocale german(QLocale::German);
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    bool afterHour = false;
    // Each step takes a run of one letter, ignoring case, so "dd" and "DD" both mean a two-digit
    // day. The run length n picks the form.
    for (int i = 0; i < picture.size();) {
        const QChar c = picture[i];
        const QChar lc = c.toLower();
        int n = 1;
        while (i + n < picture.size() && picture[i + n].toLower() == lc)
            ++n;
        auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
        // A quote copies everything up to the matching quote as it stands; an unclosed quote
        // copies to the end of the picture.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = picture.indexOf(c, i + 1);
            out += picture.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? picture.size() : end + 1;
            continue;
        }
        if (lc == QLatin1Char('d')) {
            out += n == 1 ? QString::number(d.day()) : n == 2 ? two(d.day())
                 : german.dayName(d.dayOfWeek(), n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
        } else if (lc == QLatin1Char('m')) {
            // m or mm after an hour token means minutes, and any m run clears the flag. Because
            // other characters such as ':' leave it set, "hh:mm" gives minutes, and a run of three
            // or more m always names the month.
            if (afterHour && n <= 2)
                out += n == 1 ? QString::number(t.minute()) : two(t.minute());
            else
                out += n == 1 ? QString::number(d.month()) : n == 2 ? two(d.month())
                     : german.monthName(d.month(), n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            afterHour = false;
        } else if (lc == QLatin1Char('y')) {
            // One or two y give the last two digits of the year; three or more give the full year.
            out += n <= 2 ? two(d.year() % 100) : QString::number(d.year());
        } else if (lc == QLatin1Char('h')) {
            out += n == 1 ? QString::number(t.hour()) : two(t.hour());
            afterHour = true;
        } else if (lc == QLatin1Char('n')) {
            out += n == 1 ? QString::number(t.minute()) : two(t.minute());
        } else if (lc == QLatin1Char('s')) {
            out += n == 1 ? QString::number(t.second()) : two(t.second());
        } else if (lc == QLatin1Char('z')) {
            // z and zz give unpadded milliseconds; three or more z pad them to three digits.
            out += n >= 3 ? QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0')) : QString::number(t.msec());
        } else if (c == QLatin1Char('/')) {
            out += QString(fmt().DateSeparator).repeated(n);
        } else if (c == QLatin1Char(':')) {
            out += QString(fmt().TimeSeparator).repeated(n);
        } else {
            // Any other character, letters without a meaning included, is copied as often as it
            // repeats.
            out += QString(c).repeated(n);
        }
        i += n;
    }
    return out;
}

} // namespace vamo::data
