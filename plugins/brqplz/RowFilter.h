#pragma once
// The list's Filter on a lookup list read from a file: the SQL condition a list's filter is written as, applied to
// the rows of the list. What it reads:
//   condition  := term { OR term };  term := factor { AND factor };  factor := NOT factor | "(" condition ")" | test
//   test       := value ( "=" | "<>" | "!=" | "<" | "<=" | ">" | ">=" ) value
//               | value [NOT] LIKE value | value [NOT] STARTING [WITH] value | value [NOT] CONTAINING value
//               | value [NOT] IN "(" value { "," value } ")" | value IS [NOT] NULL
//   value      := column (a header name, also written as alias.COLUMN) | 'text' | "text" (dialect 1) | number
//               | UPPER "(" value ")"
// Words regardless of case. An empty field is NULL. Two numbers compare as numbers, anything else as text; LIKE
// takes "%" and "_"; CONTAINING ignores case. A condition the list cannot take (an unknown column, a form not
// listed above) is refused as a whole: no row is shown unfiltered.
#include "plugins/brqplz/Lookup.h"

#include <QString>
#include <memory>
#include <optional>

namespace vamo::lookup {

class RowFilter {
public:
    struct Node;

    // Nothing when the text cannot be read over the list's columns; an empty text accepts every row.
    static std::optional<RowFilter> parse(const QString& text, const LookupTable& table);
    bool accepts(const QStringList& row) const;

private:
    std::shared_ptr<const Node> root_;
};

// The list with only the rows the filter accepts (the header unchanged).
LookupTable filteredTable(const LookupTable& table, const RowFilter& filter);

} // namespace vamo::lookup
