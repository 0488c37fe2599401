#pragma once
// Field values as the cost forms hand them on: a value typed or chosen for a field normalised for a statement,
// and the current record as a query result row.
#include "framework/core/Helpers.h"

#include <QString>

class TDataSet;
class TField;

namespace vamo::ktools {

// The text normalised for the field's type: small-integer, integer and word fields IntToStr(sStrToInt(text));
// float, currency and BCD fields the shortest floating-point text of sStrToFloat(text) with "." as decimal
// point; date, time, date-time and time-stamp fields the date-time text of sStrToDate(text) (empty when the text
// is no date); all other fields the text unchanged.
QString TextToSqlLiteral(const TField& field, const QString& text);

// The current record in the layout of a query result row (TsCustomTable::ExecSql): element 0 the field names
// joined by ";", then the value of each field in field order: date, date-time and blob fields as their values,
// every other field as its text. sVarValue reads it like a result row.
ResultRow DataSetRowToVariant(const TDataSet& dataSet);

} // namespace vamo::ktools
