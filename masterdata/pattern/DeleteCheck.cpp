/*
 * Builds the delete-check text from the links declared for a record, and gives the six links every
 * master record carries.
 */
#include "masterdata/pattern/DeleteCheck.h"

#include "framework/core/Translation.h"

namespace vamo::masterdata {

QString deleteCheckText(const std::vector<DeleteLink>& links, const std::function<int(const DeleteLink&)>& countOf)
{
    QString text;
    for (const DeleteLink& link : links) {
        const int n = countOf(link);
        // A link whose count is zero or negative adds nothing, so an empty result means no link
        // was counted.
        if (n <= 0)
            continue;
        // Only texts that contain "%d" get the count formatted in. The attachments text is
        // translated as it stands.
        text += link.text.contains(QLatin1String("%d")) ? sTranslateFmt(link.text, link.key, {n})
                                                         : sTranslate(link.text, link.key);
    }
    return text;
}

std::vector<DeleteLink> allocationDeleteLinks(const QString& unitKey)
{
    // Translation keys are the unit key followed by a number, e.g. unit key "LA" gives "LA1782"
    // for the first link.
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

} // namespace vamo::masterdata
