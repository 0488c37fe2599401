#pragma once
// The one reader of numbers typed by users (edits, grid cells, property sheets, imported values) in the
// process formats of BasisDefs().formats().
#include <QString>
#include <optional>

// The value of a typed number, or nothing when the text is no finite number.
// Blanks around the number are ignored and a sign may lead it. The digits before the decimal separator may be
// grouped in threes by the thousand separator ("1.234,50" is 1234.5, "1.234.567" is 1234567); a text without the
// decimal separator may use one point in its place ("12.5" is 12.5). An exponent may follow ("1,5e3" is 1500).
// Nothing for the empty text, a sign alone, letters, a second decimal separator ("1,2,3"), a thousand separator
// out of place, "nan", "inf" and numbers beyond the range of a double ("1e999").
std::optional<double> sTypedNumber(const QString& text);
