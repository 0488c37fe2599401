/*
 * Implements sFormat, a printf-like formatter over a QVariantList. Formatter walks the format
 * text, copies plain runs and hands each "%" to directive, which reads index, flag, width and
 * precision, calls convert for the type letter and pads the result. convert takes the next
 * argument, checks its variant type and turns it into text through integerText, fixedText,
 * exponentFormat, generalFormat or textOf. The argument position is kept in argIndex_ and advances
 * with every argument consumed, including those read for "*".
 */
#include "framework/core/Format.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/core/Errors.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Both error helpers always throw, which lets the switch defaults and checks below end without
// returning a value.
[[noreturn]] void invalidFormat(const QString& directive)
{
    throw EFormatError(QStringLiteral("Format '%1' ungültig oder nicht kompatibel mit Argument").arg(directive));
}

[[noreturn]] void missingArgument(const QString& directive)
{
    throw EFormatError(QStringLiteral("Kein Argument für Format '%1'").arg(directive));
}

// Only these metatypes count as integers; bool and char are not, so a d directive given them
// throws.
bool isSignedInteger(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar:
        return true;
    default:
        return false;
    }
}

bool isUnsignedInteger(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isInteger(const QVariant& v) { return isSignedInteger(v) || isUnsignedInteger(v); }

// Only double and float are accepted for e, f, g, n and m; an integer argument there throws.
bool isFloat(const QVariant& v) { return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float; }

// Digits of an integer argument: the magnitude as decimal or hexadecimal text and the sign.
struct IntegerText {
    QString digits;
    bool negative = false;
};

// Unsigned arguments print from their 64-bit value; signed ones print as magnitude and sign for d,
// or as the unsigned pattern of their width for u and x, so an int -255 with x gives FFFFFF01.
IntegerText integerText(const QVariant& v, QChar type)
{
    const bool hex = type == QLatin1Char('x');
    const int base = hex ? 16 : 10;
    IntegerText t;
    if (isUnsignedInteger(v)) {
        t.digits = QString::number(v.toULongLong(), base);
    } else {
        const qlonglong n = v.toLongLong();
        if (type == QLatin1Char('u') || hex) {
            // Read as unsigned of the argument's own width: -1 as an int is 4294967295.
            const bool narrow = v.typeId() != QMetaType::LongLong && (v.typeId() != QMetaType::Long || sizeof(long) == 4);
            const qulonglong u = narrow ? qulonglong(quint32(qint32(n))) : qulonglong(n);
            t.digits = QString::number(u, base);
        } else {
            t.negative = n < 0;
            // The magnitude of the smallest value does not fit a signed number.
            t.digits = QString::number(t.negative ? qulonglong(0) - qulonglong(n) : qulonglong(n));
        }
    }
    // QString::number writes hexadecimal in lower case.
    if (hex)
        t.digits = t.digits.toUpper();
    return t;
}

// Inserts the thousand separator into a run of integer digits.
QString groupThousands(const QString& digits, QChar separator)
{
    // A separator goes before each digit whose count of following digits, n - i, is a multiple of
    // three: "1234567" (n = 7) gets one before index 1 and index 4, giving "1.234.567".
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += digits.at(i);
    }
    return out;
}

// Fixed-point text of a finite value with `decimals` decimals; minus only when a non-zero digit shows.
QString fixedText(double value, int decimals, bool thousands, const Formats& f)
{
    // The absolute value is formatted and the sign added later, so a value that rounds to zero
    // loses its minus: -0.004 with 2 decimals gives "0,00". QString::number always writes '.',
    // which is replaced by the configured separator.
    QString text = QString::number(std::fabs(value), 'f', decimals);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    QString intPart = point < 0 ? text : text.left(point);
    const QString fracPart = point < 0 ? QString() : text.mid(point + 1);
    const bool zero = std::all_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('.'); });
    if (thousands)
        intPart = groupThousands(intPart, f.ThousandSeparator);
    QString out = (value < 0 && !zero) ? QStringLiteral("-") : QString();
    out += intPart;
    if (!fracPart.isEmpty())
        out += f.DecimalSeparator + fracPart;
    return out;
}

// Mantissa digits (without point) and decimal exponent of a finite value rounded to `digits` significant
// digits: value = 0.d1d2d3... * 10^(exponent+1), i.e. d1 stands before the point at exponent.
struct Scientific {
    QString digits;
    int exponent = 0;
};

Scientific scientific(double value, int digits)
{
    // 'e' form with digits - 1 decimals gives exactly digits significant digits: 1234.5 with 3
    // gives "1.23e+03", so digits "123" and exponent 3.
    const QString text = QString::number(std::fabs(value), 'e', digits - 1); // "d.ddde+XX"
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    Scientific s;
    s.digits = text.left(e);
    s.digits.remove(QLatin1Char('.'));
    s.exponent = text.mid(e + 1).toInt();
    // Zero always gets exponent 0.
    if (value == 0)
        s.exponent = 0;
    return s;
}

