#pragma once
// Small steps shared by the importers of the record kinds: the definition's values, the record's detail text and
// the mapped values of the current source record.
#include "exchange/import/ImportRun.h"
#include "exchange/import/Mapping.h"

#include <QString>
#include <QVariantList>
#include <vector>

class TDataSet;
class TField;

namespace vamo::exchange::import {

// A column of the run's current definition; empty when the column is missing.
QString definitionField(ImportRun& run, const QString& name);
// A flag of the definition (the start value's when there is one) that is on when exactly "1".
bool definitionFlagOn(ImportRun& run, const QString& name);
// The mapping rows whose Ziel is not blank.
std::vector<MappingRow> activeMappingRows(TDataSet& mapping);
// The value of the source column for the current record; a null or blank value (or a missing column) gives the
// null text.
QString sourceValue(TDataSet& source, const QString& column);
// The same read through the source's field, for a run that looks its columns up once.
QString sourceValue(const TField* field);
// The source's field of each mapping row (null where the source lacks the column), in the rows' order.
std::vector<const TField*> sourceFields(TDataSet& source, const std::vector<MappingRow>& rows);
// Appends a message to the detail text, after a line break when the text is not empty.
void appendLine(QString& detail, const QString& text);
// "Ja" or "Nein" under the given keys.
QString yesNoText(bool flag, const char* yesKey, const char* noKey);
// The kinds of value a target column takes.
enum class ValueKind { Text, Integer, Float, Date };
// The parameter value of a source text for a column of the kind (text as it stands, numbers and dates with the
// blanks around them dropped, a number as sourceNumber reads it); raises EConvertError when the text is no such value
// (an integer outside the 32-bit range is none).
QVariant convertedValue(ValueKind kind, const QString& text);

// A translated, formatted text.
QString fmt(const char* text, const char* key, const QVariantList& args = {});

} // namespace vamo::exchange::import
