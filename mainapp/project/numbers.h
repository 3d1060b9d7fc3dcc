// Number reading and number text as the main program uses them in every reader, grid and writer.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// A value that does not fit the whole-number field it is converted to. Readers catch it and report it as an
// error of their own.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The leading number of a text: blanks, tabs and line feeds are skipped wherever they stand; optional sign,
// digits, a '.' fraction and an exponent (E or D); "&H" and "&O" read hexadecimal and octal whole numbers.
// Reading stops at the first character that cannot continue the number; a text that starts with no number
// reads 0. Never fails and never depends on the locale.
double leadingNumber(std::string_view text);

// Rounded to the nearest whole number, halves to the even neighbour; throws ConversionError outside the
// range.
std::int16_t toInt16(double value);
std::int32_t toInt32(double value);
// Cut toward zero; throws ConversionError outside the range.
std::int16_t truncToInt16(double value);

// The shortest decimal text of a value with at most 15 significant digits: '.' as decimal point, a leading 0,
// no trailing zeros, no point for whole values, exponent form (1E-07, 1.5E+20) below 1e-4 and from 1e15.
std::string numberText(double value);
// The number text of the value cut toward zero.
std::string wholeNumberText(double value);

// Lower-cased copy (ASCII letters only, as tags are compared).
std::string lowerText(std::string_view text);
// Blanks removed at both ends (only blanks, as the tokenizer trims).
std::string_view trimBlanks(std::string_view text);
