#include "masterdata/pattern/DeleteCheck.h"

#include "framework/core/Translation.h"

namespace vamo::masterdata {

QString deleteCheckText(const std::vector<DeleteLink>& links, const std::function<int(const DeleteLink&)>& countOf)
{
    QString text;
    for (const DeleteLink& link : links) {
        const int n = countOf(link);
        if (n <= 0)
            continue;
        text += link.text.contains(QLatin1String("%d")) ? sTranslateFmt(link.text, link.key, {n})
                                                         : sTranslate(link.text, link.key);
    }
    return text;
}

std::vector<DeleteLink> allocationDeleteLinks(const QString& unitKey)
{
    const auto key = [&unitKey](int n) { return unitKey + QString::number(n); };
    return {
        {QStringLiteral("Abgrenzungen (%d)\\n"), key(1782), QStringLiteral("ANZABGRENZ"), {}, {}},
        {QStringLiteral("Zuschläge (%d)\\n"), key(1784), QStringLiteral("ANZZUSCH"), {}, {}},
        {QStringLiteral("Verrechnungen (%d)\\n"), key(1787), QStringLiteral("ANZVERRECH"), {}, {}},
        {QStringLiteral("Verteilungen (%d)\\n"), key(1790), QStringLiteral("ANZVERTEIL"), {}, {}},
        {QStringLiteral("Umlagen (%d)\\n"), key(1793), QStringLiteral("ANZUMLAGE"), {}, {}},
        {QStringLiteral("Anlagen sind vorhanden.\\n"), key(1796), {}, QStringLiteral("ANLAGE"), {}},
    };
}

std::vector<DeleteLink> accountDeleteLinks(const QString& keyExpr, const QString& unitKey)
{
    // keyExpr: the account key of the row, e.g. "K"||FloatToStr(:kstnr)
    const QString k = keyExpr;
    const auto key = [&unitKey](int n) { return unitKey + QString::number(n); };
    std::vector<DeleteLink> links = allocationDeleteLinks(unitKey);
    links.push_back({QStringLiteral("Buchungen sind vorhanden.\\n"), key(1802), {}, {},
                     {QStringLiteral("select count(*) as Anz from k_buch where (ktnr = %1) or (gktnr = %1)").arg(k),
                      QStringLiteral("select count(*) as Anz from k_autobuch where ktnr = %1").arg(k)}});
    links.push_back({QStringLiteral("Identbuchungen sind vorhanden.\\n"), key(1806), {}, {},
                     {QStringLiteral("select count(*) as Anz from k_identbuch where (ktnr = %1) or (empfktnr = %1)").arg(k)}});
    links.push_back({QStringLiteral("Mengen sind vorhanden.\\n"), key(1809), {}, {},
                     {QStringLiteral("select count(*) as Anz from k_mengen where (ktnr = %1) or (empfktnr = %1)").arg(k)}});
    return links;
}

} // namespace vamo::masterdata
