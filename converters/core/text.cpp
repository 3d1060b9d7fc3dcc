/*
 * Splits lines into tokens, reads numbers from them and words the errors for values that do not
 * fit. A file's text passes from LineReader to ParseLine and on to FieldReader, which holds a
 * reference to the tokenizer and so sees whichever line was added last; its setLine must be called
 * for each line to keep messages right. readNumber is lenient and gives 0 for text that is no
 * number, so callers that must tell the two apart ask isWholeNumber first. Range errors start
 * without a place and gain the line and field in FieldReader.
 */
#include "converters/core/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace conv {

ParseLine::ParseLine() : separators_({',', ' ', '\t', '\r'}) {}

void ParseLine::addLine(std::string_view line) {
    // With no separators set the line is ignored, not taken as one token. deleteAllParseChars has
    // already dropped the old tokens, so number() stays 0 until a separator is added.
    if (separators_.empty())
        return;
    // Checked before the tokens are cleared, so a line that is too long leaves those of the
    // previous line in place.
    if (line.size() > kMaxChars)
        throw StepError("The line is longer than " + std::to_string(kMaxChars) + " characters.");
    tokens_.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSeparator(line[i]))
            ++i;
        // Separators at the end of the line stop here and add no empty token.
        if (i == line.size())
            break;
        std::size_t start = i;
        while (i < line.size() && !isSeparator(line[i]))
            ++i;
        // Tested before adding, so token 9999 is accepted and the next one throws.
        if (tokens_.size() == kMaxTokens)
            throw StepError("The line has more than " + std::to_string(kMaxTokens) + " tokens.");
        std::string_view token = line.substr(start, i - start);
        // Matters once the blank is no longer a separator: split at commas alone, "a, b c ,d"
        // gives "a", "b c" and "d".
        while (!token.empty() && token.front() == ' ')
            token.remove_prefix(1);
        while (!token.empty() && token.back() == ' ')
            token.remove_suffix(1);
        tokens_.emplace_back(token);
    }
}

const std::string &ParseLine::text(int position) const {
    // The function returns a reference, so the empty answer needs a string that outlives the call.
    // References to real tokens hold only until the tokens next change.
    static const std::string kNone;
    if (tokens_.empty())
        return kNone;
    if (position < 1)
        position = 1;
    if (position > number())
        position = number();
    return tokens_[static_cast<std::size_t>(position - 1)];
}

void ParseLine::deleteAllParseChars() {
    separators_.clear();
    tokens_.clear();
}

void ParseLine::addParseChar(char c) {
    // Separators beyond the limit are dropped without an error.
    if (separators_.size() < kMaxSeparators)
        separators_.push_back(c);
}

namespace {

// Plain character comparison keeps this independent of the locale and valid for negative char
// values.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads digits from i up to the first one that does not fit the radix: "&H1F" gives 1, then 1 * 16
// + 15 = 31, and "&O18" stops at the 8 and gives 1. Summing in a double avoids integer wraparound,
// though values above 2^53 may lose their low digits.
double readRadix(const std::string &s, std::size_t i, int radix) {
    double value = 0;
    for (; i < s.size(); ++i) {
        int d = -1;
        char c = s[i];
        if (isDigit(c))
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0 || d >= radix)
            break;
        value = value * radix + d;
    }
    return value;
}

} // namespace

std::string quotedField(const std::string &text) {
    std::string quoted = "\"";
    // append copies at most 40 characters and accepts shorter text; the dots of a cut field stand
    // inside the quotes.
    quoted.append(text, 0, 40);
    if (text.size() > 40)
        quoted += "...";
    quoted += '"';
    return quoted;
}

bool isWholeNumber(std::string_view text) {
    std::size_t i = text.find_first_not_of(" \t");
    std::size_t end = text.find_last_not_of(" \t");
    // Must come before ++end, which would wrap npos round to 0 for blank text.
    if (i == std::string_view::npos)
        return false;
    ++end;
    if (text[i] == '+' || text[i] == '-')
        ++i;
    const std::size_t integerStart = i;
    while (i < end && isDigit(text[i]))
        ++i;
    const std::size_t integerDigits = i - integerStart;
    // A single 0 passes, as in "0.5", while "00000" and "007" are refused.
    if (integerDigits > 1 && text[integerStart] == '0')
        return false;
    std::size_t fractionDigits = 0;
    if (i < end && text[i] == '.') {
        ++i;
        const std::size_t fractionStart = i;
        while (i < end && isDigit(text[i]))
            ++i;
        fractionDigits = i - fractionStart;
    }
    // Digits on one side of the point are enough: "5." and ".5" pass, "." and "+" do not.
    if (integerDigits + fractionDigits == 0)
        return false;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-'))
            ++i;
        const std::size_t exponentStart = i;
        while (i < end && isDigit(text[i]))
            ++i;
        // Stricter than readNumber, which takes "1e+" as 1. The D exponent that readNumber accepts
        // is refused here as well.
        if (i == exponentStart)
            return false;
    }
    // Anything left over refuses the text: "1.2#4X9E-01" stops at the '#'.
    return i == end;
}

