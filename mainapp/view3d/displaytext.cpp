/*
 * Formats numbers for display from a small pattern language. patternText counts the digit places
 * of the pattern, lets snprintf round the magnitude, trims or pads both halves of the digits, and
 * puts the sign on last.
 */
#include "mainapp/view3d/displaytext.h"

#include <cmath>
#include <cstdio>

namespace view3d {

double nearestEven(double value) {
    return std::nearbyint(value);
}

std::string patternText(double value, std::string_view pattern) {
    const auto point = pattern.find('.');
    int minWhole = 0, maxDecimals = 0, minDecimals = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const bool afterPoint = point != std::string_view::npos && i > point;
        if (afterPoint) {
            if (pattern[i] == '0' || pattern[i] == '#')
                ++maxDecimals;
            // A '0' after the point counts in both totals, a '#' only in the maximum: "0.0#"
            // allows two decimals and keeps at least one.
            if (pattern[i] == '0')
                ++minDecimals;
        } else if (pattern[i] == '0') {
            ++minWhole;
        }
    }
    if (!std::isfinite(value))
        value = 0;
    char buffer[512];
    // The magnitude is printed without its sign, so the trimming below handles digits alone. The
    // largest double has 309 whole digits, which fits the buffer with room for the decimals.
    std::snprintf(buffer, sizeof buffer, "%.*f", maxDecimals, std::fabs(value));
    std::string digits = buffer;
    std::string whole = digits, fraction;
    if (const auto dot = digits.find('.'); dot != std::string::npos) {
        whole = digits.substr(0, dot);
        fraction = digits.substr(dot + 1);
    }
    while (static_cast<int>(fraction.size()) > minDecimals && !fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    // The whole part's leading zeros go unless the pattern asks for them.
    std::size_t firstDigit = 0;
    while (firstDigit < whole.size() && whole[firstDigit] == '0')
        ++firstDigit;
    // May leave nothing: 0.5 with "####.##" becomes ".5". Whole digits beyond the pattern's places
    // are kept.
    whole = whole.substr(firstDigit);
    while (static_cast<int>(whole.size()) < minWhole)
        whole.insert(whole.begin(), '0');
    // Judged on the rounded digits, so -0.001 with "##0.#" is written "0." and not "-0.".
    const bool zero = (whole.find_first_not_of('0') == std::string::npos) &&
                      (fraction.find_first_not_of('0') == std::string::npos);
    std::string text = (value < 0 && !zero) ? "-" : "";
    text += whole;
    if (point != std::string_view::npos)
        text += "." + fraction;
    return text;
}

std::string styledNumber(std::int64_t value) {
    return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

} // namespace view3d
