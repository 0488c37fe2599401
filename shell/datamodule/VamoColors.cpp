/*
 * Maps a TColor number to a QColor through its "$"-prefixed eight-digit hexadecimal text.
 */
#include "shell/datamodule/VamoColors.h"

#include "framework/core/Helpers.h"

namespace vamo::datamodule {

QColor ColorOf(TColor value)
{
    return sStrToColor(QStringLiteral("$%1").arg(value, 8, 16, QLatin1Char('0')), QColor());
}

} // namespace vamo::datamodule
