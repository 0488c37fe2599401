#pragma once
// The conditions and the ORDER BY of the window selects of the paged table, as pure text builders.
//
// A window is ordered by its order keys. Firebird sorts NULL before every value in ascending order and after every
// value in descending order, so NULL is the smallest value of a key in both cases; the boundary conditions below
// follow that, and a boundary value that is NULL gives "IS NULL" / "IS NOT NULL" terms instead of a comparison
// (the text therefore depends on which boundary values are NULL). Every value is a bound parameter: the boundary
// row's as ":P$O$<field>", a locate position's as ":L$O$<field>".
//
// A boundary condition over several keys is the disjunction "k0 after v0, or k0 = v0 and k1 after v1, or ...". It
// is preceded by the redundant bound "k0 at or after v0", so that Firebird finds a lower bound of the first key
// for its index (it finds none in a pure OR chain).
#include "framework/data/DataTypes.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace vamo::table {

struct OrderKey {
    QString field;      // the field (output column) name, upper-cased
    QString expression; // what the WHERE clause compares (a qualified column, an expression); the field when empty
    bool descending = false;
    bool hidden = false; // a tie-breaker the table added after the select's own keys

    QString expr() const { return expression.isEmpty() ? field : expression; }
};

// The order keys of an ORDER BY text (";" or "," separated; "NAME1 DESC", "2"): each item names a field (as given
// or after a qualifier "a.") or a column number from 1 to the field count. Anything else (an expression, NULLS
// FIRST, COLLATE) answers nothing: the table then has no order keys. `fields` are the upper-cased field names in
// column order.
std::vector<OrderKey> parseOrderKeys(const QString& orderBy, const QStringList& fields);

// "A, B desc"; with `reverse` every direction swapped.
QString orderByText(const std::vector<OrderKey>& keys, bool reverse);

enum class Boundary {
    After,     // strictly after the values in window order (NEXTRECORD)
    AtOrAfter, // at or after (LOCATERECORD, SKIP)
    Before,    // strictly before (PRIORRECORD)
};

// The boundary condition; `nulls[i]` tells whether the i-th value is NULL, `prefix` is "P$O$" or "L$O$". Answers
// "1 = 0" when no row can lie beyond the boundary, an empty text when every row does.
QString boundaryCondition(const std::vector<OrderKey>& keys, const std::vector<bool>& nulls, Boundary boundary,
                          const QString& prefix);

// LOCATEEQ: the conjunction of the keys' equalities with the locate values (":L$O$<field>"), by the options.
QString equalCondition(const std::vector<OrderKey>& keys, const std::vector<bool>& nulls, TLocateOptions options);

// SATZARTEN: "NAME = :NAME" for each name, joined by " and ".
QString satzartenCondition(const QStringList& names);

// The parameter name of a field's boundary or locate value.
inline QString boundaryParam(const QString& prefix, const QString& field) { return prefix + field.toUpper(); }

} // namespace vamo::table
