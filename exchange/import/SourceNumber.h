#pragma once
// The one reading of a number out of an import source (a file's field, a table's column): every importer takes
// amounts, quantities and other numbers through it, so that a text that is no number is refused alike everywhere
// instead of being read as far as it looks like one.
#include <QString>
#include <optional>

namespace vamo::exchange::import {

// The number a source text writes, the blanks around it dropped: an optional sign, digits, an exponent, and a
// decimal point or comma. With both "." and "," the last one is the decimal separator and the other groups the
// integer digits by three; two or more of one of them only group the integer digits ("1.234.567"). Nothing when
// the text is empty, is no number in that form (a letter anywhere, "12a,50") or is not finite.
std::optional<double> sourceNumber(const QString& text);

} // namespace vamo::exchange::import
