#pragma once
// The Filter text of a data set: comparisons joined by "and", "or", "not" and parentheses.
//   Name = 'Mei*'   Betrag >= 12.5   [Name with blanks] < 3   Datum >= '01.01.2024'   Name = NULL   Kz = true
// Number constants are written with "."; text constants are read in the process formats (decimal comma, dates).
// Operators: = <> != < > <= >=. A text constant ending in "*" compared with = or <> matches every value that
// begins with the text before it (unless foNoPartialCompare). With foCaseInsensitive text comparisons ignore
// case. A comparison with an empty field is false except "= NULL". Keywords are case-insensitive.
#include "framework/data/DataTypes.h"

#include <QString>
#include <memory>
#include <vector>

class TDataSet;
class TField;

class TFilterExpression {
public:
    // Parses the text; raises EDatabaseError for a syntax error.
    explicit TFilterExpression(const QString& text);
    ~TFilterExpression();

    // Resolves the field names; raises EDatabaseError for a name the data set does not have.
    void Bind(const TDataSet& dataSet);
    // Evaluates against the fields' current values (the data set's active record).
    bool Evaluate(TFilterOptions options) const;

    struct Node;

private:
    std::unique_ptr<Node> root_;
};
