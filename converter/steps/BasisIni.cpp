/*
 * Reads the parts of the old settings text that the conversion needs. readIniSection decodes each
 * line from Windows-1252 and collects the keys of the first section with the wanted name.
 * iniDefinitionValues picks the numbered entries out of that map. parseOldImportDefinition splits
 * one such entry into fixed-width pieces.
 */
#include "converter/steps/BasisIni.h"

#include "framework/core/Codec.h"
#include "framework/core/Helpers.h"

namespace vamo::converter {

QHash<QString, QString> readIniSection(const QByteArray& text, const QString& section)
{
    QHash<QString, QString> values;
    const QString wanted = section.trimmed().toUpper();
    bool inSection = false;
    bool seen = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = codec::fromWin1252(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            const int close = line.indexOf(QLatin1Char(']'));
            // A header without ']' takes the rest of the line as its name; for example "[vamo5890"
            // still gives "VAMO5890".
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed().toUpper();
            // The first section of the name counts, as with the Windows profile functions.
            inSection = !seen && name == wanted;
            // Once the wanted section has been entered, seen stays true, so a later header with
            // the same name switches reading off instead of on again.
            seen = seen || inSection;
            continue;
        }
        if (!inSection || line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        // A line without '=' (eq is -1) or starting with '=' (eq is 0, no key) carries no value
        // and is skipped.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toUpper();
        // Only the first value of a key is kept; a repeated key later in the section is ignored.
        if (!values.contains(key))
            values.insert(key, line.mid(eq + 1).trimmed());
    }
    return values;
}

QStringList iniDefinitionValues(const QHash<QString, QString>& values, const QString& prefix)
{
    QStringList list;
    // The name is upper-cased because readIniSection stores its keys that way; prefix
    // "dialoggrid." with i 3 looks up "DIALOGGRID.3". A gap in the numbering only drops that
    // entry.
    for (int i = 0; i <= 19; ++i) {
        const QString value = values.value((prefix + QString::number(i)).toUpper());
        if (!value.isEmpty())
            list << value;
    }
    return list;
}

OldImportDefinition parseOldImportDefinition(const QString& value)
{
    OldImportDefinition d;
    // Characters 1-2 go through the tolerant sStrToInt, so a blank or damaged number does not
    // throw. A value shorter than 13 characters gives a short or empty name and an empty file.
    d.number = sStrToInt(value.left(2));
    d.name = value.mid(3, 10);
    if (d.name.trimmed().isEmpty())
        d.name = QStringLiteral("Alte Importbuchungen Vers. 2.x");
    d.file = value.mid(13);
    return d;
}

} // namespace vamo::converter
