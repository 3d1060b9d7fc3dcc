// The value rule of every configuration key whose value is numbers, and the refusal texts of those rules:
// the one statement of what the engine's configuration reader takes for a key. The engine's key table checks
// its keys by these rules; the main program, which writes configurations for the engine, refuses first what
// the engine would refuse, and keeps only values that both programs read as the same numbers.
//
// Plain C++ on 8-bit or 16-bit text, without the engine's types.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace keyrules {

// Refusal texts; the engine's ERR line is one of these followed directly by the key.
inline constexpr const char *kNoNumericValue = "Error: No numeric value specified for ";
inline constexpr const char *kWholeOnly = "Error: Only whole values allowed for ";
inline constexpr const char *kTooLarge = "Error: Value too large for ";
inline constexpr const char *kOnlyPositive = "Error: Only positive values allowed for ";
inline constexpr const char *kOnlyPositiveOrNull = "Error: Only positive or null values allowed for ";
inline constexpr const char *kRelaxationRange = "Error: Only >0 and <2 values allowed for ";
inline constexpr const char *kColumnRange = "Error: Only positive (or -1 if not used) values allowed for ";
inline constexpr const char *kYesNoRange = "Error: Only 1 and 2 values allowed for ";
inline constexpr const char *kUsedFlagRange = "Error: Only 1 and -1 values allowed for ";
inline constexpr const char *kFiveOrSix = "Error: Required 5 or 6 values for ";
inline constexpr const char *kBoundaryCodeRange = "Error: Only 0, 1 and 2 values allowed for ";
inline constexpr const char *kNoBoundaryCondition =
    "Error: At least one of the first five values must be 0 or 1 (the potential is undetermined) for ";
inline constexpr const char *kDepthTooLarge = "Error: Only depths up to 10000000 m allowed for ";
inline constexpr const char *kSevenOrEight = "Error: Required 7 or 8 values for ";
inline constexpr const char *kSevenOnly = "Error: Required 7 values for ";
inline constexpr const char *kBadLimits = "Error: Bad limits for ";
inline constexpr const char *kPositiveRadius = "Error: Only positive radius allowed for ";
inline constexpr const char *kOneDimensionalBorehole = "Error: Only 1D borehole allowed for ";

// The largest depth of investigation, in metres: as far as a position may lie from 0, so that the bottom of
// the mesh, a position within the bound less a depth, stays a number with the survey's digits in it.
inline constexpr double kMaxDepth = 1e7;

// What the engine takes for a key's value. Integer rules read whole numbers, real rules reals; a scalar rule
// reads the value's first number, a list rule every number.
enum class ValueRule {
    PositiveInteger,            // n > 0
    NonNegativeInteger,         // n >= 0
    Column,                     // n >= 1, or -1 for none
    YesNoFlag,                  // 1 or 2
    UsedFlag,                   // 1 or -1
    Number,                     // any
    PositiveNumber,             // x > 0
    RelaxationFactor,           // 0 < x < 2
    NumberList,                 // any count, any values
    PositiveNumberList,         // every element > 0
    DepthList,                  // every element > 0 and at most kMaxDepth
    NonEmptyPositiveNumberList, // at least one element, every element > 0
    BoundsList,                 // 5 or 6 numbers
    BoundaryCodes,              // 5 or 6 codes of 0, 1 or 2, one of the first five 0 or 1
    PositiveIntegerList,        // every element > 0
    NonNegativeIntegerList,     // every element >= 0
};

// The rule of a key (lower case, without "#"); none for the keys read otherwise (anomalies, layer_ref, the
// model entity keys, texts) or not at all.
std::optional<ValueRule> valueRuleOfKey(std::string_view key);

bool isIntegerRule(ValueRule rule);
bool isListRule(ValueRule rule);

// The refusal text of numbers the engine has read under the rule (an integer rule's numbers as reals, each
// from one word), or nullptr when it takes them: finiteness, wholeness and the 64-bit range of integers
// first, then the rule's counts and bounds in the order the engine tests them.
const char *refusalOfNumbers(ValueRule rule, const std::vector<double> &numbers);

// Why a number is not a count, column, code or flag (not finite, not whole, beyond the 64-bit range), or
// nullptr when it is one.
const char *integerRefusal(double x);

// True for a whole word in the one form both programs read as the same number: an optional sign, digits with
// an optional '.' fraction (at least one digit in all), and an optional exponent of e or E, an optional sign
// and one to ten digits. "1d3", "&H10", "12abc", "4e" and "nan" are not of it.
template <class Char> bool isDecimalWord(std::basic_string_view<Char> w) {
    auto digit = [](Char c) { return c >= Char('0') && c <= Char('9'); };
    std::size_t i = 0, digits = 0;
    if (i < w.size() && (w[i] == Char('+') || w[i] == Char('-')))
        ++i;
    while (i < w.size() && digit(w[i]))
        ++i, ++digits;
    if (i < w.size() && w[i] == Char('.')) {
        ++i;
        while (i < w.size() && digit(w[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < w.size() && (w[i] == Char('e') || w[i] == Char('E'))) {
        ++i;
        if (i < w.size() && (w[i] == Char('+') || w[i] == Char('-')))
            ++i;
        std::size_t exponentDigits = 0;
        while (i < w.size() && digit(w[i]))
            ++i, ++exponentDigits;
        // A longer exponent is cut by the main program's number reader, which would read another number.
        if (exponentDigits == 0 || exponentDigits > 10)
            return false;
    }
    return i == w.size();
}

// The six limits of an anomaly, in the order its value lists them: x min, x max, y min, y max, z min, z max.
using AnomalyLimits = std::array<double, 6>;

// Two limits of an axis that differ by no more than this are one position: the axis has no extent there.
inline constexpr double kNoExtent = 1e-10;

// Why an anomaly with these limits cannot take this radius, or nullptr when it can. A radius makes the
// anomaly a borehole: a straight pipe along the one axis whose limits differ, placed by the equal limits of
// the two others. So the radius must be above 0 (kPositiveRadius), and exactly one axis may have extent
// (kOneDimensionalBorehole): a radius over a box, a slab or a point is refused.
const char *radiusRefusal(const AnomalyLimits &limits, double radius);

// Why the engine refuses an anomaly's numbers (the six limits, the value and, where `radiusAllowed`, a
// radius), or nullptr when it takes them: the count (kSevenOrEight, or kSevenOnly without a radius), each
// axis's limits in order (kBadLimits), a value of at least 0 (kOnlyPositiveOrNull), then radiusRefusal.
const char *anomalyRefusal(std::span<const double> numbers, bool radiusAllowed);

// The value of a decimal word when it is a finite double that the conversion gives without a range error
// (1e400 and 1e-400 give none): the number that the engine reads for the word.
std::optional<double> decimalWordValue(std::string_view word);

} // namespace keyrules
