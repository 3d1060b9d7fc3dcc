// Number texts of the sequence designer: reading numbers as the designer reads them, writing them in its
// forms, the line tokenizer and the field helpers that split typed lists and file rows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarvo::seq {

// The leading number of a text: blanks and TABs are ignored, the point is the decimal separator, an optional
// sign and exponent (E or D) are taken; 0 when the text does not begin with a number.
double readNumber(std::string_view text);

// Round to the nearest integer, halves to the even neighbour, with the 16-bit or 32-bit range checked
// (Overflow raised outside it).
int16_t toInteger(double value);
int32_t toLong(double value);
// Round a double to single precision, raising Overflow outside the single range.
float toSingle(double value);
double roundHalfEven(double value);

// A whole number with a sign position: " 12" or "-3".
std::string strForm(long value);
// The same followed by one blank: " 12 ".
std::string padded(long value);
// A whole number without the sign position: "12" or "-3".
std::string bareForm(long value);
// A real as the shortest decimal text of up to `digits` significant digits, without a zero before the point,
// with a sign position (" .5", "-47", " 1E+20").
std::string strReal(double value, int digits = 15);
// Fixed-point text with at least minDecimals and at most maxDecimals decimals, no thousands separator.
std::string formatFixed(double value, int minDecimals, int maxDecimals);
// Blanks trimmed at both ends (TABs are kept).
std::string trimBlanks(std::string_view text);

// The line tokenizer: separators ",", blank, TAB and CR by default; runs of separators are one boundary.
class ParseLine {
public:
    ParseLine();
    // Adds one more separator; refused beyond 255.
    bool addParseChar(char c);
    void addLine(std::string_view line);
    int number() const { return static_cast<int>(tokens_.size()); }
    int index() const { return index_; }
    // Counted from 1; clamped to 1..number().
    void setIndex(int index);
    // The current token, trimmed; "" when the line holds none.
    std::string text() const;

private:
    std::string separators_;
    std::vector<std::string> tokens_;
    int index_ = 1;
};

// Field helpers of typed lists and file rows. With an empty separator the separator is chosen from the text:
// ";" when it holds one, else TAB, else the character 0, else a blank.
char chooseSeparator(std::string_view text, std::string_view separator);
std::vector<std::string> splitFields(std::string_view text, std::string_view separator);
// The number of fields of the text; raises Overflow past 32767.
int16_t countNumbers(std::string_view text, std::string_view separator = {});
// The number at the start of field n (from 1); 0 when the text has no field n.
double readNthNumber(std::string_view text, std::string_view separator, int n);
// Field n (from 1) without its blanks; empty when the text has no field n, "0" when the text is blank.
std::string readNthString(std::string_view text, std::string_view separator, int n);

// Typed lists: element 0 holds the count, then the values. An empty vector is a list never parsed.
using IntList = std::vector<int16_t>;
using SngList = std::vector<float>;

// Parses "1 2 3", "1;;3", "s:e" or "s:st:e" into a list; a failing text raises the
// conversion's run-time error and leaves the list as it stood when the conversion failed (a range:
// unchanged).
void stringToIntArray(std::string_view text, IntList &list);
// The same for single-precision values.
void stringToFloatArray(std::string_view text, SngList &list);

} // namespace quarvo::seq
