/*
 * Parses the converter's semicolon-separated command line and applies the small text rules of the
 * wizard's target page: folder names with path-forbidden characters blanked, the client folder
 * name built from number and name, and the next client number no folder below the clients'
 * directory takes yet. Each function stands alone on its arguments; only the number rule reads a
 * directory listing.
 */
#include "converter/wizard/ConverterRules.h"

#include "framework/core/Helpers.h"

#include <QDir>
#include <QFileInfo>

namespace vamo::converter {

ConverterCommandLine ParseConverterCommandLine(const QString& argument)
{
    ConverterCommandLine c;
    QStringList fields;
    sSplitFields(argument, fields, QLatin1Char(';'), false);
    // Fewer than five fields leave valid false and every string empty; fields after the fifth are
    // ignored.
    if (fields.size() < 5)
        return c;
    c.valid = true;
    c.database = fields[0];
    // The test ignores case and looks for a substring: "D:\Daten\brq.gdb" stays as it is, while
    // "D:\Daten" becomes that folder with BRQ.GDB appended.
    if (!c.database.toUpper().contains(QLatin1String("BRQ.GDB")))
        c.database = sAddPath(c.database, QStringLiteral("BRQ.GDB"));
    c.user = sUnscramble(fields[1]);
    c.password = sUnscramble(fields[2]);
    c.operatorName = fields[3];
    c.clientFolder = fields[4];
    return c;
}

QString CleanFolderName(const QString& text)
{
    QString n = text;
    for (QChar& ch : n)
        if (QStringLiteral("\\/:*?\"<>|().").contains(ch))
            ch = QLatin1Char(' ');
    return n.trimmed();
}

QString ClientFolderName(const QString& number, const QString& name)
{
    return number.trimmed() + QLatin1Char('_') + CleanFolderName(name.trimmed());
}

QString NextFreeClientNumber(const QString& mandantenDir, const QString& number)
{
    QString nr = number.trimmed();
    if (nr.isEmpty())
        return nr;
    const QStringList folders = QDir(mandantenDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    const auto taken = [&](const QString& candidate) {
        for (const QString& f : folders)
            if (f.startsWith(candidate + QLatin1Char('_'), Qt::CaseInsensitive))
                return true;
        return false;
    };
    // Example: folders "12_A" and "13_B" with number "12" give 12 taken, 13 taken, so "14" is
    // returned; "1" would be free because "12_A" does not begin with "1_".
    while (taken(nr))
        nr = QString::number(sStrToInt(nr) + 1);
    return nr;
}

QString ConverterStartFolder(const QString& lastFolder, const QString& dataRoot)
{
    if (!lastFolder.trimmed().isEmpty() && QFileInfo(lastFolder).isDir())
        return lastFolder;
    return dataRoot;
}

QString NormalizeNumberText(const QString& text)
{
    QString t = text.trimmed();
    const qsizetype comma = t.indexOf(QLatin1Char(','));
    // Only the first comma changes: "1,234,5" becomes "1.234,5".
    if (comma >= 0)
        t[comma] = QLatin1Char('.');
    return t.isEmpty() ? QStringLiteral("0") : t;
}

} // namespace vamo::converter
