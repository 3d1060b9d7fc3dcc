// Number texts of the quality-control tables, labels and files. They never depend on the user's locale:
// whatever is written with a decimal point is written with '.', so that it reads back the same everywhere.
#pragma once

#include <string>

namespace qc {

// The value rounded to `decimals` places (halves to the even neighbour).
double roundHalfEven(double value, int decimals);
// Exactly `decimals` digits after the point and at least one before it ("0.000000", "0.0", "0.00").
std::string fixedText(double value, int decimals);
// The value rounded to `decimals` places, in its shortest form (no trailing zeros, no point when whole).
std::string roundedText(double value, int decimals);
// At most `digits` significant digits, in the shortest general form ("-12.7493", "1.23457E-05"): a value as
// a user reads it in a range box.
std::string significantText(double value, int digits);
// A plain decimal integer.
std::string intText(long long value);

} // namespace qc
