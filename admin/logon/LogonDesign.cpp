/*
 * Reads the logon settings from the design lines, each through LineValue, with a default when a
 * key is empty.
 */
#include "admin/logon/LogonDesign.h"

#include "admin/logon/NameValueFile.h"
#include "framework/core/Paths.h"

namespace vamo::logon {

bool ClientListInFront(const QStringList& design)
{
    QString value = LineValue(design, QStringLiteral("Mandantenanzeige"));
    if (value.isEmpty())
        value = QStringLiteral("1");
    // Only the first character counts, so "1", "10" and "Ja" all bring the client list to the
    // front, while "0" or "N" do not.
    return value.startsWith(QLatin1Char('1')) || value.startsWith(QLatin1Char('J'));
}

bool OperatorPickListOffered(const QStringList& design)
{
    // A missing key reads as empty, which differs from "Nein", so the pick list is offered by
    // default.
    return LineValue(design, QStringLiteral("ShowBediener")).compare(QLatin1String("Nein"), Qt::CaseInsensitive) != 0;
}

QString LogonPictureName(const QStringList& design, const QString& progName)
{
    QString name = paths::fromStored(LineValue(design, QStringLiteral("AnmeldeLogo")).trimmed());
    if (name.isEmpty())
        name = progName + QStringLiteral("_AnmeldeLogo.bmp");
    // Only the part after the last '/' is kept, e.g. "pics/logo.bmp" gives "logo.bmp".
    name = name.section(QLatin1Char('/'), -1);
    return paths::isSafeFileName(name) ? name : QString();
}

QStringList DesignWithDefaults(QStringList design, const QString& progName)
{
    const std::pair<QString, QString> defaults[] = {
        {QStringLiteral("AnmeldeLogo"), progName + QStringLiteral("_AnmeldeLogo.bmp")},
        {QStringLiteral("Mandantenanzeige"), QStringLiteral("1")},
        {QStringLiteral("ImageList"), progName + QStringLiteral("_ImageList.bmp")},
        {QStringLiteral("DESKTOPLOGO"), progName + QStringLiteral("_Desktoplogo.bmp")},
    };
    for (const auto& [key, value] : defaults)
        if (LineValue(design, key).trimmed().isEmpty())
            SetLineValue(design, key, value);
    return design;
}

} // namespace vamo::logon
