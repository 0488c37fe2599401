/*
 * Start-up helpers around the shared TBasisDefs: parsing the command line for the logon, building
 * the window caption, persisting values in a QSettings file, and filling the design list.
 * Persisted values are stored under "BRQ/<ProgName>/<name>". All of them read or write TBasisDefs
 * values and lists, so what they see depends on when the main window calls them. For example, the
 * caption reflects whatever Bedname and Mandname hold at that moment.
 */
#include "shell/main/StartupSettings.h"

#include "admin/logon/LogonDesign.h"
#include "admin/logon/NameValueFile.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Paths.h"

#include <QSettings>

namespace vamo::shell {

namespace {
QString keyOf(const QString& progName, const QString& name)
{
    // A program name "ABC" and name "Bedname" give the key "BRQ/ABC/Bedname".
    return QStringLiteral("BRQ/") + progName + QLatin1Char('/') + name;
}
} // namespace

LogonParameters ParseCommandLine(TBasisDefs& defs, const QStringList& arguments)
{
    // List hands back a reference, so the assignment replaces the stored "Temp" list itself with
    // all arguments.
    QStringList& temp = defs.List(QStringLiteral("Temp"));
    temp = arguments;
    LogonParameters p;
    const int bed = indexOfName(temp, QStringLiteral("Bedname"));
    if (bed >= 0) {
        // The value is the text after the first '='. "Bedname=OP1" gives "OP1". A line without '='
        // gives indexOf -1, plus 1 is 0, so the whole line is taken.
        defs.SetValue(QStringLiteral("Bedname"), temp[bed].mid(temp[bed].indexOf(QLatin1Char('=')) + 1));
        p.wParam = 1;
    }
    const int pass = indexOfName(temp, QStringLiteral("Passwort"));
    if (pass >= 0) {
        defs.SetValue(QStringLiteral("BedPass"), temp[pass].mid(temp[pass].indexOf(QLatin1Char('=')) + 1));
        p.lParam = 1;
    }
    return p;
}

QString captionText(TBasisDefs& defs)
{
    QString caption = defs.GetValue(QStringLiteral("Progtitle"));
    const int jahr = defs.GetInt(QStringLiteral("Jahr"));
    // Jahr is inserted as its stored text, while Filiale is read as an integer, so a missing
    // Filiale shows as 0. With Progtitle "T", Filiale 3, Bedname "B" and Mandname "M", the result
    // is "T - <Jahr>/3/B - M".
    if (jahr != 0)
        caption += QStringLiteral(" - ") + defs.GetValue(QStringLiteral("Jahr")) + QLatin1Char('/')
            + QString::number(defs.GetInt(QStringLiteral("Filiale")));
    const QString bedName = defs.GetValue(QStringLiteral("Bedname"));
    if (!bedName.isEmpty())
        caption += QLatin1Char('/') + bedName;
    const QString mandName = defs.GetValue(QStringLiteral("Mandname"));
    if (!mandName.isEmpty())
        caption += QStringLiteral(" - ") + mandName;
    return caption;
}

QString ReadRegistryValue(QSettings& settings, const QString& progName, const QString& name)
{
    return settings.value(keyOf(progName, name)).toString();
}

bool WriteRegistryValue(QSettings& settings, const QString& progName, const QString& name, const QString& value)
{
    settings.setValue(keyOf(progName, name), value);
    // sync writes at once, so the status returned reflects this write, not a later one.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

void LoadDesignList(TBasisDefs& defs, const QStringList& folders)
{
    const QString progName = defs.GetValue(QStringLiteral("ProgName"));
    QStringList& design = defs.List(QStringLiteral("Design"));
    // The design file is read only when the list is still empty. DesignWithDefaults then runs in
    // both cases, filling keys left empty.
    if (design.isEmpty()) {
        // The file is the first one found in the given folders; a missing or unreadable file
        // leaves an empty list for the defaults.
        if (const auto file = vamo::paths::lookup(folders, QStringLiteral("Design/") + progName + QStringLiteral("_Design.txt")))
            design = logon::ReadLinesFile(*file).value_or(QStringList());
    }
    design = logon::DesignWithDefaults(design, progName);
}

} // namespace vamo::shell
