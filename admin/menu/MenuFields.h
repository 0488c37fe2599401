#pragma once
// Field rules of the menu definition text: comma-separated fields that may be enclosed in double quotes, and
// the tolerant reading of the numbers in them.
#include <QString>
#include <QStringList>

namespace vamo::menu {

// Splits one value at commas (sSplitFields without trimming). A field that begins with a double quote runs to the next double quote that is not
// doubled; the quotes are removed and doubled quotes become single ones. Blanks belong to the fields, nothing is
// trimmed. "a,b," gives three fields, the last empty; the empty text gives no field.
QStringList splitFields(const QString& value);

// A field written between double quotes, its own double quotes doubled.
QString quoteField(const QString& field);

// The integer at the beginning of a text, read as sStrToInt reads it: leading blanks and a sign allowed; the value
// of the valid beginning, 0 when there is none ("12abc" 12, "" 0, "-" 0).
int leadingInt(const QString& text);

// The integer a whole trimmed text stands for, or `fallback` when it is not a number.
int strictInt(const QString& text, int fallback);

// The rights level of a rights value: the leading integer of its last comma field, trimmed ("1,3" gives 3).
int levelOfValue(const QString& value);

} // namespace vamo::menu