QString exponentText(int exponent, bool alwaysSign, int minDigits)
{
    // The exponent is zero-padded to minDigits: 3 with sign and 3 digits gives "E+003".
    QString digits = QString::number(std::abs(exponent));
    while (digits.size() < minDigits)
        digits.prepend(QLatin1Char('0'));
    QString sign = exponent < 0 ? QStringLiteral("-") : (alwaysSign ? QStringLiteral("+") : QString());
    return QLatin1Char('E') + sign + digits;
}

QString nonFiniteText(double value)
{
    // NaN and infinities bypass all number forms and ignore the precision.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

QString exponentFormat(double value, int precision, const Formats& f)
{
    // Precision is clamped to 1..18 significant digits, so "%.0e" acts as 1 and "%.50e" as 18;
    // 1234.5 with precision 3 gives "1,23E+003".
    const int digits = std::clamp(precision, 1, 18);
    const Scientific s = scientific(value, digits);
    QString out = value < 0 ? QStringLiteral("-") : QString();
    out += s.digits.left(1);
    if (s.digits.size() > 1)
        out += f.DecimalSeparator + s.digits.mid(1);
    return out + exponentText(s.exponent, true, 3);
}

QString generalFormat(double value, int precision, const Formats& f)
{
    if (value == 0)
        return QStringLiteral("0");
    const int digits = std::clamp(precision, 1, 18);
    Scientific s = scientific(value, digits);
    // Trailing zeros of the rounded mantissa are cut, keeping at least one digit.
    while (s.digits.size() > 1 && s.digits.endsWith(QLatin1Char('0')))
        s.digits.chop(1);
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    // Fixed form while the integer digits fit the precision and the value is at least 0.00001.
    if (s.exponent < digits && s.exponent >= -5) {
        QString intPart;
        QString fracPart;
        // Example: 0.000123 with 15 digits has exponent -4 and digits "123", giving fraction
        // "000123" and text "0,000123".
        if (s.exponent < 0) {
            intPart = QStringLiteral("0");
            fracPart = QString(-s.exponent - 1, QLatin1Char('0')) + s.digits;
        } else {
            // Example: 1200 gives digits "12" and exponent 3; the integer part is padded to four
            // digits, "1200", and the fraction stays empty.
            intPart = s.digits.left(s.exponent + 1);
            while (intPart.size() < s.exponent + 1)
                intPart += QLatin1Char('0');
            fracPart = s.digits.mid(s.exponent + 1);
        }
        return sign + intPart + (fracPart.isEmpty() ? QString() : f.DecimalSeparator + fracPart);
    }
    // Exponent form has no plus sign but three exponent digits: 1e20 gives "1E020".
    QString out = sign + s.digits.left(1);
    if (s.digits.size() > 1)
        out += f.DecimalSeparator + s.digits.mid(1);
    return out + exponentText(s.exponent, false, 3);
}

// s accepts only text-like variants: a null QVariant gives empty text, a char or byte array goes
// through codec::fromWin1252, any other type throws.
QString textOf(const QVariant& v, const QString& directive)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return {}; // a missing value (a null field) reads as the empty text
    case QMetaType::QString:
        return v.toString();
    case QMetaType::QChar:
        return QString(v.toChar());
    case QMetaType::Char:
        return vamo::codec::fromWin1252(QByteArray(1, v.value<char>()));
    case QMetaType::QByteArray:
        return vamo::codec::fromWin1252(v.toByteArray());
    default:
        invalidFormat(directive);
    }
}

class Formatter {
public:
    Formatter(const QString& format, const QVariantList& args) : fmt_(format), args_(args) {}

    // Each directive returns where to go on, so text without "%" is returned unchanged.
    QString run()
    {
        QString out;
        qsizetype i = 0;
        while (i < fmt_.size()) {
            const qsizetype percent = fmt_.indexOf(QLatin1Char('%'), i);
            if (percent < 0) {
                out += QStringView(fmt_).mid(i);
                break;
            }
            out += QStringView(fmt_).mid(i, percent - i);
            i = directive(percent, out);
        }
        return out;
    }

private:
    // Reads a number or "*" at pos_; nothing when neither stands there.
    std::optional<int> number(const QString& directiveSoFar)
    {
        // "*" consumes the next argument, which must be an integer, and truncates it to int, so it
        // may also be negative.
        if (pos_ < fmt_.size() && fmt_.at(pos_) == QLatin1Char('*')) {
            ++pos_;
            const QVariant& v = next(directiveSoFar);
            if (!isInteger(v))
                invalidFormat(directiveSoFar);
            return int(v.toLongLong());
        }
        // QChar::isDigit also accepts non-ASCII digits, so the code unit is checked to be ASCII as
        // well.
        if (pos_ >= fmt_.size() || !fmt_.at(pos_).isDigit() || fmt_.at(pos_).unicode() > 127)
            return std::nullopt;
        qlonglong n = 0;
        while (pos_ < fmt_.size() && fmt_.at(pos_).unicode() >= '0' && fmt_.at(pos_).unicode() <= '9') {
            // The value is capped at 1,000,000, so a long digit run cannot overflow int.
            n = std::min<qlonglong>(n * 10 + (fmt_.at(pos_).unicode() - '0'), 1'000'000);
            ++pos_;
        }
        return int(n);
    }

