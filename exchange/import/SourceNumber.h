#pragma once
// The one reading of a number out of an import source (a file's field, a table's column): every importer takes
// amounts, quantities and other numbers through it, so that a text that is no number is refused alike everywhere
// instead of being read as far as it looks like one.
#include <QString>
#include <optional>

namespace vamo::exchange::import {

// The number a source text writes, the blanks around it dropped: an optional sign, digits, an exponent, and a
// decimal point or comma. With both "." and "," the last one is the decimal separator and the other groups the
// integer digits by three; one of them alone is the decimal separator ("1.234" is 1.234), two or more of one of
// them alone are no number ("1.234.567"). Nothing when the text is empty, is no number in that form (a letter
// anywhere, "12a,50"), is not finite or lies beyond the limit of typed numbers (9.999.999.999.999,99).
std::optional<double> sourceNumber(const QString& text);

// True for a finite number beyond the limit of typed numbers ("1e300").
bool sourceNumberBeyondLimit(const QString& text);
// The words after a refused source text: "ist keine Zahl", or for a number beyond the limit that limit.
QString sourceNumberRefusal(const QString& text);

} // namespace vamo::exchange::import
