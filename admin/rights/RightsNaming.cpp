/*
 * Derives names from stored or typed text.
 */
#include "admin/rights/RightsNaming.h"

#include "framework/core/Helpers.h"

namespace vamo::rights {

QString proposedGroupName(const QString& lastGroup)
{
    const QString last = lastGroup.trimmed();
    if (last.isEmpty() || last.compare(QLatin1String("ADMIN"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("GRUPPE1");
    return sNextKey(last).toUpper();
}

QString operatorNumberFromAnswer(const QString& answer)
{
    // The first five characters are cut before forbidden ones are removed, so "a/b:c" leaves only
    // ABC, three characters.
    QString number = answer.left(5).toUpper();
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    number.removeIf([](QChar c) { return forbidden.contains(c); });
    return number;
}

} // namespace vamo::rights
