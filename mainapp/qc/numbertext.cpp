/*
 * Rounds numbers and writes them as text, built on to_chars so that the locale plays no part.
 * Rounded texts go through numberText and drop trailing zeros, while fixed texts keep them.
 */
#include "mainapp/qc/numbertext.h"

#include "mainapp/project/numbers.h"

#include <array>
#include <charconv>
#include <cmath>

namespace qc {

// Relies on the default rounding mode of nearbyint: 0.125 to two decimals scales to 12.5, rounds
// to 12 and gives 0.12.
double roundHalfEven(double value, int decimals) {
    if (!std::isfinite(value))
        return value;
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    // Scaling can overflow, as for 1e307 with three decimals; the value is then returned
    // unrounded.
    if (!std::isfinite(scaled))
        return value;
    return std::nearbyint(scaled) / scale;
}

std::string fixedText(double value, int decimals) {
    // The largest double has 309 digits before the point, so sign, point and up to 89 decimals
    // fit.
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals);
    std::string text(buffer.data(), result.ptr);
    // A negative value that rounds to zero is shown without its sign.
    if (!text.empty() && text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

std::string roundedText(double value, int decimals) {
    return numberText(roundHalfEven(value, decimals));
}

std::string significantText(double value, int digits) {
    if (value == 0 || !std::isfinite(value))
        return numberText(value);
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::general, digits);
    std::string text(buffer.data(), result.ptr);
    // Zero and non-finite values have left above, so an 'e' here can only be the exponent mark.
    for (char &c : text)
        if (c == 'e')
            c = 'E';
    return text;
}

std::string intText(long long value) {
    return std::to_string(value);
}

} // namespace qc
