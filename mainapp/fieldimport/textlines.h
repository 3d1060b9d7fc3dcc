// The lines of a small instrument or table text file: 8-bit text, or UTF-16LE after FF FE (the low byte of
// each unit kept); a line ends at CR LF, CR or LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fieldimport {

// False when the file cannot be opened or read.
bool readTextLines(const std::string &path, std::vector<std::string> &lines);

// The whole token as a number: optional sign, digits with an optional '.' fraction, optional exponent, and
// nothing else. False for anything else, an empty token included.
bool wholeNumber(std::string_view token, double &value);

// The token's leading decimal number (optional sign, digits with an optional '.' fraction, optional exponent;
// what follows is ignored, and a token without one reads 0), when it is a finite number: false for a number
// beyond the double range and for the forms "inf" and "nan". A number too small for a double reads 0.
bool leadingFiniteNumber(std::string_view token, double &value);

} // namespace fieldimport
