// Text reading shared by every reader of the converters: the line tokenizer, the leading-number rule,
// rounding into integer fields and a line reader that accepts CR LF, LF and lone CR line ends.
#pragma once

#include "converters/core/report.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace conv {

// A run-time failure inside a step: the step turns it into its failure status. source names the
// procedure that met it; what() is the description.
class StepError : public std::runtime_error {
public:
    explicit StepError(const std::string &description, std::string source = {})
        : std::runtime_error(description), source_(std::move(source)) {}
    const std::string &source() const { return source_; }

private:
    std::string source_;
};

// A number beyond the range of what it is read into. what() is "Overflow"; range() names that range, for
// the refusal that names the file's line and the field (overflowAt).
class RangeError : public StepError {
public:
    explicit RangeError(std::string range) : StepError("Overflow"), range_(std::move(range)) {}
    const std::string &range() const { return range_; }

private:
    std::string range_;
};

// The range of a double, as a RangeError names it: "the range of a number (magnitudes up to
// 1.79769313486232e+308)".
std::string doubleRange();

// The refusal of a value beyond its range, by where it was read: place + ": " + what + " overflows " + the
// range + ".", for example "Line 12 of the STG file: field 1 \"2147483648\" overflows the 32-bit whole
// numbers (-2147483648 to 2147483647)."
StepError overflowAt(const std::string &place, const std::string &what, const RangeError &overflow);

// Records a step's failure in the report; answers the step's failure.
inline StepStatus reportFailure(Report &report, const std::string &source, const std::exception &e) {
    report.source = source;
    report.description = e.what();
    return StepStatus::Failed;
}

// Splits a line into tokens at its separator characters. A run of separators is one break and
// separators at either end make no token, so no token is empty. Positions count from 1 and are clamped
// into 1..number(): asking beyond the last token gives the last one.
class ParseLine {
public:
    static constexpr std::size_t kMaxTokens = 9999;
    static constexpr std::size_t kMaxChars = 32767;
    static constexpr std::size_t kMaxSeparators = 255;

    ParseLine(); // comma, blank, tab, carriage return

    // Throws StepError for a line of more than kMaxTokens tokens or kMaxChars characters.
    void addLine(std::string_view line);
    int number() const { return static_cast<int>(tokens_.size()); }
    // The token at the clamped position, trimmed of blanks; empty when the line has no token.
    const std::string &text(int position) const;

    void deleteAllParseChars();
    void addParseChar(char c);

private:
    std::string separators_;
    std::vector<std::string> tokens_;
    bool isSeparator(char c) const { return separators_.find(c) != std::string::npos; }
};

// The longest leading number of the text: blanks, tabs and line feeds anywhere are skipped; optional
// sign, digits, '.' as the decimal point whatever the locale, optional exponent; "&H" and "&O" start a
// hexadecimal or octal number. A text that does not begin with a number reads 0. A value beyond the
// range of a double throws RangeError.
double readNumber(std::string_view text);

// Whether the whole text (blanks at either end aside) is one decimal number: optional sign, digits with
// an optional '.' fraction, optional exponent. An integer part of several digits that starts with 0 is
// refused too: it is what a decimal comma leaves behind ("0,00000E+00" splits into "0" and "00000E+00").
bool isWholeNumber(std::string_view text);

// A field as a refusal quotes it: in double quotes, cut after 40 characters.
std::string quotedField(const std::string &text);

// Nearest integer, halves to the even neighbour; a value outside the field's width throws RangeError.
std::int32_t roundToInt32(double value);
std::int16_t roundToInt16(double value);

// The fields of a file's current line (the tokens of `fields`) read as numbers. A number beyond the range of
// what it is read into throws the refusal of overflowAt, which names the line and the field.
class FieldReader {
public:
    // file: how a refusal names the file ("the STG file", "the sequence file " + its path).
    FieldReader(const ParseLine &fields, std::string file) : fields_(fields), file_(std::move(file)) {}
    void setLine(std::size_t line) { line_ = line; }
    // "Line 12 of the STG file"
    std::string place() const;

    // The field at the position (clamped as ParseLine clamps it); name, when given, is its column's name.
    double number(int position, std::string_view name = {}) const;
    std::int32_t int32(int position, std::string_view name = {}) const;
    std::int16_t int16(int position, std::string_view name = {}) const;
    // A value computed from fields of the line, refused when not finite; what names it ("the voltage,
    // field 5 times field 7").
    double finite(double value, const std::string &what) const;

private:
    std::string field(int position, std::string_view name) const;

    const ParseLine &fields_;
    std::string file_;
    std::size_t line_ = 0;
};

// Reads a text file line by line; a line ends at CR LF, LF or a lone CR.
class LineReader {
public:
    // Throws StepError when the file cannot be opened.
    explicit LineReader(const std::string &path);
    bool next(std::string &line);
    // The next line; throws StepError at the end of the file.
    void nextRequired(std::string &line);

private:
    std::ifstream in_;
    std::string path_;
};

// Number of lines of the file (a line break at the very end starts no further line).
std::size_t countLines(const std::string &path);

// The file's name without its folder (after the last '/' or '\'), the whole path when it has none.
std::string fileNameOf(const std::string &path);

// Writes a double in the general number format: shortest form, at most 15 significant digits.
std::string formatGeneral(double value);

} // namespace conv
