// Number reading and number text as the main program uses them in every reader, grid and writer.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

// A value that does not fit the whole-number field it is converted to. Readers catch it and report it as an
// error of their own, naming the field and its line with the bound the value broke.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const std::string &what, std::string range = {})
        : std::runtime_error(what), range_(std::move(range)) {}
    // The values the field holds, "-32768 to 32767"; empty when the thrower named none.
    const std::string &range() const { return range_; }

private:
    std::string range_;
};

// The leading number of a text: blanks, tabs and line feeds are skipped wherever they stand; optional sign,
// digits, a '.' fraction and an exponent (E or D); "&H" and "&O" read hexadecimal and octal whole numbers.
// Reading stops at the first character that cannot continue the number; a text that starts with no number
// reads 0. Never fails and never depends on the locale.
double leadingNumber(std::string_view text);

// The leading number as leadingNumber reads it when it is a finite number; nothing when the text holds a
// value beyond the double range ("1e400", an "&H" number of more than 64 bits) or starts, after blanks and a
// sign, with "inf" or "nan". Readers of files and answers take their number fields through it, so that no
// infinite or non-number value enters a project. Text that starts with no number still reads 0.
std::optional<double> finiteLeadingNumber(std::string_view text);

// The physical bound of coordinates and elevations read from outside, in metres: beyond it the mesh and
// the geometric factors lose every digit of the survey's own extent.
constexpr double kMaxCoordinate = 1e7;
// True for a finite value within kMaxCoordinate of 0.
bool withinCoordinateBound(double value);
// True for a whole number within the signed 64-bit range: the values the engine takes for a count, a
// column, a code or a flag (it refuses 400.9 and 1e308 rather than cut them).
bool isWholeCount(double value);
// True when a resistivity has a finite, non-zero conductivity (1 / value): 0, infinite values and values
// so small that their reciprocal overflows (1e-320) are no resistivity.
bool resistivityUsable(double value);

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