    const QVariant& next(const QString& directive)
    {
        // An index set by "n:" or "*:" is only checked here; a negative or too large one throws at
        // the next use.
        if (argIndex_ < 0 || argIndex_ >= args_.size())
            missingArgument(directive);
        return args_.at(argIndex_++);
    }

    QString sofar(qsizetype start) const { return fmt_.mid(start, pos_ - start); }

    // Formats the directive that starts at `start` (a "%") into out; returns the position after it.
    qsizetype directive(qsizetype start, QString& out)
    {
        pos_ = start + 1;
        if (pos_ >= fmt_.size())
            invalidFormat(fmt_.mid(start));
        if (fmt_.at(pos_) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            return pos_ + 1;
        }
        // The first number is a width unless ':' follows, then it is a zero-based argument index:
        // "%1:s" takes args[1], and later directives go on with args[2].
        std::optional<int> width = number(sofar(start));
        if (width && pos_ < fmt_.size() && fmt_.at(pos_) == QLatin1Char(':')) {
            argIndex_ = *width;
            ++pos_;
            width.reset();
        }
        bool left = false;
        // The dash is looked for only when no width was read yet, so in "%5-d" it becomes the type
        // letter and throws.
        if (!width && pos_ < fmt_.size() && fmt_.at(pos_) == QLatin1Char('-')) {
            left = true;
            ++pos_;
        }
        if (!width)
            width = number(sofar(start));
        std::optional<int> precision;
        if (pos_ < fmt_.size() && fmt_.at(pos_) == QLatin1Char('.')) {
            ++pos_;
            // A '.' with no digits after it means precision 0.
            precision = number(sofar(start)).value_or(0);
        }
        // A directive cut off before its type letter, such as a trailing "%5", throws.
        if (pos_ >= fmt_.size())
            invalidFormat(fmt_.mid(start));
        // Lower-casing makes "%D" work like "%d".
        const QChar type = fmt_.at(pos_).toLower();
        ++pos_;
        const QString text = sofar(start);
        QString value = convert(type, precision, text);
        const int w = width.value_or(0);
        // Width only pads; a longer value is never cut.
        if (value.size() < w) {
            const QString pad(w - value.size(), QLatin1Char(' '));
            value = left ? value + pad : pad + value;
        }
        out += value;
        return pos_;
    }

    QString convert(QChar type, std::optional<int> precision, const QString& text)
    {
        // The formats are fetched for every directive, so the current separators apply.
        const Formats& f = BasisDefs().formats();
        switch (type.unicode()) {
        case 'd':
        case 'u':
        case 'x': {
            const QVariant& v = next(text);
            if (!isInteger(v))
                invalidFormat(text);
            IntegerText t = integerText(v, type);
            // Zero-padding comes after the sign: "%.3d" of -7 gives "-007".
            while (precision && t.digits.size() < *precision)
                t.digits.prepend(QLatin1Char('0'));
            return t.negative ? QLatin1Char('-') + t.digits : t.digits;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm': {
            const QVariant& v = next(text);
            if (!isFloat(v))
                invalidFormat(text);
            const double d = v.toDouble();
            // Decimals for f, n and m are clamped to 0..18.
            const auto decimals = [&](int byDefault) { return std::clamp(precision.value_or(byDefault), 0, 18); };
            if (!std::isfinite(d))
                return nonFiniteText(d);
            switch (type.unicode()) {
            case 'e':
                return exponentFormat(d, precision.value_or(15), f);
            case 'f':
                return fixedText(d, decimals(2), false, f);
            case 'g':
                return generalFormat(d, precision.value_or(15), f);
            case 'n':
                return fixedText(d, decimals(2), true, f);
            default:
                // With the default Formats, 1234.5 gives "1.234,50 €".
                return fixedText(d, decimals(f.CurrencyDecimals), true, f) + QLatin1Char(' ')
                    + f.CurrencyString;
            }
        }
        case 'p': {
            const QVariant& v = next(text);
            if (v.typeId() != QMetaType::VoidStar && v.typeId() != QMetaType::QObjectStar)
                invalidFormat(text);
            const quintptr p = v.typeId() == QMetaType::VoidStar ? quintptr(v.value<void*>())
                                                                  : quintptr(v.value<QObject*>());
            // Pointers are zero-padded to two hex digits per pointer byte, 16 on a 64-bit build.
            return QStringLiteral("%1").arg(qulonglong(p), int(sizeof(void*) * 2), 16, QLatin1Char('0')).toUpper();
        }
        case 's': {
            QString s = textOf(next(text), text);
            // Precision cuts the text to at most that many UTF-16 code units.
            if (precision && *precision >= 0 && s.size() > *precision)
                s.truncate(*precision);
            return s;
        }
        default:
            invalidFormat(text);
        }
    }

    const QString& fmt_;
    const QVariantList& args_;
    qsizetype pos_ = 0;
    qsizetype argIndex_ = 0;
};

} // namespace

QString sFormat(const QString& format, const QVariantList& args) { return Formatter(format, args).run(); }