double readNumber(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    // Blanks inside the number vanish too, so "1 234" reads as 1234.
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n')
            s.push_back(c);
    if (s.size() >= 2 && s[0] == '&') {
        char kind = s[1];
        if (kind == 'H' || kind == 'h')
            return readRadix(s, 2, 16);
        if (kind == 'O' || kind == 'o')
            return readRadix(s, 2, 8);
        return 0;
    }
    // Normalise into "[-]digits[.digits][e[-]digits]" for from_chars.
    std::string number;
    std::size_t i = 0;
    // A plus sign is dropped because from_chars does not accept one.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-')
            number.push_back('-');
        ++i;
    }
    int mantissaDigits = 0;
    int magnitude = 0; // position of the leading significant digit: 10^magnitude
    bool significant = false;
    int integerDigits = 0, leadingFractionZeros = 0;
    while (i < s.size() && isDigit(s[i])) {
        // Leading zeros are copied but not counted: "00120" has three integer digits, which gives
        // magnitude 2.
        if (s[i] != '0' || significant) {
            significant = true;
            ++integerDigits;
        }
        number.push_back(s[i++]);
        ++mantissaDigits;
    }
    if (i < s.size() && s[i] == '.') {
        number.push_back('.');
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            if (!significant) {
                if (s[i] == '0')
                    ++leadingFractionZeros;
                else
                    significant = true;
            }
            number.push_back(s[i++]);
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return 0;
    long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        std::size_t j = i + 1;
        bool negative = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            negative = s[j++] == '-';
        // An exponent mark without digits is left out, so "5e+" reads as 5.
        if (j < s.size() && isDigit(s[j])) {
            while (j < s.size() && isDigit(s[j])) {
                // Stops the exponent growing before a long could overflow; by then it is far
                // outside what a double holds.
                if (exponent < 100000)
                    exponent = exponent * 10 + (s[j] - '0');
                ++j;
            }
            if (negative)
                exponent = -exponent;
            number += 'e' + std::to_string(exponent);
        }
    }
    // Zero stays zero whatever its exponent, so "0e999" is no overflow; "-0" also comes back as
    // plain 0.
    if (!significant)
        return 0;
    // ".0045" has two zeros after the point and gives -3, as in 4.5 times 10^-3.
    magnitude = integerDigits > 0 ? integerDigits - 1 : -(leadingFractionZeros + 1);
    double value = 0;
    auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    // from_chars reports too large and too small alike, so the decimal position decides: "1e400"
    // gives 0 + 400 and throws, "1e-400" gives -400 and reads as 0.
    if (result.ec == std::errc::result_out_of_range) {
        if (magnitude + exponent > 0)
            throw RangeError(doubleRange());
        return 0;
    }
    if (result.ec != std::errc())
        return 0;
    return value;
}

namespace {

template <typename Int> Int roundInto(double value) {
    double r = std::nearbyint(value);
    // The range is tested on the rounded value, so 2147483647.4 still fits 32 bits. The negated
    // form also catches NaN, and the test must precede the cast, which is undefined for a value
    // that does not fit.
    if (!(r >= static_cast<double>(std::numeric_limits<Int>::min()) &&
          r <= static_cast<double>(std::numeric_limits<Int>::max())))
        throw RangeError("the " + std::to_string(std::numeric_limits<Int>::digits + 1) +
                         "-bit whole numbers (" + std::to_string(std::numeric_limits<Int>::min()) + " to " +
                         std::to_string(std::numeric_limits<Int>::max()) + ")");
    return static_cast<Int>(r);
}

} // namespace

std::int32_t roundToInt32(double value) {
    return roundInto<std::int32_t>(value);
}
std::int16_t roundToInt16(double value) {
    return roundInto<std::int16_t>(value);
}

