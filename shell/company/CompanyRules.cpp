/*
 * Pure helpers for the company settings form: default fiscal-year dates, text forms of dates and
 * numbers, the stored logo path, the client list name, the allocation-basis combo items and their
 * one-letter codes, and report file patterns.
 */
#include "shell/company/CompanyRules.h"

#include <QDir>
#include <QFileInfo>

namespace vamo::company {

FiscalYearDates firstOpeningFiscalYear(const QDate& today)
{
    // Any day in year Y gives 1 January to 31 December of Y.
    return {QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
}

QString dateText(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString numberRangeText(double value)
{
    // The 'g' format with 15 digits drops trailing zeros; for example 12.50 gives "12.5" and 100
    // gives "100".
    return QString::number(value, 'g', 15);
}

QString logoFileText(const QString& chosenFile, const QString& clientFolder)
{
    if (chosenFile.isEmpty() || clientFolder.isEmpty())
        return chosenFile;
    const QFileInfo file(chosenFile);
    const QString folder = QDir::cleanPath(QFileInfo(clientFolder).absoluteFilePath());
    // Both sides are compared as cleaned absolute paths, so only a file directly in the folder is
    // cut to its name; a file in a subfolder keeps the full path.
    return QDir::cleanPath(file.absolutePath()) == folder ? file.fileName() : chosenFile;
}

QString clientListName(const QString& mandnr, const QString& name)
{
    return mandnr + QLatin1Char('_') + name;
}

QStringList ilvBasisTexts()
{
    return {QStringLiteral("1-1 bis akt. Periode berechnen (Grundlage 1 bis akt. Periode)"),
            QStringLiteral("2-nur im akt. Monat neu berechnen"),
            QStringLiteral("3-akt. Monat neu berechnen (Grundlage 1 bis akt.Periode)")};
}

namespace {
// The codes are in the same order as ilvBasisTexts, and the position links a code to its text.
const QStringList ilvCodes = {QStringLiteral("A"), QStringLiteral("N"), QStringLiteral("J")};
}

QStringList ilvBasisItems()
{
    QStringList items;
    const QStringList texts = ilvBasisTexts();
    for (int i = 0; i < texts.size(); ++i)
        items << ilvCodes[i] + QLatin1Char('-') + texts[i];
    return items;
}

int ilvBasisIndex(const QString& code)
{
    // Only the first non-blank character counts, upper-cased, so " n" gives 1 and an unknown code
    // gives -1.
    return int(ilvCodes.indexOf(code.trimmed().left(1).toUpper()));
}

QString ilvBasisCode(int index)
{
    return index >= 0 && index < ilvCodes.size() ? ilvCodes[index] : QString();
}

QString reportPattern(const QString& menuCaption)
{
    QString caption = menuCaption;
    caption.remove(QLatin1Char('&'));
    // Example: "&Kosten" gives "KKosten*.fr4".
    return QStringLiteral("K") + caption + QStringLiteral("*.fr4");
}

} // namespace vamo::company
