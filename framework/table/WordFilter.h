#pragma once
// The word filter of the list forms and lookup lists: the words of a filter line become a WHERE condition over
// the columns of a list. Each word gives one group, "(" term " or " term ... ")", with one term per column that can
// take the word; the groups are joined by " and ". A term compares uppercase(<expression>) with LIKE to a bound
// pattern: the word upper-cased as the server's uppercase does it, between "%" (or only followed by "%" for a word
// written with a leading "+"). The typed text never becomes part of the statement.
#include "framework/data/DataTypes.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vamo::table {

struct FilterColumn {
    QString expression; // the column as the statement names it ("kst.KSTNR", "BEZEICH1")
    TFieldType type = ftString;
};

struct WordFilterOptions {
    QString groupSuffix;                       // text after each word's group (" and KSTNR > 0 ")
    QString parameterPrefix = QStringLiteral("W"); // patterns are bound as :W1, :W2, ...
    // Lookup lists: a float word may carry thousand separators; float columns are compared with the word
    // without them and with "," as its first decimal separator (the text FloatToStr gives), bound as :W<n>F.
    bool floatWithThousands = false;
};

struct WordFilter {
    QString where;       // empty for a text without words
    QStringList names;   // the parameter names, in order ("W1", "W2", ...)
    QStringList patterns; // the pattern bound to each name
};

// The words of a filter line: split at blanks, empty words skipped.
QStringList filterWords(const QString& text);
// The word read as a whole integer, as a program reads it with the default -999; false when it is none or -999.
bool wordIsInteger(const QString& word);
// The same for a floating-point number (decimal separator of the process formats) with the default -999.99.
bool wordIsFloat(const QString& word);
// The same, with the thousand separators of the process formats allowed and taken out; the number as text with
// "," for its decimal separator, or nothing when the word is no number or -999.99.
std::optional<QString> floatWordText(const QString& word);
// Upper case as the server function uppercase computes it over windows-1252 text (ß and characters outside
// windows-1252 stay as they are).
QString serverUpperCase(const QString& text);

// The condition for a filter text over the columns. A word that no column takes matches no row ("1=0").
WordFilter buildWordFilter(const QString& text, const std::vector<FilterColumn>& columns,
                           const WordFilterOptions& options = {});

// The condition with each parameter written in as a string literal in double quotes (inner ones doubled), as
// the report variable "FilterSQL" carries it to a report.
QString wordFilterText(const WordFilter& filter);

} // namespace vamo::table
