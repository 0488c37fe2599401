/*
 * Converts between account keys and their parts: the kind letter maps to a KtnrKind, and each kind
 * maps to its master table and key column. The builder functions put the kind letter before a
 * master record's key, and numeric keys are written as text. FloatText gives the shortest text of
 * a double with 15 significant digits, using "E" notation for very small or very large exponents,
 * which is the form the Kostenart keys use.
 */
#include "shell/ktools/AccountKey.h"

#include <cmath>

namespace vamo::ktools {

KtnrKind KtnrKindOf(const QString& ktnr)
{
    if (ktnr.isEmpty())
        return KtnrKind::None;
    // Only the upper-case letters match, so "k4711" is None.
    switch (ktnr[0].unicode()) {
    case u'K': return KtnrKind::Kostenstelle;
    case u'T': return KtnrKind::Kostentraeger;
    case u'I': return KtnrKind::Ident;
    case u'A': return KtnrKind::Kostenart;
    case u'L': return KtnrKind::Leistungsart;
    default: return KtnrKind::None;
    }
}

Ktnr DecodeKtnr(const QString& ktnr)
{
    const KtnrKind kind = KtnrKindOf(ktnr);
    if (kind == KtnrKind::None)
        return {};
    // "K4711" gives {Kostenstelle, "4711"}.
    return {kind, ktnr.mid(1)};
}

QString KtnrMasterTable(KtnrKind kind)
{
    switch (kind) {
    case KtnrKind::Kostenstelle: return QStringLiteral("KST");
    case KtnrKind::Kostentraeger: return QStringLiteral("KTR");
    case KtnrKind::Ident: return QStringLiteral("IDENT");
    case KtnrKind::Kostenart: return QStringLiteral("KOART");
    case KtnrKind::Leistungsart: return QStringLiteral("K_LEISTUNG");
    case KtnrKind::None: break;
    }
    return {};
}

QString KtnrKeyColumn(KtnrKind kind)
{
    switch (kind) {
    case KtnrKind::Kostenstelle: return QStringLiteral("KSTNR");
    case KtnrKind::Kostentraeger: return QStringLiteral("KTRNR");
    case KtnrKind::Ident: return QStringLiteral("IDENTNR");
    case KtnrKind::Kostenart: return QStringLiteral("KOARTNR");
    case KtnrKind::Leistungsart: return QStringLiteral("LEISTNR");
    case KtnrKind::None: break;
    }
    return {};
}

QString KostenstelleKtnr(qint64 kstnr)
{
    return u'K' + QString::number(kstnr);
}

QString KostentraegerKtnr(const QString& ktrnr)
{
    return u'T' + ktrnr;
}

QString IdentKtnr(const QString& identnr)
{
    return u'I' + identnr;
}

QString KostenartKtnr(double koartnr)
{
    return u'A' + FloatText(koartnr);
}

QString LeistungsartKtnr(qint64 leistnr)
{
    return u'L' + QString::number(leistnr);
}

QString FloatText(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NAN") : value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Returned early so that both 0 and -0 give "0".
    if (value == 0)
        return QStringLiteral("0");
    // 15 significant digits, then the shortest form of that.
    const QString e = QString::number(value, 'e', 14); // d.dddddddddddddde±XX
    const int exponent = e.mid(e.indexOf(u'e') + 1).toInt();
    // For 1e20 the exponent is 20, the mantissa "1.00000000000000" is trimmed to "1", and the
    // result is "1E20". 0.0000012 has exponent -6 and gives "1.2E-6".
    if (exponent < -5 || exponent >= 15) {
        QString mantissa = e.left(e.indexOf(u'e'));
        if (mantissa.contains(u'.')) {
            while (mantissa.endsWith(u'0'))
                mantissa.chop(1);
            if (mantissa.endsWith(u'.'))
                mantissa.chop(1);
        }
        return mantissa + u'E' + QString::number(exponent);
    }
    // 14 - exponent decimals keep 15 significant digits. For 12.5, exponent 1 gives 13 decimals,
    // "12.5000000000000", which is trimmed to "12.5".
    QString fixed = QString::number(value, 'f', std::max(0, 14 - exponent));
    if (fixed.contains(u'.')) {
        while (fixed.endsWith(u'0'))
            fixed.chop(1);
        if (fixed.endsWith(u'.'))
            fixed.chop(1);
    }
    return fixed;
}

} // namespace vamo::ktools