std::string doubleRange() {
    return "the range of a number (magnitudes up to " + formatGeneral(std::numeric_limits<double>::max()) +
           ")";
}

StepError overflowAt(const std::string &place, const std::string &what, const RangeError &overflow) {
    return StepError(place + ": " + what + " overflows " + overflow.range() + ".");
}

std::string FieldReader::place() const {
    return "Line " + std::to_string(line_) + " of " + file_;
}

std::string FieldReader::field(int position, std::string_view name) const {
    // Clamped as text() clamps, so the number shown belongs to the token quoted: position 24 of a
    // 21-field line is named field 21. The inner max keeps the bounds valid for a line without
    // tokens.
    const int shown = std::clamp(position, 1, std::max(fields_.number(), 1));
    std::string text = "field " + std::to_string(shown);
    if (!name.empty())
        text += " (" + std::string(name) + ")";
    return text + " \"" + fields_.text(position) + "\"";
}

double FieldReader::number(int position, std::string_view name) const {
    try {
        return readNumber(fields_.text(position));
    } catch (const RangeError &overflow) {
        throw overflowAt(place(), field(position, name), overflow);
    }
}

std::int32_t FieldReader::int32(int position, std::string_view name) const {
    // Stands outside the try because number() has already given its own overflow a line and field;
    // only the rounding can still throw a bare RangeError.
    const double value = number(position, name);
    try {
        return roundToInt32(value);
    } catch (const RangeError &overflow) {
        throw overflowAt(place(), field(position, name), overflow);
    }
}

std::int16_t FieldReader::int16(int position, std::string_view name) const {
    const double value = number(position, name);
    try {
        return roundToInt16(value);
    } catch (const RangeError &overflow) {
        throw overflowAt(place(), field(position, name), overflow);
    }
}

double FieldReader::finite(double value, const std::string &what) const {
    // Two finite fields can multiply to infinity, which no check on a single field would notice.
    // NaN is refused too.
    if (!std::isfinite(value))
        throw overflowAt(place(), what, RangeError(doubleRange()));
    return value;
}

// Binary mode leaves line ends untouched, so next() sees each CR and LF itself.
LineReader::LineReader(const std::string &path) : in_(path, std::ios::binary), path_(path) {
    if (!in_)
        throw StepError("File not found: " + path);
}

// Works on the stream buffer directly, so the end shows in the return value and not in the flags
// of in_. The line is emptied even when false is returned.
bool LineReader::next(std::string &line) {
    line.clear();
    std::streambuf *buf = in_.rdbuf();
    int c = buf->sbumpc();
    if (c == std::char_traits<char>::eof())
        return false;
    while (c != std::char_traits<char>::eof()) {
        if (c == '\n')
            return true;
        if (c == '\r') {
            // Only peeks at the next character, so after a lone CR the first character of the
            // following line is kept.
            if (buf->sgetc() == '\n')
                buf->sbumpc();
            return true;
        }
        line.push_back(static_cast<char>(c));
        c = buf->sbumpc();
    }
    // The file ended without a line break; the text gathered so far still counts as a line, so
    // "a\nb" gives two.
    return true;
}

void LineReader::nextRequired(std::string &line) {
    if (!next(line))
        throw StepError("Input past end of file");
}

// Counts with the same reader that later reads the lines, so both agree on what ends a line.
std::size_t countLines(const std::string &path) {
    LineReader reader(path);
    std::string line;
    std::size_t n = 0;
    while (reader.next(line))
        ++n;
    return n;
}

std::string fileNameOf(const std::string &path) {
    std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Tries 1 to 14 digits until the text reads back as the same double, and settles for 15 if none
// does. 0.1 needs one digit; 0.1 + 0.2 reaches 15 and prints as 0.3, since %g drops trailing
// zeros.
std::string formatGeneral(double value) {
    char buffer[40];
    int precision = 1;
    for (; precision < 15; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        double back = 0;
        std::from_chars(buffer, buffer + std::char_traits<char>::length(buffer), back);
        if (back == value)
            break;
    }
    // Whole digits are written out rather than as an exponent (10, not 1e+01) up to 15 of them.
    const double magnitude = std::fabs(value);
    // 1500 reads back from two digits as 1.5e+03; log10 gives 3, so the precision rises to 4 and
    // "1500" is written. From 1e15 on the exponent form stays.
    if (magnitude >= 1 && magnitude < 1e15)
        precision = std::max(precision, static_cast<int>(std::floor(std::log10(magnitude))) + 1);
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
    return buffer;
}

} // namespace conv
