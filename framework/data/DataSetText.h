#pragma once
// The data-set text: a whole data set (field list and records) in one windows-1252 text, used to keep small
// tables in one text column and to hand a table to the report plug-in.
//   header line:  per field  Name=<letter>[size]  followed by 0xA6; then 0xFF CR LF
//   record lines: per field  value text            followed by 0xA6; then 0xFF CR LF
// Letters: C<size> string, S small integer / word, I integer, B boolean ("1"/"0"), F float / currency,
// D date / time / date-time, M memo. Fields of other types give empty cells. A null value gives an empty cell, and
// an empty cell of a number, boolean or date field reads as null. Values are the fields' texts in
// the process formats (decimal comma, "dd.MM.yyyy[ hh:mm:ss]").
//
// The bytes 0xA6 and 0xFF never occur inside a value: writing a data set with such a value (or with a first
// column whose value starts with CR or LF, which the reader would drop) raises EDataSetTextError.
#include "framework/data/DataTypes.h"

#include <QByteArray>
#include <QString>

class TDataSet;
class TMemTable;

// The text as windows-1252 bytes. Disables the data set's controls meanwhile; leaves it after its last record.
QByteArray DataSetToBytes(TDataSet& dataSet);
// The same text decoded (0xA6 is U+00A6, 0xFF is U+00FF), as it is kept in a text column.
QString DataSetToText(TDataSet& dataSet);

// Fills a memory table from the text: a closed table gets its fields from the header and is opened; the filter
// is switched off; the records replace those of the table (with `append` they are added). Columns whose header
// name is no field of the table are ignored. Values are read tolerantly (sStrToInt, sStrToFloat, sStrToDate);
// a value never raises. Positions on the first record.
void BytesToMemTable(TMemTable& table, QByteArrayView text, bool append = false);
void TextToMemTable(TMemTable& table, const QString& text, bool append = false);

// The Fielddefs text of the property-sheet grid: the data-set text with the type letter A (auto-increment
// integer, read and written as an integer) and string fields written with their data size (size + 1).
QByteArray DataSetToFielddefs(TDataSet& dataSet);

// The next key after `text` for a field type: integers (small integer, integer, word) and floats (float,
// currency) add `step` (0 counts as 1); every other type takes the alphanumeric successor (sNextKey).
QString NextKeyOfType(const QString& text, TFieldType type, int step);
