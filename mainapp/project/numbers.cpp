/*
 * Turns text into doubles, doubles into range-checked whole numbers, and doubles back into text.
 * leadingNumber gathers the characters that belong to a number into a clean string and has
 * from_chars convert it; finiteLeadingNumber runs it and then refuses infinite results and
 * non-finite words. The whole-number conversions round or cut first and share one range check. No
 * state is kept between calls.
 */
#include "mainapp/project/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

bool exponentNegative(const std::string &number) {
    return number.find("e-") != std::string::npos;
}

// A carriage return is not among them and so ends a number, while a line feed inside one is passed
// over.
bool skippable(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Hexadecimal and octal literals take the sign of the narrowest whole-number type that holds their digits.
double radixValue(std::uint64_t v) {
    // The cast through the unsigned type keeps the bit pattern: &HFFFF becomes -1, while &H10000
    // takes the 32-bit step and stays 65536.
    if (v <= 0xFFFF)
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
    if (v <= 0xFFFFFFFFull)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return static_cast<double>(v);
}

} // namespace

namespace {

// True when the text, after blanks, a sign and blanks, starts with the word of a non-finite value as the C
// library writes one ("inf", "infinity", "nan", in any case).
bool startsWithNonFiniteWord(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && skippable(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    while (i < text.size() && skippable(text[i]))
        ++i;
    // i never exceeds the text's size, so substr cannot throw; a shorter rest such as "in" matches
    // neither word.
    const std::string word = lowerText(text.substr(i, 3));
    return word == "inf" || word == "nan";
}

} // namespace

std::optional<double> finiteLeadingNumber(std::string_view text) {
    const double value = leadingNumber(text);
    // leadingNumber reads "inf" as 0, which is finite, so the word needs a test of its own.
    if (!std::isfinite(value) || startsWithNonFiniteWord(text))
        return std::nullopt;
    return value;
}

bool withinCoordinateBound(double value) {
    return std::abs(value) <= kMaxCoordinate;
}

bool isWholeCount(double value) {
    constexpr double kIntegerLimit = 9223372036854775808.0; // 2 to the 63
    // NaN fails the equality; infinity passes it and is stopped by the bound.
    return value == std::trunc(value) && std::abs(value) < kIntegerLimit;
}

bool resistivityUsable(double value) {
    return std::isfinite(value) && value != 0 && std::isfinite(1 / value);
}

double leadingNumber(std::string_view text) {
    // Gather the characters of the number, skipping blanks, tabs and line feeds.
    std::size_t i = 0;
    // Leaves i on the character it returns, so the caller must advance i to consume it. The
    // unsigned cast keeps bytes above 127 apart from the -1 that marks the end.
    auto next = [&]() -> int {
        while (i < text.size() && skippable(text[i]))
            ++i;
        return i < text.size() ? static_cast<unsigned char>(text[i]) : -1;
    };
    int c = next();
    if (c == '&') {
        ++i;
        int kind = next();
        int base = (kind == 'H' || kind == 'h') ? 16 : (kind == 'O' || kind == 'o') ? 8 : 0;
        if (base == 0)
            return 0;
        ++i;
        std::uint64_t v = 0;
        bool overflow = false;
        for (int d = next(); d >= 0; d = next()) {
            int digit = -1;
            if (d >= '0' && d <= '9')
                digit = d - '0';
            else if (base == 16 && d >= 'a' && d <= 'f')
                digit = d - 'a' + 10;
            else if (base == 16 && d >= 'A' && d <= 'F')
                digit = d - 'A' + 10;
            if (digit < 0 || digit >= base)
                break;
            // Tested before v grows: sixteen hexadecimal digits fit, because v is at most 2 to the
            // 60 minus 1 before the last of them; a seventeenth after a non-zero first digit sets
            // the flag.
            if (v > (std::numeric_limits<std::uint64_t>::max() >> 4))
                overflow = true;
            v = v * base + digit;
            ++i;
        }
        return overflow ? std::numeric_limits<double>::infinity() : radixValue(v);
    }
    std::string number;
    if (c == '+' || c == '-') {
        number.push_back(static_cast<char>(c));
        ++i;
        c = next();
    }
    bool digits = false;
    while (c >= '0' && c <= '9') {
        number.push_back(static_cast<char>(c));
        digits = true;
        ++i;
        c = next();
    }
    if (c == '.') {
        number.push_back('.');
        ++i;
        c = next();
        while (c >= '0' && c <= '9') {
            number.push_back(static_cast<char>(c));
            digits = true;
            ++i;
            c = next();
        }
    }
    if (!digits)
        return 0;
    if (c == 'e' || c == 'E' || c == 'd' || c == 'D') {
        // Kept apart until a digit follows, so "1e" reads 1; a "d" is rewritten as the "e" that
        // from_chars knows.
        std::string exponent = "e";
        ++i;
        c = next();
        if (c == '+' || c == '-') {
            exponent.push_back(static_cast<char>(c));
            ++i;
            c = next();
        }
        bool expDigits = false;
        while (c >= '0' && c <= '9') {
            if (exponent.size() < 12)
                exponent.push_back(static_cast<char>(c));
            expDigits = true;
            ++i;
            c = next();
        }
        if (expDigits)
            number += exponent;
    }
    // from_chars reads with '.' whatever the locale; it takes no '+' sign.
    const char *first = number.data(), *last = number.data() + number.size();
    if (*first == '+')
        ++first;
    double value = 0;
    const auto result = std::from_chars(first, last, value);
    // from_chars leaves value untouched here, so the exponent's sign tells the two cases apart:
    // "1e-400" gives 0 and "-1e400" negative infinity.
    if (result.ec == std::errc::result_out_of_range)
        return (*first == '-' ? -1 : 1) * (exponentNegative(number) ? 0.0 : HUGE_VAL);
    return value;
}

namespace {

template <class Int> Int checkedWhole(double whole, const char *what) {
    // Written as a negated test so that NaN, which fails both comparisons, is refused too.
    if (!(whole >= static_cast<double>(std::numeric_limits<Int>::min()) &&
          whole <= static_cast<double>(std::numeric_limits<Int>::max())))
        throw ConversionError(std::string("Overflow: the value does not fit a ") + what,
                              std::to_string(std::numeric_limits<Int>::min()) + " to " +
                                  std::to_string(std::numeric_limits<Int>::max()));
    return static_cast<Int>(whole);
}

} // namespace

// Rounding comes before the range check, so 32767.4 still fits.
std::int16_t toInt16(double value) {
    return checkedWhole<std::int16_t>(std::nearbyint(value), "16-bit number");
}
std::int32_t toInt32(double value) {
    return checkedWhole<std::int32_t>(std::nearbyint(value), "32-bit number");
}
std::int16_t truncToInt16(double value) {
    return checkedWhole<std::int16_t>(std::trunc(value), "16-bit number");
}

std::string numberText(double value) {
    if (value == 0 || std::isnan(value))
        return "0";
    char buffer[40];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    // Within a unit of the 15th digit of the largest double, rounding passes it and the text would read back
    // as infinite: such a value is written with as many digits as it takes to read back as itself.
    double back = 0;
    const auto read = std::from_chars(buffer, result.ptr, back);
    // DBL_MAX rounded to 15 digits is 1.79769313486232e308, which is out of range. Comparing with
    // 1 limits the rewrite to large values.
    if (std::isfinite(value) && std::abs(value) > 1 && (read.ec != std::errc() || !std::isfinite(back)))
        result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    for (char &c : text)
        if (c == 'e')
            c = 'E';
    return text;
}

std::string wholeNumberText(double value) {
    return numberText(std::trunc(value));
}

std::string lowerText(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The result points into the caller's text and lives no longer than it; LineParser::addLine
// subtracts pointers to get a token's position. A text of blanks alone gives a view without a data
// pointer, so that caller tests for empty first.
std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
