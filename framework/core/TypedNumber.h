#pragma once
// The one reader of numbers typed by users (edits, grid cells, property sheets, imported values) in the
// process formats of BasisDefs().formats().
#include <QString>
#include <optional>

// The largest magnitude of a typed or imported number: amounts, quantities and prices alike are stored as double
// precision (BRQ_FLOAT) and summed over a client's whole lifetime (balances, plan lists, the engine's sums). Thirteen
// digits before the decimal separator and two after it are the fifteen significant digits a double keeps exact, and
// the widest number column of the interface files (a quantity of 13 digits) fits: 9.999.999.999.999,99. Sums of
// such values stay far from the overflow of a double. Numbers of keys (cost centres, cost types) lie below it.
inline constexpr double kTypedNumberLimit = 9999999999999.99;

// The value of a typed number, or nothing when the text is no finite number within the limit.
// Blanks around the number are ignored and a sign may lead it. The digits before the decimal separator may be
// grouped in threes by the thousand separator ("1.234,50" is 1234.5, "1.234.567,00" is 1234567); a text without
// the decimal separator may use one point in its place ("12.5" is 12.5, "1.234" is 1.234), so such a text holds no
// grouping ("1.234.567" is refused). An exponent may follow ("1,5e3" is 1500).
// Nothing for the empty text, a sign alone, letters, a second decimal separator ("1,2,3"), a thousand separator
// out of place, "nan", "inf", numbers beyond the range of a double ("1e999") and beyond the limit ("1e300").
std::optional<double> sTypedNumber(const QString& text);

// True for a finite value within the limit of typed and imported numbers.
bool sNumberWithinLimit(double value);

// Why a text is refused as a number, as the words after the refusal ("'1e300' ist kein gültiger Gleitkommawert"):
// the limit for a number beyond it, the reading of the point for points without the decimal separator, else empty.
QString sTypedNumberRefusalReason(const QString& text);
