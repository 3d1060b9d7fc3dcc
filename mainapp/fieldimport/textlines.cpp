/*
 * Splits a text file into lines and reads numbers from tokens in two degrees of strictness. The
 * line reader loads the whole file, narrows UTF-16LE to single bytes and then cuts at the line
 * ends. One number function accepts a token only as a whole; the other takes the number a token
 * starts with and reads 0 where there is none. Both rely on std::from_chars, so the decimal point
 * does not depend on the locale.
 */
#include "mainapp/fieldimport/textlines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string_view>

namespace fieldimport {

// On failure lines is left empty, whatever it held before.
bool readTextLines(const std::string &path, std::vector<std::string> &lines) {
    lines.clear();
    // Binary mode hands CR and LF over unchanged, so the loop below alone decides where lines end.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::string narrow;
        narrow.reserve(bytes.size() / 2);
        // Starts after the two marker bytes; an odd byte at the end is dropped.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            narrow.push_back(bytes[i]);
        bytes.swap(narrow);
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        // Empty lines are kept, so index + 1 stays the line number in the file, which the readers
        // report.
        lines.emplace_back(bytes, start, i - start);
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Only a last line without a line end is added here: "a\n" gives one line, not two.
    if (start < bytes.size())
        lines.emplace_back(bytes, start, std::string::npos);
    return true;
}

// The value may be written even when the result is false: "12m" stores 12 and is refused for its
// rest. Use it only after true.
bool wholeNumber(std::string_view token, double &value) {
    if (!token.empty() && token.front() == '+')
        token.remove_prefix(1);
    if (token.empty() || token.front() == '+')
        return false;
    // Looks past a minus sign; a lone "-" stays as it is and is refused.
    const char c = token.front() == '-' && token.size() > 1 ? token[1] : token.front();
    if (!(c >= '0' && c <= '9') && c != '.')
        return false; // no "inf", "nan" or hexadecimal forms
    const auto [end, error] =
        std::from_chars(token.data(), token.data() + token.size(), value, std::chars_format::general);
    return error == std::errc() && end == token.data() + token.size() && std::isfinite(value);
}

bool leadingFiniteNumber(std::string_view token, double &value) {
    value = 0;
    std::size_t at = 0;
    const bool negative = at < token.size() && token[at] == '-';
    if (at < token.size() && (token[at] == '-' || token[at] == '+'))
        ++at;
    // Setting bit 0x20 lowers ASCII letters, so "INF" matches too. Without prefix the word must
    // end the token: "info" is no match and reads 0.
    auto is = [&](const char *word, bool prefix) {
        std::size_t i = 0;
        for (; word[i]; ++i)
            if (at + i >= token.size() || (token[at + i] | 0x20) != word[i])
                return false;
        return prefix || at + i == token.size();
    };
    if (is("inf", /*prefix=*/false) || is("infinity", /*prefix=*/false) || is("nan", /*prefix=*/false) ||
        is("nan(", /*prefix=*/true))
        return false;
    auto isDigit = [&](std::size_t i) { return i < token.size() && token[i] >= '0' && token[i] <= '9'; };
    const std::size_t start = at;
    int digits = 0, scale = 0; // significant digits before the point, or minus the zeros after it
    bool significant = false;
    for (; isDigit(at); ++at, ++digits)
        if (token[at] != '0')
            significant = true;
    // Leading zeros do not count: "00120.5" has 3 integer digits, while "0.0012" has none and a
    // scale of -2.
    int integerDigits = 0;
    {
        std::size_t i = start;
        while (i < at && token[i] == '0')
            ++i;
        integerDigits = static_cast<int>(at - i);
    }
    if (at < token.size() && token[at] == '.') {
        ++at;
        for (; isDigit(at); ++at, ++digits) {
            if (!significant && token[at] == '0')
                --scale;
            else
                significant = true;
        }
    }
    if (digits == 0)
        return true; // no leading number: 0
    // An exponent counts only if digits follow the e, so "3em" reads 3.
    std::size_t end = at;
    long exponent = 0;
    if (at < token.size() && (token[at] | 0x20) == 'e') {
        std::size_t e = at + 1;
        const bool minus = e < token.size() && token[e] == '-';
        if (e < token.size() && (token[e] == '-' || token[e] == '+'))
            ++e;
        if (isDigit(e)) {
            // The cap keeps a long run of exponent digits from overflowing.
            for (; isDigit(e); ++e)
                exponent = std::min(exponent * 10 + (token[e] - '0'), 100000L);
            if (minus)
                exponent = -exponent;
            end = e;
        }
    }
    // Starts after the sign because from_chars takes no '+'; a minus is applied at the end.
    const auto [stop, error] =
        std::from_chars(token.data() + start, token.data() + end, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Too large, or too small to be told from 0.
        value = 0;
        // The error is the same for both directions, so the decimal magnitude decides: "1e400"
        // gives 1 + 400 and is refused, "1e-400" gives 1 - 400 and reads 0.
        return (integerDigits > 0 ? integerDigits : scale) + exponent <= 0;
    }
    if (error != std::errc() || stop != token.data() + end || !std::isfinite(value))
        return false;
    if (negative)
        value = -value;
    return true;
}

} // namespace fieldimport
