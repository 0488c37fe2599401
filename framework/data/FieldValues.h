#pragma once
// Conversions and comparisons of field values by field type, in the process-wide formats (decimal comma,
// "dd.MM.yyyy"). A field value is a QVariant of the field type's storage type: QString (strings, memos),
// int (small integer, integer, word, auto-increment), qlonglong (large integer), double (float, currency,
// BCD), bool, QDate, QTime, QDateTime (date-time, time stamp), QByteArray (blobs and bytes); null for no value.
#include "framework/data/DataTypes.h"

#include <QString>
#include <QVariant>

namespace vamo::data {

// The storage type of a field type.
QMetaType storageType(TFieldType type);

// Converts a value of any type to the storage type (strings are parsed strictly in the process formats; a
// string field keeps at most `size` characters when size > 0; a BCD value is rounded to `size` decimals).
// An empty text gives null for every type but strings. Throws EConvertError for a value that does not convert.
QVariant toFieldValue(TFieldType type, int size, const QVariant& value);

// The text of a value as a field gives it: numbers in the general form with the process decimal separator,
// dates "dd.MM.yyyy" with " hh:mm:ss" when the time is not midnight, times "hh:mm:ss", booleans "True"/"False",
// an empty text for null.
QString fieldText(TFieldType type, const QVariant& value);
// The text of a value of any type (for locate and lookup keys and for assigning to string fields).
QString variantText(const QVariant& value);

// Orders two values of one field type: null before every value; strings by code points, optionally ignoring
// case. Returns <0, 0, >0.
int compareFieldValues(TFieldType type, const QVariant& a, const QVariant& b, bool caseInsensitive = false);

// The general float text ("12,5", "-0,001", "1E20").
QString floatText(double value);
// Strict parses in the process formats; nothing on a malformed text (a float never "nan" or "inf").
std::optional<double> parseFloat(const QString& text);
std::optional<qlonglong> parseInteger(const QString& text);
// The words a number field of that type refuses a text with ("'x' ist kein gültiger Gleitkommawert").
QString refusedNumberText(TFieldType type, const QString& text);
std::optional<QDateTime> parseDateTime(const QString& text);
std::optional<QTime> parseTime(const QString& text);
QString dateTimeText(const QDateTime& value); // date, and " hh:mm:ss" unless midnight

// Display pictures of numeric and date fields: "#,##0.00", "0.###;-0.###;''", "dd.mm.yyyy hh:nn".
QString formatFloat(const QString& picture, double value);
QString formatDateTime(const QString& picture, const QDateTime& value);

} // namespace vamo::data
