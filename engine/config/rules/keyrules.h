// The value rule of every configuration key whose value is numbers, with the bounds of each rule, and the
// refusals of those rules with what each program says of them: the one statement of what the engine's
// configuration reader takes for a key. The engine's key table checks its keys by these rules; the main
// program, which writes configurations for the engine, checks the same keys by them, refuses first what the
// engine would refuse, and keeps only values that both programs read as the same numbers.
//
// Plain C++ on 8-bit or 16-bit text, without the engine's types.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace keyrules {

// Why the engine refuses a value; refusalWords gives each one's words.
enum class Refusal {
    NoNumericValue,
    WholeOnly,
    TooLarge,
    OnlyPositive,
    OnlyPositiveOrNull,
    RelaxationRange,
    ColumnRange,
    YesNoRange,
    UsedFlagRange,
    FiveOrSix,
    BoundaryCodeRange,
    NoBoundaryCondition,
    DepthTooLarge,
    SevenOrEight,
    SevenOnly,
    BadLimits,
    PositiveRadius,
    OneDimensionalBorehole,
};

// The engine's ERR line of a refusal: these words, the refusal's engine words, then the key.
inline constexpr const char *kErrorWords = "Error: ";

// What each program says of a refusal, every text followed directly by the key or tag where it names one.
struct RefusalWords {
    // The engine's words (after kErrorWords in its ERR line); the main program's configuration writer and
    // model reader give them too, before the key and the value they refuse.
    const char *engine;
    // The main program's configuration reader, before the tag, where its words differ from the setting's
    // own; nullptr: the setting's own.
    const char *reader;
    // The main program's settings editor, in its box, where its words differ from the item's own; nullptr:
    // the item's own.
    const char *editor;
};

constexpr RefusalWords refusalWords(Refusal refusal) {
    switch (refusal) {
    case Refusal::NoNumericValue:
        return {"No numeric value specified for ", "No numeric value specified for ", "Not a valid number!"};
    case Refusal::WholeOnly:
        return {"Only whole values allowed for ", "Only whole values allowed for ",
                "Only whole values allowed!"};
    case Refusal::TooLarge:
        return {"Value too large for ", "Only whole values allowed for ", "Only whole values allowed!"};
    case Refusal::OnlyPositive:
        return {"Only positive values allowed for ", nullptr, nullptr};
    case Refusal::OnlyPositiveOrNull:
        return {"Only positive or null values allowed for ", nullptr, nullptr};
    case Refusal::RelaxationRange:
        return {"Only >0 and <2 values allowed for ", "Only >0 and <2 values allowed for ",
                "Only positive <2 values allowed!"};
    case Refusal::ColumnRange:
        return {"Only positive (or -1 if not used) values allowed for ", nullptr, nullptr};
    case Refusal::YesNoRange:
        return {"Only 1 and 2 values allowed for ", nullptr, nullptr};
    case Refusal::UsedFlagRange:
        return {"Only 1 and -1 values allowed for ", nullptr, nullptr};
    case Refusal::FiveOrSix:
        return {"Required 5 or 6 values for ", "Invalid number of arguments ",
                "Illegal number of arguments!"};
    case Refusal::BoundaryCodeRange:
        return {"Only 0, 1 and 2 values allowed for ", nullptr, nullptr};
    case Refusal::NoBoundaryCondition:
        return {"At least one of the first five values must be 0 or 1 (the potential is undetermined) for ",
                "At least one of the first five values must be 0 or 1 for ",
                "At least one of the first five values must be 0 or 1!"};
    case Refusal::DepthTooLarge:
        return {"Only depths up to 10000000 m allowed for ", "Only depths up to 10000000 m allowed for ",
                "Only depths up to 10000000 m allowed!"};
    case Refusal::SevenOrEight:
        return {"Required 7 or 8 values for ", nullptr, nullptr};
    case Refusal::SevenOnly:
        return {"Required 7 values for ", nullptr, nullptr};
    case Refusal::BadLimits:
        return {"Bad limits for ", nullptr, nullptr};
    case Refusal::PositiveRadius:
        return {"Only positive radius allowed for ", nullptr, nullptr};
    case Refusal::OneDimensionalBorehole:
        return {"Only 1D borehole allowed for ", nullptr, nullptr};
    }
    return {"", nullptr, nullptr};
}

// The largest depth of investigation, in metres: as far as a position may lie from 0, so that the bottom of
// the mesh, a position within the bound less a depth, stays a number with the survey's digits in it. The
// words of Refusal::DepthTooLarge name it.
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
    BoundaryCodes,              // 5 or 6 codes of 0, 1 or 2, one of the first five 0 or 1: the top face
                                // (sixth) never gets a term, and with no condition elsewhere the forward
                                // system is singular
    PositiveIntegerList,        // every element > 0
    NonNegativeIntegerList,     // every element >= 0
};

// The rule of a key (lower case, without "#"); none for the keys read otherwise (anomalies, layer_ref, the
// model entity keys, texts) or not at all.
std::optional<ValueRule> valueRuleOfKey(std::string_view key);

bool isIntegerRule(ValueRule rule);
bool isListRule(ValueRule rule);

// Why the engine refuses the numbers it has read under the rule (an integer rule's numbers as reals, each
// from one word), or none when it takes them: finiteness, wholeness and the 64-bit range of integers first,
// then the rule's counts and bounds in the order the engine tests them (listRefusal for a list rule, the
// first number's boundRefusal for a scalar one).
std::optional<Refusal> refusalOfNumbers(ValueRule rule, std::span<const double> numbers);

// Why a number is not a count, column, code or flag (not finite, not whole, beyond the 64-bit range), or
// none when it is one.
std::optional<Refusal> integerRefusal(double x);

// The bound of one number under the rule (a scalar's value, each element of a list), or none when the number
// keeps it: the sign or the range that the rule names. Finiteness and wholeness come before it; a list's
// counts, and a depth list's reach (tested once every element has kept this bound), are not part of it.
std::optional<Refusal> boundRefusal(ValueRule rule, double x);

// Why the engine refuses a list read under a list rule, finite and, under an integer rule, whole: its count,
// the bound of each element in order, then what the rule asks of the list as a whole (a depth list's reach,
// a boundary condition among the first five codes). None for a scalar rule.
std::optional<Refusal> listRefusal(ValueRule rule, std::span<const double> list);
std::optional<Refusal> listRefusal(ValueRule rule, std::span<const std::int64_t> list);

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

// Why an anomaly with these limits cannot take this radius, or none when it can. A radius makes the
// anomaly a borehole: a straight pipe along the one axis whose limits differ, placed by the equal limits of
// the two others. So the radius must be above 0 (PositiveRadius), and exactly one axis may have extent
// (OneDimensionalBorehole): a radius over a box, a slab or a point is refused.
std::optional<Refusal> radiusRefusal(const AnomalyLimits &limits, double radius);

// Why the engine refuses an anomaly's numbers (the six limits, the value and, where `radiusAllowed`, a
// radius), or none when it takes them: the count (SevenOrEight, or SevenOnly without a radius), each axis's
// limits in order (BadLimits), a value of at least 0 (OnlyPositiveOrNull), then radiusRefusal.
std::optional<Refusal> anomalyRefusal(std::span<const double> numbers, bool radiusAllowed);

// The value of a decimal word when it is a finite double that the conversion gives without a range error
// (1e400 and 1e-400 give none): the number that the engine reads for the word.
std::optional<double> decimalWordValue(std::string_view word);

} // namespace keyrules
