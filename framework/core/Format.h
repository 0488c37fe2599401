#pragma once
// Formatting of texts with printf-like directives, as every translated text with arguments uses it:
//   %[index:][-][width][.precision]type
// index, width and precision are decimal numbers or "*" (taken from the next argument, which must be an
// integer). After an index the following directives go on with the argument after it.
//   d  integer; precision is the minimum number of digits, zero-padded ("%.02d" of 7 gives "07")
//   u  integer read as unsigned
//   e  scientific "-d.ddd...E+ddd"; precision = significant digits (default 15)
//   f  fixed "-ddd,dd"; precision = decimals (default 2)
//   g  the shorter of fixed and scientific, trailing zeros removed; precision = significant digits (default 15)
//   n  as f with thousand separators
//   m  currency amount: as n with the currency decimals by default, followed by a blank and the currency sign
//   p  pointer, upper-case hexadecimal digits
//   s  text; precision is the maximum number of characters
//   x  integer in upper-case hexadecimal; precision is the minimum number of digits
// The type letters may be written in either case; "%%" is a percent sign. Width pads with blanks on the left,
// or on the right after "-". Numbers use the separators of BasisDefs().formats().
// A directive that does not fit its argument, an unknown directive, a lone "%" at the end and too few
// arguments throw EFormatError; surplus arguments are ignored.
#include <QString>
#include <QVariant>

QString sFormat(const QString& format, const QVariantList& args);
