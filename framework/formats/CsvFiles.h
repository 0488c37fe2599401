#pragma once
// Delimited text files (CSV): the line splitter, the type names of the reader, the writer from a data set to
// lines and the reader from lines to a data set. Files are windows-1252 text, every line ended by CR LF.
//
// Values the writer puts between double quotes (text fields) double their inner double quotes; a text that
// begins with a double quote gets one more level of quotes, because the reader removes one level after splitting.
// A value holding a line break is always quoted, and loadCsvLines keeps a break inside an open quoted field in its
// line, so every text reads back as it was written.
#include "framework/data/DataTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

class TDataSet;
class QIODevice;

namespace vamo::exchange {

// Splits one line into its fields. A field beginning with a double quote runs to the next single double quote
// (doubled ones stand for one); other fields run to the delimiter. With blankSeparates, characters with codes 1
// to 32 separate fields as well and are skipped around them.
void SplitCsvLine(const QString& line, QStringList& fields, QChar delimiter, bool blankSeparates);

// The field type of a type name of the XML data file ("VARCHAR", "INTEGER", ...; without regard to case);
// ftUnknown for any other name.
TFieldType FieldTypeFromName(const QString& name);

// Removes one level of double quotes from a field: a text beginning with a double quote up to its closing quote
// (doubled inner quotes made single); any other text unchanged.
QString dequoteCsvValue(const QString& value);

// The text of one value in a written line: text fields quoted (empty stays empty), other fields as the data-access
// layer renders them (decimal comma, dd.mm.yyyy), never quoted.
QString csvValue(TFieldType type, const QVariant& value);
// The fields a CSV file holds: every field but blobs and memos.
bool csvWritesField(TFieldType type);

// Appends the header line and one line per record (first to last) to `lines`; nothing when the data set is
// missing or closed. Leaves the data set at its end.
void DataSetToCsv(TDataSet* dataSet, QStringList& lines);

// Redefines the data set from line 1 (the column names; the delimiter is ";" when the line holds one, else ",",
// "|", 0xA6, else tab) and fills it from the other lines; every column with a value becomes a text column as
// wide as its longest value. Does nothing with fewer than two lines. Raises EConvertError for a line it cannot
// take, naming the line's number, the column and a printable excerpt of the line (printableExcerpt); records posted
// before stay.
void CsvToDataSet(const QStringList& lines, TDataSet& dataSet);

// A text from a file as a message quotes it: every character that cannot be printed (control characters, the
// bytes of a binary file) as "?", at most `longest` characters (the last one then "…").
QString printableExcerpt(const QString& text, qsizetype longest = 60);

// The delimiter CsvToDataSet takes for a header line.
QChar csvDelimiter(const QString& headerLine);

// Splits windows-1252 file content into lines (ended by CR LF, CR or LF); a break inside an open quoted field
// (of the delimiter found in the first line) stays in its line.
QStringList loadCsvLines(const QByteArray& content);
// Reads a file with loadCsvLines; throws EFileError when it cannot be read.
QStringList loadCsvFile(const QString& path);

// One written line: the values joined by ";", encoded in windows-1252 and ended by CR LF.
QByteArray csvLineBytes(const QStringList& values);

} // namespace vamo::exchange
