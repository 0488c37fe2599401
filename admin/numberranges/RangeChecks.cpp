/*
 * Checks a KUNDEN or LIEFER range against the company bounds read from the settings lines. When
 * the range falls outside them, it builds the refusal message with its arguments.
 */
#include "admin/numberranges/RangeChecks.h"

#include "admin/logon/NameValueFile.h"
#include "framework/core/Helpers.h"

#include <limits>

namespace vamo::numberranges {

std::optional<RangeRefusal> checkPartnerRange(const QString& ind1, const QString& w1, const QString& w2,
                                              const QStringList& settings)
{
    const QString table = ind1.trimmed().toUpper();
    const bool customers = table == QLatin1String("KUNDEN");
    if (!customers && table != QLatin1String("LIEFER"))
        return std::nullopt;
    const QString prefix = customers ? QStringLiteral("Debitor") : QStringLiteral("Kreditor");
    const QString lowText = logon::LineValue(settings, QStringLiteral("Von") + prefix).trimmed();
    const QString highText = logon::LineValue(settings, QStringLiteral("Bis") + prefix).trimmed();
    // A missing setting widens the bound to the int limits. Example: VonDebitor 10000, BisDebitor
    // 19999, W1 10000 and W2 20000: to exceeds high, so a refusal results with args {10000, 20000,
    // 10000, 19999}.
    const int low = lowText.isEmpty() ? std::numeric_limits<int>::min() : sStrToInt(lowText);
    const int high = highText.isEmpty() ? std::numeric_limits<int>::max() : sStrToInt(highText);
    const int from = sStrToInt(w1);
    const int to = sStrToInt(w2);
    if (from >= 1 && to >= 1 && to >= from && from >= low && to <= high)
        return std::nullopt;
    RangeRefusal r;
    r.text = customers
                 ? QStringLiteral("Ungültige Werte bei den Nummernkreisen!\\n\\nKunden:\\t%d \\t - %d\\tFirmendaten:\\t%d \\t - %d")
                 : QStringLiteral("Ungültige Werte bei den Nummernkreisen!\\n\\nLieferanten:\\t%d \\t - %d\\tFirmendaten:\\t%d \\t - %d");
    r.key = customers ? QStringLiteral("sNummernkereise_246") : QStringLiteral("sNummernkereise_255");
    // The four arguments fill the four %d marks of the text in order. An unset bound is shown as 0
    // rather than as an int limit.
    r.args = {from, to, lowText.isEmpty() ? 0 : low, highText.isEmpty() ? 0 : high};
    return r;
}

} // namespace vamo::numberranges
