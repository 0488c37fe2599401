/*
 * pictureSetup reads a picture code by its first letter, and the digits after that letter give the
 * length limit. filterTyped applies the resulting filter to each typed character. dateTypingMask
 * gives masks in the syntax of VclEditMask, and defaultPicture gives the codes that a field link
 * offers its control.
 */
#include "framework/controls/PictureCode.h"

#include "framework/core/Helpers.h"

namespace vamo::controls {

PictureSetup pictureSetup(const QString& picture)
{
    PictureSetup s;
    if (picture.isEmpty())
        return s;
    const QChar letter = picture[0];
    const QString rest = picture.mid(1);
    switch (letter.unicode()) {
    case 'M':
        s.platformMask = rest;
        break;
    case 'P':
        s.password = true;
        break;
    case 'L':
        s.charCase = CharCase::Lower;
        break;
    case 'U':
        s.charCase = CharCase::Upper;
        break;
    case 'A':
        // Only one digit after "A" counts as a length, and the allowed characters start after it.
        // Example "A3XYZ": maxLength 3, allowed "XYZ".
        s.maxLength = rest.isEmpty() || !rest[0].isDigit() ? 0 : rest[0].digitValue();
        s.filter = TypingFilter::Allowed;
        s.allowed = picture.mid(2);
        break;
    case 'D':
        s.maxLength = sStrToInt(rest);
        s.filter = TypingFilter::Number;
        break;
    case 'N':
    case 'n': {
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        // The digits before the "." give the length: "N12.2" gives 12 and "N4.0" gives 4.
        s.maxLength = sStrToInt(dot < 0 ? rest : rest.left(dot));
        s.filter = TypingFilter::Number;
        break;
    }
    default:
        // Other letters, such as "C40" or "T8", take the whole rest as the length; "M", "P", "L"
        // and "U" keep 0, no limit.
        s.maxLength = sStrToInt(rest);
        break;
    }
    if (s.maxLength < 0)
        s.maxLength = 0;
    return s;
}

std::optional<QChar> filterTyped(const PictureSetup& setup, QChar typed, QChar decimalSeparator)
{
    // Control characters such as backspace always pass, so editing keys keep working under any
    // filter.
    if (typed.unicode() < 32)
        return typed;
    switch (setup.filter) {
    case TypingFilter::None:
        return typed;
    case TypingFilter::Allowed:
        if (setup.allowed.contains(typed))
            return typed;
        // A lower-case letter that is listed only in upper case is accepted and changed to upper
        // case.
        if (setup.allowed.contains(typed.toUpper()))
            return typed.toUpper();
        return std::nullopt;
    case TypingFilter::Number:
        // "." becomes the locale's decimal separator. Only ASCII digits pass, and signs and
        // separators are not checked for position or count.
        if (typed == QLatin1Char('.'))
            return decimalSeparator;
        if (typed.isDigit() && typed.unicode() < 128)
            return typed;
        if (typed == QLatin1Char('+') || typed == QLatin1Char('-') || typed == decimalSeparator)
            return typed;
        return std::nullopt;
    }
    return typed;
}

QString dateTypingMask(const QString& picture)
{
    if (picture == QLatin1String("D10"))
        return QStringLiteral("!09/09/0000;1;_");
    if (picture == QLatin1String("D16"))
        return QStringLiteral("!09/09/0000\\ 90:00;1;_");
    if (picture == QLatin1String("D8"))
        return QStringLiteral("!09/09/00;1;_");
    return {};
}

QString defaultPicture(TFieldType type, int size)
{
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
        // Example: a string field of size 30 gives "C30", which pictureSetup reads as a maximum
        // length of 30.
        return QStringLiteral("C%1").arg(size);
    case ftSmallint:
        return QStringLiteral("N4.0");
    case ftInteger:
        return QStringLiteral("N9.0");
    case ftFloat:
        return QStringLiteral("N12.2");
    case ftDate:
        return QStringLiteral("D10");
    case ftTime:
        return QStringLiteral("T8");
    case ftDateTime:
        return QStringLiteral("D16");
    default:
        return {};
    }
}

} // namespace vamo::controls
