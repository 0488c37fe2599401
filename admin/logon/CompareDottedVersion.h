#pragma once
// Comparison of dotted program versions ("3.2.1.5").
#include <QString>

// Splits both texts at "." into their first four fields (major, minor, release, build), reads each field with the
// tolerant integer conversion (empty or non-numeric gives 0, a valid leading part counts) and compares them in
// order. 0 when all four are equal, 1 when a is greater at the first difference, -1 when it is smaller.
int CompareDottedVersion(const QString& a, const QString& b);
