/*
 * Decides whether a lookup request goes to the postcode plug-in by its "Dialog" value, and chooses
 * a plug-in's parent widget.
 */
#include "shell/dispatch/LookupRouting.h"

#include "framework/core/Helpers.h"

#include <QWidget>

namespace vamo::shell {

bool isPostcodePluginLookup(const QString& requestText)
{
    const QString dialog = sTextValue(requestText, QStringLiteral("Dialog")).toUpper();
    // The commas make only whole names match: "BANK" becomes ",BANK,", which the list does not
    // contain.
    return QStringLiteral(",POSTLEITZAHLEN,BANKEN,LÄNDER,FINANZAMT,ARBEITSAMT,")
        .contains(QLatin1Char(',') + dialog + QLatin1Char(','));
}

QWidget* pluginParentOf(QObject* owner, QWidget* mainWindow)
{
    // A widget owner is its own parent; any other or null owner falls back to the main window.
    if (auto* w = qobject_cast<QWidget*>(owner))
        return w;
    return mainWindow;
}

} // namespace vamo::shell
