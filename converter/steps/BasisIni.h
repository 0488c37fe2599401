#pragma once
// BASIS.INI, the settings file of the old program, as far as the conversion reads it: the values of one section
// (Windows INI rules: names without regard to case, the first of two equal names counts, the value is the rest of
// the line after the first "=" without surrounding blanks, commas included) and its import definitions.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace vamo::converter {

// The values of a section by their upper-cased names; empty when the text has no such section.
QHash<QString, QString> readIniSection(const QByteArray& text, const QString& section);

// The non-empty values of <prefix>0 to <prefix>19, in that order.
QStringList iniDefinitionValues(const QHash<QString, QString>& values, const QString& prefix);

// A definition value: characters 1-2 the import number (tolerant integer), character 3 a separator, 4-13 the
// name (as it stands; all blank gives "Alte Importbuchungen Vers. 2.x"), 14 to the end the import file.
struct OldImportDefinition {
    int number = 0;
    QString name;
    QString file;
};
OldImportDefinition parseOldImportDefinition(const QString& value);

} // namespace vamo::converter
