/*
 * Turns list items, level codes and flags into numbers, texts, SQL text and enabling and colour
 * decisions for the cost allocation sheet's line form; each result depends only on its arguments.
 */
#include "allocation/bab/BabRules.h"

namespace vamo::allocation::bab {

std::optional<int> listNumberOf(const QString& itemText)
{
    // Takes the text before the first blank after trimming, e.g. "12 Kostenarten-BAB" gives "12";
    // more than four characters is refused, which caps the result at 9999.
    const QString head = itemText.trimmed().section(QLatin1Char(' '), 0, 0);
    if (head.isEmpty() || head.size() > 4)
        return std::nullopt;
    // QChar::isDigit also accepts other Unicode decimal digits; the unicode() check keeps only
    // ASCII 0 to 9.
    for (QChar c : head)
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
    return head.toInt();
}

QString percentLevelItem()
{
    return QStringLiteral("P Funkt. Prozent");
}

QString lineLookupFilter(int list)
{
    // E.g. list 3 gives listennr="3".
    return QStringLiteral("listennr=\"%1\"").arg(list);
}

QString lineNameSql(int list)
{
    // Only the list number is put into the text; :feldname stays a parameter for the lookup to
    // bind.
    return QStringLiteral("select BEZEICH ausgabe from K_BAB where listennr=\"%1\"  and BABNR = :feldname").arg(list);
}

LineEnabling lineEnabling(const QString& level, const QString& surcharge)
{
    // Level "1" enables the cost types; the surcharge tab and base need level "1" and flag "J";
    // "P" enables the function lines. E.g. "1" with "N" gives costTypes only with blankLineIsLast
    // true, and "P" gives functionLines with blankLineIsLast false.
    const bool one = level == QLatin1String("1");
    const bool withSurcharge = one && surcharge == QLatin1String("J");
    const bool percent = level == QLatin1String("P");
    LineEnabling e;
    e.surchargeTab = withSurcharge;
    e.costTypes = one;
    e.surchargeBase = withSurcharge;
    e.functionLines = percent;
    e.blankLineIsLast = !withSurcharge && !percent;
    return e;
}

TabColour lineTabColour(int tab, const LineTabState& s)
{
    // Tab 2 is grey off level "1"; on it, the tab turns green when the line has content: ranges
    // for kind-2 lists, cost types otherwise.
    if (tab == 2) {
        if (s.level != QLatin1String("1"))
            return TabColour::Grey;
        const bool content = s.kind2 ? s.hasRanges : s.hasCostTypes;
        return content ? TabColour::Green : TabColour::Normal;
    }
    // Tab 3 needs level "1" and flag "J" and turns green when the surcharge base is 1 or more; any
    // other tab is Normal.
    if (tab == 3) {
        if (s.level != QLatin1String("1") || s.surcharge != QLatin1String("J"))
            return TabColour::Grey;
        return s.surchargeBase >= 1 ? TabColour::Green : TabColour::Normal;
    }
    return TabColour::Normal;
}

bool isSeparatorLevel(const QString& level)
{
    // Exactly one character from "*+-=_": an empty level or "**" is no separator.
    return level.size() == 1 && QStringLiteral("*+-=_").contains(level.at(0));
}

QString separatorText(const QString& level)
{
    return isSeparatorLevel(level) ? QString(500, level.at(0)) : QString();
}

QString levelListText(const QString& level)
{
    const QString code = level.trimmed();
    if (code == QLatin1String("0"))
        return QStringLiteral("0 Leerzeile");
    if (code == QLatin1String("1"))
        return QStringLiteral("1 Koart-Summe");
    // Single digits 2 to 9 are line sums; other codes, e.g. "10" or "P", give an empty text, which
    // leaves the displayed text as it was.
    if (code.size() == 1 && code.at(0) >= QLatin1Char('2') && code.at(0) <= QLatin1Char('9'))
        return code + QStringLiteral(" Zeilensumme");
    if (isSeparatorLevel(code))
        return code + QStringLiteral(" optisches Zeichen");
    return {};
}

QString lineReportName(const QString& menuCaption, bool kind2)
{
    QString caption = menuCaption;
    // Accelerator signs are dropped, e.g. "&Liste" with kind2 gives "KListe Kalkulation*.fr4".
    caption.remove(QLatin1Char('&'));
    return QStringLiteral("K") + caption + (kind2 ? QStringLiteral(" Kalkulation*.fr4") : QStringLiteral("*.fr4"));
}

QString linePeriodListLines(const QString& periodLabels)
{
    // Blank labels give nothing, so the start text gets no VON or BIS lines.
    if (periodLabels.trimmed().isEmpty())
        return {};
    return QStringLiteral("\r\nVON.Liste=") + periodLabels + QStringLiteral("\r\nBIS.Liste=") + periodLabels;
}

} // namespace vamo::allocation::bab
