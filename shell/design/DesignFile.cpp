/*
 * Locates and edits a program's design file, a list of key=value lines in the data root's Design
 * folder. Reading fills in defaults and normalises the desktop colour. changedValues compares two
 * line lists, and setDesignFileValues writes only the given pairs into the file on disk, so keys
 * not in the list keep their value there. Zoom and skin settings are stored per computer under
 * keys built from its name, and picture paths are stored as bare names when the file lies in the
 * design folder.
 */
#include "shell/design/DesignFile.h"

#include "admin/logon/LogonDesign.h"
#include "admin/logon/NameValueFile.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/core/Paths.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>

namespace vamo::design {

namespace {

const QString kDesktopColor = QStringLiteral("DesktopColor");
const QString kDefaultColor = QStringLiteral("clBtnFace");

// The key is the text before the first '='; a line without '=' yields the whole line.
QString keyOf(const QString& line) { return line.section(QLatin1Char('='), 0, 0); }

} // namespace

// For example, "VAMO" gives "VAMO_Design.txt", which designFilePath places at
// dataRoot/Design/VAMO_Design.txt.
QString designFileName(const QString& progName) { return progName + QStringLiteral("_Design.txt"); }

QString designFilePath(const QString& dataRoot, const QString& progName)
{
    return vamo::paths::join(vamo::paths::join(dataRoot, QStringLiteral("Design")), designFileName(progName));
}

// Empty or unparsable text becomes "clBtnFace"; a name starting with "cl" is kept as typed; any
// other parsable text is rewritten by sColorToStr.
QString normalisedColorText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return kDefaultColor;
    // A colour no text names: the parse answers this marker.
    const QColor unknown(1, 2, 3, 4);
    const QColor c = sStrToColor(t, unknown);
    if (c == unknown)
        return kDefaultColor;
    if (t.startsWith(QLatin1String("cl"), Qt::CaseInsensitive))
        return t;
    return sColorToStr(c);
}

QStringList designWithDefaults(QStringList design, const QString& progName)
{
    design = logon::DesignWithDefaults(std::move(design), progName);
    logon::SetLineValue(design, kDesktopColor, normalisedColorText(logon::LineValue(design, kDesktopColor)));
    return design;
}

// Only keys present in after are reported, and a key removed from after is not. A key missing from
// before counts as changed even when its value is empty.
KeyValues changedValues(const QStringList& before, const QStringList& after)
{
    KeyValues changed;
    for (const QString& line : after) {
        if (!line.contains(QLatin1Char('=')))
            continue;
        const QString key = keyOf(line);
        const QString value = logon::LineValue(after, key);
        const bool known = indexOfName(before, key) >= 0;
        if (!known || logon::LineValue(before, key) != value)
            changed.append({key, value});
    }
    return changed;
}

QStringList setDesignFileValues(const QString& path, const KeyValues& values)
{
    // A file that cannot be read starts as an empty list, and trailing empty lines are removed
    // before the values are set.
    QStringList lines = logon::ReadLinesFile(path).value_or(QStringList());
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const auto& [key, value] : values)
        logon::SetLineValue(lines, key, value);
    // The folder is created so that the first save into a new data root can write the file.
    QDir().mkpath(QFileInfo(path).absolutePath());
    logon::WriteLinesFileIfChanged(path, lines);
    return lines;
}

QString zoomKey(const QString& computer) { return QStringLiteral("ZOOM_") + computer; }

int zoomOf(const QStringList& design, const QString& computer)
{
    bool ok = false;
    const int zoom = logon::LineValue(design, zoomKey(computer)).trimmed().toInt(&ok);
    // A value that is not a number, or is zero or negative, gives 100: "125" gives 125, "abc"
    // gives 100.
    return ok && zoom > 0 ? zoom : 100;
}

QString skinKey(const QString& computer) { return QStringLiteral("Design_") + computer; }

// "a.skin|0" and "a.skin|aus" give off, "a.skin" and "a.skin|1" give on, and an empty file name
// always gives off.
SkinChoice skinChoiceOf(const QStringList& design, const QString& computer)
{
    const QString value = logon::LineValue(design, skinKey(computer));
    SkinChoice choice;
    choice.file = value.section(QLatin1Char('|'), 0, 0).trimmed();
    const QString after = value.contains(QLatin1Char('|')) ? value.section(QLatin1Char('|'), 1).trimmed().toUpper()
                                                           : QString();
    // "0" and "AUS" (any part of "0,AUS") switch the skin off; nothing after the bar leaves it on.
    choice.on = !choice.file.isEmpty() && (after.isEmpty() || !QStringLiteral("0,AUS").contains(after));
    return choice;
}

// This is the inverse of skinChoiceOf: off is written as "|0", which skinChoiceOf reads back as
// off.
QString skinValue(const QString& file, bool on) { return on ? file : file + QStringLiteral("|0"); }

// A value without '/' is a bare name, looked up in designFolder without regard to case, or else
// joined onto it. Any other value is used as stored.
QString designPicturePath(const QString& value, const QString& designFolder)
{
    const QString stored = vamo::paths::fromStored(value.trimmed());
    if (stored.isEmpty())
        return {};
    if (!stored.contains(QLatin1Char('/')))
        return vamo::paths::findNoCase(designFolder, stored).value_or(vamo::paths::join(designFolder, stored));
    return stored;
}

QString storedPictureValue(const QString& chosenFile, const QString& designFolder)
{
    const QFileInfo file(chosenFile);
    const QString folder = QDir::cleanPath(QFileInfo(designFolder).absoluteFilePath());
    // A file directly in the design folder, compared without regard to case after cleaning both
    // paths, is stored as its bare name, which designPicturePath resolves back; any other file is
    // stored with its absolute path.
    if (QDir::cleanPath(file.absolutePath()).compare(folder, Qt::CaseInsensitive) == 0)
        return file.fileName();
    return file.absoluteFilePath();
}

} // namespace vamo::design
