// Number texts of the 3D pseudo-plot: display patterns ("####0.##") and the number style that puts a blank
// before a number that is not negative.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace view3d {

// A value written with a display pattern: each '0' is a digit always written, each '#' a digit written only
// when significant; the value is rounded to as many decimals as the pattern has after its point, and the
// point is written even when no decimal digit follows (2 with "####0.##" is "2."). A pattern without a point
// writes a whole number. Non-finite values are written as "0".
std::string patternText(double value, std::string_view pattern);

// " 25" for 25, "-3" for -3.
std::string styledNumber(std::int64_t value);

// The nearest whole number, halves to the even neighbour.
double nearestEven(double value);

} // namespace view3d
